// The import of a folder tree: folders become groups, files filed documents in their folder's group.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "import/ImportNameOrder.h"
#include "import/ImportService.h"
#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "text/PDFReading.h"

namespace tessora {

namespace {

// A group is created under its folder's name without the blanks and line breaks around it, so it is
// looked up under that name too: a second import of a folder " X " finds the group "X".
QString storedGroupName(const QString& folderName) { return paths::readable(folderName).trimmed(); }

// The entries of a folder that are not hidden, in name order; absent when the folder cannot be read.
std::optional<QStringList> visibleEntries(const QString& folder) {
    QStringList names;
    try {
        names = paths::entries(folder);
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')); });
    const QCollator& order = fileNameOrder();
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    return names;
}

// One run's walk through the tree, a folder before its content: groups are found or created on the
// way, files are collected with the group they go into.
class TreeWalk {
public:
    TreeWalk(Library& library, ImportReport& report, const std::function<bool()>& isCancelled)
        : library_(library), report_(report), isCancelled_(isCancelled) {}

    // Walks the content of `folder`, whose entries belong into `group`. False once cancelled.
    bool walk(const QString& folder, qint64 group, const QStringList& names) {
        for (const QString& name : names) {
            if (isCancelled_ && isCancelled_()) {
                report_.cancelled = true;
                return false;
            }
            const QString path = folder + QLatin1Char('/') + name;
            struct stat status {};
            if (::lstat(paths::native(path).constData(), &status) != 0) continue;
            if (S_ISREG(status.st_mode)) {
                files_ << path;
                groups_.insert(path, group);
            } else if (S_ISDIR(status.st_mode)) {
                // A folder whose group cannot be created hands its content to the run's root group.
                const qint64 own = groupFor(name, group).value_or(root_);
                if (ImportService::isPackage(name)) continue;
                const auto entries = visibleEntries(path);
                if (entries && !walk(path, own, *entries)) return false;
            }
            // Symbolic links and special files are left out.
        }
        return true;
    }

    void setRoot(qint64 root) { root_ = root; }
    QStringList& files() { return files_; }
    qint64 groupOf(const QString& file) const { return groups_.value(file, root_); }

private:
    std::optional<qint64> groupFor(const QString& name, qint64 parent) {
        if (const auto existing = library_.findFolder(storedGroupName(name), parent)) return existing->id;
        try {
            const qint64 id = library_.createFolder(name, parent);
            ++report_.foldersCreated;
            return id;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    Library& library_;
    ImportReport& report_;
    const std::function<bool()>& isCancelled_;
    qint64 root_ = 0;
    QStringList files_;
    QHash<QString, qint64> groups_;
};

}  // namespace

bool ImportService::isPackage(const QString& folderName) {
    static const QStringList extensions = {QStringLiteral(".app"),     QStringLiteral(".bundle"),
                                           QStringLiteral(".rtfd"),    QStringLiteral(".pages"),
                                           QStringLiteral(".numbers"), QStringLiteral(".key")};
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString& extension) {
        return folderName.size() > extension.size() && folderName.endsWith(extension, Qt::CaseInsensitive);
    });
}

ImportReport ImportService::importFolderTree(const QString& folder, bool removeOriginals,
                                             const Progress& progress,
                                             const std::function<bool()>& isCancelled,
                                             const std::function<bool()>& stopWanted) {
    ImportReport report;
    Library& library = *library_;
    const QString root = QDir::cleanPath(folder);
    const QString rootName = ImportService::nameOf(root);

    // The folder itself becomes a top-level group, or finds the one of its name.
    std::optional<qint64> rootGroup;
    if (const auto existing = library.findFolder(storedGroupName(rootName), std::nullopt)) {
        rootGroup = existing->id;
    } else {
        try {
            const qint64 id = library.createFolder(rootName, std::nullopt);
            if (library.folder(id)) {
                rootGroup = id;
                report.foldersCreated = 1;
            }
        } catch (const std::exception&) {
        }
    }
    if (!rootGroup) {
        report.failed.push_back({rootName, QStringLiteral("Gruppe konnte nicht angelegt werden")});
        return report;
    }

    const auto entries = visibleEntries(root);
    if (!entries) {
        report.failed.push_back({rootName, QStringLiteral("Ordner konnte nicht gelesen werden")});
        return report;
    }
    // One PDF reader for the whole tree rather than one per file.
    const PDFReading::ReaderSession readers;
    TreeWalk tree(library, report, isCancelled);
    tree.setRoot(*rootGroup);
    tree.walk(root, *rootGroup, *entries);

    // Files found before a cancellation still go through the wait; the next test then stops the run.
    QStringList& files = tree.files();
    sortForImport(files);
    const qint64 total = files.size();
    QSet<QString> givenUp;
    const QStringList readyList = prepareBatch(files, report, progress, &givenUp, stopWanted);
    noteRetries(report, files, readyList, givenUp, [&](const QString& file) {
        return ImportMetadata::forImport(tree.groupOf(file), DocumentState::filed);
    });
    const QSet<QString> ready(readyList.begin(), readyList.end());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        // Deferred files already stand in the report.
        if (!ready.contains(file)) continue;
        if ((isCancelled && isCancelled()) || (stopWanted && stopWanted())) {
            report.cancelled = true;
            break;
        }
        if (progress) progress(i, total, ImportService::nameOf(file));
        importInto(report, file, ImportMetadata::forImport(tree.groupOf(file), DocumentState::filed),
                   removeOriginals, stopWanted);
        if (report.cancelled) break;
    }
    if (progress) progress(total, total, QString());
    return report;
}

}  // namespace tessora
