#pragma once

#include <QString>
#include <optional>

namespace tessora {

// The text of one file as the extraction found it.
struct ExtractedText {
    // The plain text, at most 2,000,000 user-perceived characters; empty when nothing was extracted.
    QString text;
    // The number of pages of a PDF that could be opened; 0 for every other format.
    qint64 pageCount = 0;
    // The PDF's title, when it has one.
    std::optional<QString> title;
    // The PDF's creation date in seconds since 1970, when it has one.
    std::optional<double> creationDate;
    // "pdf", "rtf", "text" or "textutil"; absent when nothing was extracted.
    std::optional<QString> source;
};

}  // namespace tessora
