/*
 * Keeps two stacked pages, the progress indicator at index 0 and the text with its notice at index
 * 1. setURL() calls load(), which has reads_ run the static read() and pass its Content to
 * taken(), where the flags, the editor and the page change together. Decoding, shortening and
 * breaking lines all happen in read(), before the editor is involved.
 */
#include "ui/detail/TextFilePreview.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "platform/Unicode.h"
#include "storage/Formatting.h"
#include "ui/window/BusyIndicator.h"
#include "ui/window/TextStyle.h"

namespace tessora {

TextFilePreview::TextFilePreview(const QString& url, QWidget* parent) : QWidget(parent) {
    auto* waiting = new QWidget(this);
    busy_ = new BusyIndicator(BusyIndicator::paneSize, waiting);
    (new QVBoxLayout(waiting))->addWidget(busy_, 0, Qt::AlignCenter);

    auto* page = new QWidget(this);
    notice_ = new QLabel(shortenedNotice(), page);
    notice_->setObjectName(QStringLiteral("shortenedNotice"));
    notice_->setFont(TextStyle::caption());
    notice_->setForegroundRole(QPalette::PlaceholderText);
    notice_->setContentsMargins(18, 8, 18, 8);
    notice_->setWordWrap(true);
    notice_->hide();
    editor_ = new QPlainTextEdit(page);
    editor_->setReadOnly(true);
    editor_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(TextStyle::monospaced(TextStyle::callout()));
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->document()->setDocumentMargin(18);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(notice_);
    column->addWidget(editor_, 1);

    pages_ = new QStackedLayout(this);
    pages_->addWidget(waiting);
    pages_->addWidget(page);
    setURL(url);
}

QString TextFilePreview::shortenedNotice() {
    return QStringLiteral("Die Vorschau ist gekürzt: Sie zeigt die ersten %1 Zeichen der Datei.")
        .arg(Formatting::count(maxCharacters));
}

void TextFilePreview::setURL(const QString& url) {
    if (url == url_) return;
    url_ = url;
    load();
}

QString TextFilePreview::text() const { return hasText_ ? editor_->toPlainText() : QString(); }

TextFilePreview::Content TextFilePreview::read(const QString& path, qsizetype limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Four bytes are the longest UTF-8 sequence of one code point.
    const qint64 bound = qint64(limit) * 4;
    const QByteArray bytes = file.read(bound);
    // A read that fails partway may still have returned bytes; they must not pass for the whole
    // file.
    if (file.error() != QFileDevice::NoError) return {};
    // A file of exactly the bound, 8,000,000 bytes by default, is not cut. The decoder is told of
    // a cut because the bound can fall inside a multi-byte sequence.
    const bool cut = bytes.size() == bound && !file.atEnd();
    std::optional<QString> text = unicode::strictUtf8(bytes, cut);
    if (!text) return {};
    QString shown = unicode::leftGraphemes(*text, limit);
    // A file below the byte bound can still exceed the limit: 3,000,000 ASCII letters are read
    // whole and then shortened to 2,000,000. The sizes are compared before breakLongLines() adds
    // line feeds.
    const bool shortened = cut || shown.size() < text->size();
    return {breakLongLines(shown), shortened};
}

QString TextFilePreview::breakLongLines(const QString& text) {
    QString broken;  // stays null while no line is too long
    qsizetype copied = 0;
    qsizetype start = 0;  // of the current line, in `text`
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            start = i + 1;
            continue;
        }
        // Goes on only when one more character follows a full line: 4096 characters stay whole,
        // while 5000 become 4096 and 904.
        if (i - start < maxLineLength) continue;
        // Never between the two halves of a character outside the basic plane.
        const qsizetype at = text[i].isLowSurrogate() ? i - 1 : i;
        if (broken.isNull()) broken.reserve(text.size() + text.size() / maxLineLength + 1);
        broken.append(QStringView(text).mid(copied, at - copied));
        broken.append(QLatin1Char('\n'));
        // The rest of the line counts as a new line, so a very long one is broken repeatedly.
        copied = start = at;
    }
    if (broken.isNull()) return text;
    broken.append(QStringView(text).mid(copied));
    return broken;
}

void TextFilePreview::load() {
    // The path is captured by value, as url_ may change on the GUI thread during the read.
    reads_.start(
        this, [url = url_] { return read(url); }, [this](Content content) { taken(std::move(content)); });
}

void TextFilePreview::taken(Content content) {
    hasText_ = content.text.has_value();
    shortened_ = hasText_ && content.shortened;
    editor_->setPlainText(content.text.value_or(QString()));
    notice_->setVisible(shortened_);
    pages_->setCurrentIndex(hasText_ ? 1 : 0);
    // Emitted last, so that receivers find the text, the flags and the page already up to date.
    emit textChanged();
}

}  // namespace tessora
