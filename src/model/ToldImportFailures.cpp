/*
 * Reduces an import report to the failures not yet recorded in the library's meta table, and keeps
 * that record current. untold() reads the stored list, matches each failure by file identity and
 * reason, builds the list that replaces it and writes only when the two differ. forgetGone()
 * merely drops entries whose file no longer matches. A std::exception from reading or writing the
 * record goes no further than these two functions.
 */
#include "model/ToldImportFailures.h"

#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>

#include "platform/Paths.h"
#include "storage/Library.h"

namespace tessora::ToldImportFailures {

namespace {

const QString key = QStringLiteral("told_import_failures");

// What makes a failure the same: the file, unchanged, failing for the same reason.
struct Told {
    QString path;
    QString file;  // device, inode, size and modification time
    QString reason;

    bool sameAs(const Told& other) const { return file == other.file && reason == other.reason; }
};

// The entry at `path` (a link itself, not its target) as it is now; absent when nothing is there.
std::optional<QString> identity(const QString& path) {
    struct stat entry {};
    if (::lstat(paths::native(path).constData(), &entry) != 0) return std::nullopt;
    // A rename within the file system keeps all of these values, while rewriting the content moves
    // at least the modification time.
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(qulonglong(entry.st_dev))
        .arg(qulonglong(entry.st_ino))
        .arg(qlonglong(entry.st_size))
        .arg(qlonglong(entry.st_mtim.tv_sec))
        .arg(qlonglong(entry.st_mtim.tv_nsec));
}

// The reason without the file's name, which a rename changes.
QString reasonOf(const ImportReport::Failure& failure) {
    // With the name replaced by a control character, "a.pdf: damaged" and, after a rename, "b.pdf:
    // damaged" give the same reason.
    return QString(failure.message).replace(failure.name, QStringLiteral("\x1f"));
}

std::vector<Told> read(Library& library) {
    std::vector<Told> told;
    const auto values = library.db().query(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key},
                                           [](const SQLiteStatement& s) { return s.columnText(0); });
    if (values.empty()) return told;
    // Text that is not valid JSON yields an empty array, so it reads as nothing told instead of
    // throwing.
    for (const QJsonValue& value : QJsonDocument::fromJson(values.front().toUtf8()).array()) {
        const QJsonObject entry = value.toObject();
        told.push_back({entry.value(QLatin1String("path")).toString(),
                        entry.value(QLatin1String("file")).toString(),
                        entry.value(QLatin1String("reason")).toString()});
    }
    return told;
}

void write(Library& library, const std::vector<Told>& told) {
    // An empty record has no row at all; read() answers an absent row with an empty list.
    if (told.empty()) {
        library.db().run(QStringLiteral("DELETE FROM meta WHERE key = ?"), {key});
        return;
    }
    QJsonArray entries;
    for (const Told& entry : told)
        entries.append(QJsonObject{{QLatin1String("path"), entry.path},
                                   {QLatin1String("file"), entry.file},
                                   {QLatin1String("reason"), entry.reason}});
    library.db().run(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)"),
                     {key, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact))});
}

// identity() of a missing entry is nullopt, which equals no string, so a file that is gone fails
// this test too.
bool stillThere(const Told& entry) { return identity(entry.path) == entry.file; }

}  // namespace

void forgetGone(Library& library) {
    try {
        std::vector<Told> told = read(library);
        if (std::erase_if(told, [](const Told& entry) { return !stillThere(entry); }) > 0)
            write(library, told);
    } catch (const std::exception&) {
    }
}

std::vector<ImportReport::Failure> untold(Library& library, const ImportReport& report) {
    std::vector<Told> before;
    try {
        before = read(library);
    } catch (const std::exception&) {
        return report.failed;
    }
    std::vector<ImportReport::Failure> untold;
    std::vector<Told> now;
    for (const ImportReport::Failure& failure : report.failed) {
        // Without an identity nothing could be recognised at the next scan, so such a failure is
        // reported and not recorded.
        const std::optional<QString> file = failure.path.isEmpty() ? std::nullopt : identity(failure.path);
        if (!file) {
            untold.push_back(failure);
            continue;
        }
        const Told entry{failure.path, *file, reasonOf(failure)};
        if (std::none_of(before.begin(), before.end(), [&](const Told& t) { return t.sameAs(entry); }))
            untold.push_back(failure);
        // Two failures of the same file with the same reason, such as two hard links to it, are
        // recorded once, though both are reported when new.
        if (std::none_of(now.begin(), now.end(), [&](const Told& t) { return t.sameAs(entry); }))
            now.push_back(entry);
    }
    // A scan that ended came to every file of the import folder. What a cancelled one may not have come
    // to stays while its file is there as it was.
    if (report.cancelled)
        for (const Told& entry : before)
            if (stillThere(entry) &&
                std::none_of(now.begin(), now.end(), [&](const Told& t) { return t.file == entry.file; }))
                now.push_back(entry);
    // Comparing the sizes and one direction is enough because `now` holds no entry twice. The
    // order does not count.
    const bool unchanged =
        now.size() == before.size() && std::all_of(now.begin(), now.end(), [&](const Told& entry) {
            return std::any_of(before.begin(), before.end(), [&](const Told& t) { return t.sameAs(entry); });
        });
    try {
        if (!unchanged) write(library, now);
    } catch (const std::exception&) {
    }
    // The failures are returned even when the record could not be written; the next scan then
    // compares with the old record.
    return untold;
}

}  // namespace tessora::ToldImportFailures
