#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

namespace tessora::test {

// What `qpdf --check` says of the file: its exit code (0: neither errors nor warnings) and its report.
std::pair<int, QString> qpdfCheck(const QString& path);

// What keeps the PDF from the layout PDF/A-1 asks of a file: an object inside an object stream, a
// cross-reference stream, a stream's data not ended by a line end before "endstream". Empty when
// there is nothing.
QStringList pdfA1LayoutFaults(const QByteArray& pdf);

}  // namespace tessora::test
