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

// Converts a Word (.doc, .docx), OpenDocument text (.odt), web archive (.webarchive) or Pages
// (.pages) file to plain text, choosing the converter by the file's lower-cased extension:
//   docx and odt: the text of word/document.xml or content.xml (deleted text left out);
//   webarchive: the page of the archive's main resource, HTML turned into text;
//   doc: the output of catdoc, which must be on the PATH;
//   pages: the text of the preview PDF the package embeds.
// The text comes back as UTF-8 (from catdoc as it printed it), at most `maxOutputBytes` long:
// a text cut there may end inside a UTF-8 sequence. Empty when nothing could be read, the
// converter is missing or failed, or an external converter ran out of time. `failed`, when given,
// tells whether the file went unread: it could not be opened, its converter could not be started,
// or the conversion ran out of time (empty then, though the file may hold text); a file that was read
// and holds no text of its kind is no failure.
QByteArray toText(const QString& path, const Limits& limits = {}, bool* failed = nullptr);

}  // namespace tessora::TextConversion
