// A process killed at random moments of imports, OCR, a backup, a removal, a content replacement,
// highlights and a note written into a PDF, an export, a restore's copy and the probe of an opening
// leaves a library that
// opens, passes the integrity check, holds every document it reported with a file that agrees with its
// row, and keeps no leftover of the program's own after the next opening or the next run of the same
// operation.
#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QThread>
#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "import/ImportService.h"
#include "model/LibraryExport.h"
#include "model/RestoreCopy.h"
#include "ocr/OCRService.h"
#include "platform/PDFText.h"
#include "platform/Paths.h"
#include "storage/FileStore.h"
#include "ui/detail/PDFAnnotations.h"
#include "storage/Library.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

const QString recognizedWords = QStringLiteral("Kontoauszug Sparkasse Girokonto");

// The moments a kill aims at: each line the child writes when it reaches one, in order.
const QStringList phases = {"phase import", "phase ocr",     "page 3/3",      "phase ocr-keep",
                            "phase backup", "phase delete",  "phase replace", "phase annotate",
                            "phase export", "phase restore", "phase probe",   "done"};

// The annotations the child writes, one whole rewrite of the PDF each.
constexpr int annotationWrites = 5;

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct Paths {
    QString library, sources, backup, exports, restores, probed, probedCopy;
    static Paths in(const QString& folder) {
        return {folder + "/Bibliothek",
                folder + "/Quellen",
                folder + "/Sicherungen/Sicherung",
                folder + "/Exporte",
                folder + "/Wiederherstellungen",
                folder + "/Erprobt",
                folder + "/Erprobt-Kopie"};
    }
};

}  // namespace

// The child: runs the whole sequence on the library its parent names, reporting what it finished.
TEST(KillRecoveryChild, RunsUntilKilled) {
    const QString folder = qEnvironmentVariable("TESSORA_TEST_KILL_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of KillRecovery";
    const Paths paths = Paths::in(folder);
    auto library = std::make_shared<Library>(paths.library);
    ImportService importer(library);
    std::map<QString, qint64> ids;
    say("phase import");
    for (const char* name :
         {"Gross.txt", "Scan A.pdf", "Scan B.pdf", "Notiz.txt", "Wachsend.txt", "Markiert.pdf"}) {
        const ImportFileResult result = importer.importOne(paths.sources + "/" + name, {}, true, false);
        ASSERT_EQ(result.kind, ImportFileResult::Kind::imported) << name;
        ids[name] = result.documentID;
        say(QStringLiteral("imported %1 %2")
                .arg(result.documentID)
                .arg(*library->document(result.documentID)->contentHash));
    }

    OCRService ocr(library, [](const QImage&, const QStringList&) {
        OCRPageText page;
        page.lines.push_back({recognizedWords, QRectF(0.1, 0.4, 0.8, 0.2), 0.9f});
        page.text = recognizedWords;
        page.confidence = 0.9;
        return page;
    });
    const auto pages = [](int done, int total) { say(QStringLiteral("page %1/%2").arg(done).arg(total)); };
    say("phase ocr");
    ocr.process(ids["Scan A.pdf"], {"de-DE"}, false, pages, [] { return false; });
    say(QStringLiteral("ocr %1").arg(ids["Scan A.pdf"]));
    say("phase ocr-keep");
    ocr.process(ids["Scan B.pdf"], {"de-DE"}, true, {}, [] { return false; });
    say(QStringLiteral("ocr %1").arg(ids["Scan B.pdf"]));

    say("phase backup");
    library->makeBackup(paths.backup);
    say("backup");

    say("phase delete");
    say(QStringLiteral("deleting %1").arg(ids["Notiz.txt"]));
    const auto file = library->deletePermanently(ids["Notiz.txt"]);
    library->files().remove(file->uuid);
    say(QStringLiteral("deleted %1").arg(ids["Notiz.txt"]));

    say("phase replace");
    ASSERT_EQ(importer.replaceContent(ids["Wachsend.txt"], paths.sources + "/Wachsend voll.txt"),
              ReplaceOutcome::replaced);
    say(QStringLiteral("replaced %1 %2")
            .arg(ids["Wachsend.txt"])
            .arg(*library->document(ids["Wachsend.txt"])->contentHash));

    // Highlights and a note, written as the viewer writes them: through the store's work folder.
    say("phase annotate");
    say(QStringLiteral("marking %1").arg(ids["Markiert.pdf"]));
    {
        const LibraryDocument marked = *library->document(ids["Markiert.pdf"]);
        const QString url = library->files().url(marked.uuid, marked.filename);
        for (int write = 1; write <= annotationWrites; ++write) {
            const PDFAnnotations::Outcome written =
                write < annotationWrites
                    ? PDFAnnotations::addHighlights(url, {{write - 1, QRectF(40, 40, 300, 30)}},
                                                    library->files().workFolder())
                    : PDFAnnotations::addNote(url, 0, QStringLiteral("Bitte prüfen"),
                                              library->files().workFolder());
            ASSERT_TRUE(written) << write;
            say(QStringLiteral("annotated %1").arg(write));
        }
    }

    say("phase export");
    LibraryExport::make(paths.exports + "/Export",
                        [&](const QString& into) { LibraryExport::writeInto(*library, {}, into); });
    say("exported");

    say("phase restore");
    copyBackupForRestore(paths.backup, paths.restores + "/Wiederhergestellt");
    say("restored");

    // A library as a crash leaves it, its documents only in the write-ahead log: its opening counts
    // them in a copy of the log.
    {
        Library probed(paths.probed);
        probed.db().exec("PRAGMA wal_autocheckpoint = 0");
        ImportService(std::shared_ptr<Library>(&probed, [](Library*) {
        })).importOne(paths.sources + "/Mittel.txt", {}, true, false);
        paths::copyEntry(paths.probed, paths.probedCopy);
    }
    say("phase probe");
    Library{paths.probedCopy};
    say("done");
}

namespace {

// What the child reported before it died.
struct Reported {
    std::map<qint64, QString> imported;  // id → content hash
    std::set<qint64> recognized, deleting, deleted;
    std::map<qint64, QString> replaced;  // id → new content hash
    bool backup = false, exported = false, restored = false;
    qint64 marked = 0;
    int annotated = 0;  // annotations written
    QStringList phasesSeen;
};

class Child {
public:
    explicit Child(const QString& folder) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TESSORA_TEST_KILL_FOLDER", folder);
        environment.insert("TMPDIR", folder);  // the killed child's own temporary folders stay in there
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KillRecoveryChild.*"});
        process_.waitForStarted();
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) kill();
    }

    // Reads what the child wrote until `line` comes (true) or the child ends (false).
    bool waitFor(const QString& line) {
        while (true) {
            while (process_.canReadLine()) {
                const QString read = QString::fromUtf8(process_.readLine()).trimmed();
                take(read);
                if (read == line) return true;
            }
            if (process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(100);
        }
    }
    void kill() {
        // A child that has ended already has no id any more (0 would mean the whole process group).
        if (const qint64 pid = process_.processId(); pid > 0) ::kill(pid_t(pid), SIGKILL);
        process_.waitForFinished(-1);
        while (process_.canReadLine()) take(QString::fromUtf8(process_.readLine()).trimmed());
    }
    bool finished() { return process_.waitForFinished(120000) && process_.exitCode() == 0; }
    const Reported& reported() const { return reported_; }

private:
    void take(const QString& line) {
        const QStringList words = line.split(' ');
        if (phases.contains(line)) reported_.phasesSeen << line;
        if (words.size() == 3 && words[0] == "imported") reported_.imported[words[1].toLongLong()] = words[2];
        if (words.size() == 2 && words[0] == "ocr") reported_.recognized.insert(words[1].toLongLong());
        if (words.size() == 2 && words[0] == "deleting") reported_.deleting.insert(words[1].toLongLong());
        if (words.size() == 2 && words[0] == "deleted") reported_.deleted.insert(words[1].toLongLong());
        if (words.size() == 3 && words[0] == "replaced") reported_.replaced[words[1].toLongLong()] = words[2];
        if (words.size() == 2 && words[0] == "marking") reported_.marked = words[1].toLongLong();
        if (words.size() == 2 && words[0] == "annotated") reported_.annotated = words[1].toInt();
        if (line == "backup") reported_.backup = true;
        if (line == "exported") reported_.exported = true;
        if (line == "restored") reported_.restored = true;
    }

    QProcess process_;
    Reported reported_;
};

struct KillRecoveryTest : ::testing::Test {
    test::TempDir dir;

    // The files every run imports, written once.
    void SetUp() override {
        QByteArray big;
        big.reserve(32 << 20);
        for (int i = 0; big.size() < (32 << 20); ++i)
            big += "Stromrechnung Abschlag Zählerstand " + QByteArray::number(i) + "\n";
        dir.write("Vorlagen/Gross.txt", big);
        dir.write("Vorlagen/Scan A.pdf",
                  test::scannedPDF({test::ScanPage{}, test::ScanPage{}, test::ScanPage{}}));
        dir.write("Vorlagen/Scan B.pdf", test::scannedPDF({test::ScanPage{QSizeF(300, 150), {}}}));
        dir.write("Vorlagen/Notiz.txt", "Einkaufsliste Milch Brot");
        dir.write("Vorlagen/Wachsend.txt", "Protokoll Anfang");
        dir.write("Vorlagen/Wachsend voll.txt", "Protokoll Anfang und der ganze Rest der Sitzung");
        dir.write("Vorlagen/Mittel.txt", big.left(4 << 20));
        dir.write("Vorlagen/Markiert.pdf", test::scannedPDF(std::vector<test::ScanPage>(
                                               annotationWrites, test::ScanPage{QSizeF(600, 800), {}})));
    }

    // A fresh folder for one run, with its sources.
    QString freshRun(int round) {
        const QString folder = dir.file(QStringLiteral("Lauf %1").arg(round));
        const Paths paths = Paths::in(folder);
        QDir().mkpath(paths.sources);
        QDir().mkpath(QFileInfo(paths.backup).path());
        QDir().mkpath(paths.exports);
        QDir().mkpath(paths.restores);
        for (const QString& name : QDir(dir.file("Vorlagen")).entryList(QDir::Files))
            QFile::copy(dir.file("Vorlagen/" + name), paths.sources + "/" + name);
        return folder;
    }
};

// Every entry below a folder whose name is one of the program's own temporary patterns.
QStringList leftovers(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(".tessora-") || name.startsWith("staged-") || name.startsWith("adding-") ||
            name.startsWith("removing-"))
            found << QDir(folder).relativeFilePath(path);
    }
    return found;
}

// The library after the kill, opened again and checked against what the child reported.
void expectSound(const QString& folder, const Reported& reported) {
    const Paths paths = Paths::in(folder);
    std::unique_ptr<Library> library;
    // A reader process the killed child had just forked shares the child's open lock file until it has
    // started its own program, which closes it: the lock may be held for that moment after the kill.
    const QDeadlineTimer lockDeadline(10000);
    while (!library) {
        try {
            library = std::make_unique<Library>(paths.library);
        } catch (const LibraryError& error) {
            if (error.kind() != LibraryError::Kind::locked || lockDeadline.hasExpired()) break;
            QThread::msleep(20);
        } catch (...) {
            break;
        }
    }
    ASSERT_NO_THROW(if (!library) library = std::make_unique<Library>(paths.library))
        << "the library does not open";
    EXPECT_NO_THROW(library->db().quickCheck());

    const std::vector<qint64> ids =
        library->db().query(QStringLiteral("SELECT id FROM documents"), {},
                            [](const SQLiteStatement& s) { return s.columnInt(0); });
    QSet<QString> folders;
    for (qint64 id : ids) {
        const LibraryDocument row = *library->document(id);
        SCOPED_TRACE(row.filename.toStdString());
        const auto stored = library->files().existingFile(row.uuid, row.filename);
        ASSERT_TRUE(stored) << "a document without its file";
        folders.insert(row.uuid);
        if (id == reported.marked) {
            // Annotations live only in the file: it is the imported one, or a whole PDF holding at
            // least every annotation reported written.
            const auto pdf = PDFText::open(*stored);
            ASSERT_TRUE(pdf) << "the annotated PDF is damaged";
            int annotations = 0;
            for (int page = 0; page < pdf->numPages(); ++page)
                annotations += int(pdf->page(page)->annotations().size());
            EXPECT_GE(annotations, reported.annotated);
            if (annotations == 0) {
                EXPECT_EQ(FileStore::hash(*stored), row.contentHash.value_or(QString()));
            }
            continue;
        }
        EXPECT_EQ(QFileInfo(*stored).size(), row.size) << "file and row disagree";
        if (row.ocrStatus == "done") {
            const auto pdf = PDFText::open(*stored);
            ASSERT_TRUE(pdf);
            EXPECT_TRUE(PDFText::pagesText(*pdf, 1000).contains(recognizedWords))
                << "the row's text is not the file's";
        } else {
            EXPECT_EQ(FileStore::hash(*stored), row.contentHash.value_or(QString()))
                << "file and row disagree";
        }
    }
    const bool replacing = reported.phasesSeen.contains("phase replace");
    for (const auto& [id, hash] : reported.imported) {
        const auto row = library->document(id);
        if (reported.deleted.count(id)) {
            EXPECT_FALSE(row) << id;
        }
        if (reported.deleting.count(id)) continue;
        ASSERT_TRUE(row) << "document " << id << " was reported and is gone";
        const QString grown = FileStore::hash(paths.sources + "/Wachsend voll.txt");
        if (reported.replaced.count(id)) {
            EXPECT_EQ(row->contentHash, grown) << id;
        } else if (!(replacing && row->contentHash == grown)) {
            EXPECT_EQ(row->contentHash, hash) << id;
        }
    }
    for (qint64 id : reported.recognized) EXPECT_EQ(library->document(id)->ocrStatus, "done") << id;

    // Every document folder outside the quarantine belongs to a row, and nothing of the program's own
    // temporary patterns is left.
    const QString store = paths.library + "/Files";
    for (const QString& prefix : QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (prefix.size() != 2) continue;
        for (const QString& entry :
             QDir(store + "/" + prefix).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            EXPECT_TRUE(folders.contains(entry))
                << "a document folder without a row: " << entry.toStdString();
    }
    EXPECT_EQ(leftovers(paths.library).join(", ").toStdString(), "");

    // A backup that was cut short left its working folder; the next backup there removes it.
    const QString backups = QFileInfo(paths.backup).path();
    if (reported.backup || QFileInfo::exists(paths.backup)) {
        EXPECT_NO_THROW(Library(paths.backup).db().quickCheck()) << "the backup does not open";
    }
    library->makeBackup(backups + "/Danach");
    EXPECT_EQ(leftovers(backups).join(", ").toStdString(), "");

    // An export carries its name only when complete; the next export removes what one cut short left.
    if (reported.exported || QFileInfo::exists(paths.exports + "/Export")) {
        EXPECT_TRUE(QFileInfo::exists(paths.exports + "/Export/metadaten.csv")) << "a partial export";
    }
    LibraryExport::make(paths.exports + "/Danach",
                        [&](const QString& into) { LibraryExport::writeInto(*library, {}, into); });
    EXPECT_EQ(leftovers(paths.exports).join(", ").toStdString(), "");

    // The same for a restore's copy, which is a library only when checked.
    if (reported.restored || QFileInfo::exists(paths.restores + "/Wiederhergestellt")) {
        EXPECT_NO_THROW(Library(paths.restores + "/Wiederhergestellt").db().quickCheck());
    }
    copyBackupForRestore(backups + "/Danach", paths.restores + "/Danach");
    EXPECT_EQ(leftovers(paths.restores).join(", ").toStdString(), "");

    // An opening killed while its probe copied the database: the next opening removes the copy.
    if (reported.phasesSeen.contains("phase probe")) {
        EXPECT_NO_THROW(Library{paths.probedCopy}) << "the probed library does not open";
        EXPECT_EQ(leftovers(paths.probedCopy).join(", ").toStdString(), "");
    }
}

}  // namespace

TEST_F(KillRecoveryTest, AKillAtAnyMomentLeavesASoundLibrary) {
    // How long each phase takes, from an uncut run: a kill aims at a random moment inside one.
    std::map<QString, double> length;
    {
        const QString folder = freshRun(0);
        Child child(folder);
        QElapsedTimer clock;
        clock.start();
        double last = 0;
        QString previous;
        for (const QString& phase : phases) {
            ASSERT_TRUE(child.waitFor(phase)) << "the uncut run did not reach " << phase.toStdString();
            const double now = clock.nsecsElapsed() / 1e9;
            if (!previous.isEmpty()) length[previous] = now - last;
            previous = phase;
            last = now;
        }
        ASSERT_TRUE(child.finished());
        expectSound(folder, child.reported());
    }

    // The aims of one pass; the end of the first OCR run, where the new file takes the old one's
    // place, is aimed at more often than the rest.
    const QStringList aims = {"phase import",  "phase ocr",        "page 3/3",     "phase ocr-keep",
                              "page 3/3",      "phase backup",     "phase delete", "page 3/3",
                              "phase replace", "phase annotate", "phase export", "phase restore",
                              "phase probe"};
    const int rounds = qEnvironmentVariableIntValue("TESSORA_TEST_KILL_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("TESSORA_TEST_KILL_ROUNDS")
                           : 4 * int(aims.size());
    const unsigned seed = qEnvironmentVariableIsSet("TESSORA_TEST_KILL_SEED")
                              ? unsigned(qEnvironmentVariableIntValue("TESSORA_TEST_KILL_SEED"))
                              : std::random_device{}();
    SCOPED_TRACE("TESSORA_TEST_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 1; round <= rounds; ++round) {
        // Every other pass aims at the last quarter of each phase, where the commits and renames lie; the
        // probe's copy lies in the first fifth of the opening.
        const QString phase = aims[(round - 1) % aims.size()];
        const bool tail = ((round - 1) / aims.size()) % 2 == 1;
        const auto [from, to] = phase == "phase probe" ? std::pair(0.0, 0.2 * length[phase])
                                : tail                 ? std::pair(0.75 * length[phase], length[phase])
                                                       : std::pair(0.0, length[phase]);
        const double delay = std::uniform_real_distribution<double>(from, to)(random);
        SCOPED_TRACE(
            QStringLiteral("round %1: killed %2 s after %3").arg(round).arg(delay).arg(phase).toStdString());
        const QString folder = freshRun(round);
        {
            Child child(folder);
            ASSERT_TRUE(child.waitFor(phase));
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
            child.kill();
            expectSound(folder, child.reported());
        }
        if (HasFatalFailure()) return;
        QDir(folder).removeRecursively();
    }
}
