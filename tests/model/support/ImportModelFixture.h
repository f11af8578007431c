#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "model/support/ModelFixture.h"

namespace tessora::test {

// The import's clock a minute ahead of the system's: files a test has just written have settled
// (nothing waits for the quiet window), while a file without its end marker is still young enough to
// be deferred. With `hold` set, the first reading on a pool thread for which `hold()` is true waits
// there until release(), so a test can act while a run is between two known points.
class TestImportClock : public ImportClock {
public:
    double now() const override {
        if (hold && !released_ && QThread::currentThread() != QCoreApplication::instance()->thread() &&
            hold()) {
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.wait(lock, [this] { return released_.load(); });
        }
        return ImportClock::system().now() + ahead;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool held() const { return held_; }

    std::function<bool()> hold;
    // How far ahead of the system's clock it runs, in seconds.
    std::atomic<double> ahead = 60;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::atomic<bool> held_ = false;
    std::atomic<bool> released_ = false;
};

struct AppStateImportTest : ModelFixture {
    std::shared_ptr<TestImportClock> clock = std::make_shared<TestImportClock>();
    QStringList titles;                        // each import-like run's title, in order
    QStringList toasts;                        // every toast's text, in order
    std::vector<AppState::IDList> autoFiling;  // pendingAutoFileIDs when each toast was shown

    AppStateImportTest() {
        importClock = clock;
        start();
        AppSettings& settings = *model->settings();
        settings.setAutoImportOnLaunch(false);
        settings.setOcrOnLaunch(false);
        settings.setAutoOCREnabled(false);
        settings.setLibraryRootPath(library->rootURL());
    }

    // A new model on the library, with the test's recorders, as a start of the program makes it.
    void start() {
        // The classifier's rebuild would take up the documents waiting for auto-filing behind the
        // tests' backs.
        ModelTimings timings = testTimings();
        timings.modelRebuildDebounce = std::chrono::hours(1);
        model = makeModel(timings);
        openLibrary();
        // Only the scans a test asks for look at the import folder.
        if (model->watcher()) model->watcher()->stop();

        QObject::connect(model.get(), &AppState::importStateChanged, [this] {
            if (model->importState() && (titles.isEmpty() || titles.back() != model->importState()->title))
                titles << model->importState()->title;
        });
        QObject::connect(model.get(), &AppState::toastChanged, [this] {
            if (!model->toast()) return;
            toasts << model->toast()->message;
            autoFiling.push_back(model->pendingAutoFileIDs());
        });
    }
    // The program quits and starts again: whatever the model kept in memory is gone.
    void restart() {
        model.reset();
        settleBackgroundWork();
        library->close();
        start();
    }

    // A file in the import folder, modified `age` seconds ago (the import takes the oldest first).
    QString inImportFolder(const QString& name, const QByteArray& bytes, int age = 100) {
        const QString path = dir.write(QStringLiteral("Bibliothek/Import/") + name, bytes);
        setAge(path, age);
        return path;
    }
    // A file or folder outside the library, as a drop or a panel hands it in.
    QString outside(const QString& name, const QByteArray& bytes, int age = 100) {
        const QString path = dir.write(QStringLiteral("Quellen/") + name, bytes);
        setAge(path, age);
        return path;
    }
    static void setAge(const QString& path, int age) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
    }

    // Lets every scan and run that is under way, or that one of them starts, come to its end.
    void finishImports() {
        const QDeadlineTimer deadline(std::chrono::seconds(20));
        do {
            settleBackgroundWork();
            ASSERT_FALSE(deadline.hasExpired()) << "the import runs did not end";
        } while (model->importState() || !BackgroundPools::waitForDone(0));
    }

    std::vector<LibraryDocument> documents(LibraryScope scope = SidebarItem::all().scope()) {
        return library->documents(scope, DocumentSort::nameAsc, 100);
    }
    std::optional<LibraryDocument> named(const QString& name) {
        for (LibraryDocument& document : documents())
            if (document.name == name) return document;
        return std::nullopt;
    }
    qint64 idOf(const QString& name) {
        const auto document = named(name);
        return document ? document->id : 0;
    }
};

}  // namespace tessora::test
