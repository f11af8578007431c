/*
 * Runs whole imports against a library on disk, from the wait for unfinished files through storing
 * to the report, and then looks at the documents, the originals and the follow-up list. The clock
 * is fake but the files' change times are real, so a test writes its files first, reads their last
 * change and sets the clock relative to it: one second later makes the batch wait, ten seconds
 * later lets it start at once. One test starts this same program again as a child process, to kill
 * it in the middle of an import.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdio>

#include "FakeClock.h"
#include "ImportFixture.h"
#include "import/ImportService.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/ReaderTimeLimit.h"

using namespace tessora;
using test::ImportFixture;

namespace {

// Both helpers lead to the library's import folder: import() merely builds a path there, also for
// something that does not exist yet, while write() creates the file and returns its path.
struct ImportRunTest : ImportFixture {
    QString import(const QString& name) { return library->importURL() + "/" + name; }
    QString write(const QString& name, const QByteArray& bytes) {
        return dir.write("Bibliothek/Import/" + name, bytes);
    }
};

}  // namespace

TEST_F(ImportRunTest, MixedBatchIsCountedFileByFile) {
    const QString known = write("bekannt.txt", "schon da");
    // The original has to survive this import, because it is renamed next and then offered to the
    // batch as a second file with content the library already holds.
    ASSERT_EQ(service().importOne(known, ImportMetadata(), true, false).kind,
              ImportFileResult::Kind::imported);
    QFile::rename(known, import("bekannt-kopie.txt"));

    const QString quoted = write("Rechnung „Müller“ 'Öl' \"2024\".txt", "Heizöl Rechnung");
    const QString hidden = write(".versteckt.txt", "versteckt");
    QDir().mkpath(import("Ordner"));
    // The pipe lies outside the import folder and is reached through a link with a PDF name.
    // Nobody ever writes to it, so an ordinary blocking open for reading would hang the test
    // instead of ending in a failure entry.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.file("fifo"), import("pipe.pdf")));
    const QString emptyPDF = write("leer.pdf", "");
    const QString growing = write("wächst.txt", "a");
    const QString settled = write("fertig.pdf", minimalPDF("Vertrag"));

    const double changed = changedAt(growing);
    test::FakeClock clock(changed + 1);  // everything was just written: the batch waits
    // Each fake sleep makes the file really grow, so every pass of the wait finds it changed. It
    // never becomes quiet and is still changing when the wait times out, while the other files
    // settle.
    clock.onSleep = [&](int) {
        QFile file(growing);
        if (file.open(QIODevice::Append)) file.write("b");
    };
    std::vector<std::tuple<qint64, qint64, QString>> progress;
    ImportService service(library, nullptr, clock);
    const QStringList batch = {import("bekannt-kopie.txt"), quoted,   hidden,  import("Ordner"),
                               import("pipe.pdf"),          emptyPDF, growing, settled};
    const ImportReport report = service.importBatch(
        batch, std::nullopt, DocumentState::inbox, true,
        [&](qint64 done, qint64 total, const QString& text) { progress.emplace_back(done, total, text); },
        {});

    // Every file of the batch lands in exactly one count: 2 imported, 2 duplicates, 1 deferred and
    // 3 failed make the 8 that were handed in.
    EXPECT_EQ(report.importedIDs.size(), 2u);
    EXPECT_EQ(report.duplicates, 2);  // the known content and the hidden file
    EXPECT_EQ(report.deferred, QStringList{"wächst.txt"});
    // With where it was to go, for a later run of its own.
    EXPECT_EQ(report.retries,
              (std::vector<ImportReport::Retry>{{growing, std::nullopt, DocumentState::inbox}}));
    // Failures are listed in the order of the batch, which the checks by index below depend on.
    ASSERT_EQ(report.failed.size(), 3u);
    EXPECT_EQ(report.failed[0].name, "Ordner");
    EXPECT_EQ(
        report.failed[0].message,
        "Die Datei „Ordner“ konnte nicht gelesen werden (An dieser Stelle liegt ein Ordner, keine Datei).");
    EXPECT_EQ(report.failed[1].name, "pipe.pdf");
    EXPECT_EQ(report.failed[2].name, "leer.pdf");
    EXPECT_EQ(
        report.summary(),
        "2 importiert, 2 bereits vorhanden, 1 wartet auf Abschluss des Schreibvorgangs, 3 fehlgeschlagen");

    const auto named = *library->document(report.importedIDs[0]);
    EXPECT_EQ(named.name, "Rechnung „Müller“ 'Öl' \"2024\"");
    // The stored file's name is one every common file system takes; the document keeps its own.
    EXPECT_EQ(named.filename, "Rechnung „Müller“ 'Öl' -2024-.txt");
    EXPECT_EQ(storedBytes(named), "Heizöl Rechnung");

    // Without a follow-up list, imported originals went to the trash at once; the rest stayed.
    EXPECT_FALSE(QFileInfo::exists(quoted));
    EXPECT_FALSE(QFileInfo::exists(settled));
    for (const QString& kept : {import("bekannt-kopie.txt"), hidden, emptyPDF, growing})
        EXPECT_TRUE(QFileInfo::exists(kept)) << qPrintable(kept);

    // Progress: the wait message, each ready file by its index in the ready list, then the end.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(
        progress.front(),
        std::make_tuple(qint64(0), qint64(8), QString("Warte auf 8 Dateien, die noch geschrieben werden …")));
    // The total remains 8 even though the growing file is not in the ready list, and the closing
    // call reports 8 of 8 with an empty text.
    EXPECT_EQ(progress[1], std::make_tuple(qint64(0), qint64(8), QString("bekannt-kopie.txt")));
    EXPECT_EQ(progress.back(), std::make_tuple(qint64(8), qint64(8), QString()));
}

TEST_F(ImportRunTest, OriginalsStayOrGoToTheFollowUpList) {
    const QString a = write("a.txt", "eins");
    const QString b = write("b.txt", "zwei");
    // b was written last, so ten seconds after its change both files are past the quiet window of
    // three seconds and neither run has to wait.
    test::FakeClock clock(changedAt(b) + 10);

    const ImportReport kept = ImportService(library, followUp, clock)
                                  .importBatch({a}, std::nullopt, DocumentState::inbox, false, {}, {});
    EXPECT_EQ(kept.importedIDs.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_FALSE(followUp->snapshot().first.back().removeOriginal);

    // Both runs share one follow-up list, so back() is the entry of the latest import. With
    // removal asked for, that entry carries the path of the original; without it, the field is
    // empty.
    const ImportReport handed = ImportService(library, followUp, clock)
                                    .importBatch({b}, std::nullopt, DocumentState::inbox, true, {}, {});
    EXPECT_EQ(handed.importedIDs.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(b));  // the follow-up check moves it when the watch ends
    EXPECT_EQ(followUp->snapshot().first.back().removeOriginal, b);
}

TEST_F(ImportRunTest, CancelledBeforeTheFirstFile) {
    const QString a = write("a.txt", "eins");
    test::FakeClock clock(changedAt(a) + 10);
    std::vector<std::tuple<qint64, qint64, QString>> progress;
    const ImportReport report =
        ImportService(library, followUp, clock)
            .importBatch(
                {a}, std::nullopt, DocumentState::inbox, false,
                [&](qint64 d, qint64 t, const QString& s) { progress.emplace_back(d, t, s); },
                [] { return true; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.summary(), "abgebrochen");
    // Even a run that imports nothing makes the closing progress call, with done equal to total,
    // so a caller can rely on it to end its display. The file's name is never announced.
    EXPECT_EQ(progress, (std::vector<std::tuple<qint64, qint64, QString>>{{1, 1, QString()}}));
    EXPECT_EQ(documentCount(), 0);
}

// A stop (the library's closing) while a large file is hashed, copied or its copy proven ends the run
// within that file, whatever the step: the file leaves nothing behind, and without the stop it comes in
// whole.
TEST_F(ImportRunTest, AStopWithinALargeFileLeavesNothingOfIt) {
    const QString large = write("gross.txt", QByteArray(2 << 20, 'x'));
    test::FakeClock clock(changedAt(large) + 10);
    // Each round stops one question later than the one before: the first question in round 1, the
    // second in round 2. The loop ends with the first run that asks fewer than stopAt times; if a
    // run asks 40 times in all, that is round 41. The original stays in place, so every round
    // imports the same file.
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        const ImportReport report = ImportService(library, followUp, clock)
                                        .importBatch({large}, std::nullopt, DocumentState::inbox, false, {},
                                                     {}, [&] { return ++asked >= stopAt; });
        if (!report.cancelled) {
            EXPECT_EQ(report.importedIDs.size(), 1u);
            // Asked within the source's hashing, the copying and the copy's hashing.
            EXPECT_GT(stopAt, 40);
            break;
        }
        EXPECT_EQ(report.summary(), "abgebrochen");
        EXPECT_EQ(documentCount(), 0);
        EXPECT_TRUE(storeIsEmpty());
        // A leftover entry here would point to a document that was never stored.
        EXPECT_TRUE(followUp->snapshot().first.empty());
    }
}

TEST_F(ImportRunTest, KnownContentIsCountedAndLeftInPlace) {
    const QString first = write("erst.txt", "Inhalt A");
    const QString trashed = write("weg.txt", "Inhalt B");
    const auto a = service().importOne(first, ImportMetadata(), true, false);
    const auto b = service().importOne(trashed, ImportMetadata(), true, false);
    library->trash(b.documentID);
    const QString copyA = write("kopie-a.txt", "Inhalt A");
    const QString copyB = write("kopie-b.txt", "Inhalt B");
    // A symbolic link may be made before its target exists; the pipe follows on the next line,
    // before the filter sees either.
    ASSERT_TRUE(QFile::link(dir.file("fifo"), import("pipe.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);

    const auto result = ImportService::filterExistingDuplicates({copyA, copyB, import("pipe.txt")}, *library);
    // Only copyA counts as a duplicate. The document with copyB's content is in the trash, so that
    // file stays in the list, as does the pipe, which has no content to compare.
    EXPECT_EQ(result.duplicates, 1);
    EXPECT_EQ(result.kept, (QStringList{copyB, import("pipe.txt")}));
    EXPECT_TRUE(QFileInfo::exists(copyA));
    (void)a;
}

// The child half of the test below: imports a large batch, printing each new id.
TEST(ImportKillChild, ImportsUntilKilled) {
    const QByteArray root = qgetenv("TESSORA_TEST_KILL_LIBRARY");
    if (root.isEmpty()) GTEST_SKIP() << "runs only as the child of ImportKill";
    auto library = std::make_shared<Library>(QString::fromUtf8(root));
    test::FakeClock clock(1e12);  // every file has long settled
    ImportService service(library, nullptr, clock);
    const QStringList files = ImportService::filesInImportFolder(library->importURL());
    for (const QString& file : files) {
        const auto result = service.importOne(file, ImportMetadata(), true, false);
        std::printf("imported %lld\n", static_cast<long long>(result.documentID));
        // Output to a pipe is buffered, and a killed process loses its buffer. Flushing after each
        // import lets the parent see the id at once, and an id is printed only after importOne has
        // returned.
        std::fflush(stdout);
    }
}

TEST_F(ImportRunTest, KilledMidBatchLeavesAnOpenableLibraryWithEveryEarlierDocument) {
    // The number at the end keeps the contents distinct: files 0 and 26 are both filled with 'a'
    // and would otherwise be duplicates. Two MiB each gives the kill time to fall within the
    // batch.
    for (int i = 0; i < 40; ++i)
        write(QString("Datei %1.txt").arg(i),
              QByteArray(2 << 20, char('a' + i % 26)) + QByteArray::number(i));
    const QString root = library->rootURL();
    // The parent lets go of the library before the child opens the same folder.
    library->close();
    library.reset();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSORA_TEST_KILL_LIBRARY", root);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ImportKillChild.*"});
    ASSERT_TRUE(child.waitForStarted());
    std::vector<qint64> imported;
    const auto readIDs = [&] {
        // Only whole lines are taken, so an id is never read half. The test framework's own output
        // is skipped, and the id starts after the 9 characters of "imported ".
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("imported ")) imported.push_back(line.mid(9).toLongLong());
        }
    };
    while (imported.size() < 5 && child.waitForReadyRead(30000)) readIDs();
    ASSERT_GE(imported.size(), 5u);
    if (const qint64 pid = child.processId(); pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);  // 0: ended
    child.waitForFinished();
    // Ids the child had flushed before it died may still be waiting in the pipe, and their
    // documents must be there too.
    readIDs();

    library = std::make_shared<Library>(root);
    EXPECT_NO_THROW(library->db().quickCheck());
    // The library may hold more documents than ids were read, since the kill can fall between
    // storing a document and printing its id.
    for (qint64 id : imported) {
        const auto document = library->document(id);
        ASSERT_TRUE(document) << id;
        EXPECT_EQ(sha256(storedPath(*document)), document->contentHash.value_or(QString())) << id;
    }
    // A copy cut short by the kill belongs to no document: it is moved aside, never counted.
    EXPECT_GE(documentCount(), static_cast<qint64>(imported.size()));
}

// A PDF that poppler walks without end is imported without text within the reader's time limit, and
// the run goes on with the next file.
TEST_F(ImportRunTest, APDFPopplerDoesNotGetThroughIsImportedWithoutText) {
    const QString endless = write("formular.pdf", test::duplicateKidsPDF());
    const QString normal = write("vertrag.pdf", minimalPDF("Vertrag"));
    test::FakeClock clock(std::max(changedAt(endless), changedAt(normal)) + 3600);
    ImportService service(library, nullptr, clock);
    const ImportReport report = [&] {
        // The limit lives as long as the lambda's scope, which covers the whole batch; it has
        // ended before the texts are checked below.
        const test::ReaderTimeLimit shortTime;
        return service.importBatch({endless, normal}, std::nullopt, DocumentState::inbox, true, {}, {});
    }();

    ASSERT_EQ(report.importedIDs.size(), 2u);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(library->document(report.importedIDs[0])->name, "formular");
    EXPECT_EQ(library->documentText(report.importedIDs[0]), "");
    EXPECT_EQ(library->documentText(report.importedIDs[1]).trimmed(), "Vertrag");
}
