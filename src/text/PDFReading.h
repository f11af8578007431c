#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "text/ExtractedText.h"

namespace tessora::PDFReading {

// A PDF of outside origin can keep poppler busy without end (a form-field tree whose kids repeat on
// every level, content built to blow up), so its structure and text are read in a child process,
// the PDF reader installed with the program, under these limits.
struct Limits {
    std::chrono::milliseconds time{60'000};
    // The reader's address space (RLIMIT_AS).
    qint64 addressSpaceBytes = 2ll * 1024 * 1024 * 1024;
    // The reader program; empty: the one installed with this program (beside it, or in the build tree).
    QString program;
};

// The limits used when none are given; the tests shorten them.
Limits defaultLimits();
void setDefaultLimits(const Limits& limits);

// The PDF path of the text extraction read in this process: page count, title, creation date and
// the pages' text, at most `maxCharacters` characters. What the reader runs.
ExtractedText readInProcess(const QString& path, qsizetype maxCharacters);

// The same read by the reader under `limits`. A file on which the reader runs out of time or memory
// (or which ends it in any other way) gives no text, with its page count, title and date when the
// reader wrote them before; it is then remembered (across runs, by path, size and modification
// time) and not handed to the reader again.
ExtractedText read(const QString& path, qsizetype maxCharacters, const Limits& limits = defaultLimits());

// Whether poppler opens the file and its pages within the limits, so that it may be opened in this
// process (by the viewer, by the OCR). A file found to be within them is remembered for the run; a
// file beyond them for good, as for `read`. True for files that are no PDF at all.
bool opensWithinLimits(const QString& path, const Limits& limits = defaultLimits());

// While one lives, the reads of the thread that made it (`read` only) go to one reader that stays
// and reads file after file, as an import of many files does: starting the reader takes far longer
// than reading a short PDF. Each file keeps its own time limit; a reader that runs out of time or
// memory (or ends in any other way) is stopped and the next file gets a new one. A file that ends a
// reader that had read other files before (other than by its time) is read once more by a new reader
// before it is judged, so that what the earlier files left in the reader's memory never counts
// against it.
class ReaderSession {
public:
    ReaderSession();
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    struct Reader;

private:
    std::unique_ptr<Reader> reader_;
};

// The reader program's entry: "text <maxCharacters> <path>", "pages <path>", or "serve", which reads
// requests "text <maxCharacters> <path in base64>" from standard input, one a line, and answers each.
int readerMain(int argc, char** argv);

}  // namespace tessora::PDFReading
