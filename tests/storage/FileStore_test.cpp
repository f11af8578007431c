/*
 * Drives FileStore against real folders in a temporary directory and pins where files land, under
 * which names and modes, and what a failure leaves behind. A stored file lies at root, first two
 * characters of the UUID, UUID, cleaned name, and the tests look at the disk as well as at return
 * values. Cleaning of names comes first, then copying in, hashing, the OCR copy beside the stored
 * file and the sweep for folders that no row knows. The last test relies on the order begin,
 * store, then finish or remove, because a folder between those steps counts as unsettled.
 */
#include "storage/FileStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/FileSystemError.h"
#include "platform/PortableNames.h"
#include "platform/Unicode.h"
#include "support/PermissionsHold.h"
#include "support/TempDir.h"

using namespace tessora;
using tessora::test::TempDir;

namespace {

const QString uuidUpper = QStringLiteral("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
// Passed in turn with the upper-case form to show that both spellings lead to the same folder,
// which is named in upper case.
const QString uuidLower = uuidUpper.toLower();

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A marker instead of empty bytes, so a missing file cannot pass for an empty one.
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this helper and not the calling test, so a caller that depends
    // on the content checks it again.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    // lstat judges a symbolic link itself and not its target. A missing path gives 0, which
    // matches none of the expected modes.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// Every entry below a folder, hidden ones included, relative to it.
QStringList everything(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, and the tests compare whole lists.
    found.sort();
    return found;
}

// Runs the body and returns the kind of the FileStoreError it throws; name is written only in that
// case. Without an exception the test is marked as failed and the returned kind is a mere filler.
// Exceptions of other types pass through to the test.
FileStoreError::Kind kindOf(const std::function<void()>& body, QString* name = nullptr) {
    try {
        body();
    } catch (const FileStoreError& error) {
        if (name) *name = error.name();
        return error.kind();
    }
    ADD_FAILURE() << "no FileStoreError";
    return FileStoreError::Kind::unstable;
}

// The members build on one another in this order: the folder, the library path in it, then the
// store, whose constructor creates the missing folders. Sources lie in Quellen beside the library,
// so a stray write into either place can be noticed. Calling source twice with the default name
// overwrites the first file.
struct Store {
    TempDir dir;
    QString library = dir.file("Bibliothek");
    FileStore store{library + "/Files"};
    QString source(const QByteArray& bytes, const QString& name = "quelle.pdf") const {
        return dir.write("Quellen/" + name, bytes);
    }
};

}  // namespace

// Pins the exact results of sanitize. Outer blanks go, each forbidden character becomes one
// hyphen, and a name with nothing left becomes Dokument. A line break at the end is replaced and
// not trimmed, hence "Scan-".
TEST(FileStoreSanitize, CleansNames) {
    const QString x200(200, 'x');
    struct Case {
        // Two limits apply to length: 200 characters and 246 bytes of UTF-8. 300 times "ä" is cut
        // to 123, which is 246 bytes; with ".pdf" 121 remain, 242 + 4 bytes. A short extension
        // survives the cut, so 246 x and ".pdf" become 196 + 4 characters. With 300 x after the
        // dot, the name is cut at its end like one without an extension.
        QString input;
        QString expected;
    } cases[] = {
        {"", "Dokument"},
        {"   ", "Dokument"},
        {".", "Dokument"},
        {"..", "Dokument"},
        {" . ", "Dokument"},
        {"...", "..."},
        {".pdf", ".pdf"},
        {"  Rechnung.pdf  ", "Rechnung.pdf"},
        {"a/b:c.pdf", "a-b-c.pdf"},
        {"../x", "..-x"},
        {"/", "-"},
        {"a\tb", "a-b"},
        {"Scan\n", "Scan-"},
        {"a\r\nb", "a--b"},
        {QString("x") + QChar(0x00AD) + "y", "x-y"},  // soft hyphen
        {QString("x") + QChar(0x200B) + "y", "x-y"},  // zero-width space
        {QString("x") + QChar(0x200F) + "y", "x-y"},  // right-to-left mark
        {QString("a") + QChar(0) + "b", "a-b"},
        {QString(201, 'x'), x200},
        {x200, x200},
        {QString(246, 'x') + ".pdf", QString(196, 'x') + ".pdf"},
        {QString(300, QChar(0x00E4)), QString(123, QChar(0x00E4))},  // 246 bytes of "ä"
        {QString(300, QChar(0x00E4)) + ".pdf", QString(121, QChar(0x00E4)) + ".pdf"},
        {"a." + QString(300, 'x'), "a." + QString(198, 'x')},  // an extension too long to keep
        {QString(250, 'x') + ".", x200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileStore::sanitize(c.input), c.expected) << c.input.left(40).toStdString();
}

// Checks rules instead of exact results, for inputs where characters, UTF-16 units and bytes
// differ widely.
TEST(FileStoreSanitize, EveryResultIsOneUsableFileName) {
    const QString combining = "a" + QString(300, QChar(0x0301));  // one character of 601 bytes
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x84");  // 4 bytes, a surrogate pair
    QString emojis;
    // 150 characters are below the character limit, but 600 bytes are not. 246 / 4 = 61.5, so a
    // cut by bytes alone would split an emoji.
    for (int i = 0; i < 150; ++i) emojis += emoji;
    const QStringList inputs = {combining,
                                combining + ".pdf",
                                emojis + ".pdf",
                                emojis,
                                "." + QString(300, 'y'),
                                QString(300, QChar(0x00E4)) + "." + QString(130, QChar(0x00F6)),
                                QString(199, 'x') + emoji + emoji,
                                QString(240, ' ') + "\n\t/:"};
    for (const QString& input : inputs) {
        const QString name = FileStore::sanitize(input);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
        EXPECT_FALSE(name.contains('/'));
        EXPECT_LE(unicode::graphemeCount(name), FileStore::maxNameCharacters);
        // 255 bytes is the usual limit for one file name on Linux. The backup's prefix takes 9 of
        // them, which leaves 246 for the name itself.
        EXPECT_LE(("original-" + name).toUtf8().size(), 255) << input.left(20).toStdString();
        EXPECT_FALSE(name.contains(QChar(QChar::ReplacementCharacter)));  // no surrogate cut in half
    }
    // 199 + 1 = 200 characters, although the emoji takes two UTF-16 units. The second emoji would
    // be the 201st character and is dropped.
    EXPECT_EQ(FileStore::sanitize(QString(199, 'x') + emoji + emoji), QString(199, 'x') + emoji);
}

// The names the store gives new files: each one taken by ext4, exFAT, FAT32, NTFS and SMB shares, and
// found again through the row's file name as every stored file is.
TEST(FileStorePortableName, NewFilesGetNamesEveryCommonFileSystemTakes) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x84");
    const struct {
        // Goes further than sanitize: it also replaces ? * " < > | and the backslash, puts an
        // underscore before reserved device names in any case, and removes dots and blanks at the
        // end. So ". ? ." first becomes ". - ." and then ". -". In the last case the underscore is
        // paid for by the base name and not by the extension: "_CO." and 196 x are 200 characters.
        QString input;
        QString expected;
    } cases[] = {
        {"Rechnung März.pdf", "Rechnung März.pdf"},
        {"Frage?.txt", "Frage-.txt"},
        {"Stern*.txt", "Stern-.txt"},
        {"Zitat \"x\".txt", "Zitat -x-.txt"},
        {"a<b>c.txt", "a-b-c.txt"},
        {"Rohr|Leitung.txt", "Rohr-Leitung.txt"},
        {"a\\b/c:d.pdf", "a-b-c-d.pdf"},
        {"CON.txt", "_CON.txt"},
        {" nul ", "_nul"},
        {"Com3.pdf", "_Com3.pdf"},
        {"Scan.", "Scan"},
        {"Scan . . ", "Scan"},
        {"...", "Dokument"},
        {". ? .", ". -"},
        {".pdf", ".pdf"},
        {"", "Dokument"},
        {"Scan\u3000.", "Scan"},  // white space that the dot hid
        {QString(199, 'x') + " y", QString(199, 'x')},  // the cut ends in a blank
        {"CON." + QString(300, 'x'), "_CO." + QString(196, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(FileStore::portableName(c.input), c.expected) << c.input.left(40).toStdString();

    QString emojis;
    for (int i = 0; i < 150; ++i) emojis += emoji;
    const QStringList hostile = {QString(300, QChar(0x00E4)) + ".pdf", emojis + "?", QString(250, '?') + ".pdf",
                                 "a" + QString(300, QChar(0x0301)), QString(240, ' ') + "\n\t/:.",
                                 QString(198, 'x') + " :.", "LPT\u00B2.tar.gz"};
    // The stored name must come out of sanitize unchanged, because lookups send the row's file
    // name through sanitize. If the two disagreed, a new file would be written under one name and
    // looked for under another.
    for (const QString& input : hostile) {
        const QString name = FileStore::portableName(input);
        SCOPED_TRACE(input.left(20).toStdString() + " -> " + name.toStdString());
        EXPECT_EQ(portableNames::refusal(name), "");
        // The OCR copy lies beside the file under this longer name, so the prefixed form has to be
        // acceptable as well.
        EXPECT_EQ(portableNames::refusal("original-" + name), "");
        EXPECT_EQ(FileStore::sanitize(name), name);  // where the store looks for it
        EXPECT_LE(unicode::graphemeCount(name), FileStore::maxNameCharacters);
        EXPECT_LE(name.toUtf8().size(), FileStore::maxNameBytes);
    }
}

// Lookups must go on using sanitize and not the stricter portableName. A question mark passes
// sanitize, so the file is found as it is; portableName would search for "Frage-.txt" and miss it.
// The file is written past the store, since it stands for one that is already there.
TEST(FileStorePortableName, FilesStoredUnderEarlierNamesAreFoundUnderThem) {
    Store s;
    const QString earlier = s.dir.write("Bibliothek/Files/0A/" + uuidUpper + "/Frage?.txt", "vorher");
    EXPECT_EQ(s.store.existingFile(uuidUpper, "Frage?.txt"), earlier);
    EXPECT_EQ(readAll(s.store.url(uuidUpper, "Frage?.txt")), "vorher");
}

TEST(FileStorePaths, FolderNamesFromUUIDs) {
    Store s;
    const QString root = s.store.root();
    EXPECT_EQ(s.store.url(uuidLower, "a.pdf"), root + "/0A/" + uuidUpper + "/a.pdf");
    // The file name is cleaned on the way, so a slash in it cannot add another folder level.
    EXPECT_EQ(s.store.url(uuidUpper, "a/b.pdf"), root + "/0A/" + uuidUpper + "/a-b.pdf");
    // Not a UUID: letters, digits and hyphens are kept in order (umlauts and superscripts too).
    EXPECT_EQ(s.store.url("Ab c!1-ü²", "x"), root + "/Ab/Abc1-ü²/x");
    // An id that is no UUID is cut to 36 characters, the length of a UUID in text form, and keeps
    // its letter case.
    EXPECT_EQ(s.store.url(QString(50, 'k'), "x"), root + "/kk/" + QString(36, 'k') + "/x");
    // Braces around a UUID are dropped, so this is the same document as without them.
    EXPECT_EQ(s.store.url("{" + uuidUpper + "}", "x"), root + "/0A/" + uuidUpper + "/x");
    // Nothing usable: a new folder on every call.
    const QString first = s.store.url("", "x");
    const QString second = s.store.url("", "x");
    // With a fixed substitute name, two documents without a usable id would share a folder and
    // could replace each other's files.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(root + "/"));
}

TEST(FileStorePaths, RootIsCreatedPrivate) {
    TempDir dir;
    FileStore store(dir.file("a/b/Files"));
    EXPECT_EQ(modeOf(dir.file("a/b/Files")), 0700u);
    // Skips nothing of the root's own mode: it is loosened to 0755 first.
    EXPECT_EQ(modeOf(dir.file("a")), 0700u);
    ::chmod(QFile::encodeName(dir.file("a/b/Files")).constData(), 0755);
    // Opening an existing root sets its mode back to 0700, so privacy does not depend on who
    // created the folder.
    FileStore again(dir.file("a/b/Files"));
    EXPECT_EQ(modeOf(dir.file("a/b/Files")), 0700u);
}

TEST(FileStoreStore, CopiesInPrivately) {
    Store s;
    const QString source = s.source("%PDF-1 eins");
    // Stored under the lower-case UUID and found below under the upper-case one.
    const QString stored = s.store.store(source, uuidLower, "Rechnung März.pdf");
    EXPECT_EQ(stored, s.store.root() + "/0A/" + uuidUpper + "/Rechnung März.pdf");
    EXPECT_EQ(readAll(stored), "%PDF-1 eins");
    EXPECT_EQ(modeOf(stored), 0600u);
    EXPECT_EQ(modeOf(s.store.root() + "/0A"), 0700u);
    EXPECT_EQ(modeOf(s.store.root() + "/0A/" + uuidUpper), 0700u);
    EXPECT_EQ(s.store.existingFile(uuidUpper, "Rechnung März.pdf"), stored);
    // The document folder exists, but a file of another name in it does not count as a match.
    EXPECT_EQ(s.store.existingFile(uuidUpper, "andere.pdf"), std::nullopt);

    // A second store replaces the file and leaves nothing else behind.
    s.store.store(s.source("zwei", "neu.pdf"), uuidUpper, "Rechnung März.pdf");
    EXPECT_EQ(readAll(stored), "zwei");
    // Listing the whole folder would also reveal a temporary file left over from the replacement.
    EXPECT_EQ(everything(s.store.root() + "/0A"), QStringList({uuidUpper, uuidUpper + "/Rechnung März.pdf"}));

    // A symbolic link stores its target's bytes as a plain file.
    const QString link = s.dir.file("Quellen/link.pdf");
    ASSERT_TRUE(QFile::link(s.source("Ziel", "ziel.pdf"), link));
    const QString linked = s.store.store(link, "1B2C3D4E-0000-4000-8000-000000000001", "l.pdf");
    EXPECT_EQ(readAll(linked), "Ziel");
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
}

// The source may be neither a folder, a missing path, a dead link nor a pipe. The reported name is
// that of the source and not "a.pdf", the name it would have been stored under.
TEST(FileStoreStore, RefusesSourcesThatAreNoFiles) {
    Store s;
    QString name;
    QDir().mkpath(s.dir.file("Quellen/Ordner.pdf"));
    EXPECT_EQ(kindOf([&] { s.store.store(s.dir.file("Quellen/Ordner.pdf"), uuidUpper, "a.pdf"); }, &name),
              FileStoreError::Kind::unreadable);
    EXPECT_EQ(name, "Ordner.pdf");
    EXPECT_EQ(kindOf([&] { s.store.store(s.dir.file("Quellen/fehlt.pdf"), uuidUpper, "a.pdf"); }, &name),
              FileStoreError::Kind::unreadable);
    EXPECT_EQ(name, "fehlt.pdf");
    ASSERT_TRUE(QFile::link(s.dir.file("nirgends"), s.dir.file("Quellen/tot.pdf")));
    EXPECT_EQ(kindOf([&] { s.store.store(s.dir.file("Quellen/tot.pdf"), uuidUpper, "a.pdf"); }, &name),
              FileStoreError::Kind::unreadable);
    EXPECT_EQ(name, "tot.pdf");
    // Opening a pipe for reading normally blocks until a writer appears. The store has to refuse
    // it without waiting, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(s.dir.file("Quellen/fifo.pdf")).constData(), 0600), 0);
    EXPECT_EQ(kindOf([&] { s.store.store(s.dir.file("Quellen/fifo.pdf"), uuidUpper, "a.pdf"); }),
              FileStoreError::Kind::unreadable);
}

TEST(FileStoreStore, ASourceThatMayNotBeReadIsNotCreated) {
    Store s;
    const QString locked = s.source("geheim", "gesperrt.pdf");
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    const test::PermissionsHold permissions;
    // A process such as root reads the file whatever its mode, and then the expected failure
    // cannot occur.
    if (!permissions.holds()) GTEST_SKIP() << "file permissions do not hold here";
    QString name;
    EXPECT_EQ(kindOf([&] { s.store.store(locked, uuidUpper, "a.pdf"); }, &name),
              FileStoreError::Kind::createFailed);
    EXPECT_EQ(name, "gesperrt.pdf");
}

TEST(FileStoreStore, FailedCopyKeepsTheStoredFile) {
    Store s;
    const QString stored = s.store.store(s.source("bewahrt"), uuidUpper, "a.pdf");
    // A regular file whose first read fails (EIO).
    QString name;
    EXPECT_EQ(kindOf([&] { s.store.store("/proc/self/mem", uuidUpper, "a.pdf"); }, &name),
              FileStoreError::Kind::createFailed);
    EXPECT_EQ(name, "mem");
    // The source opens normally and fails at the first read. A copy written straight into a.pdf
    // would have emptied it by then, so the new bytes must be complete before they take its place.
    EXPECT_EQ(readAll(stored), "bewahrt");
    // The abandoned copy must not stay in the folder either.
    EXPECT_EQ(everything(s.store.root() + "/0A/" + uuidUpper), QStringList({"a.pdf"}));
}

// Combines each of the 11 ids with each of the 10 names, because a harmless half can still lead
// outside together with the other half.
TEST(FileStoreStore, NeverWritesOutsideItsRoot) {
    Store s;
    const QStringList uuids = {"../..", "..", ".",  "/", "../../../etc",   "a/../../b",
                               "",      " ",  "\n", "~", "../" + uuidUpper};
    const QStringList names = {
        "../../x", "..",   ".",   "/etc/passwd",     "a/b/../../c",
        "",        "\n..", "~/x", QString(300, '.'), "x/" + QString(300, QChar(0x00E4))};
    const QString source = s.source("inhalt");
    const QString rootCanonical = QFileInfo(s.store.root()).canonicalFilePath();
    for (const QString& uuid : uuids) {
        for (const QString& name : names) {
            const QString stored = s.store.store(source, uuid, name);
            // The canonical path resolves links and "..", which a comparison of the plain text
            // would miss. The slash at the end keeps a neighbour such as "Files2" from matching.
            EXPECT_TRUE(QFileInfo(stored).canonicalFilePath().startsWith(rootCanonical + "/"))
                << stored.toStdString();
            EXPECT_EQ(readAll(stored), "inhalt");
        }
    }
    // Beside the store there is only what was there before.
    EXPECT_EQ(QDir(s.library).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Files"}));
    EXPECT_EQ(QDir(s.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Bibliothek", "Quellen"}));
    EXPECT_EQ(QDir(s.dir.file("Quellen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"quelle.pdf"}));
}

TEST(FileStoreStore, RemoveDeletesTheDocumentFolder) {
    Store s;
    s.store.store(s.source("a"), uuidUpper, "a.pdf");
    // Puts a second file into the folder, so remove has more to delete than the document itself.
    ASSERT_TRUE(s.store.backup(uuidUpper, "a.pdf"));
    s.store.remove(uuidLower);
    EXPECT_FALSE(QFileInfo::exists(s.store.root() + "/0A/" + uuidUpper));
    // The two-character folder stays, since other documents can share it.
    EXPECT_TRUE(QFileInfo(s.store.root() + "/0A").isDir());
    s.store.remove(uuidUpper);  // nothing there: ignored
    // Nothing usable is left of "..", so it must not lead to the root or its parent.
    s.store.remove("..");
    EXPECT_TRUE(QFileInfo(s.store.root()).isDir());
}

TEST(FileStoreHash, Sha256InPieces) {
    TempDir dir;
    // The SHA-256 of empty input, so an empty file is hashed like any other and is no error.
    EXPECT_EQ(FileStore::hash(dir.write("leer", "")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // 17 bytes beyond 3 MiB, so reading in pieces of a power of two ends with a short one.
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, a prime number, so it does not line up with such
    // pieces. A piece that is skipped, repeated or swapped changes the digest.
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 131) % 251);
    const QString path = dir.write("gross", big);
    EXPECT_EQ(FileStore::hash(path),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex()));
    EXPECT_THROW(FileStore::hash(dir.file("fehlt")), FileSystemError);
    EXPECT_THROW(FileStore::hash(dir.path()), FileSystemError);
}

// Follows one document through an OCR run: backup puts the original beside the file, replace
// writes the new version, recoverInterruptedOCR brings the original back and removeBackup ends the
// run. The steps build on one another, so their order matters.
TEST(FileStoreOCRCopy, BackupRestoreAndRecovery) {
    Store s;
    const QString file = "Scan 1.pdf";
    // Without a stored file: nothing.
    EXPECT_EQ(s.store.backup(uuidUpper, file), std::nullopt);
    EXPECT_FALSE(s.store.recoverInterruptedOCR(uuidUpper, file));
    // Asking for a document that is not there must not create its folders.
    EXPECT_FALSE(QFileInfo::exists(s.store.root() + "/0A"));

    const QString stored = s.store.store(s.source("gescannt"), uuidUpper, file);
    const QString copy = s.store.root() + "/0A/" + uuidUpper + "/original-Scan 1.pdf";
    // Without a copy there is no interrupted run, so the result is false and the file stays as it
    // is.
    EXPECT_FALSE(s.store.recoverInterruptedOCR(uuidUpper, file));
    EXPECT_EQ(readAll(stored), "gescannt");

    EXPECT_EQ(s.store.backup(uuidLower, file), copy);
    EXPECT_EQ(readAll(copy), "gescannt");
    EXPECT_EQ(modeOf(copy), 0600u);

    s.store.replace(uuidUpper, file, "mit Textebene");
    EXPECT_EQ(readAll(stored), "mit Textebene");
    EXPECT_EQ(modeOf(stored), 0600u);

    // An interrupted OCR run: the copy goes back over the rewritten file and stays.
    EXPECT_TRUE(s.store.recoverInterruptedOCR(uuidUpper, file));
    EXPECT_EQ(readAll(stored), "gescannt");
    EXPECT_EQ(readAll(copy), "gescannt");
    EXPECT_EQ(modeOf(stored), 0600u);

    // A copy of the same size is reused as it is, one of another size is refused.
    writeFile(copy, "GESCANNT");
    // writeFile cannot stop this test when it fails, and the next checks mean nothing unless the
    // copy was changed.
    ASSERT_EQ(readAll(copy), "GESCANNT");
    EXPECT_EQ(s.store.backup(uuidUpper, file), copy);
    // Both texts have 8 bytes and differ only in case, so the capitals prove that the copy was not
    // written anew.
    EXPECT_EQ(readAll(copy), "GESCANNT");
    // "kürzer" has 6 letters but 7 bytes in UTF-8, against 8 in the copy. The sizes differ, so
    // backup refuses and leaves the copy alone.
    s.store.replace(uuidUpper, file, "kürzer");
    QString name;
    EXPECT_EQ(kindOf([&] { s.store.backup(uuidUpper, file); }, &name), FileStoreError::Kind::createFailed);
    // Here the error names the copy and not the document's file, since the copy is what stands in
    // the way.
    EXPECT_EQ(name, "original-Scan 1.pdf");

    s.store.removeBackup(uuidUpper, file);
    EXPECT_FALSE(QFileInfo::exists(copy));
    s.store.removeBackup(uuidUpper, file);  // already gone: ignored

    // The copy was removed above, so restore finds no source and reports it the way store does.
    EXPECT_EQ(kindOf([&] { s.store.restore(copy, uuidUpper, file); }, &name),
              FileStoreError::Kind::unreadable);
    EXPECT_EQ(name, "original-Scan 1.pdf");
    // No temporary file stays behind.
    EXPECT_EQ(everything(s.store.root() + "/0A/" + uuidUpper), QStringList({file}));
}

// replace expects the document folder that store creates and does not make it itself.
TEST(FileStoreOCRCopy, ReplaceWithoutDocumentFolderFails) {
    Store s;
    QString name;
    EXPECT_EQ(kindOf([&] { s.store.replace(uuidUpper, "a.pdf", "x"); }, &name),
              FileStoreError::Kind::createFailed);
    EXPECT_EQ(name, "a.pdf");
}

// A file that cannot be put in place says why: the reason of the failed call is never dropped.
TEST(FileStoreOCRCopy, AReplacementThatCannotBePutInPlaceSaysWhy) {
    Store s;
    const struct {
        const char* what;
        // Sets up the obstacle for one case; it receives the path where the file would go.
        std::function<void(const QString& stored)> block;
        QString reason;
    } cases[] = {
        {"a folder with content in the stored file's place",
         [](const QString& stored) { ASSERT_TRUE(QDir().mkpath(stored + "/inhalt")); },
         "An dieser Stelle liegt ein Ordner, keine Datei"},
        {"no document folder", [](const QString&) {}, "Die Datei oder der Ordner ist nicht vorhanden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString stored = s.store.url(uuidUpper, "a.pdf");
        // Each case starts without a document folder. The first block creates it again along with
        // its obstacle, and the second leaves it missing.
        QDir(QFileInfo(stored).path()).removeRecursively();
        c.block(stored);
        try {
            s.store.replace(uuidUpper, "a.pdf", "x");
            ADD_FAILURE() << "replaced";
        } catch (const FileStoreError& error) {
            EXPECT_EQ(error.kind(), FileStoreError::Kind::createFailed);
            EXPECT_EQ(error.errorDescription(),
                      "Die Datei „a.pdf“ konnte nicht im Bestand angelegt werden (" + c.reason + ").");
        }
    }
}

// Lays out folders of all kinds and sweeps once. A folder moves only if it is visible, named by a
// UUID, lies in a visible two-character folder and is not the upper-case folder of a known id.
TEST(FileStoreQuarantine, MovesExactlyTheUnknownFolders) {
    Store s;
    const QString root = s.store.root();
    const QString known = "11111111-2222-4333-8444-555555555555";
    // Listed in lower case in the known set while its folder is in upper case, so the letter case
    // of the set must not matter.
    const QString knownLowerInDatabase = "AAAAAAAA-2222-4333-8444-555555555555";
    const QString trashed = "22222222-2222-4333-8444-555555555555";
    const QString orphan = "33333333-2222-4333-8444-555555555555";
    // Already present in Orphaned. It is left where it is, so neither the new file nor the old one
    // is lost.
    const QString taken = "44444444-2222-4333-8444-555555555555";
    // Its id is known, but its folder is in lower case. The store builds its paths in upper case,
    // so on a case-sensitive file system no lookup reaches this folder and it counts as an orphan.
    const QString spelledLower = "BBBBBBBB-2222-4333-8444-555555555555";
    s.dir.write("Bibliothek/Files/11/" + known + "/a.pdf", "a");
    s.dir.write("Bibliothek/Files/AA/" + knownLowerInDatabase + "/a.pdf", "a");
    s.dir.write("Bibliothek/Files/22/" + trashed + "/a.pdf", "a");
    s.dir.write("Bibliothek/Files/33/" + orphan + "/a.pdf", "a");
    s.dir.write("Bibliothek/Files/44/" + taken + "/a.pdf", "neu");
    s.dir.write("Bibliothek/Files/Orphaned/" + taken + "/a.pdf", "alt");
    s.dir.write("Bibliothek/Files/bb/" + spelledLower.toLower() + "/a.pdf", "a");
    s.dir.write("Bibliothek/Files/66/keine-uuid/a.pdf", "a");
    s.dir.write("Bibliothek/Files/66/Orphaned/a.pdf", "a");
    s.dir.write("Bibliothek/Files/66/." + orphan + "/a.pdf", "a");
    s.dir.write("Bibliothek/Files/.7/" + orphan + "/a.pdf", "a");
    s.dir.write("Bibliothek/Files/invalid/" + orphan, "a");
    s.dir.write("Bibliothek/Files/777/" + orphan + "/a.pdf", "a");

    const QSet<QString> knownUUIDs = {known, knownLowerInDatabase.toLower(), trashed, spelledLower};
    // The two are 33 with its unknown id and bb with the lower-case spelling. The one already
    // present in Orphaned is not counted.
    EXPECT_EQ(s.store.quarantineOrphans(knownUUIDs), 2);
    EXPECT_EQ(readAll(root + "/Orphaned/" + orphan + "/a.pdf"), "a");
    EXPECT_EQ(readAll(root + "/Orphaned/" + spelledLower.toLower() + "/a.pdf"), "a");
    for (const QString& stays :
         QStringList{"11/" + known, "AA/" + knownLowerInDatabase, "22/" + trashed, "66/keine-uuid",
                     "66/Orphaned", "66/." + orphan, ".7/" + orphan, "invalid/" + orphan, "777/" + orphan})
        EXPECT_TRUE(QFileInfo::exists(root + "/" + stays)) << stays.toStdString();
    EXPECT_EQ(readAll(root + "/44/" + taken + "/a.pdf"), "neu");
    EXPECT_EQ(readAll(root + "/Orphaned/" + taken + "/a.pdf"), "alt");

    // Nothing is ever taken back out, and a second run finds nothing new.
    EXPECT_EQ(s.store.quarantineOrphans(knownUUIDs), 0);
}

TEST(FileStoreQuarantine, CreatesThePrivateFolderWhenNeeded) {
    Store s;
    s.store.store(s.source("a"), uuidUpper, "a.pdf");
    // With nothing to move, the Orphaned folder is not created either.
    EXPECT_EQ(s.store.quarantineOrphans({uuidLower}), 0);
    EXPECT_FALSE(QFileInfo::exists(s.store.root() + "/Orphaned"));
    // An empty set makes each settled document folder unknown. A caller that could not read its
    // rows would therefore sweep away the whole store.
    EXPECT_EQ(s.store.quarantineOrphans({}), 1);
    EXPECT_EQ(modeOf(s.store.root() + "/Orphaned"), 0700u);
    EXPECT_EQ(readAll(s.store.root() + "/Orphaned/" + uuidUpper + "/a.pdf"), "a");
}

TEST(FileStoreQuarantine, UnlistableRootMovesNothing) {
    TempDir dir;
    FileStore store(dir.file("Files"));
    // Removed only now, because the constructor has just created it. A root that cannot be listed
    // gives 0 and no exception.
    QDir(dir.file("Files")).removeRecursively();
    EXPECT_EQ(store.quarantineOrphans({}), 0);
}

// An entry counts as a document file if its name is a UUID and it lies in a visible two-character
// folder. The near misses are added first and must not count even together.
TEST(FileStoreFiles, DocumentFileTests) {
    TempDir dir;
    const QString files = dir.file("Files");
    // Nothing has been created at this path yet, and that means no files and not an error.
    EXPECT_FALSE(FileStore::hasAnyFiles(files));
    dir.write("Files/Orphaned/0A/" + uuidUpper + "/a.pdf", "a");
    dir.write("Files/0A/keine-uuid", "a");
    dir.write("Files/0A/." + uuidUpper, "a");
    dir.write("Files/0A1/" + uuidUpper, "a");
    dir.write("Files/.0/" + uuidUpper, "a");
    // Two characters long like a document's parent folder, but a plain file with nothing to look
    // into.
    dir.write("Files/0B", "eine Datei");
    EXPECT_FALSE(FileStore::hasAnyFiles(files));
    // A plain file in lower-case spelling is enough: neither the kind of the entry nor its letter
    // case matters here.
    dir.write("Files/0A/" + uuidLower, "eine Datei mit UUID-Namen");
    EXPECT_TRUE(FileStore::hasAnyFiles(files));
    EXPECT_TRUE(FileStore(files).hasAnyDocumentFiles());
}

// A document folder whose row an import has not committed yet, or a removal has deleted already, is
// no document file, and the quarantine leaves it to the opening that settles it.
TEST(FileStoreFiles, UnsettledFoldersAreNoDocumentFiles) {
    Store s;
    const QString other = "1B2C3D4E-0000-4000-8000-000000000001";
    // Comes before store, so the folder is marked as unsettled from the moment it appears. The
    // mark is set with the lower-case id and lifted below with the upper-case one.
    ASSERT_EQ(s.store.beginAdding(uuidLower, s.source("neu")), 0);
    s.store.store(s.source("neu"), uuidUpper, "a.pdf");
    s.store.store(s.source("alt"), other, "b.pdf");
    // Marks the folder while its file is still there, so it stops counting before anything is
    // deleted.
    s.store.beginRemoving(other);
    EXPECT_FALSE(FileStore::hasAnyFiles(s.store.root()));
    // No id is known here, so without the marks both folders would be moved to Orphaned.
    EXPECT_EQ(s.store.quarantineOrphans({}), 0);

    s.store.finishAdding(uuidUpper);
    EXPECT_TRUE(FileStore::hasAnyFiles(s.store.root()));
    // Deletes the folder and settles the removal begun above, so no call to end it is needed.
    s.store.remove(other);
    // Both marks are gone from the work folder. A missing folder would give the same empty list.
    EXPECT_EQ(everything(s.store.root() + "/.tessora-work"), QStringList{});
}
