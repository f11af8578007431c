#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PDFText.h"
#include "text/ExtractedText.h"
#include "text/PDFPageParts.h"

namespace tessora::PDFReading {

// A PDF of outside origin can keep poppler busy without end (a form-field tree whose kids repeat on
// every level, content built to blow up), so its structure and text are read, and its pages drawn
// (here for the OCR, PDFDocumentReader.h for the viewer), in a child process, the PDF reader installed
// with the program, under these limits (and a CPU time to match the time, BoundedProcess.h; the reader
// dies with the thread that started it).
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

// How a read or check of a file ended.
enum class Outcome {
    // The reader went through the file (or, with no reader installed, it was read in this process).
    read,
    // The reader ran out of time or memory or ended in another way on it now, or did so before
    // (PDFVerdicts.h): no reader was started for it.
    beyondLimits,
    // No reader could be started; nothing is known of the file.
    notStarted,
    // The reader was stopped before it answered, as the program's end stops every reader
    // (BoundedProcess::stopEveryChild) and a caller's `stopWanted` stops its own: nothing is known of the
    // file, and nothing goes to the verdicts.
    stopped,
};

// The PDF path of the text extraction read in this process: page count, title, creation date and
// the pages' text, at most `maxCharacters` characters. What the reader runs.
ExtractedText readInProcess(const QString& path, qsizetype maxCharacters);

// The same read by the reader under `limits`. A file beyond the limits gives no text and no source,
// with its page count, title and date when the reader wrote them before; it is reported to the verdicts by its
// content (PDFVerdicts.h), which then keep it from the reader for this run, and for good when it failed
// in an earlier run too. A reader that cannot be started, or is stopped, gives the empty result and reports
// nothing. `outcome`, when given, tells which of these happened. Blocks the calling thread (any thread but
// the GUI thread) for up to the time limit.
ExtractedText read(const QString& path, qsizetype maxCharacters, const Limits& limits = defaultLimits(),
                   Outcome* outcome = nullptr);

// The same for the preview PDF that the Pages document at `path` embeds (its "QuickLook/Preview.pdf",
// TextConversion::pagesPreview), which the reader takes out of the document itself, so that no byte of
// it is read in this process: its text and page count, title and date as `read` gives them for a PDF;
// the empty result (and `read`) for a document without a preview that poppler opens. The verdicts know
// the document by its own content.
ExtractedText readPagesPreview(const QString& path, qsizetype maxCharacters,
                               const Limits& limits = defaultLimits(), Outcome* outcome = nullptr);

// Whether poppler opens the file and its pages within the limits, so that it may be opened in this
// process (by the viewer, by the OCR); `read` for the answer yes. A content found within them is
// remembered for the run; one beyond them goes to the verdicts as for `read`. `read` also for files
// that are no PDF at all, and when no reader is installed. Blocks as `read` does.
Outcome checkOpening(const QString& path, const Limits& limits = defaultLimits());
// checkOpening(…) == Outcome::read.
bool opensWithinLimits(const QString& path, const Limits& limits = defaultLimits());

// Draws a page of a file found to open within the limits (checkOpening), by the reader, as the OCR
// renders its pages: `read` with the image (null when poppler cannot draw the page); `beyondLimits`
// when the reader ran out of time or memory or ended in another way on it (the page alone is beyond
// them: nothing goes to the verdicts); `notStarted` when no reader is installed or none could be
// started. Goes to the thread's shared or session reader as `read` does, which keeps the file open from
// the check. Blocks as `read` does, unless `stopWanted` (asked every few milliseconds, on the shared
// reader's thread where there is one) says the page is no longer wanted, or the program ends: then the
// reader is stopped and the draw ends at once without an image, as `stopped`.
Outcome draw(const QString& path, const PDFDrawing& drawing, QImage& image,
             const Limits& limits = defaultLimits(), const std::function<bool()>& stopWanted = {});

// The one image each page of a file found to open within the limits shows and nothing else
// (PDFText::pageImages), read by the reader: `read` with one entry per page (none at all for a file qpdf
// cannot read); `beyondLimits`, `notStarted` or `stopped` as for `draw`, with none. Goes to the thread's
// reader and blocks as `draw` does.
Outcome pageImages(const QString& path, std::vector<std::optional<PDFText::PageImage>>& images,
                   const Limits& limits = defaultLimits());

// While one lives, the reads and checks of the thread that made it go to one reader that stays and
// reads file after file, as an import of many files or an OCR run does: starting the reader takes far
// longer than reading a short PDF. Each file keeps its own time limit, and its own CPU time to match
// however many files the reader read before; a reader that runs out of time or memory (or ends in any
// other way) is stopped and the next file gets a new one. A file that ends a reader that had read other
// files before (other than by its time) is read once more by a new reader, for what is left of its
// time, before it is judged, so that what the earlier files left in the reader's memory never counts
// against it. A session must go on the thread that made it; a session made while another lives on
// that thread leaves the other's reader in use.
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

// One reader kept for work that moves from thread to thread, as the OCR queue does (each document on
// a pool thread that it finds idle): the reader lives on a thread of its own, started with the object
// and ended with it (the reader dies with that thread, BoundedProcess.h), and answers one request at a
// time, as a session's reader does. The object may be shared by any threads; it must not go while a
// Use of it lives.
class SharedReader {
public:
    SharedReader();
    ~SharedReader();
    SharedReader(const SharedReader&) = delete;
    SharedReader& operator=(const SharedReader&) = delete;

    // While one lives, the reads and checks of the thread that made it go to the shared reader (before
    // a session of that thread). Must go on that thread.
    class Use {
    public:
        explicit Use(SharedReader& reader);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        SharedReader* before_;
    };

    // The shared reader that the calling thread's reads go to (its innermost Use), or null: another
    // thread may read through it meanwhile, as the OCR draws its next page while it recognises one.
    static SharedReader* current();

    struct Keeper;
    Keeper& keeper();

private:
    std::unique_ptr<Keeper> keeper_;
};

}  // namespace tessora::PDFReading
