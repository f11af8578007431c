#include "ui/detail/ScanBanner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

#include "model/DocumentReads.h"
#include "ocr/OCRError.h"
#include "ui/window/SymbolView.h"
#include "ui/window/BusyIndicator.h"
#include "ui/window/Color.h"
#include "ui/window/ProminentButton.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

constexpr int subtitleLines = 2;

const QString pending = QStringLiteral("pending");
const QString failed = QStringLiteral("failed");
const QString empty = QStringLiteral("empty");

bool isRetry(const QString& status) { return status == failed || status == empty; }

// A failure that another attempt cannot mend, as it lies in the file itself: the banner says it as the
// OCR stored it, and offers no retry.
bool failedForGood(const LibraryDocument& document) {
    if (document.ocrStatus != failed) return false;
    static const QStringList reasons = {OCRError::beyondLimits().errorDescription(),
                                        OCRError::attachmentsLocked().errorDescription(),
                                        OCRError::passwordProtected().errorDescription(),
                                        OCRError::damagedPDF().errorDescription(),
                                        OCRError::signedPDF().errorDescription()};
    return reasons.contains(document.ocrError);
}

QColor brakkaOrange(const QPalette& palette) { return Color::brakkaOrange(palette); }

// A PDF whose text a read did not get (Library::unreadTextSource()) may well have a text layer: the
// banner says that the text is still to be read, and its button reads it now; the OCR follows only when
// the text read is too little to be searched. In the trash it is not read again on its own, and the
// button, which could only be refused there, is left out.
const QString unreadTitle = QStringLiteral("Der Text wurde noch nicht gelesen");
const QString unreadSubtitle =
    QStringLiteral("tessora liest ihn beim nächsten Öffnen der Bibliothek erneut.");
const QString unreadInTrashSubtitle = QStringLiteral("Im Papierkorb wird er nicht erneut gelesen.");
const QString readNow = QStringLiteral("Jetzt lesen");

}  // namespace

ScanBanner::ScanBanner(AppState& state, const LibraryDocument& document, QWidget* parent)
    : QWidget(parent), state_(state), document_(document) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("text.viewfinder"), SymbolView::sizeFor(TextStyle::title3()),
                                  &brakkaOrange, this));

    // The title and the subtitle, centred in the room of a subtitle of two lines whatever it holds, so that
    // the banner is as tall in every state and nothing below it moves when a run in the background turns
    // it from one state to another.
    auto* textsPlace = new QWidget(this);
    auto* texts = new QVBoxLayout(textsPlace);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addStretch(1);
    title_ = new TextLabel(QString(), TextStyle::callout(QFont::Medium), Tone::primary, textsPlace);
    title_->setObjectName("scanTitle");
    title_->elide(Qt::ElideRight);
    texts->addWidget(title_);
    subtitle_ = new TextLabel(QString(), TextStyle::caption(), Tone::secondary, textsPlace);
    subtitle_->setObjectName("scanSubtitle");
    // At most two lines; a narrower pane shortens the rest with "…".
    subtitle_->clamp(subtitleLines);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    const QMargins margins = subtitle_->contentsMargins();
    // Measured as the subtitle measures its lines.
    const QString lines = QStringList(subtitleLines, QStringLiteral("X")).join(QLatin1Char('\n'));
    const int subtitleRoom =
        subtitle_->fontMetrics().size(0, lines).height() + margins.top() + margins.bottom();
    textsPlace->setMinimumHeight(title_->sizeHint().height() + texts->spacing() + subtitleRoom);
    row->addWidget(textsPlace, 1);
    row->addSpacing(8);

    button_ = new ProminentButton(QString(), this);
    button_->setObjectName("startOCR");
    button_->setFont(TextStyle::caption());
    button_->setAutoDefault(false);
    row->addWidget(button_);
    busy_ = new BusyIndicator(16, this);
    busy_->setObjectName("ocrRunning");
    row->addWidget(busy_);

    connect(button_, &QPushButton::clicked, this, [this] { startRecognition(); });
    refresh();
    askWhetherUnread();
}

void ScanBanner::setDocument(const LibraryDocument& document) {
    document_ = document;
    refresh();
    askWhetherUnread();
}

QString ScanBanner::title(const QString& ocrStatus) {
    if (ocrStatus == pending) return QStringLiteral("OCR läuft …");
    if (ocrStatus == failed) return QStringLiteral("OCR ist fehlgeschlagen");
    if (ocrStatus == empty) return QStringLiteral("Es wurde kein Text erkannt");
    return QStringLiteral("Dieser Scan hat noch keine Textebene");
}

QString ScanBanner::subtitle(const QString& ocrStatus) {
    if (ocrStatus == pending)
        return QStringLiteral("Der Text wird erkannt und das PDF durchsuchbar gemacht.");
    if (ocrStatus == failed)
        return QStringLiteral("Die Texterkennung ist fehlgeschlagen. Bitte erneut versuchen.");
    if (ocrStatus == empty)
        return QStringLiteral("Der Scan ist möglicherweise leer oder zu schlecht aufgelöst.");
    return QStringLiteral("tessora kann den Text erkennen und das PDF durchsuchbar machen.");
}

QString ScanBanner::buttonTitle(const QString& ocrStatus) {
    if (ocrStatus == pending) return {};
    return isRetry(ocrStatus) ? QStringLiteral("Erneut versuchen") : QStringLiteral("OCR starten");
}

bool ScanBanner::waitsForItsText() const {
    const QString& status = document_.ocrStatus;
    if (status == pending || isRetry(status)) return false;
    return unreadText_ && unreadText_->documentID == document_.id && unreadText_->unread;
}

// The answer of the last question stands until the next one's comes, for this document only; an answer
// for a document shown before is left.
void ScanBanner::askWhetherUnread() {
    if (unreadText_ && unreadText_->documentID != document_.id) unreadText_.reset();
    readUnreadTextAnswer(state_, document_.id, this, [this, id = document_.id](bool unread) {
        if (id != document_.id) return;
        unreadText_ = UnreadText{id, unread};
        refresh();
    });
}

void ScanBanner::refresh() {
    const QString& status = document_.ocrStatus;
    const bool forGood = failedForGood(document_);
    const bool unread = waitsForItsText();
    const bool inTrash = document_.state == DocumentState::trash;
    title_->setText(unread ? unreadTitle : title(status));
    // A failure says why (in the file itself, a reader that failed once, a run the program's end broke
    // off).
    const bool noted = status == failed && !document_.ocrError.isEmpty();
    subtitle_->setText(forGood || noted ? document_.ocrError
                       : unread         ? (inTrash ? unreadInTrashSubtitle : unreadSubtitle)
                                        : subtitle(status));
    button_->setText(unread ? readNow : buttonTitle(status));
    button_->setVisible(status != pending && !forGood && !(unread && inTrash));
    busy_->setVisible(status == pending);
}

void ScanBanner::startRecognition() {
    state_.enqueueOCR({document_.id}, isRetry(document_.ocrStatus), false);
}

void ScanBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::withOpacity(Color::orange(), 0.07));
}

}  // namespace tessora
