#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The reader's side of the requests on the document it keeps open (PDFReaderProtocol.h): the opening
// with every page, the pages' shapes and crop boxes, drawing a page, a page's words and the search of a page.
// Built into the reader (and, with its entry, into the text library); only the reader calls it, on its one
// thread.
namespace tessora::PDFReaderDocument {

// The memory the program shares with a serving reader (a memfd it inherited): a drawn page goes there,
// at the place the program gives for it, rather than through standard output.
void setSharedMemory(int descriptor);

// A path as a request names it (base64 of its UTF-8).
QString decodedPath(const QByteArray& encoded);

// Writes the bytes to standard output and flushes it; 0, or 1 when the output failed.
int writeAnswer(const QByteArray& bytes);

// The answer to a pages request: the file opened anew and kept (when `keep`), every page the viewer or
// the OCR may ask for opened (or only the first, unless `everyPage`), and the annotations of the first,
// as poppler builds the document's form fields with them. Framed with "end" when `framed`. 0, or 1 when
// the output failed.
int answerPages(const QString& path, bool framed, bool keep, bool everyPage);

// The answer to one of the other document requests, to "put" (where the page drawn last goes) or to
// "warm" (poppler set up before a first file), split at its blanks (its first word names it);
// 0, 1 when the output failed, 2 for a malformed request, -1 for a request of another kind.
int answerDocumentRequest(const QList<QByteArray>& request);

}  // namespace tessora::PDFReaderDocument
