// A document's stored text: reading it, extracting it again for one document on the GUI thread, and
// the rebuild of the whole text index, an import-like run on a utility thread that shares the import's
// progress and cancellation. Either way only the text, its source and counts and the term features are
// replaced; the modification time and the OCR status stay.
#include <QThread>

#include "model/AppState.h"
#include "model/ModelTasks.h"
#include "text/TextExtractor.h"
#include "text/Tokenizer.h"

namespace tessora {

namespace {

constexpr qint64 rebuildDocumentLimit = 100000;
const QString rebuildTitle = QStringLiteral("Textindex wird neu aufgebaut");

// Extracts the text of the stored file at `path` again and stores it with its features (the document's
// name as their title); the new token count. Throws the library's error, the transaction rolled back.
qint64 storeExtractedText(Library& library, const LibraryDocument& document, const QString& path) {
    const ExtractedText extracted = TextExtractor::extract(path);
    const FeatureMap features = Tokenizer::features(extracted.text, document.name);
    library.storeText(document.id, extracted.text, extracted.source, features.terms, features.tokenCount);
    return features.tokenCount;
}

}  // namespace

QString AppState::documentText(const LibraryDocument& document) {
    if (!library_) return {};
    return library_->documentText(document.id);
}

void AppState::reextractText(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    const auto path = library_->files().existingFile(document.uuid, document.filename);
    if (!path) return;
    qint64 tokenCount = 0;
    try {
        tokenCount = storeExtractedText(*library_, document, *path);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    patchListedDocument(document.id, [&](LibraryDocument& listed) { listed.tokenCount = tokenCount; });
    rebuildModel();
    showToast(QStringLiteral("Text wurde neu extrahiert."), false);
}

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
    importFlag_ = flag;
    setImportState(ImportState{rebuildTitle, 0, total, {}});

    runInBackground(
        TaskPriority::utility, TaskLength::run, this,
        [library = library_, flag, claims = documentClaims_, progress = importProgressHop(flag)] {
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
                        storeExtractedText(*library, document, *path);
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
