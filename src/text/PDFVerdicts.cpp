#include "text/PDFVerdicts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <mutex>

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

}  // namespace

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
