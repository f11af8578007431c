#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "FakeClock.h"
#include "import/ImportService.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;
using test::FakeClock;

namespace {

// Sets the modification time of a file, or of the target of a symbolic link.
void setModified(const QString& path, time_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QStringList names(const QStringList& paths) {
    QStringList result;
    for (const QString& path : paths) result << QFileInfo(path).fileName();
    return result;
}

double changedAt(const QString& path) {
    FakeClock farFuture(1e12);
    return ImportService::lastChange(path, farFuture).value();
}

}  // namespace

TEST(ImportOrder, OldestFirstThenNamesAsAFileManagerShowsThem) {
    test::TempDir dir;
    const time_t t = 1700000000;
    QStringList files;
    for (const char* name :
         {"Scan 10.pdf", "scan 3.pdf", "Scan 2.pdf", "Ärger.pdf", "Zebra.pdf", "old.pdf"}) {
        files << dir.write(name, "x");
        setModified(files.last(), t);
    }
    setModified(dir.file("old.pdf"), t - 3600);
    // A dangling link has no modification date: it comes before all others.
    ASSERT_TRUE(QFile::link(dir.file("nowhere.pdf"), dir.file("dangling.pdf")));
    files << dir.file("dangling.pdf");

    ImportService::sortForImport(files);
    const QStringList expected = {"dangling.pdf", "old.pdf",     "Ärger.pdf", "Scan 2.pdf",
                                  "scan 3.pdf",   "Scan 10.pdf", "Zebra.pdf"};
    EXPECT_EQ(names(files), expected);
    EXPECT_TRUE(ImportService::importOrder(dir.file("Scan 2.pdf"), dir.file("Scan 10.pdf")));
    EXPECT_FALSE(ImportService::importOrder(dir.file("Scan 10.pdf"), dir.file("Scan 2.pdf")));
    EXPECT_FALSE(ImportService::importOrder(dir.file("Scan 2.pdf"), dir.file("Scan 2.pdf")));
}

TEST(ImportFolderListing, RegularFilesAndLinksOnlyNotHidden) {
    test::TempDir dir;
    dir.write("Import/b.pdf", "b");
    dir.write("Import/.hidden.pdf", "h");
    dir.write("Import/Unterordner/inner.pdf", "i");
    dir.write("Elsewhere/target.pdf", "t");
    QDir().mkpath(dir.file("Elsewhere/folder"));
    ASSERT_TRUE(QFile::link(dir.file("Elsewhere/target.pdf"), dir.file("Import/link.pdf")));
    ASSERT_TRUE(QFile::link(dir.file("Elsewhere/folder"), dir.file("Import/folder-link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("Elsewhere/fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.file("Elsewhere/fifo"), dir.file("Import/fifo-link.pdf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("Import/fifo.pdf")).constData(), 0600), 0);
    for (const char* name : {"b.pdf", "link.pdf", "folder-link", "fifo-link.pdf"})
        setModified(dir.file(QString("Import/") + name), 1700000000);

    const QStringList listed = ImportService::filesInImportFolder(dir.file("Import"));
    EXPECT_EQ(names(listed), (QStringList{"b.pdf", "fifo-link.pdf", "folder-link", "link.pdf"}));
    EXPECT_TRUE(ImportService::filesInImportFolder(dir.file("missing")).isEmpty());
}

TEST(PrepareBatch, DefersWhatIsBeingWrittenAndWhatLacksItsEndUnderTheGrace) {
    test::TempDir dir;
    const QString whole = dir.write("whole.pdf", "%PDF-1.4\n%%EOF\n");
    const QString cut = dir.write("cut.pdf", "%PDF-1.4\n1 0 obj");
    const QString text = dir.write("notes.txt", "");
    const double changed = std::max({changedAt(whole), changedAt(cut), changedAt(text)});

    struct Case {
        double age;
        QStringList ready, deferred, warnings;
    };
    const QString warning =
        "„cut.pdf“ wirkt unvollständig (fehlendes Dateiende) und wurde trotzdem übernommen.";
    for (const Case& c :
         {Case{119, {whole, text}, {"cut.pdf"}, {}}, Case{120, {whole, cut, text}, {}, {warning}}}) {
        FakeClock clock(changed + c.age);
        ImportService service(nullptr, nullptr, clock);
        ImportReport report;
        EXPECT_EQ(service.prepareBatch({whole, cut, text}, report, {}), c.ready) << c.age;
        EXPECT_EQ(report.deferred, c.deferred) << c.age;
        EXPECT_EQ(report.warnings, c.warnings) << c.age;
        EXPECT_EQ(clock.sleeps, 0);
    }
}

TEST(PrepareBatch, FileStillGrowingAfterTheWaitIsDeferredWithOneMessage) {
    test::TempDir dir;
    const QString steady = dir.write("steady.txt", "s");
    const QString growing = dir.write("growing.txt", "g");
    FakeClock clock(changedAt(growing) + 1);
    clock.onSleep = [&](int) {
        QFile file(growing);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    std::vector<std::tuple<qint64, qint64, QString>> calls;
    ImportService service(nullptr, nullptr, clock);
    ImportReport report;
    const QStringList ready = service.prepareBatch(
        {steady, growing}, report,
        [&](qint64 done, qint64 total, const QString& text) { calls.emplace_back(done, total, text); });
    EXPECT_EQ(ready, QStringList{steady});
    EXPECT_EQ(report.deferred, QStringList{"growing.txt"});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(qint64(0), qint64(2),
                                        QString("Warte auf 2 Dateien, die noch geschrieben werden …")));
    EXPECT_GE(clock.now() - changedAt(steady), 60.0);  // waited out the 60 s
}

// The runs that share their sightings (the model's, each handing in again what the one before left for
// later) take up no file without end. A file without its end whose times lie ahead of the clock rests
// from the first look at it, and is taken with its warning once the grace is over; a file still being
// written after it was left for later for the limit is given up: it fails as still being written, is not
// handed in again, and is looked at afresh when it is handed in once more.
TEST(ImportBatch, NoFileIsTakenUpAgainWithoutEnd) {
    test::TempDir dir;
    const QString cut = dir.write("cut.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n");
    setModified(cut, time(nullptr) + 86400);
    const QString growing = dir.write("growing.txt", "g");
    FakeClock clock(changedAt(growing) + 10);
    const auto sightings = std::make_shared<ImportSightings>();
    ImportService service(nullptr, nullptr, clock, sightings);
    // Each run hands in again what the one before left, 10 s after it ended.
    const auto pause = [&] { clock.set(clock.now() + 10); };

    const double firstLook = clock.now();
    ImportReport report;
    for (int runs = 0; runs < 30 && report.warnings.isEmpty(); ++runs) {
        report = ImportReport();
        const QStringList ready = service.prepareBatch({cut}, report, {});
        EXPECT_EQ(ready.isEmpty(), !report.deferred.isEmpty());
        pause();
    }
    EXPECT_TRUE(report.deferred.isEmpty());
    EXPECT_EQ(
        report.warnings,
        QStringList{"„cut.pdf“ wirkt unvollständig (fehlendes Dateiende) und wurde trotzdem übernommen."});
    EXPECT_GE(clock.now() - firstLook, ImportService::incompleteGrace);
    EXPECT_LT(clock.now() - firstLook, ImportService::incompleteGrace + 30);

    clock.onSleep = [&](int) {
        QFile file(growing);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    const auto run = [&] {
        setModified(growing, time_t(clock.now()));  // written on while the run before waited
        const ImportReport ran =
            service.importBatch({growing}, std::nullopt, DocumentState::inbox, false, {}, {});
        pause();
        return ran;
    };
    const double firstDeferral = clock.now();
    report = run();
    for (int runs = 1; runs < 30 && !report.retries.empty(); ++runs) {
        EXPECT_EQ(report.deferred, QStringList{"growing.txt"});
        report = run();
    }
    EXPECT_EQ(report.deferred, QStringList{});
    EXPECT_TRUE(report.retries.empty());
    EXPECT_EQ(
        report.failed,
        (std::vector<ImportReport::Failure>{{"growing.txt",
                                             "Die Datei „growing.txt“ wird gerade noch geschrieben. Bitte "
                                             "den Import später erneut starten."}}));
    // Given up at the first run after the limit.
    const double runLength = ImportService::defaultBatchTimeout + 10;
    EXPECT_GE(clock.now() - firstDeferral, ImportSightings::deferralLimit);
    EXPECT_LT(clock.now() - firstDeferral, ImportSightings::deferralLimit + 2 * runLength);
    // Handed in once more, it waits for its end again.
    EXPECT_EQ(run().deferred, QStringList{"growing.txt"});
}

TEST(TrashOriginal, MovesToTheTrashOrWarns) {
    test::TempDir dir;
    const QString original = dir.write("Scan „1“.pdf", "x");
    ImportService service(nullptr);
    ImportReport report;
    service.trashOriginal(original, report);
    EXPECT_FALSE(QFileInfo::exists(original));
    EXPECT_TRUE(report.warnings.isEmpty());
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    EXPECT_TRUE(QFileInfo::exists(trash + "/Scan „1“.pdf"));

    service.trashOriginal(dir.file("gone.pdf"), report);
    EXPECT_EQ(report.warnings,
              QStringList{"Original gone.pdf konnte nicht in den Papierkorb verschoben werden."});
}

// A file under a ".pdf", ".png" or ".jpg" name that lacks the end of that type because it is of another
// type altogether (a download that ended on an error page, an archive, a note) is taken after the grace
// with a warning that names what it is.
TEST(PrepareBatch, AFileTakenWithoutItsEndIsNamedAsWhatItIs) {
    test::TempDir dir;
    const QString advice =
        " und wurde trotzdem übernommen. Bitte prüfen Sie, woher die Datei stammt, und laden Sie sie "
        "gegebenenfalls erneut herunter.";
    QByteArray zip("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10);
    zip += QByteArray(20, '\0') + "inhalt.txt";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString warning;
    };
    for (const Case& c : {
             Case{"rechnung.pdf",
                  "<!DOCTYPE html>\n<html><head><title>Fehler</title></head><body>404</body></html>\n",
                  "„rechnung.pdf“ ist keine PDF-Datei, sondern eine Webseite (HTML)," + advice},
             Case{"archiv.pdf", zip, "„archiv.pdf“ ist keine PDF-Datei, sondern ein ZIP-Archiv," + advice},
             Case{"notiz.pdf", "Nur ein paar Zeilen Text.\nUnd noch eine.\n",
                  "„notiz.pdf“ ist keine PDF-Datei, sondern eine Textdatei," + advice},
             Case{"foto.png", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n",
                  "„foto.png“ ist kein PNG-Bild, sondern eine PDF-Datei," + advice},
             Case{"daten.pdf", QByteArray("\x00\x01\x02\x03\xfe\xff\x00\x10", 8).repeated(16),
                  "„daten.pdf“ ist keine PDF-Datei" + advice},
             Case{"scan.jpg", QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + QByteArray(100, 'x'),
                  "„scan.jpg“ wirkt unvollständig (fehlendes Dateiende) und wurde trotzdem übernommen."},
         }) {
        const QString file = dir.write(c.name, c.bytes);
        FakeClock clock(changedAt(file) + ImportService::incompleteGrace);
        ImportService service(nullptr, nullptr, clock);
        ImportReport report;
        EXPECT_EQ(service.prepareBatch({file}, report, {}), QStringList{file}) << c.name;
        EXPECT_EQ(report.warnings, QStringList{c.warning}) << c.name;
    }
}

// Written a moment ago: a file that cannot be of its name's type, however much is still to come, is
// named at once with its warning; one that may still become it waits for its end.
TEST(PrepareBatch, AFileThatCannotBeOfItsTypeIsNamedAtOnceAndNeverWaitsForAnEnd) {
    test::TempDir dir;
    const QByteArray page =
        "<!DOCTYPE html>\n<html><head><title>Fehler</title></head><body>404</body></html>\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool namedAtOnce;
    } cases[] = {
        {"rechnung.pdf", page, true},
        {"lang.pdf", page.repeated(30), true},  // no header in the first 1024 bytes
        {"spät.pdf", QByteArray(1030, ' ') + "%PDF-1.4\n", true},
        {"bild.png", page, true},
        {"foto.jpg", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'), true},
        {"begonnen.pdf", "%PDF-1.7\n1 0 obj\n<<>>\nendobj\n", false},  // cut off: it may still end
        {"vorspann.pdf", QByteArray(600, ' ') + "%PDF-1.4\n1 0 obj\n", false},
        {"anfang.pdf", "%PD", false},  // the first bytes of a header
        {"anfang.png", QByteArray("\x89PN", 3), false},
        {"anfang.jpg", QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10), false},
    };
    for (const auto& c : cases) {
        const QString file = dir.write(c.name, c.bytes);
        FakeClock clock(changedAt(file) + 10);  // settled, well within the grace of a missing end
        ImportService service(nullptr, nullptr, clock);
        ImportReport report;
        const QStringList ready = service.prepareBatch({file}, report, {});
        EXPECT_EQ(ImportService::contradictsItsName(file), c.namedAtOnce) << c.name;
        EXPECT_EQ(ImportService::looksIncomplete(file), !c.namedAtOnce) << c.name;
        if (c.namedAtOnce) {
            EXPECT_EQ(ready, QStringList{file}) << c.name;
            ASSERT_EQ(report.warnings.size(), 1) << c.name;
            EXPECT_TRUE(report.warnings[0].startsWith(QString("„") + c.name + "“ ist kein"))
                << report.warnings[0].toStdString();
            EXPECT_TRUE(report.deferred.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(ready.isEmpty()) << c.name;
            EXPECT_EQ(report.deferred, QStringList{c.name});
        }
    }
}
