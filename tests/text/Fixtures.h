#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tessora::test {

// A PDF made with qpdf: one page per entry, each showing its text in Helvetica (an absent entry
// makes a page without any text), with an optional title and creation date ("D:…" form).
struct PdfSpec {
    std::vector<std::optional<QByteArray>> pages;
    std::optional<QString> title = {};
    std::optional<QByteArray> creationDate = {};
    std::optional<QByteArray> userPassword = {};  // encrypts the file when set
    int rotate = 0;                               // every page's /Rotate
    int mediaBoxOrigin = 0;                       // every page's media box starts at (origin, origin)
};
void writePdf(const QString& path, const PdfSpec& spec);

// A zip package holding the given entries.
void writeZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries);

// A binary property list as a web archive stores it: a dictionary whose "WebMainResource" is a
// dictionary with the page's data, MIME type and (when not empty) text encoding name.
QByteArray webArchive(const QByteArray& data, const QByteArray& mime, const QByteArray& encoding);

}  // namespace tessora::test
