#pragma once

#include <QByteArray>
#include <QString>

namespace tessora::TextConversion {

// How much a conversion may read, return and take.
struct Limits {
    // Characters of text wanted at most.
    qsizetype maxCharacters = 2'000'000;
    // Bytes of text returned at most: enough for `maxCharacters` characters of any script.
    qint64 maxOutputBytes = 16'000'000;
    // Uncompressed bytes read from one package entry, or the bytes of a web archive's page.
    qint64 maxEntryBytes = 256ll * 1024 * 1024;
    // Time an external converter may run before it is killed.
    int timeoutMs = 30'000;
};

// Converts a Word (.doc, .docx), OpenDocument text (.odt) or web archive (.webarchive) file to plain
// text, choosing the converter by the file's lower-cased extension:
//   docx and odt: the text of word/document.xml or content.xml (deleted text left out);
//   webarchive: the page of the archive's main resource, HTML turned into text;
//   doc: the output of catdoc, which must be on the PATH.
// (A Pages document's text is that of its preview PDF, pagesPreview, which only the PDF reader reads.)
// The text comes back as UTF-8 (from catdoc as it printed it), at most `maxOutputBytes` long:
// a text cut there may end inside a UTF-8 sequence. Empty when nothing could be read, the
// converter is missing or failed, or an external converter ran out of time. `failed`, when given,
// tells whether the file went unread: it could not be opened, its converter could not be started,
// or the conversion ran out of time or was stopped by the program's end (BoundedProcess::stopEveryChild;
// empty then, though the file may hold text); a file that was read and holds no text of its kind is no
// failure.
QByteArray toText(const QString& path, const Limits& limits = {}, bool* failed = nullptr);

// The preview PDF a Pages document embeds ("QuickLook/Preview.pdf": a file of the package folder, or an
// entry of the zip); empty when there is none, it cannot be read, or it is larger than `maxBytes`. Only
// the PDF reader reads what it gives (PDFReading::readPagesPreview): a PDF of outside origin is never
// parsed in the program's own process.
QByteArray pagesPreview(const QString& path, qint64 maxBytes = Limits{}.maxEntryBytes);

}  // namespace tessora::TextConversion
