#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "import/ImportService.h"
#include "model/support/ImportModelFixture.h"
#include "platform/Paths.h"
#include "storage/FileStore.h"
#include "support/FailingReader.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "text/PDFVerdicts.h"

namespace tessora::test {
namespace {

// ---- Scans of the import folder ----

struct ScanCase {
    const char* name;
    std::function<void(AppStateImportTest&)> setup;
    bool automatic;
    QStringList toasts;
    qint64 documents;  // in the library afterwards
    QString error = {};  // the alert afterwards; empty: none
    Toast::Outcome outcome = Toast::Outcome::succeeded;  // of every toast
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

struct AppStateScanTest : AppStateImportTest, ::testing::WithParamInterface<ScanCase> {};

TEST_P(AppStateScanTest, TellsOnlyWhatTheUserNeedsToKnow) {
    const ScanCase& c = GetParam();
    if (c.setup) c.setup(*this);
    const qint64 before = qint64(documents().size());
    std::vector<Toast::Outcome> outcomes;
    QObject::connect(model.get(), &AppState::toastChanged, model.get(), [&] {
        if (model->toast()) outcomes.push_back(model->toast()->outcome);
    });
    model->scanImportFolder(c.automatic);
    finishImports();
    EXPECT_EQ(toasts, c.toasts);
    EXPECT_EQ(outcomes, std::vector<Toast::Outcome>(c.toasts.size(), c.outcome));
    EXPECT_EQ(qint64(documents().size()) - before, c.documents);
    EXPECT_EQ(model->errorMessage().value_or(QString()), QString(c.error).replace("{}", dir.path()));
}

// A file whose content the library holds already; it stays in the import folder.
void knownFile(AppStateImportTest& t) {
    const QString source = t.outside("alt.txt", "Kontoauszug März");
    ASSERT_EQ(ImportService(t.library).importOne(source, ImportMetadata(), true, false).kind,
              ImportFileResult::Kind::imported);
    t.inImportFolder("Kontoauszug.txt", "Kontoauszug März");
}

// A file of new content whose source is still watched after an import of its partial copy.
void watchedFile(AppStateImportTest& t) {
    const QString path = t.inImportFolder("wächst.txt", "inzwischen länger");
    t.model->importFollowUp()->append({1, QFileInfo(path).canonicalFilePath(), ImportService::signature(path),
                                       ImportClock::system().now() + 180, std::nullopt});
}

// A link whose target is gone: listed, but it cannot be read.
void brokenLink(AppStateImportTest& t) {
    ASSERT_TRUE(QFile::link(t.dir.file("weg.pdf"), t.library->importURL() + "/kaputt.pdf"));
}
// Its alert, "{}" standing for the test's folder.
const QString brokenLinkText =
    "Die Datei „kaputt.pdf“ ist eine Verknüpfung auf „{}/weg.pdf“, und dort liegt nichts: Das Ziel wurde "
    "gelöscht, verschoben oder umbenannt, oder sein Datenträger ist nicht angeschlossen.";

INSTANTIATE_TEST_SUITE_P(
    Scans, AppStateScanTest,
    ::testing::Values(ScanCase{"EmptyAutomatic", {}, true, {}, 0},
                      ScanCase{"EmptyManual", {}, false, {"Der Importordner ist leer."}, 0},
                      ScanCase{"KnownAutomatic", knownFile, true, {}, 0},
                      ScanCase{
                          "KnownManual", knownFile, false, {"1 bereits vorhandene Datei übersprungen."}, 0},
                      ScanCase{"WatchedManual", watchedFile, false, {"Der Importordner ist leer."}, 0},
                      ScanCase{"FailedAutomatic",
                               brokenLink,
                               true,
                               {"1 fehlgeschlagen"},
                               0,
                               brokenLinkText,
                               Toast::Outcome::failures}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStateImportTest, AFileThatFailsAtEveryAutomaticScanIsToldOnce) {
    brokenLink(*this);
    model->scanImportFolder(true);
    finishImports();
    ASSERT_TRUE(model->errorMessage());
    model->clearError();
    model->scanImportFolder(true);
    finishImports();
    EXPECT_FALSE(model->errorMessage());
    // A manual scan tells it again.
    model->scanImportFolder(false);
    finishImports();
    EXPECT_EQ(model->errorMessage(), QString(brokenLinkText).replace("{}", dir.path()));
}

// An empty file in the import folder is told once while it stays as it is: not again beside a new
// warning, after a rename or after a restart; changed, it is told again, and gone, it is forgotten.
TEST_F(AppStateImportTest, AFailureInTheImportFolderIsToldOnceWhileTheFileStaysAsItIs) {
    const auto scan = [&] {
        model->clearError();
        model->scanImportFolder(true);
        finishImports();
        return model->errorMessage().value_or(QString());
    };
    const auto empty = [](const QString& name) {
        return "Die Datei „" + name +
               "“ ist leer (0 Byte) und wird nicht übernommen. Bitte laden oder scannen "
               "Sie sie erneut.";
    };
    const QString first = inImportFolder("leer.pdf", "");
    EXPECT_EQ(scan(), empty("leer.pdf"));
    EXPECT_EQ(scan(), "");

    inImportFolder("rechnung.pdf", "<!DOCTYPE html>\n<html><body>404</body></html>\n");
    EXPECT_EQ(
        scan(),
        "„rechnung.pdf“ ist keine PDF-Datei, sondern eine Webseite (HTML), und wurde trotzdem übernommen. "
        "Bitte prüfen Sie, woher die Datei stammt, und laden Sie sie gegebenenfalls erneut herunter.");
    EXPECT_TRUE(model->errorIsNotice());

    const QString renamed = library->importURL() + "/Leer (umbenannt).pdf";
    ASSERT_TRUE(QFile::rename(first, renamed));
    EXPECT_EQ(scan(), "");
    restart();
    EXPECT_EQ(scan(), "");

    setAge(renamed, 50);  // written again, still empty
    EXPECT_EQ(scan(), empty("Leer (umbenannt).pdf"));
    EXPECT_EQ(scan(), "");

    ASSERT_TRUE(QFile::remove(renamed));
    scan();
    EXPECT_EQ(library->db().scalarInt("SELECT COUNT(*) FROM meta WHERE key LIKE 'told%'"), 0);
    inImportFolder("leer.pdf", "");
    EXPECT_EQ(scan(), empty("leer.pdf"));
}

TEST_F(AppStateImportTest, ScanImportsTheNewFilesOldestFirstIntoTheInbox) {
    const QString newer = inImportFolder("Brief.txt", "Brief der Bank", 10);
    const QString older = inImportFolder("Rechnung.txt", "Rechnung der Stadtwerke", 200);
    const double before = QDateTime::currentSecsSinceEpoch() - 1;

    model->scanImportFolder(false);
    finishImports();

    EXPECT_EQ(titles, QStringList{"Importiere 2 Dateien aus dem Importordner"});
    EXPECT_EQ(toasts, QStringList{"2 importiert"});
    const auto inbox = documents(SidebarItem::inbox().scope());
    ASSERT_EQ(inbox.size(), 2u);
    const qint64 first = idOf("Rechnung");
    const qint64 second = idOf("Brief");
    EXPECT_LT(first, second);
    EXPECT_EQ(autoFiling.back(), (AppState::IDList{first, second}));
    EXPECT_EQ(model->counts().inbox, 2);  // the lists were read again
    ASSERT_TRUE(model->settings()->lastImportAt());
    EXPECT_GE(*model->settings()->lastImportAt(), before);
    EXPECT_EQ(model->importFollowUp()->observedSourcePaths(),
              (QSet<QString>{QFileInfo(newer).canonicalFilePath(), QFileInfo(older).canonicalFilePath()}));
    EXPECT_FALSE(model->importFlag());

    // Their sources are watched now, so the next scan leaves them alone.
    model->scanImportFolder(false);
    finishImports();
    EXPECT_EQ(toasts.back(), "Der Importordner ist leer.");
    EXPECT_EQ(documents().size(), 2u);
}

// A name that is not valid UTF-8 comes in from the import folder and from a drop (or the command line,
// which hands its paths over the same way) like any other: the document is named with U+FFFD for the
// bytes that do not decode, the content is the file's, and the source is treated by the road's rules.
TEST_F(AppStateImportTest, NamesThatAreNotUTF8AreImportedFromEveryRoad) {
    const auto rawFile = [&](const QString& folder, const QByteArray& name, const QByteArray& bytes) {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder) + "/" + name;
        QFile file;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_TRUE(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write(bytes);
        file.close();
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 100, 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
        return paths::fromNative(path);
    };
    const QString inFolder = rawFile(library->rootURL() + "/Import", "Rechnung-\xff\xfe.txt", "Rechnung Stadtwerke");
    const QString dropped = rawFile(dir.file("Quellen"), "Brief-\xe4.txt", "Brief vom Amt");

    model->scanImportFolder(false);
    finishImports();
    model->importFiles({dropped}, std::nullopt, DocumentState::inbox);
    finishImports();

    EXPECT_EQ(toasts, (QStringList{"1 importiert", "1 importiert"}));
    for (const auto& [name, source] : {std::pair(QString::fromUtf8("Rechnung-\uFFFD\uFFFD"), inFolder),
                                       std::pair(QString::fromUtf8("Brief-\uFFFD"), dropped)}) {
        SCOPED_TRACE(name.toStdString());
        const auto document = named(name);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->filename, name + ".txt");
        const auto stored = library->files().existingFile(document->uuid, document->filename);
        ASSERT_TRUE(stored);
        EXPECT_EQ(FileStore::hash(*stored), FileStore::hash(source));
        EXPECT_TRUE(paths::existsAt(source));  // the import folder's source waits for its watch to end
    }
    EXPECT_EQ(model->importFollowUp()->observedSourcePaths(),
              (QSet<QString>{*paths::canonical(inFolder), *paths::canonical(dropped)}));

    // The watched source is left alone by the next scan, as any other.
    model->scanImportFolder(false);
    finishImports();
    EXPECT_EQ(toasts.back(), "Der Importordner ist leer.");
    EXPECT_EQ(documents().size(), 2u);
}

TEST_F(AppStateImportTest, AnImportFolderThatCannotBeMadeIsReportedOnlyOnRequest) {
    dir.write("Gesperrt/Import", "eine Datei, kein Ordner");
    model->settings()->setLibraryRootPath(dir.file("Gesperrt"));

    model->scanImportFolder(true);
    finishImports();
    EXPECT_FALSE(model->errorMessage());

    model->scanImportFolder(false);
    finishImports();
    EXPECT_EQ(model->errorMessage(),
              "Der Importordner „" + paths::abbreviatedHome(dir.file("Gesperrt/Import")) +
                  "“ ist nicht verwendbar: An seiner Stelle liegt eine Datei. Alles andere in der Bibliothek "
                  "funktioniert weiter. Bitte entfernen Sie „Import“ aus dem Bibliotheksordner oder benennen "
                  "Sie es um und wählen Sie dann „Importordner jetzt prüfen“; tessora legt den Importordner "
                  "dann neu an.");
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AppStateImportTest, AFileStillBeingWrittenIsLookedAtAgainLater) {
    const QString scan = inImportFolder("Scan.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n");

    model->scanImportFolder(true);
    finishImports();
    EXPECT_EQ(titles, QStringList{"Importiere 1 Datei aus dem Importordner"});
    EXPECT_TRUE(toasts.isEmpty());  // deferred only: an automatic scan says nothing
    EXPECT_TRUE(documents().empty());
    ASSERT_TRUE(model->deferredRescanTask());

    // A second deferral replaces the pending rescan.
    const TaskHandle first = *model->deferredRescanTask();
    model->scheduleDeferredRescan();
    EXPECT_TRUE(first.isCancelled());
    ASSERT_TRUE(model->deferredRescanTask());
    EXPECT_FALSE(*model->deferredRescanTask() == first);

    QFile file(scan);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("%%EOF\n");
    file.close();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 importiert"});
    EXPECT_EQ(documents().size(), 1u);
    EXPECT_FALSE(model->deferredRescanTask());
}

// A PDF cut off after its first bytes waits in the import folder until it has been left alone for the
// grace time, then comes in once with a warning; neither a later scan nor one after a restart makes a
// second document of it, and its original stays where it is.
TEST_F(AppStateImportTest, ACutOffPDFWaitsOutTheGraceThenComesInOnceWithAWarning) {
    const QByteArray whole = textPDF({"Abschlag Strom Januar"});
    const QString cut = inImportFolder("Abgeschnitten.pdf", whole.left(300));
    ASSERT_FALSE(whole.left(300).contains("%%EOF"));

    model->scanImportFolder(false);
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 wartet auf Abschluss des Schreibvorgangs"});
    EXPECT_TRUE(documents().empty());
    EXPECT_TRUE(model->deferredRescanTask());

    // Past the grace: the deferred rescan or the next scan takes it, whichever comes first.
    clock->ahead = ImportService::incompleteGrace + 60;
    model->scanImportFolder(false);
    finishImports();
    ASSERT_TRUE(waitUntil([&] { return !model->deferredRescanTask() && !model->importState(); }));
    finishImports();
    EXPECT_EQ(toasts, (QStringList{"1 wartet auf Abschluss des Schreibvorgangs", "1 importiert, 1 Warnung"}));
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents().front().name, "Abgeschnitten");
    EXPECT_EQ(documents().front().size, 300);
    EXPECT_TRUE(QFileInfo::exists(cut));  // watched; the end of the watch moves it to the trash

    restart();
    model->scanImportFolder(false);
    finishImports();
    EXPECT_EQ(toasts.back(), "1 bereits vorhandene Datei übersprungen.");
    EXPECT_EQ(documents().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(cut));
}

// ---- Drops, panels and folder trees ----

TEST_F(AppStateImportTest, DroppedFoldersComeInAsGroupTreesOneAfterTheOtherThenTheFiles) {
    const QString taxes = QFileInfo(outside("Steuern/Bescheid.txt", "Steuerbescheid 2024")).path();
    const QString home = QFileInfo(outside("Haus/Miete.txt", "Mietvertrag Wohnung")).path();
    const QString letter = outside("Brief.txt", "Brief vom Amt");
    const QString missing = dir.file("Quellen/fehlt.txt");
    const QString late = outside("Später.txt", "kommt zu spät");

    model->importFiles({taxes, home, letter, missing}, std::nullopt, DocumentState::inbox);
    ASSERT_TRUE(model->importState());
    model->importFiles({late}, std::nullopt, DocumentState::inbox);  // while a run is under way: waits
    finishImports();

    EXPECT_EQ(titles, (QStringList{"Übernehme Ordner „Steuern“", "Übernehme Ordner „Haus“", "Importiere 2 Dateien",
                                   "Importiere 1 Datei"}));
    EXPECT_EQ(toasts, (QStringList{"1 Datei vorgemerkt: Der Import beginnt, sobald der laufende beendet ist.",
                                   "1 importiert", "1 importiert", "1 importiert, 1 fehlgeschlagen", "1 importiert"}));
    ASSERT_EQ(documents().size(), 4u);
    EXPECT_TRUE(named("Später"));
    const auto letterDocument = named("Brief");
    ASSERT_TRUE(letterDocument);
    EXPECT_EQ(letterDocument->state, DocumentState::inbox);
    const auto notice = named("Bescheid");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->state, DocumentState::filed);
    EXPECT_EQ(model->folderName(notice->folderID), "Steuern");
    EXPECT_EQ(model->flatFolders().size(), 2u);
}

TEST_F(AppStateImportTest, FilesThatFailAreNamedWithTheirReasonsEveryOneInTheDetails) {
    const QString letter = outside("Brief.txt", "Brief vom Amt");
    model->importFiles({dir.file("Quellen/rechnung.pdf"), letter}, std::nullopt, DocumentState::inbox);
    finishImports();
    EXPECT_EQ(toasts.back(), "1 importiert, 1 fehlgeschlagen");
    EXPECT_EQ(
        model->errorMessage(),
        "Die Datei „rechnung.pdf“ wurde nicht gefunden: Sie wurde gelöscht, verschoben oder umbenannt.");
    EXPECT_EQ(model->errorDetails(), "");

    model->clearError();
    model->importFiles({dir.file("Quellen/eins.pdf"), dir.file("Quellen/zwei.pdf")}, std::nullopt,
                       DocumentState::inbox);
    finishImports();
    EXPECT_EQ(model->errorMessage(),
              "Die Datei „eins.pdf“ wurde nicht gefunden: Sie wurde gelöscht, verschoben oder "
              "umbenannt.\n\nInsgesamt konnten 2 Dateien nicht "
              "importiert werden; die Details nennen jede mit ihrem Grund.");
    EXPECT_EQ(model->errorDetails(),
              "Die Datei „eins.pdf“ wurde nicht gefunden: Sie wurde gelöscht, verschoben oder umbenannt.\n"
              "Die Datei „zwei.pdf“ wurde nicht gefunden: Sie wurde gelöscht, verschoben oder umbenannt.");
}

TEST(ImportReportTest, EveryFailureLineNamesItsEntry) {
    ImportReport report;
    report.failed = {{"Steuern", "Gruppe konnte nicht angelegt werden"},
                     {"a.pdf", "Die Datei „a.pdf“ konnte nicht gelesen werden."}};
    EXPECT_EQ(report.failureLines(),
              (QStringList{"„Steuern“ konnte nicht importiert werden: Gruppe konnte nicht angelegt werden",
                           "Die Datei „a.pdf“ konnte nicht gelesen werden."}));
}

TEST_F(AppStateImportTest, PanelsChooseFilesForTheInboxAndAFolderForGroups) {
    panels->openAnswers = {{},
                           {outside("Vertrag.txt", "Mietvertrag"), outside("Police.txt", "Versicherung")},
                           {QFileInfo(outside("Archiv/Alt.txt", "altes Schreiben")).path()}};
    model->chooseFiles();  // cancelled
    EXPECT_FALSE(model->importState());
    model->chooseFiles();
    finishImports();
    model->chooseFolderToImport();
    finishImports();

    ASSERT_EQ(panels->openRequests.size(), 3u);
    // Files, folders, several, message, button.
    const auto asked = [](const PlatformPanels::OpenPanel& p) {
        return std::tuple(p.canChooseFiles, p.canChooseFolders, p.allowsMultipleSelection, p.message,
                          p.prompt);
    };
    EXPECT_EQ(asked(panels->openRequests[1]),
              std::tuple(true, false, true, QString("Dokumente in den Posteingang importieren"),
                         QString("Importieren")));
    EXPECT_EQ(asked(panels->openRequests[2]),
              std::tuple(false, true, false, QString("Ordner samt Unterordnern als Gruppen übernehmen"),
                         QString("Übernehmen")));

    EXPECT_EQ(titles, (QStringList{"Importiere 2 Dateien", "Übernehme Ordner „Archiv“"}));
    EXPECT_EQ(documents(SidebarItem::inbox().scope()).size(), 2u);
    const auto archived = named("Alt");
    ASSERT_TRUE(archived);
    EXPECT_EQ(model->folderName(archived->folderID), "Archiv");
    EXPECT_TRUE(panels->allAnswered());
}

TEST_F(AppStateImportTest, AFolderTreeRunReportsAndNotesTheImportDateEvenWhenNothingCameIn) {
    const QString empty = dir.file("Quellen/Leer");
    ASSERT_TRUE(QDir().mkpath(empty));
    model->importFolderTree(empty + "/");
    EXPECT_EQ(model->importState()->title, "Übernehme Ordner „Leer“");
    finishImports();
    EXPECT_EQ(toasts, QStringList{"Nichts zu importieren"});
    EXPECT_TRUE(model->settings()->lastImportAt());
}

TEST_F(AppStateImportTest, OnlyInboxImportsReplaceTheDocumentsWaitingForAutoFiling) {
    const qint64 group = addGroup("Versicherung");
    model->reloadAll();

    model->importFiles({outside("Antrag.txt", "Antrag Hausrat")}, std::nullopt, DocumentState::inbox);
    finishImports();
    const qint64 application = idOf("Antrag");
    EXPECT_EQ(autoFiling.back(), AppState::IDList{application});

    // Into a group, also as a tree: the waiting documents stay.
    model->importFiles({outside("Police.txt", "Police Hausrat")}, group, DocumentState::filed);
    finishImports();
    model->importFolderTree(QFileInfo(outside("Ordner/Brief.txt", "Brief Hausrat")).path());
    finishImports();
    EXPECT_EQ(autoFiling.back(), AppState::IDList{application});
    const auto policy = named("Police");
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->state, DocumentState::filed);
    EXPECT_EQ(policy->folderID, group);

    // Into the inbox again with nothing new: replaced by the empty list.
    model->importFiles({outside("Antrag-Kopie.txt", "Antrag Hausrat")}, std::nullopt, DocumentState::inbox);
    finishImports();
    EXPECT_EQ(toasts.back(), "1 bereits vorhanden");
    EXPECT_TRUE(autoFiling.back().empty());
}

TEST_F(AppStateImportTest, AScanAskedForWhileBusyWaitsForTheNextFileImport) {
    inImportFolder("Rechnung.txt", "Rechnung Strom");

    // During the migration: remembered, not listed, and not repeated when the migration ends.
    model->setMigrationActive(true);
    model->scanImportFolder(false);
    EXPECT_TRUE(model->needsImportRescan());
    model->setMigrationActive(false);

    // During a folder tree: remembered as well; the tree's end does not repeat it.
    model->importFolderTree(QFileInfo(outside("Ordner/Brief.txt", "Brief Wasser")).path());
    model->scanImportFolder(true);
    finishImports();
    QTest::qWait(int(3 * model->timings().rescanAfterRun.count()));
    finishImports();
    EXPECT_TRUE(model->needsImportRescan());
    EXPECT_FALSE(named("Rechnung"));

    // Shortly after the next file import it is.
    model->importFiles({outside("Vertrag.txt", "Vertrag Gas")}, std::nullopt, DocumentState::inbox);
    finishImports();
    EXPECT_FALSE(model->needsImportRescan());
    ASSERT_TRUE(waitUntil([&] { return named("Rechnung").has_value(); }));
    finishImports();
    EXPECT_EQ(titles.back(), "Importiere 1 Datei aus dem Importordner");
}

// ---- Requests while a run is under way or no library is open ----

// Every road into an import, taken while a held run is under way: each waits, says so, and follows in
// the order asked for; cancelling the run under way drops only the rest of its own request.
TEST_F(AppStateImportTest, WhatIsHandedInWhileARunIsUnderWayFollowsInTheOrderGiven) {
    const qint64 group = addGroup("Versicherung");
    model->reloadAll();
    clock->hold = [library = library] { return library->counts().all >= 1; };
    const QString running = QFileInfo(outside("Laufend/Eins.txt", "eins")).path();
    outside("Laufend/Zwei.txt", "zwei");
    model->importFiles({running, outside("Rest.txt", "Rest des laufenden Auftrags")}, std::nullopt,
                       DocumentState::inbox);
    ASSERT_TRUE(waitUntil([&] { return clock->held(); }));

    panels->openAnswers = {{outside("Gewählt.txt", "im Dialog gewählt")},
                           {QFileInfo(outside("Ordner/Brief.txt", "Brief im Ordner")).path()}};
    const struct {
        const char* road;
        std::function<void()> request;
        QString toast;
    } roads[] = {
        {"chosen in the panel", [&] { model->chooseFiles(); },
         "1 Datei vorgemerkt: Der Import beginnt, sobald der laufende beendet ist."},
        {"dropped onto a group",
         [&] { model->importFiles({outside("Police.txt", "Police"), outside("Antrag.txt", "Antrag")}, group,
                                  DocumentState::filed); },
         "2 Dateien vorgemerkt: Der Import beginnt, sobald der laufende beendet ist."},
        {"a folder chosen", [&] { model->chooseFolderToImport(); },
         "Ordner „Ordner“ vorgemerkt: Der Import beginnt, sobald der laufende beendet ist."},
        {"handed over with a folder",
         [&] { model->importFiles({QFileInfo(outside("Mappe/Blatt.txt", "Blatt")).path(),
                                   outside("Übergeben.txt", "übergeben")}, std::nullopt, DocumentState::inbox); },
         "2 Einträge vorgemerkt: Der Import beginnt, sobald der laufende beendet ist."},
    };
    for (const auto& road : roads) {
        road.request();
        EXPECT_EQ(toasts.back(), road.toast) << road.road;
    }
    EXPECT_EQ(titles, QStringList{"Übernehme Ordner „Laufend“"});

    model->cancelImport();
    clock->release();
    finishImports();

    EXPECT_EQ(titles, (QStringList{"Übernehme Ordner „Laufend“", "Importiere 1 Datei", "Importiere 2 Dateien",
                                   "Übernehme Ordner „Ordner“", "Übernehme Ordner „Mappe“", "Importiere 1 Datei"}));
    EXPECT_FALSE(named("Rest"));
    for (const char* name : {"Gewählt", "Brief", "Blatt", "Übergeben"}) EXPECT_TRUE(named(name)) << name;
    const auto policy = named("Police");
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->folderID, group);
    EXPECT_EQ(policy->state, DocumentState::filed);
    EXPECT_TRUE(panels->allAnswered());
}

// Without a library the request is kept, in order, for the library that opens next.
TEST_F(AppStateImportTest, WhatIsHandedInWithoutALibraryComesIntoTheNextOneOpened) {
    model->closeLibrary();
    library.reset();
    panels->openAnswers = {{outside("Gewählt.txt", "im Dialog gewählt")}};
    model->chooseFiles();
    EXPECT_EQ(model->setupMessage(),
              QString("1 Datei vorgemerkt: Der Import beginnt, sobald eine Bibliothek geöffnet ist."));
    model->importFiles({outside("Übergeben.txt", "übergeben"), outside("Zweite.txt", "zweite")}, std::nullopt,
                       DocumentState::inbox);
    EXPECT_EQ(model->setupMessage(),
              QString("2 Dateien vorgemerkt: Der Import beginnt, sobald eine Bibliothek geöffnet ist."));
    EXPECT_FALSE(model->importState());

    openLibrary(QStringLiteral("Neue Bibliothek"));
    finishImports();
    EXPECT_EQ(titles, (QStringList{"Importiere 1 Datei", "Importiere 2 Dateien"}));
    for (const char* name : {"Gewählt", "Übergeben", "Zweite"}) EXPECT_TRUE(named(name)) << name;
    EXPECT_EQ(model->setupMessage(), std::nullopt);
}

// A request belongs to the library in which it was made: what waits behind a run when that library is
// closed is named in an alert and imported nowhere else, while what is asked for in the next library
// comes into that one.
TEST_F(AppStateImportTest, WhatWaitsForAClosedLibraryIsNamedAndImportedNowhereElse) {
    const struct {
        const char* closed;
        const char* next;
        bool severalWait;  // the rest of the run's request, a file, a file for a group and a folder
        QString error;
    } cases[] = {
        {"Privat", "Firma", false,
         "„Rechnung.txt“ wurde nicht importiert, weil die Bibliothek „Privat“ inzwischen geschlossen wurde."},
        {"Verein", "Praxis", true,
         "4 Einträge wurden nicht importiert, weil die Bibliothek „Verein“ inzwischen geschlossen wurde."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed);
        model->closeLibrary();
        openLibrary(c.closed);
        const qint64 group = addGroup("Versicherung");
        model->reloadAll();
        model->clearError();
        clock->hold = [library = library] { return library->counts().all >= 1; };
        const QString prefix = QString::fromUtf8(c.closed) + "/";
        const QString running = QFileInfo(outside(prefix + "Laufend/Eins.txt", "eins")).path();
        outside(prefix + "Laufend/Zwei.txt", "zwei");
        QStringList waiting;  // what waits, in the order asked for
        QStringList request{running};
        if (c.severalWait) request << (waiting << outside(prefix + "Rest.txt", "Rest")).back();
        model->importFiles(request, std::nullopt, DocumentState::inbox);
        ASSERT_TRUE(waitUntil([&] { return clock->held(); }));
        model->importFiles({(waiting << outside(prefix + "Rechnung.txt", "Rechnung")).back()},
                           std::nullopt, DocumentState::inbox);
        if (c.severalWait) {
            model->importFiles({(waiting << outside(prefix + "Police.txt", "Police")).back()}, group,
                               DocumentState::filed);
            waiting << QFileInfo(outside(prefix + "Mappe/Blatt.txt", "Blatt")).path();
            model->importFolderTree(waiting.back());
        }

        // The user opens another library before the run has ended, and hands in a file there.
        const QString closedRoot = library->rootURL();
        clock->release();
        model->closeLibrary();
        openLibrary(c.next);
        model->importFiles({outside(prefix + "Auftrag.txt", "Auftrag")}, std::nullopt,
                           DocumentState::inbox);
        finishImports();

        EXPECT_EQ(model->errorMessage(), c.error);
        EXPECT_EQ(model->errorDetails(), c.severalWait ? waiting.join('\n') : QString());
        ASSERT_EQ(documents().size(), 1u);
        EXPECT_EQ(documents().front().name, "Auftrag");
        // Nor did they come into the library they were asked for when it is opened again.
        model->closeLibrary();
        openLibrary(c.closed);
        finishImports();
        EXPECT_EQ(library->rootURL(), closedRoot);
        for (const char* name : {"Rest", "Rechnung", "Police", "Blatt", "Auftrag"}) EXPECT_FALSE(named(name)) << name;
        // The next case holds its run with a clock of its own.
        clock = std::make_shared<TestImportClock>();
        importClock = clock;
        restart();
    }
}

// A group's id means nothing without the library it came from: a file for a group handed in while no
// library is open is named and imported nowhere.
TEST_F(AppStateImportTest, AFileForAGroupHandedInWithoutALibraryIsNamedAndNotImported) {
    const qint64 group = addGroup("Versicherung");
    model->closeLibrary();
    model->importFiles({outside("Police.txt", "Police")}, group, DocumentState::filed);
    openLibrary(QStringLiteral("Neue Bibliothek"));
    finishImports();
    EXPECT_EQ(model->errorMessage(),
              QString("„Police.txt“ für eine Gruppe der vorher geöffneten Bibliothek wurde nicht importiert."));
    EXPECT_TRUE(documents().empty());
}

// A scan remembered for later belongs to the import folder of the library in which it was asked for:
// the next library opened does not have its own import folder scanned for it.
TEST_F(AppStateImportTest, AScanRememberedInOneLibraryIsForgottenWhenItCloses) {
    const struct {
        const char* when;
        std::function<void()> remember;
    } cases[] = {
        {"asked for during the migration, due after the next file import",
         [&] {
             model->setMigrationActive(true);
             model->scanImportFolder(true);
             ASSERT_TRUE(model->needsImportRescan());
             model->setMigrationActive(false);
         }},
        {"asked for during a file import, due shortly after it",
         [&] {
             model->importFiles({outside("Vorher.txt", "vorher")}, std::nullopt, DocumentState::inbox);
             model->scanImportFolder(true);
             finishImports();
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ModelTimings timings = testTimings();
        timings.rescanAfterRun = std::chrono::milliseconds(300);
        timings.modelRebuildDebounce = std::chrono::hours(1);
        model.reset();
        settleBackgroundWork();
        library->close();
        model = makeModel(timings);
        openLibrary(QStringLiteral("Privat %1").arg(n));
        if (model->watcher()) model->watcher()->stop();
        c.remember();

        model->closeLibrary();
        EXPECT_FALSE(model->needsImportRescan());
        const QString other = QStringLiteral("Firma %1").arg(n++);
        openLibrary(other);
        if (model->watcher()) model->watcher()->stop();
        dir.write(other + "/Import/Wartet.txt", "wartet auf einen Scan");
        model->importFiles({outside(other + "/Auftrag.txt", "Auftrag")}, std::nullopt, DocumentState::inbox);
        finishImports();
        QTest::qWait(2 * 300);
        finishImports();
        EXPECT_TRUE(named("Auftrag"));
        EXPECT_FALSE(named("Wartet"));
    }
}

// ---- Scans and OCR ----

struct AppStateImportOCRTest : AppStateImportTest, ::testing::WithParamInterface<bool> {};

TEST_P(AppStateImportOCRTest, ScansWaitForTheirTextAndAreQueuedOnlyWithAutomaticOCR) {
    const bool automaticOCR = GetParam();
    model->settings()->setAutoOCREnabled(automaticOCR);
    const QString scan = outside("Scan.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n", 20);
    const QString letter = outside("Brief.txt", "Brief mit Text", 10);
    QSignalSpy ocr(model.get(), &AppState::ocrStateChanged);

    model->importFiles({scan, letter}, std::nullopt, DocumentState::inbox);
    finishImports();
    // With automatic OCR the queue may already have reported on the scan.
    ASSERT_FALSE(toasts.isEmpty());
    ASSERT_EQ(toasts.front(), "2 importiert");
    const auto scanned = named("Scan");
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(model->needsOCR(*scanned));

    // Neither way is a scan filed before its text is known.
    EXPECT_EQ(autoFiling.back(), AppState::IDList{idOf("Brief")});
    EXPECT_EQ(ocr.count() > 0, automaticOCR);
}

INSTANTIATE_TEST_SUITE_P(AutomaticOCR, AppStateImportOCRTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// The import's PDF reader died on a text PDF (ended by the kernel for want of memory, out of time on a
// busy machine) or could not be started: the document comes in without text, and the next start reads
// its text again with all that follows from it, whether an OCR follows or not; once read, it is not read
// again.
TEST_F(AppStateImportTest, TextTheImportCouldNotReadIsReadAgainAtTheNextStart) {
    const struct {
        const char* name;
        FailingReader::Way reader;
    } cases[] = {{"Abgestürzt", FailingReader::Way::killed}, {"Nicht gestartet", FailingReader::Way::notStarted}};
    std::vector<QString> hashes;
    const std::shared_ptr<void> forget(nullptr, [&](void*) {
        for (const QString& hash : hashes) PDFVerdicts::forget(hash);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString source = outside(name + ".pdf", textPDF({name + " Quittung Bäckerei", "Seite zwei"}));
        hashes.push_back(FileStore::hash(source));
        {
            const FailingReader failing(dir, c.reader);
            model->importFiles({source}, std::nullopt, DocumentState::inbox);
            finishImports();
        }
        const std::optional<LibraryDocument> imported = named(name);
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->charCount, 0);

        PDFVerdicts::detail::beginRun();
        restart();
        ASSERT_TRUE(waitUntil([&] { return library->documentText(imported->id).contains("Quittung"); }));
        const LibraryDocument read = *library->document(imported->id);
        EXPECT_EQ(read.pageCount, 2);
        EXPECT_EQ(read.charCount, library->documentText(imported->id).size());
        EXPECT_EQ(read.ocrStatus, "");
        EXPECT_NE(library->features(imported->id), std::vector<TermFrequency>{});
        // The list shows what the read found.
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(model->documents().begin(), model->documents().end(), [&](const LibraryDocument& d) {
                return d.id == read.id && d.charCount == read.charCount && d.pageCount == 2;
            });
        }));
        EXPECT_TRUE(library->documentsWithUnreadText().empty());
    }
}

// ---- Cancelling ----

TEST_F(AppStateImportTest, CancellingBetweenTwoFilesKeepsTheFilesAlreadyImported) {
    // The run is held right after the first file is in.
    clock->hold = [library = library] { return library->counts().all >= 1; };
    model->importFiles(
        {outside("Eins.txt", "eins", 30), outside("Zwei.txt", "zwei", 20), outside("Drei.txt", "drei", 10)},
        std::nullopt, DocumentState::inbox);
    ASSERT_TRUE(waitUntil([&] { return clock->held(); }));

    model->cancelImport();
    EXPECT_EQ(model->importState()->detail, "Wird abgebrochen …");
    EXPECT_TRUE(model->importFlag()->cancelled());
    clock->release();
    finishImports();

    EXPECT_EQ(toasts, QStringList{"1 importiert, abgebrochen"});
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents().front().name, "Eins");
}

TEST_F(AppStateImportTest, CancellingARequestDropsItsRunsNotYetStarted) {
    clock->hold = [library = library] { return library->counts().all >= 1; };
    const QString folder = QFileInfo(outside("Ordner/Eins.txt", "eins")).path();
    outside("Ordner/Zwei.txt", "zwei");
    model->importFiles({folder, outside("Drei.txt", "drei")}, std::nullopt, DocumentState::inbox);
    ASSERT_TRUE(waitUntil([&] { return clock->held(); }));

    model->cancelImport();
    clock->release();
    finishImports();

    EXPECT_EQ(titles, QStringList{"Übernehme Ordner „Ordner“"});
    EXPECT_EQ(toasts, QStringList{"1 importiert, abgebrochen"});
    EXPECT_EQ(documents().size(), 1u);
}

}  // namespace
}  // namespace tessora::test
