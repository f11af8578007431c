// A document's stored text: reading it, extracting it again for one document on a pool, the rebuild of
// the whole text index, an import-like run on a utility thread that shares the import's progress and
// cancellation, and the activation's reading of the texts an earlier read did not get. Every way only a
// file read through replaces the stored text, its source, counts and page count and the term features,
// and drops an OCR failure that said the file could not be read; a text still to be read brings the
// file's creation date along, as the import's read would have (TextReads.h); the modification time and
// the rest of the OCR status stay.
#include <QThread>

#include "model/AppState.h"
#include "model/CountText.h"
#include "model/ModelTasks.h"
#include "model/TextReads.h"
#include "storage/FileStore.h"
#include "text/PDFReading.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"

namespace tessora {

namespace {

constexpr qint64 rebuildDocumentLimit = 100000;
const QString rebuildTitle = QStringLiteral("Textindex wird neu aufgebaut");

// How readAgain() ended for a document.
enum class ReadAgain { stored, unread, skipped };

// Reads the text of the listed document's stored file and stores it when the read went through
// (TextReads::store()), while no one else holds the document: one under OCR or being replaced is left to
// them, as the text they store comes from the file they put in place. The list may be older than what they
// did: once claimed, the document is taken as its row is now, and with `onlyUnread` it is left when its
// text is no longer to be read again (Library::hasUnreadText()), stored meanwhile by one of them.
// `skipped` for those, for a document gone, a missing file and a failed write, all without a message.
ReadAgain readAgain(Library& library, DocumentClaims& claims, const LibraryDocument& listed,
                    bool onlyUnread) {
    if (!claims.claimForExtraction(listed.id)) return ReadAgain::skipped;
    ReadAgain ended = ReadAgain::skipped;
    const std::optional<LibraryDocument> document = library.document(listed.id);
    const auto path = document && (!onlyUnread || library.hasUnreadText(listed.id))
                          ? library.files().existingFile(document->uuid, document->filename)
                          : std::nullopt;
    if (path) {
        TextExtractor::Outcome read = TextExtractor::Outcome::read;
        const ExtractedText extracted = TextExtractor::extract(*path, &read);
        ended = ReadAgain::unread;
        if (read == TextExtractor::Outcome::read) {
            try {
                TextReads::store(library, *document, extracted);
                ended = ReadAgain::stored;
            } catch (const std::exception&) {
                ended = ReadAgain::skipped;
            }
        }
    }
    claims.endExtraction(listed.id);
    return ended;
}

// How the re-extraction of one document ended.
struct Reextraction {
    enum class Outcome { stored, failed, beyondLimits, readerNotStarted, unreadable, busy };
    Outcome outcome = Outcome::failed;
    // What the stored values that follow from the text are now (a stored read).
    std::optional<LibraryDocument> document;
    QString error;  // the failure's description
};

// Extracts the text of the stored file at `path` afresh, as the user asked for it: what the PDF
// reader's verdicts knew of the file is forgotten first.
Reextraction reextract(Library& library, DocumentClaims& claims, const LibraryDocument& document,
                       const QString& path) {
    if (!claims.claimForExtraction(document.id)) return {Reextraction::Outcome::busy, {}, {}};
    // An unreadable file has no hash: the extraction finds nothing either.
    PDFVerdicts::forget(PDFVerdicts::contentHash(path));
    Reextraction ended;
    TextExtractor::Outcome read = TextExtractor::Outcome::read;
    const ExtractedText extracted = TextExtractor::extract(path, &read);
    switch (read) {
        case TextExtractor::Outcome::beyondLimits:
            ended.outcome = Reextraction::Outcome::beyondLimits;
            break;
        case TextExtractor::Outcome::readerNotStarted:
        // Stopped by the program's end, whose answer no one sees.
        case TextExtractor::Outcome::stopped:
            ended.outcome = Reextraction::Outcome::readerNotStarted;
            break;
        case TextExtractor::Outcome::unreadable:
            ended.outcome = Reextraction::Outcome::unreadable;
            break;
        case TextExtractor::Outcome::read:
            try {
                // The row as it is now: the listed document may have been renamed since.
                TextReads::store(library, library.document(document.id).value_or(document), extracted);
                ended.document = library.document(document.id);
                ended.outcome = Reextraction::Outcome::stored;
            } catch (const std::exception& error) {
                ended.error = describe(error);
            }
            break;
    }
    claims.endExtraction(document.id);
    return ended;
}

// The sentence of the rebuild's alert on the documents whose file could not be read, before their names.
QString unreadSentence(qsizetype count) {
    return documentCount(count) +
           (count == 1 ? QStringLiteral(" konnte nicht gelesen werden und behält seinen bisherigen Text: ")
                       : QStringLiteral(" konnten nicht gelesen werden und behalten ihren bisherigen Text: "));
}

}  // namespace

// The stored full text; empty for a closed library or a failed read (left in the last error).
QString AppState::documentText(const LibraryDocument& document) {
    if (!library_) return {};
    return library_->documentText(document.id);
}

// Extracts the stored file's text again on a pool (the reader's verdicts on it forgotten), then patches the
// listed document with what follows from the text (its counts, page count and OCR status); a file not
// read, or a document the OCR holds, keeps its text and sets errorMessage.
void AppState::reextractText(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    const auto path = library_->files().existingFile(document.uuid, document.filename);
    if (!path) return;
    runInBackground(
        TaskPriority::userInitiated, TaskLength::run, this,
        [library = library_, claims = documentClaims_, document, path = *path] {
            return reextract(*library, *claims, document, path);
        },
        [this, library = library_, id = document.id](const Reextraction& ended) {
            if (library != library_) return;
            switch (ended.outcome) {
                case Reextraction::Outcome::stored:
                    // The row as the read left it: whatever followed from a read that had failed goes with it.
                    if (ended.document)
                        patchListedDocument(id, [&](LibraryDocument& listed) {
                            const LibraryDocument& now = *ended.document;
                            listed.tokenCount = now.tokenCount;
                            listed.charCount = now.charCount;
                            listed.pageCount = now.pageCount;
                            listed.ocrStatus = now.ocrStatus;
                            listed.ocrUpdatedAt = now.ocrUpdatedAt;
                            listed.ocrConfidence = now.ocrConfidence;
                            listed.ocrError = now.ocrError;
                        });
                    rebuildModel();
                    showToast(QStringLiteral("Text wurde neu extrahiert."), false);
                    return;
                case Reextraction::Outcome::failed:
                    setErrorMessage(ended.error);
                    return;
                case Reextraction::Outcome::beyondLimits:
                    setErrorMessage(QStringLiteral(
                        "Der Text des PDFs konnte innerhalb der Grenzen des Programms nicht gelesen werden."));
                    return;
                case Reextraction::Outcome::readerNotStarted:
                    setErrorMessage(QStringLiteral(
                        "Das Programm zum Lesen von PDFs konnte nicht gestartet werden. Bitte erneut versuchen."));
                    return;
                case Reextraction::Outcome::unreadable:
                    setErrorMessage(QStringLiteral("Der Text der Datei konnte nicht gelesen werden."));
                    return;
                case Reextraction::Outcome::busy:
                    setErrorMessage(QStringLiteral(
                        "Das Dokument wird gerade bearbeitet. Bitte den Text danach neu extrahieren."));
                    return;
            }
        });
}

// Extracts the text of every document outside the trash again, as an import-like run on the utility
// pool (importState, cancelled by cancelImport()); refused with an errorMessage while one runs. Only a
// file read through replaces the stored text: the others keep theirs, and an alert after the run's
// toast names them.
void AppState::rebuildTextIndex() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    if (importState_) {
        setErrorMessage(
            importState_->title == rebuildTitle
                ? QStringLiteral("Der Textindex wird bereits neu aufgebaut.")
                : QStringLiteral("Bitte den Import abwarten, bevor der Textindex neu aufgebaut wird."));
        return;
    }
    // Counted here, listed by the run as it starts (a list of the whole library is no work for the GUI
    // thread); documents added after that are not part of the run.
    const qint64 total = std::min(library_->counts().all, rebuildDocumentLimit);
    if (total == 0) {
        showToast(QStringLiteral("Es gibt noch keine Dokumente."), false);
        return;
    }
    const auto flag = std::make_shared<CancellationFlag>();
    importRuns_.importFlag = flag;
    setImportState(ImportState{rebuildTitle, 0, total, {}});

    runInBackground(
        TaskPriority::utility, TaskLength::run, this,
        [library = library_, flag, claims = documentClaims_, progress = importProgressHop(flag)] {
            // One PDF reader reads the PDFs of the whole run.
            const PDFReading::ReaderSession readers;
            const Documents documents =
                library->documents(LibraryScope::all(), DocumentSort::addedDesc, rebuildDocumentLimit);
            QStringList unread;  // the names of the documents whose file was not read through
            for (size_t i = 0; i < documents.size(); ++i) {
                if (flag->cancelled()) break;
                const LibraryDocument& document = documents[i];
                if (readAgain(*library, *claims, document, false) == ReadAgain::unread)
                    unread << document.name;
                // The total is the list's, which may differ from the count by a change in between.
                progress(qint64(i + 1), qint64(documents.size()), document.name);
            }
            return unread;
        },
        [this, library = library_, flag](const QStringList& unread) {
            if (!endImportLikeRun(flag, library)) return;
            reloadAll();
            rebuildModel();
            const QString done = flag->cancelled() ? QStringLiteral("Neuaufbau abgebrochen.")
                                                   : QStringLiteral("Textindex wurde neu aufgebaut.");
            showToast(done, false);
            if (!unread.isEmpty()) {
                const NamedDocuments named = namedDocuments(unread);
                showNotice(done + QStringLiteral("\n\n") + unreadSentence(unread.size()) + named.text +
                               QLatin1Char('.'),
                           named.details);
            }
            startNextImportStep();
        });
}

// Reads again, on the utility pool, the text of the documents whose file was not read through when their
// text was to be taken (Library::unreadTextSource()): the reader may have ended for the machine's sake (out
// of memory, out of time on a busy machine), and a converter may have run out of time. A read that goes
// through stores the text with what follows from it, as the rebuild does, and the lists follow; the other
// documents stay as they are, to be read at the next activation, except that a PDF the reader's verdicts
// hold beyond its limits for good is not handed to a reader again (PDFVerdicts.h). The OCR at launch
// leaves a document whose text is still to be read: the scans this run finds, PDFs whose text read has
// too little to be searched, go to the OCR queue once it ends, when the OCR at launch is on. Closing the
// library stops the run between two documents.
void AppState::readUnreadTexts() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    if (opening_.unreadTextTask) opening_.unreadTextTask->cancel();
    const TaskHandle task;
    opening_.unreadTextTask = task;
    struct Read {
        bool stored = false;
        IDList scans;  // of the documents stored, those the OCR would take
    };
    runInBackground(
        TaskPriority::utility, TaskLength::run, this,
        [library = library_, claims = documentClaims_, task] {
            Read read;
            const Documents documents = library->documentsWithUnreadText();
            if (documents.empty()) return read;
            const PDFReading::ReaderSession readers;
            for (const LibraryDocument& document : documents) {
                if (task.isCancelled()) break;
                if (readAgain(*library, *claims, document, true) != ReadAgain::stored) continue;
                read.stored = true;
                if (const std::optional<LibraryDocument> now = library->document(document.id);
                    now && now->state != DocumentState::trash && now->needsOCR())
                    read.scans.push_back(document.id);
            }
            return read;
        },
        [this, library = library_, task](const Read& read) {
            if (opening_.unreadTextTask == task) opening_.unreadTextTask.reset();
            if (!read.stored || task.isCancelled() || library != library_) return;
            reloadOnPool();
            rebuildModel();
            if (settings_->autoOCREnabled() && settings_->ocrOnLaunch() && !read.scans.empty())
                enqueueOCR(read.scans, false, true);
        });
}

}  // namespace tessora
