#include "platform/PDFText.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QStringList>
#include <QVariant>
#include <mutex>

#include "platform/Unicode.h"

namespace tessora::PDFText {

namespace {

void dropMessage(const QString&, const QVariant&) {}

std::unique_ptr<Poppler::Document> unlessLocked(std::unique_ptr<Poppler::Document> document) {
    if (document && document->isLocked()) return nullptr;
    return document;
}

void silencePoppler() {
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(dropMessage, QVariant()); });
}

}  // namespace

std::unique_ptr<Poppler::Document> open(const QString& path) {
    silencePoppler();
    return unlessLocked(Poppler::Document::load(path));
}

std::unique_ptr<Poppler::Document> openData(const QByteArray& data) {
    silencePoppler();
    return unlessLocked(Poppler::Document::loadFromData(data));
}

std::optional<int> lockedPageCount(const QString& path) {
    silencePoppler();
    const std::unique_ptr<Poppler::Document> locked(Poppler::Document::load(path));
    if (!locked || !locked->isLocked()) return std::nullopt;
    // Without the password poppler reads nothing of the file, yet the page tree's dictionaries are not
    // encrypted, only strings and streams are. Read with the trailer's encryption entry renamed, the
    // file shows its page tree unless that lies inside an (encrypted) object stream.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    QByteArray bytes = file.readAll();
    const qsizetype entry = bytes.lastIndexOf("/Encrypt");
    if (entry < 0) return 0;
    bytes[entry + 7] = '_';
    const std::unique_ptr<Poppler::Document> plain(Poppler::Document::loadFromData(bytes));
    if (!plain || plain->isLocked()) return 0;
    return std::max(0, plain->numPages());
}

QString pageText(const Poppler::Page& page) {
    // An empty rectangle loses text on turned pages and on pages whose media box is offset.
    return page.text(QRectF(QPointF(0, 0), page.pageSizeF()));
}

QString pagesText(const Poppler::Document& document, qsizetype maxCharacters) {
    QStringList texts;
    qsizetype characters = 0;
    const int pages = document.numPages();
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (!page) continue;
        QString text = pageText(*page);
        if (text.isEmpty()) continue;
        characters += unicode::graphemeCount(text);
        texts << std::move(text);
        if (characters >= maxCharacters) break;
    }
    return unicode::leftGraphemes(texts.join(QStringLiteral("\n\n")), maxCharacters);
}

}  // namespace tessora::PDFText
