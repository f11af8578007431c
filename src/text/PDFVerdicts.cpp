#include "text/PDFVerdicts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <map>
#include <mutex>
#include <utility>

#include "platform/RegularFile.h"
#include "storage/FileStore.h"

namespace tessora::PDFVerdicts {

namespace {

const QByteArray beyondWord = "beyond";
const QByteArray failedWord = "failed";

QString recordPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tessora/pdfs-beyond-limits");
}

bool isContentHash(const QByteArray& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// What is known, read from the record at the start of a run. Guarded by its mutex.
struct Store {
    std::mutex mutex;
    bool loaded = false;
    QSet<QString> beyond;         // recorded for good
    QSet<QString> failedBefore;   // failed once, in an earlier run
    QSet<QString> failedThisRun;  // failed once, in this run

    void loadIfNeeded() {
        if (loaded) return;
        loaded = true;
        beyond.clear();
        failedBefore.clear();
        failedThisRun.clear();
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly)) return;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() != 2 || !isContentHash(words[1])) continue;
            const QString hash = QString::fromLatin1(words[1]);
            if (words[0] == beyondWord) beyond.insert(hash);
            else if (words[0] == failedWord) failedBefore.insert(hash);
        }
        failedBefore -= beyond;
    }

    void save() const {
        QByteArray text;
        for (const QString& hash : beyond) text += beyondWord + ' ' + hash.toLatin1() + '\n';
        for (const QString& hash : failedBefore + failedThisRun)
            if (!beyond.contains(hash)) text += failedWord + ' ' + hash.toLatin1() + '\n';
        QDir().mkpath(QFileInfo(recordPath()).absolutePath());
        QSaveFile file(recordPath());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text);
            file.commit();
        }
    }
};

Store& store() {
    static Store instance;
    return instance;
}

bool usable(const QString& contentHash) { return isContentHash(contentHash.toLatin1()); }

// The hashes taken in this run, by the file they were taken of.
struct Hashes {
    // What shows that a file is as it was when it was hashed.
    struct Seen {
        off_t size = 0;
        timespec modified{}, changed{};
        QString hash;
    };
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, Seen> byFile;
};

Hashes& hashes() {
    static Hashes instance;
    return instance;
}

// Hashes of more files than this are dropped together, so that a run over many files stays small.
constexpr size_t hashesKept = 100'000;
// A change this close before a hash may lie in the same tick of the file system's clock as a change
// right after it.
constexpr qint64 settledNanoseconds = 100'000'000;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameFile(const struct stat& status, const Hashes::Seen& seen) {
    return status.st_size == seen.size && sameTime(status.st_mtim, seen.modified) &&
           sameTime(status.st_ctim, seen.changed);
}

qint64 nanoseconds(const timespec& time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

void remember(const struct stat& status, const QString& hash) {
    Hashes& h = hashes();
    const std::lock_guard lock(h.mutex);
    if (h.byFile.size() >= hashesKept) h.byFile.clear();
    h.byFile[{status.st_dev, status.st_ino}] = {status.st_size, status.st_mtim, status.st_ctim, hash};
}

std::optional<QString> remembered(const struct stat& status) {
    Hashes& h = hashes();
    const std::lock_guard lock(h.mutex);
    const auto known = h.byFile.find({status.st_dev, status.st_ino});
    if (known == h.byFile.end() || !sameFile(status, known->second)) return std::nullopt;
    return known->second.hash;
}

}  // namespace

QString contentHash(const QString& path, const std::function<bool()>& stopWanted) {
    const RegularFile file(path);
    if (!file.isOpen()) return {};
    const struct stat& before = file.status();
    if (const std::optional<QString> known = remembered(before)) return *known;
    timespec start{};
    ::clock_gettime(CLOCK_REALTIME, &start);
    QString hash;
    try {
        hash = FileStore::hash(file, path, stopWanted);
    } catch (const std::exception&) {
        return {};
    }
    // Remembered only for a file that did not change while it was read, nor just before.
    struct stat after {};
    const qint64 settled = nanoseconds(start) - settledNanoseconds;
    if (::fstat(file.descriptor(), &after) == 0 &&
        sameFile(after, {before.st_size, before.st_mtim, before.st_ctim, {}}) &&
        nanoseconds(before.st_mtim) < settled && nanoseconds(before.st_ctim) < settled)
        remember(before, hash);
    return hash;
}

std::optional<QString> rememberedContentHash(const QString& path) {
    const RegularFile file(path);
    return file.isOpen() ? remembered(file.status()) : std::nullopt;
}

void rememberContentHash(const QString& path, const QString& contentHash) {
    const RegularFile file(path);
    if (file.isOpen() && usable(contentHash)) remember(file.status(), contentHash);
}

bool isBeyondLimits(const QString& contentHash) {
    if (!usable(contentHash)) return false;
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.loadIfNeeded();
    return s.beyond.contains(contentHash) || s.failedThisRun.contains(contentHash);
}

void recordFailure(const QString& contentHash) {
    if (!usable(contentHash)) return;
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.loadIfNeeded();
    if (s.beyond.contains(contentHash) || s.failedThisRun.contains(contentHash)) return;
    if (s.failedBefore.remove(contentHash)) s.beyond.insert(contentHash);
    else s.failedThisRun.insert(contentHash);
    s.save();
}

void forget(const QString& contentHash) {
    if (!usable(contentHash)) return;
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.loadIfNeeded();
    const bool known = s.beyond.remove(contentHash) | s.failedBefore.remove(contentHash) |
                       s.failedThisRun.remove(contentHash);
    if (known) s.save();
}

bool failedOnlyOnce(const QString& contentHash) {
    if (!usable(contentHash)) return false;
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.loadIfNeeded();
    return s.failedBefore.contains(contentHash) || s.failedThisRun.contains(contentHash);
}

void retry(const QString& contentHash) {
    if (!usable(contentHash)) return;
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.loadIfNeeded();
    // The record names both as failed once: it stays as it is.
    if (s.failedThisRun.remove(contentHash)) s.failedBefore.insert(contentHash);
}

void detail::beginRun() {
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    s.loaded = false;
}

}  // namespace tessora::PDFVerdicts
