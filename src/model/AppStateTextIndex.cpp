// A document's stored text: reading it, extracting it again for one document on a pool, and the
// rebuild of the whole text index, an import-like run on a utility thread that shares the import's
// progress and cancellation. Either way only the text, its source and counts and the term features are
// replaced; the modification time and the OCR status stay.
#include <QThread>

#include "model/AppState.h"
#include "model/ModelTasks.h"
#include "storage/FileStore.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"
#include "text/Tokenizer.h"

namespace tessora {

namespace {

constexpr qint64 rebuildDocumentLimit = 100000;
const QString rebuildTitle = QStringLiteral("Textindex wird neu aufgebaut");

// Stores the text extracted from the document's stored file with its features (the document's name as
// their title); the new token count. Throws the library's error, the transaction rolled back.
qint64 storeExtractedText(Library& library, const LibraryDocument& document, const ExtractedText& extracted) {
    const FeatureMap features = Tokenizer::features(extracted.text, document.name);
    library.storeText(document.id, extracted.text, extracted.source, features.terms, features.tokenCount);
    return features.tokenCount;
}

// How the re-extraction of one document ended.
struct Reextraction {
    enum class Outcome { stored, failed, beyondLimits, readerNotStarted, busy };
    Outcome outcome = Outcome::failed;
    qint64 tokenCount = 0;
    QString error;  // the failure's description
};

// Extracts the text of the stored file at `path` afresh, as the user asked for it: what the PDF
// reader's verdicts knew of the file is forgotten first.
Reextraction reextract(Library& library, DocumentClaims& claims, const LibraryDocument& document,
                       const QString& path) {
    if (!claims.claimForExtraction(document.id)) return {Reextraction::Outcome::busy, 0, {}};
    try {
        PDFVerdicts::forget(FileStore::hash(path));
    } catch (const std::exception&) {
        // unreadable: the extraction finds nothing either
    }
    Reextraction ended;
    PDFReading::Outcome read = PDFReading::Outcome::read;
    const ExtractedText extracted = TextExtractor::extract(path, &read);
    if (read == PDFReading::Outcome::beyondLimits) {
        ended.outcome = Reextraction::Outcome::beyondLimits;
    } else if (read == PDFReading::Outcome::notStarted) {
        ended.outcome = Reextraction::Outcome::readerNotStarted;
    } else {
        try {
            ended.tokenCount = storeExtractedText(library, document, extracted);
            ended.outcome = Reextraction::Outcome::stored;
        } catch (const UserError& error) {
            ended.error = error.errorDescription();
        } catch (const std::exception& error) {
            ended.error = QString::fromUtf8(error.what());
        }
    }
    claims.endExtraction(document.id);
    return ended;
}

}  // namespace

// The stored full text; empty for a closed library or a failed read (left in the last error).
QString AppState::documentText(const LibraryDocument& document) {
    if (!library_) return {};
    return library_->documentText(document.id);
}

// Extracts the stored file's text again on a pool (the reader's verdicts on it forgotten), then patches the
// listed token count; a PDF not read, or a document the OCR holds, keeps its text and sets errorMessage.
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
                    patchListedDocument(id, [&](LibraryDocument& listed) { listed.tokenCount = ended.tokenCount; });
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
                case Reextraction::Outcome::busy:
                    setErrorMessage(QStringLiteral(
                        "Das Dokument wird gerade bearbeitet. Bitte den Text danach neu extrahieren."));
                    return;
            }
        });
}

// Extracts the text of every document outside the trash again, as an import-like run on the utility
// pool (importState, cancelled by cancelImport()); refused with an errorMessage while one runs.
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
            for (size_t i = 0; i < documents.size(); ++i) {
                if (flag->cancelled()) return;
                const LibraryDocument& document = documents[i];
                // A missing file keeps its stored text; a failed write is skipped, both without a message.
                // A document under OCR is left to it: the text it stores comes from the file it rewrites.
                const auto path = library->files().existingFile(document.uuid, document.filename);
                if (path && claims->claimForExtraction(document.id)) {
                    try {
                        storeExtractedText(*library, document, TextExtractor::extract(*path));
                    } catch (const std::exception&) {
                        // skipped, and the claim given up all the same
                    }
                    claims->endExtraction(document.id);
                }
                // The total is the list's, which may differ from the count by a change in between.
                progress(qint64(i + 1), qint64(documents.size()), document.name);
            }
        },
        [this, library = library_, flag] {
            if (!endImportLikeRun(flag, library)) return;
            reloadAll();
            rebuildModel();
            showToast(flag->cancelled() ? QStringLiteral("Neuaufbau abgebrochen.")
                                        : QStringLiteral("Textindex wurde neu aufgebaut."),
                      false);
            startNextImportStep();
        });
}

}  // namespace tessora
