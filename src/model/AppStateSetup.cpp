// The first-run setup: proposing a folder, creating or opening the library there, and adopting the
// library of an earlier release from its old location.
//
// The adoption never writes where the user could lose something: it reads the old library only while
// holding its lock (so no running instance has it open and none opens it meanwhile), builds the copy
// in a hidden working folder, checks it there and only then moves it into the target, the database
// last. A failure removes the working folder and nothing else; nothing of the target ever goes into it
// but the journals of a database that is not there.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <functional>
#include <vector>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/ModelTasks.h"
#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/WorkFolder.h"

namespace tessora {

namespace {

const QString databaseName = QStringLiteral("tessora.sqlite");
const QString walName = QStringLiteral("tessora.sqlite-wal");
const QString shmName = QStringLiteral("tessora.sqlite-shm");
const QString storeName = QStringLiteral("Files");
const QString importName = QStringLiteral("Import");

const QString emptyFolderForAdoption =
    QStringLiteral("Bitte wählen Sie für die Übernahme einen leeren Ordner.");

QString inside(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

QByteArray native(const QString& path) { return paths::native(path); }

QString firstOf(const QStringList& texts) { return texts.isEmpty() ? QString() : texts.first(); }

// The description of what `step` threw, absent when it succeeded.
std::optional<QString> failureOf(const std::function<void()>& step) {
    try {
        step();
        return std::nullopt;
    } catch (const std::exception& error) {
        return describe(error);
    }
}

// A shared lock on the old library's lock file for as long as it is copied: refused while an opening
// holds the library (LibraryError::locked), and keeping every opening out meanwhile. The lock file is
// opened for reading only and never made: a library without one is open nowhere.
class SourceLock {
public:
    explicit SourceLock(const QString& folder) {
        const QString path = inside(folder, QStringLiteral(".tessora.lock"));
        descriptor_ = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ < 0) {
            if (errno == ENOENT) return;
            throw FileSystemError::folderNotRead(folder, errno);
        }
        if (::flock(descriptor_, LOCK_SH | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor_);
            descriptor_ = -1;
            if (error == EWOULDBLOCK) throw LibraryError::locked();
            throw FileSystemError::folderNotRead(folder, error);
        }
    }
    ~SourceLock() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    SourceLock(const SourceLock&) = delete;
    SourceLock& operator=(const SourceLock&) = delete;

private:
    int descriptor_ = -1;
};

bool onSameFileSystem(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    return ::stat(native(a).constData(), &first) == 0 && ::stat(native(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

// The hidden working folder of one adoption (mode 0700, locked while the adoption runs), removed with
// everything in it when the object goes. It lies beside the target, so that a failure leaves the
// target as it was; where the target's parent is another file system (the target is a mount point) or
// cannot be written, it lies inside the target, so that moving the copy in is a rename either way.
// What adoptions cut short left in that place goes first.
class AdoptionFolder {
public:
    explicit AdoptionFolder(const QString& target) {
        const QString parent = QFileInfo(target).path();
        if (onSameFileSystem(parent, target)) {
            try {
                folder_.emplace(parent, leftovers::adoptionFolder);
                return;
            } catch (const FileSystemError&) {
                // inside the target, then
            }
        }
        folder_.emplace(target, leftovers::adoptionFolder);
    }

    const QString& path() const { return folder_->path(); }
    // Leaves it to the next start's sweep (WorkFolder::leave).
    void leave() { folder_->leave(); }

private:
    std::optional<WorkFolder> folder_;
};

// Moves the checked copy from the working folder into the target, the database last, so that the
// target holds a library only once everything else is in place. The target's own "Files" and "Import"
// go first, by rmdir, which refuses a folder that is not empty: a file that arrived there meanwhile (a
// scanner writes into "Import") stays where it is, and the adoption stops. Journals left there without
// their database, which must never meet the new database, go into the working folder and with it. When
// a step fails, every step is undone.
void moveIntoTarget(const QString& work, const QString& target) {
    if (paths::existsAt(inside(target, databaseName)))
        throw LibraryLocationError::invalid(emptyFolderForAdoption);
    std::vector<std::function<void()>> undo;
    const auto move = [&](const QString& from, const QString& to) {
        if (const int error = paths::renameWithoutReplacing(from, to); error != 0)
            throw FileSystemError::notCopied(from, error);
        undo.emplace_back([from, to] { paths::renameWithoutReplacing(to, from); });
    };
    const auto removeEmpty = [&](const QString& folder) {
        struct stat info {};
        if (::lstat(native(folder).constData(), &info) != 0) return;
        if (::rmdir(native(folder).constData()) != 0) {
            if (errno == ENOTEMPTY || errno == EEXIST)
                throw LibraryLocationError::invalid(emptyFolderForAdoption);
            throw FileSystemError::notCopied(folder, errno);
        }
        undo.emplace_back(
            [folder, mode = info.st_mode & 07777] { ::mkdir(native(folder).constData(), mode); });
    };
    try {
        for (const QString& name : {storeName, importName, walName, shmName, databaseName}) {
            const QString ours = inside(work, name), theirs = inside(target, name);
            if (name == storeName || name == importName)
                removeEmpty(theirs);
            else if (name != databaseName && paths::existsAt(theirs))
                move(theirs, inside(work, QStringLiteral("previous-") + name));
            if (paths::existsAt(ours)) move(ours, theirs);
        }
    } catch (...) {
        for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
        throw;
    }
}

}  // namespace

// The location check of setupSelectedPath, cached per path.
LibraryLocationCheck AppState::setupCheck() {
    Q_ASSERT(QThread::currentThread() == thread());
    const QString key = folderURL(setupSelectedPath_);
    if (opening_.setupCheckCache && opening_.setupCheckCache->first == key)
        return opening_.setupCheckCache->second;
    LibraryLocationCheck check = LibraryLocation::check(key);
    opening_.setupCheckCache = std::pair(key, check);
    return check;
}

// Empties setupCheckCache, so that the next setupCheck() examines the folder afresh, also when the
// path did not change (the setup view's return to the default folder).
void AppState::forgetSetupCheck() { opening_.setupCheckCache.reset(); }

void AppState::chooseSetupFolder() {
    Q_ASSERT(QThread::currentThread() == thread());
    const QString folder =
        chooseFolder(*this, QStringLiteral("Ordner für die tessora-Bibliothek wählen"),
                     QStringLiteral("Auswählen"), QFileInfo(folderURL(setupSelectedPath_)).path());
    if (folder.isEmpty()) return;

    const LibraryLocationCheck check = LibraryLocation::check(folder);
    if (check.isExistingLibrary) {
        setSetupSelectedPath(folder);
        setSetupMessage(std::nullopt);
    } else if (!check.errors.isEmpty() || !check.isNonEmpty) {
        setSetupSelectedPath(folder);
        const QString message = !check.errors.isEmpty() ? check.errors.first() : firstOf(check.warnings);
        setSetupMessage(message.isEmpty() ? OptionalText() : OptionalText(message));
    } else {
        setSetupSelectedPath(inside(folder, QStringLiteral("tessora")));
        setSetupMessage(QStringLiteral(
            "Der gewählte Ordner ist nicht leer. Die Bibliothek wird im Unterordner „tessora“ angelegt."));
    }
    opening_.setupCheckCache.reset();
}

void AppState::createLibraryAtSetupPath() {
    Q_ASSERT(QThread::currentThread() == thread());
    const LibraryLocationCheck check = setupCheck();
    if (check.isExistingLibrary) {
        openLibraryAtSetupPath();
        return;
    }
    if (!check.errors.isEmpty() || check.isNonEmpty) {
        setSetupMessage((check.errors + check.warnings).join(QLatin1Char('\n')));
        return;
    }
    createLibrary(folderURL(setupSelectedPath_), true, [this](const OptionalText& failure) {
        if (failure) setSetupMessage(*failure);
    });
}

void AppState::openLibraryAtSetupPath() {
    Q_ASSERT(QThread::currentThread() == thread());
    // The folder of a library closed for want of it may be back (its drive attached, renamed back).
    const bool reopening = setupShowsGoneLibrary();
    if (reopening) forgetSetupCheck();
    const LibraryLocationCheck check = setupCheck();
    if (!check.isExistingLibrary || !check.errors.isEmpty()) {
        const QString notFound =
            QStringLiteral("Im gewählten Ordner wurde keine tessora-Bibliothek gefunden.");
        if (reopening) return showLibraryGone(notFound + QLatin1Char(' '));
        setSetupMessage(notFound);
        return;
    }
    openLibrary(folderURL(setupSelectedPath_), true, [this](const OptionalText& failure) {
        if (failure) setSetupMessage(*failure);
    });
}

void AppState::chooseExistingLibrary() {
    Q_ASSERT(QThread::currentThread() == thread());
    const QString folder =
        chooseFolder(*this, QStringLiteral("Bestehende tessora-Bibliothek suchen"), QStringLiteral("Öffnen"));
    if (folder.isEmpty()) return;
    setSetupSelectedPath(folder);
    if (holdsLibrary(folder)) {
        openLibraryAtSetupPath();
        return;
    }
    setSetupMessage(QStringLiteral("Im Ordner „") + paths::abbreviatedHome(folder) +
                    QStringLiteral("“ wurde keine tessora-Bibliothek gefunden."));
}

void AppState::adoptLegacyLibraryAtSetupPath() {
    Q_ASSERT(QThread::currentThread() == thread());
    // A second request while the copy runs is refused; the first one's message stays.
    if (!legacyLibraryURL_ || opening_.adoptionCopying) return;
    const QString source = *legacyLibraryURL_;
    const QString target = folderURL(setupSelectedPath_);

    const LibraryLocationCheck check = LibraryLocation::check(target);
    if (!check.errors.isEmpty()) {
        setSetupMessage(check.errors.join(QLatin1Char('\n')));
        return;
    }
    if (check.isExistingLibrary) {
        openLibraryAtSetupPath();
        return;
    }
    if (check.isNonEmpty) {
        setSetupMessage(emptyFolderForAdoption);
        return;
    }

    setSetupMessage(QStringLiteral("Die bestehende Bibliothek wird übernommen …"));
    if (opening_.setupTask) opening_.setupTask->cancel();
    const TaskHandle task;
    opening_.setupTask = task;
    opening_.adoptionCopying = true;
    runInBackground(
        TaskPriority::userInitiated, TaskLength::run, this,
        [source, target, task] {
            return failureOf(
                [&] { copyLegacyLibrary(source, target, [task] { return task.isCancelled(); }); });
        },
        [this, target, task](const OptionalText& failure) {
            opening_.adoptionCopying = false;
            // Stopped by the application's end.
            if (task.isCancelled()) return;
            if (failure) {
                setSetupMessage(QStringLiteral("Die Übernahme ist fehlgeschlagen: ") + *failure);
                return;
            }
            setSetupMessage(std::nullopt);
            setLegacyLibraryURL(std::nullopt);
            // A library opened (or opening) while the copy ran stays the open one (also while it is
            // being closed); the copy waits in its folder.
            if (libraryReady_ || libraryOpening_) return;
            openLibrary(target, true, [this](const OptionalText& opening) {
                if (opening) setSetupMessage(*opening);
            });
        });
}

// Copies the library at `source` into `target` and checks the copy, on a background thread; touches
// no model state. Throws. Once `stopWanted` says yes (asked between pieces of a few megabytes of the copy
// and within its check) it ends soon, its working folder left to the next start's sweep.
void AppState::copyLegacyLibrary(const QString& source, const QString& target,
                                 const std::function<bool()>& stopWanted) {
    const QString from = folderURL(source), to = folderURL(target);
    // The copy would be written into the library it reads.
    if (paths::isSameOrInside(paths::resolved(to), paths::resolved(from)))
        throw LibraryLocationError::invalid(
            QStringLiteral("Die Bibliothek kann nicht in ihren eigenen Ordner übernommen werden."));
    const SourceLock lock(from);

    paths::createFolders(to);
    const QString targetStore = inside(to, storeName);
    if (paths::existsAt(targetStore) && !paths::entries(targetStore).isEmpty())
        throw LibraryLocationError::invalid(QStringLiteral(
            "Im Zielordner liegen bereits Dateien in „Files“. Bitte wählen Sie einen leeren Ordner."));

    AdoptionFolder work(to);
    try {
        for (const QString& name : {databaseName, walName, shmName, storeName})
            if (paths::existsAt(inside(from, name)))
                paths::copyEntry(inside(from, name), inside(work.path(), name), stopWanted);
        if (paths::existsAt(inside(from, importName)))
            paths::copyEntry(inside(from, importName), inside(work.path(), importName), stopWanted);
        else
            paths::createFolders(inside(work.path(), importName));

        // Opening upgrades the copy to the current schema; the check reads every page once.
        Library::checkCopy(work.path(), to, from, stopWanted);
    } catch (...) {
        if (stopWanted && stopWanted()) work.leave();
        throw;
    }
    moveIntoTarget(work.path(), to);
}

}  // namespace tessora
