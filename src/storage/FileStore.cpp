#include "storage/FileStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/FileSystemError.h"
#include "platform/Leftovers.h"
#include "platform/Paths.h"
#include "platform/PortableNames.h"
#include "platform/RegularFile.h"
#include "platform/TemporaryFile.h"
#include "platform/Unicode.h"
#include "platform/Uuid.h"

namespace tessora {

namespace {

// Read in pieces this large: a larger buffer costs more in fresh memory than it saves in reads.
constexpr size_t chunkSize = 64 * 1024;
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

const QString fallbackFolderName = QStringLiteral("invalid");
const QString orphanedFolderName = QStringLiteral("Orphaned");
const QString backupPrefix = QStringLiteral("original-");
// Inside the store's root: the temporary and staged files of every write and the markers of document
// folders whose rows are not settled yet.
const QString workFolderName = leftovers::storeWorkFolder.prefixText();
const QString addingPrefix = leftovers::addingMarker.prefixText();
const QString removingPrefix = leftovers::removingMarker.prefixText();
const QString stagedPrefix = leftovers::stagedFile.prefixText();

// Whether a name in the work folder is one of the temporary files that the writes leave there. Earlier
// builds named theirs ".tessora-" and a word of their own (".tessora-ocr-", ".tessora-replace-"), and
// the work folder holds nothing else of that start.
bool isTemporaryFile(const QString& name) {
    for (const leftovers::Kind* kind :
         {&leftovers::storedCopy, &leftovers::preOCRCopy, &leftovers::revertedFile, &leftovers::annotatedFile,
          &leftovers::stagedFile})
        if (kind->startsName(name)) return true;
    return name.startsWith(QLatin1String(".tessora-"));
}

QByteArray native(const QString& path) { return paths::native(path); }

// The last path component as the caller wrote it, also for a path that ends in "/".
QString lastComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    return QFileInfo(trimmed).fileName();
}


FileSystemError notRead(const QString& path, int code) {
    return {QStringLiteral("Die Datei %1 konnte nicht gelesen werden").arg(paths::quoted(path)), code};
}

FileSystemError notCopied(const QString& path, int code) {
    return {QStringLiteral("Die Datei %1 konnte nicht kopiert werden").arg(paths::quoted(path)), code};
}

// Thrown inside the store's own steps and turned into the operation's error by its caller.
struct StepFailed {
    int code;
};

// The names in a folder without hidden entries; a folder that cannot be listed gives none.
QStringList visibleEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Whether the import marker at `marker` names a source file that still exists.
bool sourceStillThere(const QString& marker) {
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray source = file.read(64 * 1024);
    struct stat info {};
    return !source.isEmpty() && ::stat(source.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isPrefixFolderName(const QString& name) { return unicode::graphemeCount(name) == 2; }

bool isControlCharacter(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Calls `each(codePoint, begin, length)` for every code point of the text; unpaired surrogates count as
// one code point of their own.
template <typename Each>
void forEachCodePoint(const QString& text, Each&& each) {
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            each(QChar::surrogateToUcs4(c, text.at(i + 1)), i, qsizetype(2));
            i += 2;
        } else {
            each(char32_t(c.unicode()), i, qsizetype(1));
            i += 1;
        }
    }
}

qsizetype utf8Size(QStringView text) { return text.toUtf8().size(); }

bool fits(const QString& text, qsizetype maxCharacters, qsizetype maxBytes) {
    return utf8Size(text) <= maxBytes && unicode::graphemeCount(text) <= maxCharacters;
}

// The longest start of the text within both limits, cut between user-perceived characters; between code
// points only when even the first character is longer than the byte limit.
QString leftFitting(const QString& text, qsizetype maxCharacters, qsizetype maxBytes) {
    if (maxCharacters <= 0 || maxBytes <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype characters = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1 && characters < maxCharacters;
         next = finder.toNextBoundary()) {
        const qsizetype size = utf8Size(QStringView(text).mid(end, next - end));
        if (bytes + size > maxBytes) break;
        bytes += size;
        ++characters;
        end = next;
    }
    if (end > 0 || text.isEmpty()) return text.left(end);

    bytes = 0;
    characters = 0;
    forEachCodePoint(text, [&](char32_t, qsizetype begin, qsizetype length) {
        if (begin != end || characters >= maxCharacters) return;
        const qsizetype size = utf8Size(QStringView(text).mid(begin, length));
        if (bytes + size > maxBytes) return;
        bytes += size;
        ++characters;
        end = begin + length;
    });
    return text.left(end);
}

}  // namespace

FileStore::FileStore(const QString& root)
    : root_(QDir::cleanPath(QFileInfo(root).absoluteFilePath())), holder_(QFileInfo(root_).path()) {
    paths::createFolders(root_, folderMode);
    ::chmod(native(root_).constData(), folderMode);
}

void FileStore::makeFolders(const QString& folder) const {
    // Only inside the folder that held the store when it was made: a library folder deleted or moved away
    // while open, or whose drive was removed, is not made again at its old place.
    if (!holder_.stillThere()) throw FileSystemError::folderNotCreated(folder, ENOENT);
    paths::createFolders(folder, folderMode);
}

QString FileStore::safeComponent(const QString& uuid) {
    if (auto canonical = uuid::canonical(uuid)) return *canonical;
    QString kept;
    forEachCodePoint(uuid, [&](char32_t c, qsizetype begin, qsizetype length) {
        if (c == U'-' || QChar::isLetterOrNumber(c)) kept += QStringView(uuid).mid(begin, length);
    });
    if (!kept.isEmpty()) return unicode::leftGraphemes(kept, 36);
    return uuid::newText();
}

QString FileStore::sanitize(const QString& given) {
    const QString name = paths::readable(given);
    QString cleaned;
    cleaned.reserve(name.size());
    forEachCodePoint(name, [&](char32_t c, qsizetype begin, qsizetype length) {
        if (isControlCharacter(c) || c == U'/' || c == U':')
            cleaned += QLatin1Char('-');
        else
            cleaned += QStringView(name).mid(begin, length);
    });
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return QStringLiteral("Dokument");
    if (fits(cleaned, maxNameCharacters, maxNameBytes)) return cleaned;

    // Keep the extension: the part after the last dot, unless that dot begins the name.
    const qsizetype dot = cleaned.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot + 1 < cleaned.size()) {
        const QString suffix = cleaned.mid(dot);
        const QString base =
            leftFitting(cleaned.left(dot), maxNameCharacters - unicode::graphemeCount(suffix),
                        maxNameBytes - utf8Size(suffix));
        if (!base.isEmpty()) return base + suffix;
    } else if (dot > 0) {
        cleaned.chop(1);  // a trailing dot separates an empty extension
    }
    // No extension, or one too long to keep: cut the whole name.
    const QString cut = leftFitting(cleaned, maxNameCharacters, maxNameBytes);
    if (cut.isEmpty() || cut == QLatin1String(".") || cut == QLatin1String(".."))
        return QStringLiteral("Dokument");
    return cut;
}

QString FileStore::portableName(const QString& name) {
    // Until it holds still: what made() drops at the end can uncover white space that sanitize trims,
    // and a device name's "_" can pass the limits, whose cut can end in a dot again.
    QString current = sanitize(name);
    for (;;) {
        const QString next = sanitize(portableNames::made(current));
        if (next == current) return current;
        current = next;
    }
}

std::optional<QString> FileStore::documentFolder(const QString& component) const {
    const QString prefix = unicode::leftGraphemes(component, 2);
    const QString folder = QDir::cleanPath(root_ + QLatin1Char('/') + prefix + QLatin1Char('/') + component);
    if (prefix.isEmpty() || !folder.startsWith(root_ + QLatin1Char('/')) ||
        folder.count(QLatin1Char('/')) != root_.count(QLatin1Char('/')) + 2)
        return std::nullopt;
    return folder;
}

FileStore::Location FileStore::locate(const QString& uuid, const QString& filename) const {
    const QString name = sanitize(filename);
    if (const auto folder = documentFolder(safeComponent(uuid))) {
        const QString file = QDir::cleanPath(*folder + QLatin1Char('/') + name);
        if (paths::isSameOrInside(file, root_) && file != root_) return {*folder, file};
    }
    const QString fallback = root_ + QLatin1Char('/') + fallbackFolderName;
    return {fallback, fallback + QLatin1Char('/') + name};
}

QString FileStore::backupPath(const Location& at, const QString& filename) {
    return at.folder + QLatin1Char('/') + backupPrefix + sanitize(filename);
}

QString FileStore::url(const QString& uuid, const QString& filename) const {
    return locate(uuid, filename).file;
}

std::optional<QString> FileStore::existingFile(const QString& uuid, const QString& filename) const {
    QString file = url(uuid, filename);
    if (!paths::existsAt(file)) return std::nullopt;
    return file;
}

QString FileStore::store(const QString& source, const QString& uuid, const QString& filename) {
    const QString name = lastComponent(source);
    // Opened once, following symbolic links: what is copied is the file that was tested.
    const RegularFile input(source);
    if (!input.isOpen()) throw FileStoreError::sourceNotOpened(name, input.error());
    return store(input, name, uuid, filename);
}

QString FileStore::workFolder() const {
    const QString folder = root_ + QLatin1Char('/') + workFolderName;
    makeFolders(folder);
    return folder;
}

QString FileStore::markerPath(const QString& prefix, const QString& component) const {
    return root_ + QLatin1Char('/') + workFolderName + QLatin1Char('/') + prefix + component;
}

QString FileStore::store(const RegularFile& input, const QString& name, const QString& uuid,
                         const QString& filename, const std::function<bool()>& stopWanted) {
    if (!input.isOpen()) throw FileStoreError::unreadable(name, input.error());
    if (::lseek(input.descriptor(), 0, SEEK_SET) != 0) throw FileStoreError::unreadable(name, errno);
    const Location at = locate(uuid, filename);
    try {
        ++foldersMade_;
        makeFolders(at.folder);
        TemporaryFile copy(workFolder(), leftovers::storedCopy.newName());
        copy.copyFrom(input.descriptor(), stopWanted);
        if (stopWanted && stopWanted()) throw StepFailed{ECANCELED};
        copy.commit(at.file);
    } catch (const StepFailed& failure) {
        throw FileStoreError::createFailed(name, failure.code);
    } catch (const FileSystemError& failure) {
        throw FileStoreError::createFailed(name, failure.code());
    }
    struct stat status {};
    if (::lstat(native(at.file).constData(), &status) != 0 || S_ISLNK(status.st_mode)) {
        if (S_ISLNK(status.st_mode)) ::unlink(native(at.file).constData());
        throw FileStoreError::createFailed(name);
    }
    return at.file;
}

void FileStore::remove(const QString& uuid) {
    const QString component = safeComponent(uuid);
    if (const auto folder = documentFolder(component)) paths::removeTree(*folder);
    ::unlink(native(markerPath(addingPrefix, component)).constData());
    ::unlink(native(markerPath(removingPrefix, component)).constData());
}

int FileStore::createMarker(const QString& prefix, const QString& component,
                            const QByteArray& content) const {
    try {
        workFolder();
    } catch (const FileSystemError& error) {
        return error.code() != 0 ? error.code() : EIO;
    }
    // It reaches the disk with the stored file that is written after it; a marker whose content was
    // lost reads as one that names nothing.
    const QByteArray path = native(markerPath(prefix, component));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd < 0) return errno;
    int error = 0;
    if (!content.isEmpty()) {
        const ssize_t count = ::write(fd, content.constData(), size_t(content.size()));
        if (count != content.size()) error = count < 0 ? errno : ENOSPC;
    }
    ::close(fd);
    if (error != 0) ::unlink(path.constData());
    return error;
}

int FileStore::beginAdding(const QString& uuid, const QString& source) {
    return createMarker(addingPrefix, safeComponent(uuid), native(source));
}

void FileStore::finishAdding(const QString& uuid) {
    ::unlink(native(markerPath(addingPrefix, safeComponent(uuid))).constData());
}

void FileStore::beginRemoving(const QString& uuid) {
    const QString component = safeComponent(uuid);
    const auto folder = documentFolder(component);
    // Without the marker, a folder left by an interrupted removal is quarantined as an orphan.
    if (folder && paths::existsAt(*folder)) createMarker(removingPrefix, component);
}

bool FileStore::isUnsettled(const QString& folder, const QString& entry) {
    const QString work = folder + QLatin1Char('/') + workFolderName + QLatin1Char('/');
    return paths::existsAt(work + addingPrefix + entry) || paths::existsAt(work + removingPrefix + entry);
}

bool FileStore::hasUnfinishedWork() const {
    return paths::existsAt(root_ + QLatin1Char('/') + workFolderName);
}

qint64 FileStore::finishUnfinishedWork(const std::function<QSet<QString>()>& knownUUIDs,
                                       const QSet<QString>& keptStaged) {
    const QString work = root_ + QLatin1Char('/') + workFolderName;
    QStringList names;
    try {
        names = paths::entries(work);
    } catch (const FileSystemError&) {
        return 0;
    }
    qint64 moved = 0;
    // Read only when there is a marker: after most runs the work folder is empty.
    std::optional<QSet<QString>> knownFolders;
    bool keptAny = false;
    for (const QString& name : names) {
        const QString path = work + QLatin1Char('/') + name;
        const bool adding = name.startsWith(addingPrefix), removing = name.startsWith(removingPrefix);
        if (!adding && !removing) {
            // A temporary file of an interrupted write, unless it waits to replace a stored file.
            if (isTemporaryFile(name) && !keptStaged.contains(name))
                paths::removeTree(path);
            else
                keptAny = true;
            continue;
        }
        const QString component = name.mid((adding ? addingPrefix : removingPrefix).size());
        const auto folder = documentFolder(component);
        const auto known = [&] {
            if (!knownFolders) knownFolders = folderNames(knownUUIDs());
            return knownFolders->contains(component);
        };
        if (folder && paths::existsAt(*folder) && !known()) {
            // No row names the folder: an import that did not commit, or a removal that did. An
            // import's copy is only worth keeping when its source has gone meanwhile.
            if (adding && !visibleEntries(*folder).isEmpty() && !sourceStillThere(path)) {
                if (!moveToOrphaned(*folder, component)) {
                    keptAny = true;  // stays marked, so that it never counts as a document
                    continue;
                }
                ++moved;
            } else {
                paths::removeTree(*folder);
            }
        }
        ::unlink(native(path).constData());
    }
    if (!keptAny) ::rmdir(native(work).constData());
    return moved;
}

QString FileStore::stage(const RegularFile& input, const QString& name, const QString& suffix,
                         const std::function<bool()>& stopWanted) {
    if (!input.isOpen()) throw FileStoreError::unreadable(name, input.error());
    if (::lseek(input.descriptor(), 0, SEEK_SET) != 0) throw FileStoreError::unreadable(name, errno);
    return staged(name, suffix, [&](TemporaryFile& copy) {
        copy.copyFrom(input.descriptor(), stopWanted);
        if (stopWanted && stopWanted()) throw StepFailed{ECANCELED};
    });
}

QString FileStore::stage(const QByteArray& bytes, const QString& name, const QString& suffix) {
    return staged(name, suffix,
                  [&](TemporaryFile& copy) { copy.write(bytes.constData(), size_t(bytes.size())); });
}

QString FileStore::staged(const QString& name, const QString& suffix,
                          const std::function<void(TemporaryFile&)>& fill) const {
    try {
        TemporaryFile copy(workFolder(), leftovers::stagedFile.newName(suffix));
        fill(copy);
        return copy.keep();
    } catch (const StepFailed& failure) {
        throw FileStoreError::createFailed(name, failure.code);
    } catch (const FileSystemError& failure) {
        throw FileStoreError::createFailed(name, failure.code());
    }
}

void FileStore::putInPlace(const QString& staged, const QString& uuid, const QString& filename) {
    const Location at = locate(uuid, filename);
    try {
        ++foldersMade_;
        makeFolders(at.folder);
    } catch (const FileSystemError& failure) {
        throw FileStoreError::createFailed(lastComponent(at.file), failure.code());
    }
    if (::rename(native(staged).constData(), native(at.file).constData()) != 0)
        throw FileStoreError::createFailed(lastComponent(at.file), errno);
}

void FileStore::discard(const QString& staged) { ::unlink(native(staged).constData()); }

QString FileStore::stagedPath(const QString& name) const {
    return root_ + QLatin1Char('/') + workFolderName + QLatin1Char('/') + name;
}

QSet<QString> FileStore::folderNames(const QSet<QString>& uuids) {
    // Document folders are named by safeComponent, not by the stored text: a uuid stored in lower case
    // lives in the folder of its upper-case form.
    QSet<QString> names;
    names.reserve(uuids.size());
    for (const QString& uuid : uuids) names.insert(safeComponent(uuid));
    return names;
}

bool FileStore::moveToOrphaned(const QString& folder, const QString& name) const {
    const QString orphaned = root_ + QLatin1Char('/') + orphanedFolderName;
    try {
        makeFolders(orphaned);
    } catch (const FileSystemError&) {
        // The move below fails as well.
    }
    return paths::renameWithoutReplacing(folder, orphaned + QLatin1Char('/') + name) == 0;
}

bool FileStore::hasAnyFiles(const QString& folder) {
    for (const QString& prefix : visibleEntries(folder)) {
        if (!isPrefixFolderName(prefix)) continue;
        for (const QString& entry : visibleEntries(folder + QLatin1Char('/') + prefix)) {
            if (!uuid::canonical(entry)) continue;
            // A folder whose row an import has not committed yet, or a removal has deleted already,
            // is no sign of an incomplete copy; neither is one holding nothing but hidden files.
            if (isUnsettled(folder, entry)) continue;
            const QString path = folder + QLatin1Char('/') + prefix + QLatin1Char('/') + entry;
            if (!QFileInfo(path).isDir() || !visibleEntries(path).isEmpty()) return true;
        }
    }
    return false;
}

bool FileStore::hasAnyDocumentFiles() const { return hasAnyFiles(root_); }

qint64 FileStore::quarantineOrphans(const QSet<QString>& knownUUIDs) {
    return quarantineOrphans(knownUUIDs, documentFolders(root_));
}

qint64 FileStore::quarantineOrphans(const QSet<QString>& knownUUIDs, const QStringList& folders) {
    return quarantineUnknown(unknownFolders(knownUUIDs, folders));
}

QStringList FileStore::unknownFolders(const QSet<QString>& knownUUIDs, const QStringList& folders) {
    const QSet<QString> knownFolders = folderNames(knownUUIDs);
    QStringList unknown;
    for (const QString& folder : folders)
        if (!knownFolders.contains(folder.section(QLatin1Char('/'), 1))) unknown.push_back(folder);
    return unknown;
}

qint64 FileStore::quarantineUnknown(const QStringList& unknown) {
    qint64 moved = 0;
    for (const QString& folder : unknown) {
        const QString entry = folder.section(QLatin1Char('/'), 1);
        if (isUnsettled(root_, entry)) continue;
        if (moveToOrphaned(root_ + QLatin1Char('/') + folder, entry)) ++moved;
    }
    return moved;
}

QStringList FileStore::documentFolders(const QString& root) {
    QStringList folders;
    for (const QString& prefix : visibleEntries(root)) {
        if (!isPrefixFolderName(prefix)) continue;
        for (const QString& entry : visibleEntries(root + QLatin1Char('/') + prefix))
            if (entry != orphanedFolderName && uuid::canonical(entry))
                folders.push_back(prefix + QLatin1Char('/') + entry);
    }
    return folders;
}

std::optional<QString> FileStore::existingBackup(const QString& uuid, const QString& filename) const {
    const QString copyPath = backupPath(locate(uuid, filename), filename);
    if (!paths::existsAt(copyPath)) return std::nullopt;
    return copyPath;
}

std::optional<QString> FileStore::backup(const QString& uuid, const QString& filename) {
    const Location at = locate(uuid, filename);
    if (!paths::existsAt(at.file)) return std::nullopt;
    const QString copyPath = backupPath(at, filename);

    struct stat existing {};
    if (::lstat(native(copyPath).constData(), &existing) == 0) {
        struct stat stored {};
        if (::stat(native(at.file).constData(), &stored) != 0) throw notRead(at.file, errno);
        if (S_ISREG(existing.st_mode) && existing.st_size == stored.st_size && stored.st_size > 0)
            return copyPath;
        throw FileStoreError::createFailed(lastComponent(copyPath));
    }
    if (errno != ENOENT) throw notRead(copyPath, errno);

    // The copy appears under its name only once it is complete: an interrupted copy must never be
    // taken for the pre-OCR state.
    const RegularFile input(at.file);
    if (!input.isOpen()) throw notCopied(at.file, input.error());
    try {
        TemporaryFile copy(workFolder(), leftovers::preOCRCopy.newName());
        copy.copyFrom(input.descriptor());
        copy.commit(copyPath);
    } catch (const StepFailed& failure) {
        throw notCopied(at.file, failure.code);
    } catch (const FileSystemError& failure) {
        throw notCopied(at.file, failure.code());
    }
    return copyPath;
}

void FileStore::restore(const QString& backup, const QString& uuid, const QString& filename) {
    const Location at = locate(uuid, filename);
    if (!paths::existsAt(backup)) throw FileStoreError::unreadable(lastComponent(backup), ENOENT);
    try {
        const RegularFile input(backup);
        if (!input.isOpen()) throw StepFailed{input.error()};
        TemporaryFile copy(workFolder(), leftovers::revertedFile.newName(QStringLiteral(".pdf")));
        copy.copyFrom(input.descriptor());
        copy.commit(at.file);
    } catch (const StepFailed& failure) {
        throw FileStoreError::createFailed(lastComponent(at.file), failure.code);
    } catch (const FileSystemError& failure) {
        throw FileStoreError::createFailed(lastComponent(at.file), failure.code());
    }
}

bool FileStore::recoverInterruptedOCR(const QString& uuid, const QString& filename) {
    const auto copyPath = existingBackup(uuid, filename);
    if (!copyPath) return false;
    try {
        restore(*copyPath, uuid, filename);
        return true;
    } catch (const FileStoreError&) {
        return false;
    }
}

void FileStore::removeBackup(const QString& uuid, const QString& filename) {
    ::unlink(native(backupPath(locate(uuid, filename), filename)).constData());
}

void FileStore::replace(const QString& uuid, const QString& filename, const QByteArray& bytes) {
    const Location at = locate(uuid, filename);
    // Only into an existing document folder.
    if (!QFileInfo(at.folder).isDir()) throw FileStoreError::createFailed(lastComponent(at.file), ENOENT);
    const QString staged = stage(bytes, lastComponent(at.file), QStringLiteral(".pdf"));
    try {
        putInPlace(staged, uuid, filename);
    } catch (...) {
        discard(staged);
        throw;
    }
}

QString FileStore::hash(const QString& path, const std::function<bool()>& stopWanted) {
    const RegularFile input(path);
    if (!input.isOpen()) throw notRead(path, input.error());
    return hash(input, path, stopWanted);
}

void FileStore::prepareHashing() {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (context) EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
}

QString FileStore::hash(const RegularFile& input, const QString& path,
                        const std::function<bool()>& stopWanted) {
    if (!input.isOpen()) throw notRead(path, input.error());
    if (::lseek(input.descriptor(), 0, SEEK_SET) != 0) throw notRead(path, errno);

    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) throw notRead(path, ENOMEM);
    std::vector<unsigned char> buffer(chunkSize);
    while (true) {
        if (stopWanted && stopWanted()) throw notRead(path, EINTR);
        const ssize_t count = ::read(input.descriptor(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw notRead(path, errno);
        }
        if (count == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), size_t(count)) != 1) throw notRead(path, EIO);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) throw notRead(path, EIO);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

}  // namespace tessora
