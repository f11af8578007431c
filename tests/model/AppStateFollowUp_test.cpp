#include <gtest/gtest.h>

#include <QFile>
#include <QThreadPool>
#include <condition_variable>

#include "import/FakeClock.h"
#include "import/ImportService.h"
#include "model/support/FakeRecognition.h"
#include "model/support/ModelFixture.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

// Keeps every thread of the utility pool busy until release(), so that work queued meanwhile waits.
class PoolBlocker {
public:
    PoolBlocker() {
        QThreadPool& pool = BackgroundPools::pool(TaskPriority::utility);
        const int threads = pool.maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool.start([state = state_] {
                std::unique_lock lock(state->mutex);
                ++state->running;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
            });
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->running == threads; });
    }
    ~PoolBlocker() { release(); }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->released = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Files are imported at `start` and checked at `start + 60`, so every file the test writes has settled
// by the time of a check and no watch has ended.
struct FollowUpControlTest : ModelFixture {
    const double start = ImportClock::system().now();
    FakeClock importClock{start};
    std::shared_ptr<FakeClock> checkClock = std::make_shared<FakeClock>(start + 60);
    FakeRecognition recognition;
    QStringList toasts;

    FollowUpControlTest() {
        model = makeModel(testTimings(), [&](AppState::Dependencies& d) {
            d.clock = checkClock;
            d.recognizePage = recognition.recognizer();
        });
        recordToasts(toasts);
        openLibrary();
    }
    ~FollowUpControlTest() override { recognition.release(); }

    // Imports the file as the model's import runs do, so that it is watched; with `removeOriginal` its
    // watch is to move it to the trash when it ends.
    qint64 importWatched(const QString& path, bool removeOriginal = false) {
        ImportService service(library, model->importFollowUp(), importClock);
        const ImportFileResult result = service.importOne(path, ImportMetadata(), true, removeOriginal);
        EXPECT_EQ(result.kind, ImportFileResult::Kind::imported);
        return result.documentID;
    }
    static void overwrite(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    qint64 storedSize(qint64 id) { return library->document(id)->size; }
    size_t entries() { return model->importFollowUp()->snapshot().first.size(); }
    // Lets a few passes' worth of time go by.
    void letPassesGoBy(int passes = 4) {
        waitUntil([] { return false; }, model->timings().followUpInterval * passes);
    }
    // A scan with `line` on each page, or blank pages when it is empty; the width tells blank scans apart.
    static QByteArray scan(int pages, const QString& line, double width = 200) {
        const ScanPage page{QSizeF(width, 80), line.isEmpty() ? QStringList{} : QStringList{line}, 20, 0, 72};
        return scannedPDF(std::vector<ScanPage>(size_t(pages), page));
    }
    // A letter with a text layer of more than 100 characters (no scan), on four pages.
    static QByteArray letter(const QString& words) {
        return textPDF({words, "Sehr geehrte Damen und Herren,", "anbei erhalten Sie die Unterlagen",
                        "zu Ihrem Vertrag mit den Stadtwerken."});
    }
};

TEST_F(FollowUpControlTest, GrownSourcesReplaceTheirCopiesAndAreQueuedForOCRAgain) {
    struct Case {
        int documents;
        QString toast;
    };
    const Case cases[] = {{1, "1 Dokument nach Abschluss des Schreibvorgangs aktualisiert."},
                          {2, "2 Dokumente nach Abschluss des Schreibvorgangs aktualisiert."}};
    for (const Case& c : cases) {
        std::vector<std::pair<qint64, QString>> imported;
        for (int i = 0; i < c.documents; ++i) {
            const QString name = QStringLiteral("%1-%2").arg(c.documents).arg(i);
            const QString source = dir.write("Import/" + name + ".pdf", scan(1, {}, 200 + 10 * i));
            imported.emplace_back(importWatched(source), source);
            overwrite(source, scan(2, name));
        }
        toasts.clear();

        model->startFollowUpChecks();
        ASSERT_TRUE(waitUntil([&] { return toasts.contains(c.toast); })) << toasts.join('\n').toStdString();
        // The completed scans start their OCR afresh and are recognised again.
        for (const auto& [id, source] : imported) {
            ASSERT_TRUE(waitUntil([&] { return library->document(id)->ocrStatus == "done"; }));
            EXPECT_EQ(library->document(id)->pageCount, 2);
        }
        EXPECT_TRUE(model->followUpTask());  // the replaced sources stay watched
        model->stopFollowUpChecks();
        EXPECT_FALSE(model->followUpTask());
        EXPECT_EQ(entries(), 0u);
    }
}

TEST_F(FollowUpControlTest, ACompletedCopyOfAnotherDocumentGoesToTheTrashWithItsWarningShown) {
    const QByteArray complete = textPDF({"Stromrechnung Zählerstand vollständig"});
    importWatched(dir.write("Import/Ganz.pdf", complete));
    const QString partial = dir.write("Import/Teil.pdf", textPDF({"Stromrechnung"}));
    const qint64 id = importWatched(partial);
    overwrite(partial, complete);

    model->startFollowUpChecks();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts,
              QStringList{"Teilkopie von „Teil.pdf“ in den Papierkorb verschoben; die vollständige Fassung "
                          "ist bereits vorhanden."});
    EXPECT_EQ(library->document(id)->state, DocumentState::trash);
    EXPECT_EQ(model->counts().trash, 1);  // the lists were read again
}

// A copy the user wrote into (a highlight, a note) is theirs: its grown source, which lacks that write,
// does not replace it; the watch ends with a word and leaves the source where it is, complete, though the
// import asked for it to go to the trash.
TEST_F(FollowUpControlTest, ACopyTheUserWroteIntoKeepsItsContentAndItsGrownSource) {
    const QString source = dir.write("Import/Brief.pdf", letter("Stromrechnung Anfang"));
    const qint64 id = importWatched(source, true);
    const LibraryDocument imported = *library->document(id);
    const QByteArray written = letter("Stromrechnung Anfang mit Notiz");
    ASSERT_TRUE(model->writeIntoStoredFile(id, [&] {
        storeContent(id, written);
        return true;
    }));
    overwrite(source, letter("Stromrechnung Anfang und Ende"));

    model->startFollowUpChecks();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts,
              QStringList{"„Brief.pdf“ wurde nach dem Import weiter geschrieben. Das Dokument behält die "
                          "importierte Fassung, weil es inzwischen Markierungen oder Notizen hat; die "
                          "vollständige Datei bleibt an ihrem Ort."});
    QFile stored(storedPath(id));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), written);
    EXPECT_EQ(library->document(id)->contentHash, imported.contentHash);
    EXPECT_EQ(library->document(id)->modifiedAt, imported.modifiedAt);
    ASSERT_TRUE(waitUntil([&] { return !model->followUpTask(); }));
    EXPECT_EQ(entries(), 0u);
    EXPECT_TRUE(QFile::exists(source));
}

// The writes the user made in another library count for its documents only, whose ids the documents of
// the library opened since may have.
TEST_F(FollowUpControlTest, WritesIntoTheDocumentsOfAnotherLibraryKeepNoCopyFromItsSource) {
    const qint64 before = addDocument({.name = QStringLiteral("Vorher")});
    ASSERT_TRUE(model->writeIntoStoredFile(before, [] { return true; }));
    openLibrary(QStringLiteral("Andere"));
    const QString source = dir.write("Import/Brief.pdf", letter("Stromrechnung Anfang"));
    const qint64 id = importWatched(source);
    ASSERT_EQ(id, before);
    overwrite(source, letter("Stromrechnung Anfang und Ende"));

    model->startFollowUpChecks();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"1 Dokument nach Abschluss des Schreibvorgangs aktualisiert."});
}

TEST_F(FollowUpControlTest, OneLoopServesTheListUntilItIsEmpty) {
    model->startFollowUpChecks();
    EXPECT_FALSE(model->followUpTask());  // nothing to watch

    const QString source = dir.write("Import/Scan.pdf", textPDF({"Brief"}));
    importWatched(source);
    model->startFollowUpChecks();
    const AppState::OptionalTask loop = model->followUpTask();
    ASSERT_TRUE(loop);
    model->startFollowUpChecks();
    EXPECT_EQ(model->followUpTask(), loop);

    ASSERT_TRUE(QFile::remove(source));  // a source that is gone ends its watch
    ASSERT_TRUE(waitUntil([&] { return !model->followUpTask(); }));
    EXPECT_EQ(entries(), 0u);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(FollowUpControlTest, AStoppedLoopNeverClearsTheHandleOfItsSuccessor) {
    for (const bool stoppedWhileChecking : {false, true}) {
        importWatched(dir.write(QStringLiteral("Import/Erst-%1.pdf").arg(stoppedWhileChecking),
                                textPDF({QStringLiteral("Erst %1").arg(stoppedWhileChecking)})));
        std::optional<PoolBlocker> blocker;
        if (stoppedWhileChecking) blocker.emplace();
        model->startFollowUpChecks();
        const AppState::OptionalTask first = model->followUpTask();
        ASSERT_TRUE(first);
        if (stoppedWhileChecking) letPassesGoBy();  // the first loop's check is queued behind the blocker

        model->stopFollowUpChecks();
        importWatched(dir.write(QStringLiteral("Import/Zweit-%1.pdf").arg(stoppedWhileChecking),
                                textPDF({QStringLiteral("Zweit %1").arg(stoppedWhileChecking)})));
        model->startFollowUpChecks();
        const AppState::OptionalTask second = model->followUpTask();
        ASSERT_TRUE(second);
        EXPECT_NE(second, first);
        if (blocker) blocker->release();
        letPassesGoBy();

        EXPECT_EQ(model->followUpTask(), second) << stoppedWhileChecking;
        model->startFollowUpChecks();
        EXPECT_EQ(model->followUpTask(), second) << stoppedWhileChecking;
        model->stopFollowUpChecks();
    }
}

TEST_F(FollowUpControlTest, AnOutcomeForALibraryNoLongerOpenIsDropped) {
    const QByteArray partial = textPDF({"Anfang"});
    const QString source = dir.write("Import/Scan.pdf", partial);
    const qint64 id = importWatched(source);
    const QByteArray complete = textPDF({"Anfang und Ende"});
    overwrite(source, complete);

    std::optional<PoolBlocker> blocker;
    blocker.emplace();
    model->startFollowUpChecks();
    letPassesGoBy();  // the pass has begun: its check waits behind the blocker
    const QString otherRoot = dir.file("Andere Bibliothek");
    model->activate(std::make_shared<Library>(otherRoot), otherRoot, false);
    blocker.reset();

    ASSERT_TRUE(waitUntil([&] { return !model->followUpTask(); }));
    settleBackgroundWork();
    // The activation emptied the follow-up list, so the waiting check found nothing left to replace.
    EXPECT_EQ(storedSize(id), partial.size());
    for (const QString& toast : toasts) EXPECT_FALSE(toast.contains("aktualisiert")) << toast.toStdString();
}

TEST_F(FollowUpControlTest, ChecksWaitWhileAnImportLikeRunIsActive) {
    const QString source = dir.write("Import/Scan.pdf", textPDF({"Anfang"}));
    const qint64 id = importWatched(source);
    const qint64 before = storedSize(id);
    overwrite(source, textPDF({"Anfang und Ende"}));

    model->setImportState(ImportState{"Ordner importieren", 0, 10, ""});
    model->startFollowUpChecks();
    letPassesGoBy();
    EXPECT_EQ(storedSize(id), before);
    EXPECT_TRUE(model->followUpTask());

    model->setImportState(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"1 Dokument nach Abschluss des Schreibvorgangs aktualisiert."});
    EXPECT_NE(storedSize(id), before);
}

TEST_F(FollowUpControlTest, ADocumentUnderOCRIsReplacedOnlyAfterItsRecognition) {
    const QString scanSource = dir.write("Import/Scan.pdf", scan(1, "Anfang"));
    const qint64 scanned = importWatched(scanSource);
    const QString letterSource = dir.write("Import/Brief.pdf", letter("Anfang"));
    importWatched(letterSource);
    recognition.hold();
    model->enqueueOCR({scanned}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));
    const qint64 scanBefore = storedSize(scanned);

    overwrite(scanSource, scan(2, "Seite"));
    overwrite(letterSource, letter("Anfang und Ende"));
    model->startFollowUpChecks();
    // The letter is replaced in a pass that leaves the scan under recognition alone.
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"1 Dokument nach Abschluss des Schreibvorgangs aktualisiert."});
    letPassesGoBy();
    EXPECT_EQ(storedSize(scanned), scanBefore);
    EXPECT_EQ(library->document(scanned)->ocrStatus, "pending");

    // Once recognised, the scan is replaced by its completed source and queued for OCR again.
    recognition.release();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() >= 3; })) << toasts.join('\n').toStdString();
    EXPECT_EQ(toasts[1], "OCR: 1 Dokument durchsuchbar gemacht");
    EXPECT_EQ(toasts[2], "1 Dokument nach Abschluss des Schreibvorgangs aktualisiert.");
    ASSERT_TRUE(waitUntil([&] { return library->document(scanned)->ocrStatus == "done"; }));
    EXPECT_EQ(library->document(scanned)->pageCount, 2);
}

}  // namespace
}  // namespace tessora::test
