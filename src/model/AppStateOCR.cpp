// The OCR queue: which documents may enter it, and the loop that recognises them one at a time.
//
// The loop lives on the GUI thread and hands one document after another to the OCR service on a
// utility thread of its own; requests made while it runs join the queue. A cancel empties the queue at
// once but lets the document in the service stop on its own before its next page, so no half-written
// file is left.
// Every step first checks that its run is still the one in ocrTask: a run that was replaced by a newer
// one ends quietly without touching the queue's state.
#include <QPointer>
#include <QThread>
#include <algorithm>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/CountText.h"
#include "model/InterruptedOCR.h"
#include "model/ModelTasks.h"
#include "model/TextReads.h"
#include "ocr/OCRService.h"
#include "storage/FileStore.h"
#include "text/PDFReading.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"

namespace tessora {

namespace {

const QString pendingStatus = QStringLiteral("pending");
const QString doneStatus = QStringLiteral("done");
const QString failedStatus = QStringLiteral("failed");

bool contains(const AppState::IDList& ids, qint64 id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The user asked for the document: a failure of the PDF reader on its file in this run does not keep
// the file from another attempt (PDFVerdicts::retry).
void retryReader(Library& library, const StoredDocumentFile& stored) {
    // An unreadable file has no hash: the OCR finds that out itself.
    if (const auto path = library.files().existingFile(stored.uuid, stored.filename))
        PDFVerdicts::retry(PDFVerdicts::contentHash(*path));
}

// One statement on the document's OCR columns; whether it was written. A failure is not relied on
// otherwise: the status is shown, and the document can be queued again.
bool writeStatus(Library& library, qint64 documentID, const QString& status, const QString& error) {
    try {
        library.setOCRStatus(documentID, status, error);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

struct OCRRun {
    TaskHandle task;
    CancellationFlagPtr flag;
    AppState::LibraryPtr library;
    std::shared_ptr<OCRService> service;
    // One PDF reader checks every document of the run before it is opened.
    std::shared_ptr<PDFReading::SharedReader> reader = std::make_shared<PDFReading::SharedReader>();
    QStringList languages;
    bool keepOriginal = false;
    qint64 succeeded = 0;
    qint64 failed = 0;     // without text, or failed
    qint64 untouched = 0;  // every page had text already: nothing to recognise, the file as it was
    qint64 read = 0;       // its text, read first, was enough: nothing to recognise
    // The failures that could not be stored with their documents (a full disk), by name and reason: the
    // run's end tells them, since no document shows them.
    std::vector<std::pair<QString, QString>> untold;
};

struct OCRAttempt {
    // textRead: the text, still to be read when the document was queued, was read first and is enough
    // to be searched; nothing was recognised.
    enum class Outcome {
        recognised,
        cancelled,
        noText,
        noPageWithoutText,
        writtenMeanwhile,
        textRead,
        failed
    };
    Outcome outcome = Outcome::failed;
    QString error;       // the failure's description
    bool stored = true;  // the failure was written into the document's row
};

namespace {

// The OCR decides from a text that was read: a document whose text is still to be read
// (Library::unreadTextSource()) is read first, under the OCR's claim. A read that goes through is stored
// as every read is (TextReads::store), and where it holds text enough to be searched the attempt ends
// there (textRead, the document without a status), so that a PDF with a text layer of its own is never
// rewritten. A read that does not go through ends the attempt as the OCR's own reading of the file would
// have: the PDF reader's failure (once only, or for good), or a file that cannot be opened. Absent: the
// OCR goes on.
std::optional<OCRAttempt> readFirst(Library& library, qint64 documentID, const StoredDocumentFile& stored) {
    if (!library.hasUnreadText(documentID)) return std::nullopt;
    // A missing file is the OCR's to report.
    const std::optional<QString> path = library.files().existingFile(stored.uuid, stored.filename);
    if (!path) return std::nullopt;
    TextExtractor::Outcome read = TextExtractor::Outcome::read;
    const ExtractedText extracted = TextExtractor::extract(*path, &read);
    switch (read) {
        case TextExtractor::Outcome::read:
            break;
        case TextExtractor::Outcome::beyondLimits:
            return OCRAttempt{
                OCRAttempt::Outcome::failed,
                (PDFVerdicts::failedOnlyOnce(PDFVerdicts::contentHash(*path)) ? OCRError::beyondLimitsForNow()
                                                                              : OCRError::beyondLimits())
                    .errorDescription()};
        case TextExtractor::Outcome::stopped:
            // The program's end stopped the read: nothing is known of the file.
            return OCRAttempt{OCRAttempt::Outcome::cancelled, {}};
        case TextExtractor::Outcome::readerNotStarted:
        case TextExtractor::Outcome::unreadable:
            return OCRAttempt{OCRAttempt::Outcome::failed, OCRError::unreadablePDF().errorDescription()};
    }
    try {
        const std::optional<LibraryDocument> document = library.document(documentID);
        if (!document) return std::nullopt;
        TextReads::store(library, *document, extracted);
    } catch (const std::exception& error) {
        return OCRAttempt{OCRAttempt::Outcome::failed, describe(error)};
    }
    const std::optional<LibraryDocument> now = library.document(documentID);
    if (!now || now->needsOCR()) return std::nullopt;
    writeStatus(library, documentID, QString(), QString());
    return OCRAttempt{OCRAttempt::Outcome::textRead, {}};
}

// The run is the one in ocrTask (an older run that was replaced leaves the queue's state alone).
bool ownsQueue(const OCRQueueState& queue, const OCRRun& run) {
    return queue.ocrTask && *queue.ocrTask == run.task;
}

// One statement on the run's library, when that is still the open one (`open`); a failure is ignored.
void writeOCRStatus(const std::shared_ptr<Library>& open, const OCRRun& run, qint64 documentID,
                    const QString& status, const QString& error) {
    if (open == run.library) writeStatus(*open, documentID, status, error);
}

}  // namespace

// The admission test of ordinary OCR requests: a PDF outside the trash with fewer than 100
// characters of text whose status is neither "done" nor "empty".
bool AppState::needsOCR(const LibraryDocument& document) const {
    return document.state != DocumentState::trash && document.needsOCR();
}

// Admits, in the given order, the documents that exist, are not queued, are not being recognised
// (unless the queue is cancelling) and are not "done", and that pass needsOCR() or are `force`d;
// marks them "pending" and starts the queue (a running queue's totalDocs grows). When none is
// admitted a request that is not `automatic` shows "Keine Scans ohne Textebene gefunden."; the
// documents such a request admits are handed to the PDF reader also after it failed on them once in
// this run, since the user asks for another attempt. The OCR decides from a text that was read: an
// `automatic` request leaves a document whose text is still to be read (Library::unreadTextSource()),
// which the next activation reads before its OCR; one the user asks for is read first by the queue.
void AppState::enqueueOCR(const IDList& ids, bool force, bool automatic) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || ids.empty()) return;
    const bool cancelling = ocrState_ && ocrState_->cancelling;

    IDList admitted;
    for (const qint64 id : ids) {
        if (contains(ocrQueueState_.ocrQueue, id) || contains(admitted, id)) continue;
        if (id == ocrQueueState_.ocrCurrentDocumentID && !cancelling) continue;
        const std::optional<LibraryDocument> document = library_->document(id);
        if (!document || document->ocrStatus == doneStatus) continue;
        if (!force && !needsOCR(*document)) continue;
        if (automatic && library_->hasUnreadText(id)) continue;
        admitted.push_back(id);
    }

    if (admitted.empty()) {
        if (!automatic) showToast(QStringLiteral("Keine Scans ohne Textebene gefunden."), false);
        return;
    }
    try {
        // The document in the service keeps its mark until its OCR ends.
        IDList waiting = admitted;
        if (ocrQueueState_.ocrCurrentDocumentID) std::erase(waiting, *ocrQueueState_.ocrCurrentDocumentID);
        if (!waiting.empty()) library_->setOCRStatusBatch(waiting, pendingStatus);
    } catch (const std::exception&) {
        // The rows show the queued state a little later, or not at all; the queue works without it.
    }
    ocrQueueState_.ocrQueue.insert(ocrQueueState_.ocrQueue.end(), admitted.begin(), admitted.end());
    if (!automatic)
        ocrQueueState_.askedFor.insert(ocrQueueState_.askedFor.end(), admitted.begin(), admitted.end());
    if (ocrQueueState_.ocrTask)
        updateOcrState([&](OCRState& state) { state.totalDocs += qint64(admitted.size()); });
    reloadDocuments();
    startOCRQueue();
}

// Queues the documents that need OCR when automatic OCR is on (automatic: no toast).
void AppState::enqueueOCRForImportedDocuments(const IDList& ids) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!settings_->autoOCREnabled() || !library_ || ids.empty()) return;
    IDList scans;
    for (const qint64 id : ids)
        if (const std::optional<LibraryDocument> document = library_->document(id);
            document && needsOCR(*document))
            scans.push_back(id);
    if (!scans.empty()) enqueueOCR(scans, false, true);
}

// Queues every scan the library reports as waiting (at most 10,000), or shows "Alle PDFs haben
// bereits eine Textebene." when there is none.
void AppState::enqueueAllScans() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    constexpr qint64 limit = 10000;
    const std::vector<LibraryDocument> scans = library_->documentsNeedingOCR(limit);
    if (scans.empty()) {
        showToast(QStringLiteral("Alle PDFs haben bereits eine Textebene."), false);
        return;
    }
    IDList ids;
    ids.reserve(scans.size());
    for (const LibraryDocument& scan : scans) ids.push_back(scan.id);
    enqueueOCR(ids, false, false);
}

// Starts the queue loop unless it runs already, the queue is empty or no library is open.
void AppState::startOCRQueue() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (ocrQueueState_.ocrTask || ocrQueueState_.ocrQueue.empty() || !library_) return;
    auto run = std::make_shared<OCRRun>();
    run->flag = std::make_shared<CancellationFlag>();
    run->library = library_;
    run->service = ocrQueueState_.recognizePage
                       ? std::make_shared<OCRService>(library_, ocrQueueState_.recognizePage)
                       : std::make_shared<OCRService>(library_);
    run->languages = settings_->ocrLanguageCodes();
    run->keepOriginal = settings_->keepOCROriginal();
    ocrQueueState_.ocrFlag = run->flag;
    setOcrState(OCRState{QString(), 0, 0, 0, qint64(ocrQueueState_.ocrQueue.size()), false});
    ocrQueueState_.ocrTask = run->task;
    recogniseNextDocument(run);
}

// The next queued document of the run that still exists, handed to the OCR service on the utility
// pool; or the end of the run.
void AppState::recogniseNextDocument(const OCRRunPtr& run) {
    for (;;) {
        if (!ownsQueue(ocrQueueState_, *run) || run->task.isCancelled() || run->flag->cancelled() ||
            ocrQueueState_.ocrQueue.empty()) {
            endOCRRun(run, false);
            return;
        }
        // A run serves the library it was started for; the next run serves the one open now.
        if (library_ && library_ != run->library) {
            endOCRRun(run, false);
            return;
        }
        const qint64 id = ocrQueueState_.ocrQueue.front();
        ocrQueueState_.ocrQueue.erase(ocrQueueState_.ocrQueue.begin());
        const bool askedFor = std::erase(ocrQueueState_.askedFor, id) > 0;
        if (!library_) continue;
        const std::optional<LibraryDocument> document = library_->document(id);
        if (!document) continue;

        ocrQueueState_.ocrCurrentDocumentID = id;
        updateOcrState([&](OCRState& state) {
            state.detail = document->name;
            state.completedPages = 0;
            state.totalPages = document->pageCount;
        });
        const bool wasInInbox = document->state == DocumentState::inbox;
        writeOCRStatus(library_, *run, id, pendingStatus, QString());
        const QPointer<QObject> self(this);
        runInBackground(
            TaskPriority::utility, TaskLength::run, this,
            [this, self, run, id, name = document->name, claims = documentClaims_, askedFor,
             stored = StoredDocumentFile{document->uuid, document->filename}]() -> OCRAttempt {
                const CancellationFlagPtr& flag = run->flag;
                // Late reports of a cancelled run or of an earlier document change nothing.
                const auto pageDone = [this, self, flag, id, name](int done, int total) {
                    postToGuiThread(self, [this, flag, id, name, done, total] {
                        if (flag->cancelled() || ocrQueueState_.ocrCurrentDocumentID != id) return;
                        updateOcrState([&](OCRState& state) {
                            state.detail = name;
                            state.completedPages = done;
                            state.totalPages = total;
                        });
                    });
                };
                const DocumentClaims::Recognising recognising(*claims, id);
                // Counted before the file is read: a highlight or a note written from here on keeps the new
                // file, made from the file as read now, from taking its place.
                const qint64 userWrites = claims->userWrites(id);
                const PDFReading::SharedReader::Use reading(*run->reader);
                if (askedFor) retryReader(*run->library, stored);
                InterruptedOCR::begin(*run->library, stored.uuid);
                OCRAttempt attempt = [&]() -> OCRAttempt {
                    if (std::optional<OCRAttempt> first = readFirst(*run->library, id, stored)) return *first;
                    try {
                        run->service->process(
                            id, run->languages, run->keepOriginal, pageDone,
                            [flag] { return flag->cancelled(); },
                            [&](qint64 documentID, const std::function<void()>& replace) {
                                claims->replaceUnlessWritten(documentID, userWrites, replace);
                            },
                            // The library's closing, unlike a cancellation, does not wait for the page.
                            [run] { return run->task.isCancelled(); });
                        return {OCRAttempt::Outcome::recognised, {}};
                    } catch (const OCRError& error) {
                        if (error.kind() == OCRError::Kind::cancelled ||
                            (error.kind() == OCRError::Kind::writtenMeanwhile && flag->cancelled()))
                            return {OCRAttempt::Outcome::cancelled, {}};
                        if (error.kind() == OCRError::Kind::writtenMeanwhile)
                            return {OCRAttempt::Outcome::writtenMeanwhile, {}};
                        if (error.kind() == OCRError::Kind::noTextFound)
                            return {OCRAttempt::Outcome::noText, {}};
                        if (error.kind() == OCRError::Kind::noPageWithoutText)
                            return {OCRAttempt::Outcome::noPageWithoutText, {}};
                        return {OCRAttempt::Outcome::failed, error.errorDescription()};
                    } catch (const std::exception& error) {
                        return {OCRAttempt::Outcome::failed, describe(error)};
                    }
                }();
                // Stored while the document is still claimed, as every other outcome is: once the claim
                // is given up the follow-up check may replace the content, and the failure would then be
                // said of content that never went through the OCR.
                if (attempt.outcome == OCRAttempt::Outcome::failed)
                    attempt.stored = writeStatus(*run->library, id, failedStatus, attempt.error);
                // Whether or not the outcome could be written: the program did not die in this OCR.
                InterruptedOCR::end(*run->library, stored.uuid);
                return attempt;
            },
            [this, run, id, wasInInbox, name = document->name](const OCRAttempt& attempt) {
                if (!attempt.stored) run->untold.emplace_back(name, attempt.error);
                finishOCRDocument(run, id, wasInInbox, attempt);
            });
        return;
    }
}

// The outcome of one document of the run. Failures of single documents are counted, stored by the
// worker as the status "failed" with the error's text, and never stop the queue. Only documents whose
// file was rewritten with a text layer count as made searchable; those where nothing was recognised, and
// those where every page had text already, are counted apart in the run's notice.
void AppState::finishOCRDocument(const OCRRunPtr& run, qint64 documentID, bool wasInInbox,
                                 const OCRAttempt& attempt) {
    if (!ownsQueue(ocrQueueState_, *run)) return;
    const bool sameLibrary = library_ == run->library;
    switch (attempt.outcome) {
        case OCRAttempt::Outcome::recognised:
            ++run->succeeded;
            if (sameLibrary) {
                // On a pool: reading the lists of a large library after every recognised document
                // would hold the GUI thread each time.
                reloadOnPool();
                if (wasInInbox) classifierState_.pendingAutoFileIDs.push_back(documentID);
                rebuildModel();
            }
            break;
        case OCRAttempt::Outcome::cancelled:
            // Asked for again while the run was cancelling: it stays "pending" for the next run.
            writeOCRStatus(library_, *run, documentID,
                           contains(ocrQueueState_.ocrQueue, documentID) ? pendingStatus : QString(),
                           QString());
            ocrQueueState_.ocrCurrentDocumentID.reset();
            endOCRRun(run, true);
            return;
        case OCRAttempt::Outcome::noText:
            // The service has marked the document "empty".
            ++run->failed;
            break;
        case OCRAttempt::Outcome::noPageWithoutText:
            // Marked "empty" by the service as well; its file and text are as they were.
            ++run->untouched;
            break;
        case OCRAttempt::Outcome::writtenMeanwhile:
            // The user wrote into the file while it was recognised, and nothing changed: the document is
            // recognised again from the file as it is now, after those queued meanwhile, and counts once.
            if (sameLibrary) {
                writeOCRStatus(library_, *run, documentID, pendingStatus, QString());
                if (!contains(ocrQueueState_.ocrQueue, documentID))
                    ocrQueueState_.ocrQueue.push_back(documentID);
            }
            ocrQueueState_.ocrCurrentDocumentID.reset();
            recogniseNextDocument(run);
            return;
        case OCRAttempt::Outcome::textRead:
            // Nothing to recognise, and nothing the run's notice counts; its text is new to the lists and
            // the classifier.
            ++run->read;
            if (sameLibrary) {
                reloadOnPool();
                rebuildModel();
            }
            break;
        case OCRAttempt::Outcome::failed:
            // The worker has stored the failure.
            ++run->failed;
            reloadDocuments();
            break;
    }
    updateOcrState([&](OCRState& state) {
        state.completedDocs = run->succeeded + run->failed + run->untouched + run->read;
        state.completedPages = 0;
    });
    ocrQueueState_.ocrCurrentDocumentID.reset();
    recogniseNextDocument(run);
}

void AppState::endOCRRun(const OCRRunPtr& run, bool cancelled) {
    if (!ownsQueue(ocrQueueState_, *run)) return;
    ocrQueueState_.ocrTask.reset();
    ocrQueueState_.ocrFlag.reset();
    ocrQueueState_.ocrCurrentDocumentID.reset();
    cancelled = cancelled || run->flag->cancelled();

    // Documents asked for while the run was cancelling, or in the library opened since the run's was
    // closed, get a run of their own, without a toast now.
    if (!ocrQueueState_.ocrQueue.empty() && library_) {
        startOCRQueue();
        return;
    }

    setOcrState(std::nullopt);
    // The run's library was closed meanwhile: what it did means nothing to the one open now.
    if (library_ != run->library) return;
    checkpointLibrary(*this);
    reloadAll();
    rebuildModel();

    if (cancelled) {
        QString message = QStringLiteral("Texterkennung abgebrochen.");
        if (run->succeeded > 0)
            message += QLatin1Char(' ') + documentCount(run->succeeded) + QStringLiteral(" fertig.");
        showToast(message, false);
    } else if (run->succeeded + run->failed + run->untouched > 0) {
        QString message =
            QStringLiteral("OCR: ") + documentCount(run->succeeded) + QStringLiteral(" durchsuchbar gemacht");
        if (run->failed > 0)
            message +=
                QStringLiteral(" · ") + QString::number(run->failed) + QStringLiteral(" ohne Text/Fehler");
        if (run->untouched > 0)
            message += QStringLiteral(" · bei ") + QString::number(run->untouched) +
                       QStringLiteral(" keine Seite ohne Text gefunden");
        showToast(message, false, run->failed > 0 ? Toast::Outcome::failures : Toast::Outcome::succeeded);
    }
    // A failure whose reason no document could take (a full disk) is told now, in one alert for the run.
    if (!run->untold.empty()) {
        const auto line = [](const std::pair<QString, QString>& failure) {
            return QStringLiteral("Die Texterkennung von „%1“ ist fehlgeschlagen: %2")
                .arg(failure.first, failure.second);
        };
        QString message = line(run->untold.front());
        QStringList details;
        if (run->untold.size() > 1) {
            message += QStringLiteral(
                           "\n\nInsgesamt ist die Texterkennung von %1 Dokumenten fehlgeschlagen; die "
                           "Details nennen jedes mit seinem Grund.")
                           .arg(run->untold.size());
            for (const auto& failure : run->untold) details << line(failure);
        }
        showError(message, details.join(QLatin1Char('\n')));
    }
}

// Empties the queue (the waiting documents lose "pending") and stops the run after the page under
// way; nothing while no run is active or it is already cancelling.
void AppState::cancelOCR() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!ocrQueueState_.ocrTask || !ocrQueueState_.ocrFlag || (ocrState_ && ocrState_->cancelling)) return;
    ocrQueueState_.ocrFlag->cancel();
    if (library_ && !ocrQueueState_.ocrQueue.empty()) {
        try {
            library_->setOCRStatusBatch(ocrQueueState_.ocrQueue, QString());
        } catch (const std::exception&) {
            // A status left at "pending" is reset when the library is opened again.
        }
    }
    ocrQueueState_.ocrQueue.clear();
    ocrQueueState_.askedFor.clear();
    updateOcrState([](OCRState& state) {
        state.cancelling = true;
        state.detail = QStringLiteral("Wird nach der laufenden Seite abgebrochen …");
    });
    reloadDocuments();
}

}  // namespace tessora
