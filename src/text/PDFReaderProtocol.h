#pragma once

#include <QByteArray>
#include <QString>

#include "text/ExtractedText.h"

// What the PDF reader (the program "tessora-pdf-reader", PDFReading.h) and the program say to each
// other, and the reading itself. Built into the reader and into the text library; the reader links
// nothing of the library, so nothing here may use it.
//
// The reader started with "serve" reads requests from its standard input, one a line, and answers each
// on its standard output before it reads the next:
//   "text <maxCharacters> <path in base64>": the attribute lines ("source pdf", "pages <n>",
//     "title <base64>", "created <seconds>") as soon as they are read, then "text <bytes>" and the text
//     in UTF-8, then "end"; only "end" for a file that gave nothing;
//   "pages <path in base64>": "pages <n>" once poppler has opened every page (and the first page's
//     annotations), then "end".
// A malformed request ends it with status 2. "text <maxCharacters> <path>" and "pages <path>" as
// arguments answer one file and end.
namespace tessora::PDFReaderProtocol {

QByteArray textRequest(const QString& path, qsizetype maxCharacters);
QByteArray pagesRequest(const QString& path);

// Where an answer ends in the output read so far; -1 while it is incomplete.
qsizetype answerEnd(const QByteArray& output);

// The answer read back; the text only when the answer is `complete`, the attributes in any case.
ExtractedText parse(const QByteArray& output, bool complete);

// The PDF path of the text extraction read in this process: page count, title, creation date and the
// pages' text, at most `maxCharacters` characters.
ExtractedText readInProcess(const QString& path, qsizetype maxCharacters);

// The reader program's entry.
int readerMain(int argc, char** argv);

}  // namespace tessora::PDFReaderProtocol
