#pragma once

#include <QString>

#include "text/ExtractedText.h"

namespace tessora::TextExtractor {

// Every extracted text is cut to this many user-perceived characters.
inline constexpr qsizetype kMaxCharacters = 2'000'000;

// How an extraction ended. Only after `read` is the result what the file holds; after any other
// outcome it holds less than that or nothing, and a caller that would replace a stored text with it
// keeps the stored one.
enum class Outcome {
    // The file was read through (also one of a kind without text, which gives the empty result).
    read,
    // The PDF reader did not get through the file, now or before (PDFReading::Outcome::beyondLimits).
    beyondLimits,
    // No PDF reader could be started (PDFReading::Outcome::notStarted).
    readerNotStarted,
    // The PDF reader was stopped before it answered, as the program's end stops it
    // (PDFReading::Outcome::stopped): nothing is known of the file.
    stopped,
    // The file could not be opened or read, or its converter could not be started, ran out of time or
    // was stopped by the program's end.
    unreadable,
};

// The text of the file at `path`, by the path's lower-cased extension: "pdf" through the PDF
// path; "txt", "md", "markdown", "csv", "tsv", "json", "log", "rtf", "html", "htm", "xml",
// "plist", "js", "css", "swift", "py" as plain text (RTF first for "rtf"); "doc", "docx", "odt",
// "webarchive", "pages" through the office converters. Any other extension, or none, gives the
// empty result. Never throws: whatever goes wrong gives less or no text.
ExtractedText extract(const QString& path);
// The same, telling in `outcome` how the reading ended.
ExtractedText extract(const QString& path, Outcome* outcome);

// The text layers of a PDF's pages joined by "\n\n", with its page count, title and creation
// date, source "pdf"; the empty result when the file cannot be opened or is locked. Read by the PDF
// reader under its limits (PDFReading.h): a file beyond them gives no text.
ExtractedText extractPDF(const QString& path);

// An RTF file (`ext` "rtf") as RTF when it is one, source "rtf"; otherwise the file's text in
// UTF-8, else ISO Latin-1, source "text"; the empty result when it cannot be read.
ExtractedText extractPlain(const QString& path, const QString& ext);

// A Word, OpenDocument, web archive or Pages file through the office converters, source
// "textutil"; the empty result when they give nothing or bytes that are not UTF-8. A Pages document's
// text is that of the preview PDF it embeds, read by the PDF reader under its limits as a PDF file is
// (PDFReading::readPagesPreview), with no page count, title or date.
ExtractedText extractViaTextUtil(const QString& path);

// The same paths with a smaller character limit, so the limits can be tried on small files; `failed`,
// when given, tells whether the file went unread (Outcome::unreadable).
namespace detail {
ExtractedText extractPDF(const QString& path, qsizetype maxCharacters);
ExtractedText extractPlain(const QString& path, const QString& ext, qsizetype maxCharacters,
                           bool* failed = nullptr);
ExtractedText extractViaTextUtil(const QString& path, qsizetype maxCharacters, bool* failed = nullptr);
// The bytes read from a text file, or accepted from a converter, for `maxCharacters` characters.
qint64 byteBound(qsizetype maxCharacters);
}  // namespace detail

}  // namespace tessora::TextExtractor
