#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <future>
#include <map>
#include <optional>

#include "import/ImportService.h"
#include "model/support/FakeRecognition.h"
#include "model/support/ModelFixture.h"
#include "model/support/ModelTestAccess.h"
#include "model/support/StandInReader.h"
#include "ocr/VisionOCR.h"
#include "ocr/VisionOCRError.h"
#include "storage/FileStore.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "text/PDFReading.h"
#include "text/PDFVerdicts.h"

namespace tessora::test {
namespace {

// A model whose OCR reads small real scans with the fake recogniser.
struct OCRQueueTest : ModelFixture {
    FakeRecognition recognition;
    QStringList toasts;

    explicit OCRQueueTest(const ModelTimings& timings = testTimings()) {
        model = makeModel(timings,
                          [&](AppState::Dependencies& d) { d.recognizePage = recognition.recognizer(); });
        recordToasts(toasts);
        openLibrary();
    }
    ~OCRQueueTest() override { recognition.release(); }

    // A scan of `pages` pages, with a line of text drawn on each or blank.
    qint64 addScan(const QString& name, int pages = 1, bool ink = true,
                   DocumentState state = DocumentState::inbox, std::optional<qint64> folder = std::nullopt) {
        const ScanPage page{QSizeF(200, 80), ink ? QStringList{name} : QStringList{}, 20, 0, 72};
        Document document;
        document.name = name;
        document.state = state;
        document.folder = folder;
        document.file = scannedPDF(std::vector<ScanPage>(size_t(pages), page));
        return addDocument(document);
    }
    LibraryDocument document(qint64 id) { return *library->document(id); }
    QString status(qint64 id) { return document(id).ocrStatus; }
    bool queued(qint64 id) {
        const auto& queue = model->ocrQueue();
        return std::find(queue.begin(), queue.end(), id) != queue.end();
    }
    bool waitIdle() {
        return waitUntil([&] { return !model->ocrState(); });
    }
};

TEST_F(OCRQueueTest, AdmitsByStatusStateAndForce) {
    recognition.hold();
    const qint64 running = addScan(QStringLiteral("Laufend"));
    model->enqueueOCR({running}, false, true);
    ASSERT_EQ(model->ocrCurrentDocumentID(), running);
    const qint64 group = addGroup(QStringLiteral("Strom"));

    struct Case {
        const char* name;
        QString status;
        DocumentState state;
        QString ext;
        qint64 characters;
        bool force;
        bool admitted;
    };
    const Case cases[] = {
        {"neu", "", DocumentState::inbox, "pdf", 0, false, true},
        {"fehlgeschlagen", "failed", DocumentState::inbox, "pdf", 0, false, true},
        {"ohne Text", "empty", DocumentState::inbox, "pdf", 0, false, false},
        {"ohne Text, erneut", "empty", DocumentState::inbox, "pdf", 0, true, true},
        {"fertig, erneut", "done", DocumentState::inbox, "pdf", 0, true, false},
        {"mit Textebene", "", DocumentState::inbox, "pdf", 100, false, false},
        {"abgelegt, wenig Text", "", DocumentState::filed, "PDF", 99, false, true},
        {"im Papierkorb", "", DocumentState::trash, "pdf", 0, false, false},
        {"im Papierkorb, erneut", "", DocumentState::trash, "pdf", 0, true, true},
        {"Bild", "", DocumentState::inbox, "png", 0, false, false},
        {"Bild, erneut", "", DocumentState::inbox, "png", 0, true, true},
    };
    qint64 admitted = 0;
    for (const Case& c : cases) {
        Document draft;
        draft.name = QString::fromUtf8(c.name);
        draft.state = c.state;
        if (c.state != DocumentState::inbox) draft.folder = group;
        draft.ext = c.ext;
        draft.text = QString(c.characters, QLatin1Char('x'));
        const qint64 id = addDocument(draft);
        if (!c.status.isEmpty()) library->setOCRStatusBatch({id}, c.status);

        model->enqueueOCR({id}, c.force, true);
        EXPECT_EQ(queued(id), c.admitted) << c.name;
        EXPECT_EQ(status(id), c.admitted ? QStringLiteral("pending") : c.status) << c.name;
        admitted += c.admitted;
    }
    // Requests joining the running queue raise the number of documents shown.
    EXPECT_EQ(model->ocrState()->totalDocs, 1 + admitted);
    EXPECT_TRUE(toasts.isEmpty());

    // The running document, a queued one and a missing one: nothing, which a manual request says.
    const AppState::IDList queue = model->ocrQueue();
    model->enqueueOCR({running, queue.front(), 999999}, true, false);
    EXPECT_EQ(model->ocrQueue(), queue);
    EXPECT_EQ(model->ocrState()->totalDocs, 1 + admitted);
    EXPECT_EQ(toasts, QStringList{"Keine Scans ohne Textebene gefunden."});
}

TEST_F(OCRQueueTest, EachRunEndsWithItsCountsInTheToast) {
    struct Case {
        int recognised, blank, unreadable;
        int untouched;  // text PDFs of few characters: every page has its own, so none gets a layer
        QString toast;
    };
    const Case cases[] = {
        {1, 0, 0, 0, "OCR: 1 Dokument durchsuchbar gemacht"},
        {2, 1, 0, 0, "OCR: 2 Dokumente durchsuchbar gemacht · 1 ohne Text/Fehler"},
        {0, 1, 1, 0, "OCR: 0 Dokumente durchsuchbar gemacht · 2 ohne Text/Fehler"},
        {1, 0, 0, 2, "OCR: 1 Dokument durchsuchbar gemacht · bei 2 keine Seite ohne Text gefunden"},
        {0, 1, 0, 1,
         "OCR: 0 Dokumente durchsuchbar gemacht · 1 ohne Text/Fehler · bei 1 keine Seite ohne Text gefunden"},
    };
    const QByteArray shortLetter = textPDF({"Kurzer Brief an die Bank"});
    std::optional<OCRState> lastShown;
    QObject::connect(model.get(), &AppState::ocrStateChanged, model.get(), [&] {
        if (model->ocrState()) lastShown = model->ocrState();
    });
    for (const Case& c : cases) {
        AppState::IDList recognised, blank, unreadable, untouched;
        for (int i = 0; i < c.recognised; ++i)
            recognised.push_back(addScan(QStringLiteral("Rechnung %1").arg(i)));
        for (int i = 0; i < c.blank; ++i) blank.push_back(addScan(QStringLiteral("Leer"), 1, false));
        for (int i = 0; i < c.unreadable; ++i)
            unreadable.push_back(addDocument({.name = QStringLiteral("Kaputt")}));
        for (int i = 0; i < c.untouched; ++i)
            untouched.push_back(addDocument({.name = QStringLiteral("Brief"), .file = shortLetter}));
        AppState::IDList all = recognised;
        all.insert(all.end(), untouched.begin(), untouched.end());
        all.insert(all.end(), blank.begin(), blank.end());
        all.insert(all.end(), unreadable.begin(), unreadable.end());
        toasts.clear();

        model->enqueueOCR(all, false, false);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_EQ(lastShown->completedDocs, qint64(all.size()));
        EXPECT_EQ(lastShown->totalDocs, qint64(all.size()));
        for (const qint64 id : recognised) {
            EXPECT_EQ(status(id), "done");
            EXPECT_GE(document(id).charCount, FakeRecognition::words.size());
        }
        for (const qint64 id : blank) EXPECT_EQ(status(id), "empty");
        for (const qint64 id : untouched) {
            // Not taken for recognised text: the file is as it was, and the document is done with,
            // without a warning, a retry or a confidence.
            EXPECT_EQ(status(id), "done");
            EXPECT_EQ(document(id).ocrError, "");
            EXPECT_FALSE(document(id).ocrConfidence);
            QFile file(library->files().url(document(id).uuid, document(id).filename));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), shortLetter);
        }
        for (const qint64 id : unreadable) {
            EXPECT_EQ(status(id), "failed");
            EXPECT_EQ(document(id).ocrError, OCRError::damagedPDF().errorDescription());
        }
        EXPECT_FALSE(model->ocrTask());
        EXPECT_FALSE(model->ocrFlag());
        EXPECT_FALSE(model->ocrCurrentDocumentID());
    }
}

// One PDF reader checks every document of a run, as the import reads with one: starting a reader for
// each file costs more than checking a short scan. It goes with the run.
TEST_F(OCRQueueTest, ARunChecksItsDocumentsWithOneReader) {
    const QString starts = dir.file("reader.starts");
    const QString script = dir.write("reader.sh", "#!/bin/sh\necho start >> '" + starts.toUtf8() +
                                                      "'\nexec '" TESSORA_PDF_READER_BUILD_PATH "' \"$@\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const PDFReading::Limits before = PDFReading::defaultLimits();
    PDFReading::Limits limits = before;
    limits.program = script;
    PDFReading::setDefaultLimits(limits);
    const auto startsCounted = [&] {
        QFile file(starts);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };

    const AppState::IDList scans = {addScan("Erster Scan"), addScan("Zweiter Scan"), addScan("Dritter Scan")};
    model->enqueueOCR(scans, false, false);
    ASSERT_TRUE(waitIdle());
    for (const qint64 id : scans) EXPECT_EQ(status(id), "done");
    EXPECT_EQ(startsCounted(), 1);

    const AppState::IDList next = {addScan("Vierter Scan")};
    model->enqueueOCR(next, false, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(status(next.front()), "done");
    EXPECT_EQ(startsCounted(), 2);
    PDFReading::setDefaultLimits(before);
}

TEST_F(OCRQueueTest, PagesAreShownAsTheyAreRecognised) {
    std::vector<OCRState> shown;
    QObject::connect(model.get(), &AppState::ocrStateChanged, model.get(), [&] {
        if (model->ocrState()) shown.push_back(*model->ocrState());
    });
    const qint64 id = addScan(QStringLiteral("Vertrag"), 2);
    model->enqueueOCR({id}, false, false);
    ASSERT_TRUE(waitIdle());
    const std::vector<OCRState> expected{
        {"", 0, 0, 0, 1, false},         // the run starts
        {"Vertrag", 0, 0, 0, 1, false},  // the document comes in
        {"Vertrag", 1, 2, 0, 1, false}, {"Vertrag", 2, 2, 0, 1, false},
        {"Vertrag", 0, 2, 1, 1, false},  // the document is done
    };
    EXPECT_EQ(shown, expected);
}

// The lists after a recognised document are read on a pool, not while the GUI thread tells that the
// document is done: then they are still as they were, and they show it once they arrive.
TEST_F(OCRQueueTest, TheListsAfterARecognisedDocumentAreReadOnAPool) {
    const qint64 id = addScan(QStringLiteral("Vertrag"));
    model->reloadAll();
    const auto listedStatus = [&] {
        for (const LibraryDocument& document : model->documents())
            if (document.id == id) return document.ocrStatus;
        return QStringLiteral("nicht gelistet");
    };
    std::optional<QString> whenDone;
    QObject::connect(model.get(), &AppState::ocrStateChanged, model.get(), [&] {
        if (!whenDone && model->ocrState() && model->ocrState()->completedDocs == 1)
            whenDone = listedStatus();
    });
    model->enqueueOCR({id}, false, false);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(whenDone);
    EXPECT_NE(*whenDone, "done");
    settleBackgroundWork();
    EXPECT_EQ(listedStatus(), "done");
}

TEST_F(OCRQueueTest, CancellingEmptiesTheQueueAndStopsAfterTheRunningPage) {
    struct Case {
        int pages;  // of the document under recognition when the cancel comes
        QString toast;
        QString status;  // of that document afterwards
    };
    // A one-page document has no further page to stop before: it is finished and counted.
    const Case cases[] = {{2, "Texterkennung abgebrochen.", ""},
                          {1, "Texterkennung abgebrochen. 1 Dokument fertig.", "done"}};
    int pages = 0;
    for (const Case& c : cases) {
        recognition.hold();
        const qint64 current = addScan(QStringLiteral("Laufend"), c.pages);
        const AppState::IDList waiting{addScan(QStringLiteral("A")), addScan(QStringLiteral("B")),
                                       addScan(QStringLiteral("C"))};
        model->enqueueOCR({current, waiting[0], waiting[1], waiting[2]}, false, false);
        ASSERT_TRUE(recognition.waitForPages(++pages));
        toasts.clear();

        model->cancelOCR();
        EXPECT_TRUE(model->ocrQueue().empty());
        for (const qint64 id : waiting) EXPECT_EQ(status(id), "");
        EXPECT_EQ(status(current), "pending");
        ASSERT_TRUE(model->ocrState());
        EXPECT_TRUE(model->ocrState()->cancelling);
        EXPECT_EQ(model->ocrState()->detail, "Wird nach der laufenden Seite abgebrochen …");

        recognition.release();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(toasts, QStringList{c.toast}) << c.pages;
        EXPECT_EQ(status(current), c.status) << c.pages;
        for (const qint64 id : waiting) EXPECT_EQ(status(id), "");
    }
}

TEST_F(OCRQueueTest, ARequestWhileCancellingTakesTheRunningDocumentAgain) {
    recognition.hold();
    const qint64 id = addScan(QStringLiteral("Vertrag"), 2);
    model->enqueueOCR({id}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));
    model->cancelOCR();

    model->enqueueOCR({id}, false, false);
    EXPECT_EQ(model->ocrQueue(), AppState::IDList{id});
    EXPECT_EQ(model->ocrState()->totalDocs, 2);
    recognition.release();
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState() && !toasts.isEmpty(); }));
    // The cancelled run gives way to a new one without a toast of its own.
    EXPECT_EQ(toasts, QStringList{"OCR: 1 Dokument durchsuchbar gemacht"});
    EXPECT_EQ(status(id), "done");
}

// The user writes into the file of the document under recognition (here the file gets a second page):
// the new file, made from the file as it was, does not take its place, and the document is recognised
// again from the written file, after the one queued behind it, counted once. A run being cancelled takes
// it up no more.
TEST_F(OCRQueueTest, AWriteOfTheUsersDuringItsOCRHasTheDocumentRecognisedAgainFromTheWrittenFile) {
    struct Case {
        bool cancelled;
        QString toast;
        QString status;    // of the document written into
        qint64 pageCount;  // of its row
    };
    const Case cases[] = {{false, "OCR: 2 Dokumente durchsuchbar gemacht", "done", 2},
                          {true, "Texterkennung abgebrochen.", "", 0}};
    int pages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelled ? "cancelled" : "running");
        recognition.hold();
        const qint64 written = addScan(QStringLiteral("Vertrag"));
        const qint64 next = addScan(QStringLiteral("Rechnung"));
        model->enqueueOCR({written, next}, false, false);
        ASSERT_TRUE(recognition.waitForPages(++pages));
        ASSERT_EQ(model->ocrCurrentDocumentID(), written);
        toasts.clear();

        const ScanPage page{QSizeF(200, 80), {QStringLiteral("Vertrag")}, 20, 0, 72};
        EXPECT_TRUE(model->writeIntoStoredFile(written, [&] {
            storeContent(written, scannedPDF(std::vector<ScanPage>(2, page)));
            return true;
        }));
        if (c.cancelled) model->cancelOCR();
        recognition.release();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_EQ(status(written), c.status);
        EXPECT_EQ(document(written).pageCount, c.pageCount);
        EXPECT_EQ(status(next), c.cancelled ? "" : "done");
        EXPECT_TRUE(model->ocrQueue().empty());
        pages += c.cancelled ? 0 : 3;
    }
}

TEST_F(OCRQueueTest, QueueingAllScansSaysWhenThereIsNothingToDo) {
    addDocument({.name = QStringLiteral("Brief"), .text = QString(150, QLatin1Char('x'))});
    model->enqueueAllScans();
    EXPECT_EQ(toasts, QStringList{"Alle PDFs haben bereits eine Textebene."});

    recognition.hold();
    const qint64 first = addScan(QStringLiteral("Eins"));
    const qint64 second = addScan(QStringLiteral("Zwei"));
    model->enqueueAllScans();
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(model->ocrState()->totalDocs, 2);
    EXPECT_TRUE((model->ocrCurrentDocumentID() == first && queued(second)) ||
                (model->ocrCurrentDocumentID() == second && queued(first)));

    model->enqueueAllScans();
    EXPECT_EQ(toasts.last(), "Keine Scans ohne Textebene gefunden.");
}

TEST_F(OCRQueueTest, ImportedScansAreQueuedOnlyWithAutomaticOCR) {
    recognition.hold();
    const qint64 scan = addScan(QStringLiteral("Scan"));
    const qint64 letter =
        addDocument({.name = QStringLiteral("Brief"), .text = QString(150, QLatin1Char('x'))});
    const qint64 trashed = addScan(QStringLiteral("Alt"), 1, true, DocumentState::trash, addGroup("Alt"));

    model->settings()->setAutoOCREnabled(false);
    model->enqueueOCRForImportedDocuments({scan, letter, trashed});
    EXPECT_FALSE(model->ocrState());

    model->settings()->setAutoOCREnabled(true);
    model->enqueueOCRForImportedDocuments({scan, letter, trashed});
    EXPECT_EQ(model->ocrCurrentDocumentID(), scan);
    EXPECT_TRUE(model->ocrQueue().empty());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(OCRQueueTest, TheQueueOfAClosedLibraryNeverReachesTheNext) {
    recognition.hold();
    const qint64 running = addScan(QStringLiteral("Laufend"), 2);
    const qint64 waiting = addScan(QStringLiteral("Wartend"));
    model->enqueueOCR({running, waiting}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));

    // The page under recognition outlasts the closing's wait; the next library's scans have the same ids.
    model->closeLibrary();
    EXPECT_TRUE(model->ocrQueue().empty());
    const QString nextRoot = dir.file(QStringLiteral("Nächste"));
    library = std::make_shared<Library>(nextRoot);
    model->activate(library, nextRoot, true);
    ASSERT_EQ(addScan(QStringLiteral("Eins")), running);
    ASSERT_EQ(addScan(QStringLiteral("Zwei")), waiting);
    toasts.clear();

    recognition.release();
    ASSERT_TRUE(waitIdle());
    settleBackgroundWork();
    EXPECT_FALSE(model->ocrState());
    EXPECT_EQ(status(running), "");
    EXPECT_EQ(status(waiting), "");
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(" | ").toStdString();
}

// The import's reader died on the scan (out of memory, out of time on a busy machine): its automatic
// OCR in the same run is refused, but as a failure that another attempt may mend, and the user's retry
// hands the scan to a reader again; the next start does too, without being asked.
TEST_F(OCRQueueTest, AReaderThatFailedOnceIsTriedAgainOnTheUsersRetryAndAtTheNextStart) {
    const qint64 retried = addScan(QStringLiteral("Abgestürzt beim Import"));
    const qint64 later = addScan(QStringLiteral("Abgestürzt, später"));
    std::vector<QString> hashes;
    for (const qint64 id : {retried, later}) hashes.push_back(FileStore::hash(storedPath(id)));
    const std::shared_ptr<void> forget(nullptr, [&](void*) {
        for (const QString& hash : hashes) PDFVerdicts::forget(hash);
    });
    for (const QString& hash : hashes) PDFVerdicts::recordFailure(hash);

    model->enqueueOCR({retried, later}, false, true);
    ASSERT_TRUE(waitIdle());
    const QString once =
        "Das PDF konnte diesmal nicht innerhalb der Grenzen des Programms gelesen werden. Bitte erneut "
        "versuchen.";
    for (const qint64 id : {retried, later}) {
        EXPECT_EQ(status(id), "failed");
        EXPECT_EQ(document(id).ocrError, once);
    }

    // "Erneut versuchen"
    model->enqueueOCR({retried}, true, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(status(retried), "done");
    EXPECT_TRUE(library->documentText(retried).contains(FakeRecognition::words));

    // The next start: the failure of the run before is no verdict; the launch's OCR takes the scan.
    model->closeLibrary();
    PDFVerdicts::detail::beginRun();
    model->settings()->setOcrOnLaunch(true);
    openLibrary();
    EXPECT_EQ(status(later), "");
    ASSERT_TRUE(waitUntil([&] { return status(later) == "done"; }));
}

// The import's reader dies on two PDFs (as the kernel's out-of-memory killer would end it on a busy
// machine): a letter with a text layer of its own and a scanned page, and a scan. Neither is queued for
// the OCR, which decides from a text that was read: both wait with their text still to be read, which
// the scan banner says. The next start reads both before its OCR takes either: the letter has text enough
// and stays as it is, file and all; the scan, whose text read is too little, is recognised. Each read
// stores what the import's would have, the creation date its file names among it, unless the user gave
// the document a date meanwhile.
TEST_F(OCRQueueTest, APDFWhoseReadFailedAtTheImportIsReadAtTheNextStartBeforeTheOCRDecides) {
    const ScanPage scanPage{QSizeF(200, 80), {QStringLiteral("Scan")}, 20, 0, 72};
    const QByteArray letter =
        joinedPDF({textPagesPDF({letterPage({"Heizölrechnung Nummer 2022-0415 vom 3. April 2022",
                                             "Lieferung von 2000 Litern Heizöl an die Musterstraße 5",
                                             "Bitte überweisen Sie den Betrag bis zum 30. April 2022."})}),
                   scannedPDF({scanPage})},
                  "D:20220403120000Z");
    const QString letterSource = dir.write("Quellen/Heizöl.pdf", letter);
    const QString scanSource =
        dir.write("Quellen/Zähler.pdf", joinedPDF({scannedPDF({scanPage})}, "D:20220501080000Z"));
    std::vector<QString> hashes{FileStore::hash(letterSource), FileStore::hash(scanSource)};
    const std::shared_ptr<void> forget(nullptr, [&](void*) {
        for (const QString& hash : hashes) PDFVerdicts::forget(hash);
    });
    model->settings()->setAutoOCREnabled(true);
    {
        const QString tickets = dir.file("Leser");
        QDir().mkpath(tickets);
        const StandInReader dying(dir, StandInReader::numberedStarts(tickets, 2));
        model->importFiles({letterSource, scanSource}, std::nullopt, DocumentState::inbox);
        ASSERT_TRUE(waitUntil([&] { return !model->importState(); }));
        settleBackgroundWork();
    }
    std::map<QString, qint64> ids;
    for (const LibraryDocument& d : library->documents(LibraryScope::all(), DocumentSort::nameAsc, 10))
        ids[d.name] = d.id;
    ASSERT_EQ(ids.size(), 2u);
    const qint64 letterID = ids["Heizöl"], scanID = ids["Zähler"];
    for (const qint64 id : {letterID, scanID}) {
        EXPECT_TRUE(library->hasUnreadText(id));
        EXPECT_EQ(status(id), "");
        EXPECT_FALSE(document(id).docDate);
    }
    EXPECT_FALSE(model->ocrState());
    const double usersDate = 1'650'000'000;
    library->db().run("UPDATE documents SET doc_date = ? WHERE id = ?", {usersDate, scanID});

    model->closeLibrary();
    PDFVerdicts::detail::beginRun();
    model->settings()->setOcrOnLaunch(true);
    // Whenever the OCR queue takes a document, its text has been read.
    QStringList takenUnread;
    QObject::connect(model.get(), &AppState::ocrStateChanged, model.get(), [&] {
        for (const qint64 id : {letterID, scanID})
            if ((queued(id) || model->ocrCurrentDocumentID() == id) && library->hasUnreadText(id))
                takenUnread << document(id).name;
    });
    openLibrary();
    ASSERT_TRUE(waitUntil([&] { return status(scanID) == "done"; }));
    // Past the OCR at launch.
    QTest::qWait(int(2 * model->timings().launchOCRDelay.count()));
    ASSERT_TRUE(waitIdle());
    settleBackgroundWork();

    EXPECT_EQ(takenUnread, QStringList{});
    EXPECT_EQ(status(letterID), "");
    EXPECT_TRUE(library->documentText(letterID).contains("Heizölrechnung"));
    EXPECT_GE(document(letterID).charCount, 100);
    EXPECT_EQ(FileStore::hash(storedPath(letterID)), hashes[0]);
    EXPECT_EQ(document(letterID).docDate, std::optional<double>(1'648'987'200));
    EXPECT_TRUE(library->documentText(scanID).contains(FakeRecognition::words));
    EXPECT_EQ(document(scanID).docDate, std::optional<double>(usersDate));
    EXPECT_TRUE(library->documentsWithUnreadText().empty());
}

// A model whose recogniser fails on every page once the test lets it go on.
struct OCRFailureTest : ModelFixture {
    FakeRecognition recognition;

    OCRFailureTest() {
        model = makeModel(testTimings(), [&](AppState::Dependencies& d) {
            d.recognizePage = [held = recognition.recognizer()](const QImage& image,
                                                                const QStringList& languages) -> OCRPageText {
                held(image, languages);
                throw VisionOCRError::requestFailed(QStringLiteral("Zeitüberschreitung"));
            };
        });
        openLibrary();
    }
    ~OCRFailureTest() override { recognition.release(); }
};

// A failure is said of the content that failed: stored while the OCR still holds the document, it is not
// written over the content that the follow-up check puts in place as soon as the OCR has let go of it.
TEST_F(OCRFailureTest, AFailureIsNeverStoredForContentThatReplacedTheOneThatFailed) {
    recognition.hold();
    const ScanPage page{QSizeF(200, 80), {QStringLiteral("Zählerstand")}, 20, 0, 72};
    const qint64 id = addDocument({.name = QStringLiteral("Zähler"), .file = scannedPDF({page})});
    model->enqueueOCR({id}, false, true);
    ASSERT_TRUE(recognition.waitForPages(1));
    DocumentClaims& claims = ModelTestAccess::documentClaims(*model);
    EXPECT_FALSE(claims.claimForReplacement(id));

    // The OCR fails and lets go of the document; its outcome waits for the event loop, which does not
    // turn meanwhile, while the grown source takes the partial copy's place.
    recognition.release();
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!claims.claimForReplacement(id)) {
        ASSERT_FALSE(deadline.hasExpired());
        QThread::msleep(1);
    }
    const QString grown = dir.write(QStringLiteral("Quellen/Zähler.pdf"), scannedPDF({page, page}));
    const ReplaceOutcome replaced =
        std::async(std::launch::async, [&] { return ImportService(library).replaceContent(id, grown); }).get();
    claims.endReplacements();
    EXPECT_EQ(replaced, ReplaceOutcome::replaced);

    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    const LibraryDocument after = *library->document(id);
    EXPECT_EQ(after.size, QFileInfo(grown).size());
    EXPECT_EQ(after.ocrStatus, "");
    EXPECT_EQ(after.ocrError, "");
}

// A classifier rebuild that does not come during the test leaves the marks for auto-filing in place.
struct OCRAutoFileTest : OCRQueueTest {
    static ModelTimings slowRebuild() {
        ModelTimings timings = testTimings();
        timings.modelRebuildDebounce = std::chrono::hours(1);
        return timings;
    }
    OCRAutoFileTest() : OCRQueueTest(slowRebuild()) {}
};

TEST_F(OCRAutoFileTest, RecognisedInboxDocumentsAwaitAutoFilingAndFiledOnesDoNot) {
    const qint64 inbox = addScan(QStringLiteral("Posteingang"));
    const qint64 filed =
        addScan(QStringLiteral("Abgelegt"), 1, true, DocumentState::filed, addGroup("Strom"));
    model->enqueueOCR({inbox, filed}, false, false);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(status(inbox), "done");
    EXPECT_EQ(status(filed), "done");
    EXPECT_EQ(model->pendingAutoFileIDs(), AppState::IDList{inbox});
}

TEST_F(OCRAutoFileTest, ARunEndsWithTheLibraryItWasStartedFor) {
    recognition.hold();
    const qint64 first = addScan(QStringLiteral("Erste Bibliothek"));
    model->enqueueOCR({first}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));

    const std::shared_ptr<Library> firstLibrary = library;
    const QString otherRoot = dir.file(QStringLiteral("Andere Bibliothek"));
    library = std::make_shared<Library>(otherRoot);
    model->activate(library, otherRoot, false);
    addDocument({.name = QStringLiteral("Brief"), .text = QString(150, QLatin1Char('x'))});
    const qint64 second = addScan(QStringLiteral("Zweite Bibliothek"));
    ASSERT_NE(second, first);
    model->enqueueOCR({second}, false, false);
    EXPECT_EQ(model->ocrQueue(), AppState::IDList{second});

    recognition.release();
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState() && !toasts.isEmpty(); }));
    EXPECT_EQ(firstLibrary->document(first)->ocrStatus, "done");
    EXPECT_EQ(status(second), "done");
    // Only the run of the library now open reports, and only its documents await auto-filing.
    EXPECT_EQ(toasts, QStringList{"OCR: 1 Dokument durchsuchbar gemacht"});
    EXPECT_EQ(model->pendingAutoFileIDs(), AppState::IDList{second});
}

// The application's own recogniser, Tesseract, on a real small scan.
using OCRWithTesseractTest = ModelFixture;

TEST_F(OCRWithTesseractTest, ARealScanBecomesSearchable) {
    if (!VisionOCR::supportedLanguages().contains("de-DE"))
        GTEST_SKIP() << "Tesseract's German data (Debian package tesseract-ocr-deu) is not installed";
    openLibrary();
    const ScanPage page{QSizeF(400, 120), {QStringLiteral("Rechnung Nummer 2024")}, 20, 0, 300};
    const qint64 id = addDocument({.name = QStringLiteral("Rechnung"), .file = scannedPDF({page})});
    model->enqueueOCR({id}, false, false);
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }, std::chrono::seconds(60)));
    EXPECT_EQ(library->document(id)->ocrStatus, "done");
    EXPECT_TRUE(library->documentText(id).contains("Rechnung")) << library->documentText(id).toStdString();
    EXPECT_EQ(model->toast()->message, "OCR: 1 Dokument durchsuchbar gemacht");
}

}  // namespace
}  // namespace tessora::test
