// The file tests of the import: signatures, last changes, end markers and the wait for a batch.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <limits>

#include "import/ImportService.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "storage/FileStoreError.h"

namespace tessora {

namespace {

std::optional<struct stat> statFile(const QString& path) {
    struct stat status {};
    if (::stat(paths::native(path).constData(), &status) != 0) return std::nullopt;
    return status;
}

double seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The later of the file's modification and status-change times, where a time ahead of `now` says
// nothing of when the file was written and counts as `seenSince`.
double lastChangeOf(const struct stat& status, double now, double seenSince) {
    // Each time is judged by itself: with now 100, seenSince 90, a modification time of 3700 and a
    // status change at 40, the result is 90. The status-change time matters because a program can
    // set an old modification time, which itself moves the status change forward.
    const auto told = [&](const timespec& time) {
        const double at = seconds(time);
        return at <= now ? at : seenSince;
    };
    return std::max(told(status.st_mtim), told(status.st_ctim));
}

bool tailContains(const QByteArray& tail, qsizetype window, const QByteArray& marker) {
    return tail.right(window).contains(marker);
}

}  // namespace

ImportFileSignature ImportService::signature(const QString& path) {
    const auto status = statFile(path);
    // errno still comes from the stat(2) in statFile(), so no call that could change it may come
    // between.
    if (!status) throw FileStoreError::unreadable(nameOf(path), errno);
    return ImportFileSignature::of(*status);
}

std::optional<double> ImportService::lastChange(const QString& path, const ImportClock& clock,
                                                std::optional<double> seenSince) {
    const auto status = statFile(path);
    if (!status) return std::nullopt;
    // Without seenSince a time ahead of the clock becomes now, so such a file has an age of zero.
    const double now = clock.now();
    return lastChangeOf(*status, now, seenSince.value_or(now));
}

bool ImportService::looksIncomplete(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool pdf = ext == "pdf";
    const bool png = ext == "png";
    const bool jpeg = ext == "jpg" || ext == "jpeg";
    if ((!pdf && !png && !jpeg) || contradictsItsName(path)) return false;

    const RegularFile file(path);
    if (!file.isOpen()) return false;
    const off_t size = ::lseek(file.descriptor(), 0, SEEK_END);
    if (size <= 0) return false;
    // At most the last 2048 bytes are read: a file of 5000 bytes from offset 2952, one of 300
    // bytes whole from offset 0.
    const off_t n = std::min<off_t>(size, 2048);
    QByteArray tail(static_cast<qsizetype>(n), Qt::Uninitialized);
    const ssize_t got = ::pread(file.descriptor(), tail.data(), static_cast<size_t>(n), size - n);
    if (got <= 0) return false;
    // A short read leaves the end of the buffer uninitialized; it is cut off before the search.
    tail.truncate(got);

    // A PDF may have bytes after its marker, so the whole tail counts. For PNG and JPEG only the
    // last 64 bytes do, so that a marker further up, such as one ending an embedded thumbnail,
    // does not pass for the end.
    if (pdf) return !tail.contains("%%EOF");
    if (png) return !tailContains(tail, 64, "IEND");
    return !tailContains(tail, 64, QByteArray("\xFF\xD9", 2));
}

QSet<QString> ImportService::waitForBatch(const QStringList& files, std::optional<double> timeout,
                                          const std::function<void(const QString&)>& waiting,
                                          const ImportClock& clock, const std::function<bool()>& stopWanted) {
    if (files.isEmpty()) return {};
    const double limit = timeout.value_or(defaultBatchTimeout);
    const double start = clock.now();
    // Lower than any file time, so std::max ignores changeSeen for a file in which no pass saw a
    // change.
    constexpr double distantPast = std::numeric_limits<double>::lowest();
    QHash<QString, ImportFileSignature> lastSignature;
    QHash<QString, double> changeSeen;
    // The pass that first saw each file as it is now: from there a file whose times lie ahead of the
    // clock has rested, whatever they say.
    QHash<QString, double> seenSince;
    bool messageSent = false;

    for (;;) {
        const double now = clock.now();
        QSet<QString> changing;
        for (const QString& file : files) {
            // Resolved anew in each pass, so a link that now leads elsewhere is followed. A path
            // that leads nowhere is skipped and does not hold up the batch.
            const QString resolved = paths::canonical(file).value_or(QString());
            if (resolved.isEmpty()) continue;
            const auto status = statFile(resolved);
            if (!status) continue;  // left out of this pass's decision
            const ImportFileSignature current = ImportFileSignature::of(*status);
            // The iterator is used up before lastSignature is written below, as that insertion may
            // invalidate it.
            const auto earlier = lastSignature.constFind(file);
            if (earlier == lastSignature.constEnd()) {
                seenSince[file] = now;
            } else if (*earlier != current) {
                changeSeen[file] = now;
                seenSince[file] = now;
            }
            lastSignature[file] = current;
            // A change noticed between passes counts from the pass that saw it, even when the
            // file's own times are older. A file with times ahead of the clock, first seen at 98,
            // is still changing at 100 and quiet at 101.
            const double changed = std::max(lastChangeOf(*status, now, seenSince.value(file)),
                                            changeSeen.value(file, distantPast));
            if (now - changed < quietWindow) changing.insert(file);
        }
        if (changing.isEmpty()) return {};
        // Tested after the pass, so even a timeout of 0 looks at the files once, and a batch found
        // quiet gives the empty set although a stop is wanted.
        if (now - start >= limit || (stopWanted && stopWanted())) return changing;
        if (waiting && !messageSent) {
            messageSent = true;
            waiting(changing.size() == 1
                        ? QStringLiteral("Warte auf Abschluss des Schreibvorgangs …")
                        : QStringLiteral("Warte auf %1 Dateien, die noch geschrieben werden …")
                              .arg(changing.size()));
        }
        // The limit is measured by this same clock, so its time must advance for the timeout to
        // end the loop.
        clock.sleep(batchPollInterval);
    }
}

}  // namespace tessora
