// The model's library export and backup of 2,000 documents of 100 KB each (200 MB), each against the
// shell tools doing the same copying: the export against `cp -r` of the Files folder (the export also
// writes its table of the documents, a few hundred kilobytes, and leaves out the empty files of the
// trashed documents that cp copies); the backup against `sqlite3 .backup` of the database, then `cp -r`
// of every other entry of the library's folder while `sqlite3` runs the quick check on the copy, as the
// backup does (which also tests that every document's file is in the copy). Runs take turns, each into a
// new folder removed afterwards, each after a sync; the page cache is warm for both.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "model/AppState.h"
#include "model/BackgroundPools.h"
#include "storage/Library.h"
#include "support/BenchLibrary.h"
#include "support/BenchSupport.h"

using namespace tessora;

namespace {

constexpr int documents = 2106;  // 2,000 of them outside the trash
constexpr qint64 fileSize = 100 * 1000;
constexpr int repeats = 9;

// Every open panel chooses `chosen`.
class ChosenFolder : public PlatformPanels {
public:
    QString chosen;
    QStringList runOpenPanel(const OpenPanel&) override { return {chosen}; }
    std::optional<QString> runSavePanel(const SavePanel&) override { return {}; }
    bool confirm(const Confirmation&) override { return false; }
    std::optional<QString> prompt(const TextPrompt&) override { return {}; }
    void revealInFileManager(const QString&) override {}
    void openWithDefaultApplication(const QString&) override {}
};

bool shell(const QString& command) { return QProcess::execute("sh", {"-c", command}) == 0; }

QString quoted(const QString& path) { return "'" + path + "'"; }

void settle() {
    BackgroundPools::waitForDone();
    QCoreApplication::processEvents();
}

void report(const char* what, std::vector<double> model, std::vector<double> tools, const char* against) {
    const double a = bench::percentile(std::move(model), 50), b = bench::percentile(std::move(tools), 50);
    std::printf("%-8s model %7.3f s   %-36s %7.3f s   ratio %.2f\n", what, a, against, b, b > 0 ? a / b : 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/tessora-bench-XXXXXX");
    const QString root = dir.filePath("Bibliothek");
    const bench::GeneratedLibrary generated =
        bench::generateLibrary(root, {.documents = documents, .groups = 50, .tags = 20, .storedFiles = true});
    if (!generated.library) return 1;
    Library& library = *generated.library;

    // Every stored file gets about 100 KB of bytes that differ from file to file.
    QByteArray bytes(fileSize, Qt::Uninitialized);
    qint64 total = 0;
    int n = 0;
    for (const StoredDocumentFile& stored : library.storedFiles(documents)) {
        for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919 + n * 104729) % 251);
        QFile file(library.files().url(stored.uuid, stored.filename));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
        total += bytes.size();
        ++n;
    }
    std::printf("stored files outside the trash: %d of %lld bytes, %.0f MB in all\n", n,
                static_cast<long long>(fileSize), double(total) / 1e6);

    const auto panels = std::make_shared<ChosenFolder>();
    AppState::Dependencies dependencies;
    dependencies.panels = panels;
    dependencies.settings = std::make_unique<AppSettings>(
        std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
    AppState model(std::move(dependencies));
    model.activate(generated.library, root, true);
    settle();

    // Each run starts with the earlier runs' writes on the disk, so that none pays for another's.
    const auto timed = [](const std::function<void()>& body) {
        shell("sync");
        const double start = bench::now();
        body();
        return bench::now() - start;
    };
    const auto fresh = [&](const QString& name) {
        const QString path = dir.filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    };

    // Every entry of the library's folder but its database files, which the backup copies online.
    QString entries;
    for (const QString& name : QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!name.startsWith(QStringLiteral("tessora.sqlite"))) entries += quoted(root + "/" + name) + " ";

    std::vector<double> exportModel, exportTools, backupModel, backupTools;
    for (int run = 0; run < repeats; ++run) {
        panels->chosen = fresh("export");
        exportModel.push_back(timed([&] { model.exportLibrary(); }));
        if (model.errorMessage()) {
            std::printf("export failed: %s\n", qPrintable(*model.errorMessage()));
            return 1;
        }
        const QString copied = fresh("cp");
        exportTools.push_back(
            timed([&] { shell("cp -r " + quoted(root + "/Files") + " " + quoted(copied)); }));

        panels->chosen = fresh("backup");
        backupModel.push_back(timed([&] {
            model.createBackup();
            // Waits as the window does, asleep until the result comes: a loop that polls would take one
            // of the two cores from the copy and its check.
            while (model.backupInProgress()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }));
        if (model.errorMessage()) {
            std::printf("backup failed: %s\n", qPrintable(*model.errorMessage()));
            return 1;
        }
        const QString target = fresh("cp");
        const QString copy = quoted(target + "/tessora.sqlite");
        backupTools.push_back(timed([&] {
            shell("sqlite3 " + quoted(root + "/tessora.sqlite") + " " +
                  quoted(".backup " + target + "/tessora.sqlite") + " && { cp -r " + entries + " " +
                  quoted(target) + " & sqlite3 -readonly " + copy +
                  " 'PRAGMA quick_check' >/dev/null; wait $!; }");
        }));
        for (const char* name : {"export", "backup", "cp"}) QDir(dir.filePath(name)).removeRecursively();
        settle();
    }
    std::printf("median of %d runs each:\n", repeats);
    report("export", exportModel, exportTools, "cp -r Files");
    report("backup", backupModel, backupTools, "sqlite3 .backup + cp -r + quick_check");
    return 0;
}
