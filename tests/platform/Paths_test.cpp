/*
 * Runs the path helpers against real files in temporary folders and checks what they return, leave
 * on disk or throw. The first tests cover lookups: following links, comparing folders, finding a
 * folder to start in and shortening the home path. The later ones create, copy and remove trees,
 * set modes and links with system calls, and compare the German error text word for word. The last
 * one takes names as raw bytes through conversion, listing, lookup and removal. Expected strings
 * are built from the temporary folder's path, so nothing depends on where that folder lies.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/FileSystemError.h"
#include "support/TempDir.h"

using namespace tessora;

TEST(PathsTest, ResolvedFollowsLinksAndDotDotAsTheKernelDoes) {
    test::TempDir dir;
    // The temporary folder may itself be reached through a link, so the expected paths start from
    // its canonical form.
    const QString tmp = QFileInfo(dir.path()).canonicalFilePath();
    QDir().mkpath(dir.file("lib/inner"));
    QDir().mkpath(dir.file("other"));
    ASSERT_TRUE(QFile::link(dir.file("lib/inner"), dir.file("other/link")));
    // The link is followed before ".." is applied. other/link leads to lib/inner, ".." from there
    // is lib, and the result is lib/sicherung; shortening the text alone would give
    // other/sicherung. A missing component cannot be a link, so "fehlt/.." simply cancels out.
    const std::pair<QString, QString> cases[] = {
        {dir.file("lib"), tmp + "/lib"},
        {dir.file("lib/./inner/"), tmp + "/lib/inner"},
        {dir.file("other/link"), tmp + "/lib/inner"},
        {dir.file("other/link/neu/x"), tmp + "/lib/inner/neu/x"},       // missing rest kept
        {dir.file("other/link/../sicherung"), tmp + "/lib/sicherung"},  // ".." after the link's target
        {dir.file("fehlt/../lib"), tmp + "/lib"},
        {"/", "/"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(paths::resolved(path), expected) << path.toStdString();
}

TEST(PathsTest, SameOrInsideComparesWholeComponents) {
    EXPECT_TRUE(paths::isSameOrInside("/a/lib", "/a/lib"));
    EXPECT_TRUE(paths::isSameOrInside("/a/lib/x", "/a/lib"));
    // A trailing slash on the folder must not count as one more component.
    EXPECT_TRUE(paths::isSameOrInside("/a/lib/x", "/a/lib/"));
    // The root already ends in a slash, so a check that appends another would look for "//" and
    // miss "/a".
    EXPECT_TRUE(paths::isSameOrInside("/a", "/"));
    // "/a/lib" is a prefix of the text "/a/library", but the next character is "r" and not a
    // slash.
    EXPECT_FALSE(paths::isSameOrInside("/a/library", "/a/lib"));
    // An empty folder contains nothing, although the empty string is a prefix of any path.
    EXPECT_FALSE(paths::isSameOrInside("/a", ""));
}

// Where a folder panel starts when the folder it was to start in is not there.
TEST(PathsTest, NearestExistingFolderGoesUpToAFolderThatIsThere) {
    test::TempDir dir;
    QDir().mkpath(dir.file("Dokumente/Alt"));
    const QString file = dir.write("Dokumente/brief.txt", "x");
    // Dokumente/Neu/tessora lacks its last two components, so the search climbs two levels to
    // Dokumente. A result comes back without a trailing slash, and input that is not absolute ends
    // at the home folder.
    const std::pair<QString, QString> cases[] = {
        {dir.file("Dokumente/Alt"), dir.file("Dokumente/Alt")},
        {dir.file("Dokumente/Alt/"), dir.file("Dokumente/Alt")},
        {dir.file("Dokumente/Neu/tessora"), dir.file("Dokumente")},
        {file, dir.file("Dokumente")},  // a file is no folder to start in
        {"/", "/"},
        {"", QDir::homePath()},
        {"Dokumente", QDir::homePath()},  // relative: whose working folder it means is unknown
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(paths::nearestExistingFolder(path), expected) << path.toStdString();
}

TEST(PathsTest, AbbreviatedHome) {
    const QString home = QDir::homePath();
    EXPECT_EQ(paths::abbreviatedHome(home), "~");
    EXPECT_EQ(paths::abbreviatedHome(home + "/Dokumente"), "~/Dokumente");
    // Only whole components count here too: a sibling folder whose name merely begins like the
    // home folder stays as it is.
    EXPECT_EQ(paths::abbreviatedHome(home + "x/Dokumente"), home + "x/Dokumente");
    EXPECT_EQ(paths::abbreviatedHome("/srv/x"), "/srv/x");
}

TEST(PathsTest, CreateFolders) {
    test::TempDir dir;
    // The parent "a" is missing as well and has to be made on the way.
    paths::createFolders(dir.file("a/b"), 0700);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("a/b")).constData(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits, so a stray one of those would fail the
    // test too.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    paths::createFolders(dir.file("a/b"));  // existing: nothing to do

    dir.write("file", "x");
    try {
        // The obstacle is the parent, a regular file. The error has to name "file", where creation
        // stopped, and not the requested "file/sub".
        paths::createFolders(dir.file("file/sub"));
        ADD_FAILURE() << "no error";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), EEXIST);
        EXPECT_TRUE(error.errorDescription().startsWith("Der Ordner „" + dir.file("file") + "“ konnte nicht"))
            << error.what();
    }
}

TEST(PathsTest, CopyEntryKeepsModesAndLinks) {
    test::TempDir dir;
    dir.write("from/Files/AB/doc.pdf", "pdf");
    dir.write("from/.hidden", "h");
    // This link's text is relative, so the same text inside the copy leads to the copy's own
    // doc.pdf. Had it been made absolute, the check on to/link below would find a path under
    // "from".
    ASSERT_TRUE(QFile::link("Files/AB/doc.pdf", dir.file("from/link")));
    dir.write("elsewhere/keep.txt", "k");
    // An absolute link to a folder outside the tree. Following it while copying or removing would
    // reach elsewhere/keep.txt, which must survive to the end.
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), dir.file("from/outside")));
    ::chmod(QFile::encodeName(dir.file("from/Files/AB/doc.pdf")).constData(), 0600);
    ::chmod(QFile::encodeName(dir.file("from/Files")).constData(), 0500);  // read-only: still copied into

    // An ordinary user cannot create entries in a folder of mode 0500, so the copied folder can
    // take its final mode only after it has been filled.
    paths::copyEntry(dir.file("from"), dir.file("to"));
    ::chmod(QFile::encodeName(dir.file("from/Files")).constData(), 0700);
    QFile copied(dir.file("to/Files/AB/doc.pdf"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "pdf");
    EXPECT_TRUE(QFile::exists(dir.file("to/.hidden")));
    EXPECT_EQ(QFileInfo(dir.file("to/link")).symLinkTarget(), dir.file("to/Files/AB/doc.pdf"));
    struct stat info {};
    ::stat(QFile::encodeName(dir.file("to/Files/AB/doc.pdf")).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ::stat(QFile::encodeName(dir.file("to/Files")).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0500u);

    // An existing target is never written into.
    EXPECT_THROW(paths::copyEntry(dir.file("from"), dir.file("to")), FileSystemError);
    // A missing source must fail before anything is created, so no empty "other" may remain.
    EXPECT_THROW(paths::copyEntry(dir.file("missing"), dir.file("other")), FileSystemError);
    EXPECT_FALSE(QFile::exists(dir.file("other")));

    // The copy goes again, read-only folder and all, without touching what its link points to.
    ::chmod(QFile::encodeName(dir.file("to/Files")).constData(), 0500);
    // Deleting an entry needs write permission on the folder that holds it, so the 0500 folder has
    // to be made writable before doc.pdf can go.
    paths::removeTree(dir.file("to"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("to")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("from/Files/AB/doc.pdf")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("elsewhere/keep.txt")));
}

// A link standing where a folder is to be created is named with where it leads and what to do.
TEST(PathsTest, CreateFoldersNamesALinkInPlaceOfTheFolder) {
    test::TempDir dir;
    dir.write("datei", "x");
    const QString missing = dir.file("Stick/Bibliothek");
    // symlink() stores its text without checking the target, which is how a link into nowhere can
    // be made.
    ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(),
                        QFile::encodeName(dir.file("insLeere")).constData()),
              0);
    // The text is read relative to the link's own folder, so this link leads to itself and
    // resolving it never ends.
    ASSERT_EQ(::symlink("kreis", QFile::encodeName(dir.file("kreis")).constData()), 0);
    // The link's text is relative, yet the message is expected to show the target as a full path.
    ASSERT_EQ(::symlink("datei", QFile::encodeName(dir.file("aufDatei")).constData()), 0);
    const struct {
        const char* link;
        QString says;
        QString todo;
    } cases[] = {
        {"insLeere", "deren Ziel „" + missing + "“ es nicht gibt", "Bitte schließen Sie den Datenträger an"},
        {"kreis", "die im Kreis auf sich selbst verweist", "Bitte entfernen Sie die Verknüpfung"},
        {"aufDatei", "deren Ziel „" + dir.file("datei") + "“ kein Ordner ist",
         "Bitte entfernen Sie die Verknüpfung"},
    };
    for (const auto& c : cases) {
        const QString link = dir.file(c.link);
        // Asked for the link itself or for a folder below it, the error has to name the link,
        // since that is what the user must deal with.
        for (const QString& asked : {link, link + "/Files"}) {
            try {
                paths::createFolders(asked);
                ADD_FAILURE() << c.link << ": no error";
            } catch (const FileSystemError& error) {
                const QString text = error.errorDescription();
                EXPECT_TRUE(text.startsWith("Der Ordner „" + link +
                                            "“ konnte nicht angelegt werden: An seiner "
                                            "Stelle liegt eine Verknüpfung, " +
                                            c.says + ". " + c.todo))
                    << text.toStdString();
                EXPECT_FALSE(text.contains("bereits eine Datei oder ein Ordner")) << text.toStdString();
            }
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));  // nothing created at the target
}

// A full disk, a quota and a missing right are named in plain words, with the file's name.
TEST(PathsTest, FailuresNameTheFileAndTheirCause) {
    // Codes with the same remedy share one text: disk full and quota reached, or the two codes for
    // a missing right.
    const std::pair<int, QString> cases[] = {
        {ENOSPC, "Nicht genügend freier Speicherplatz"}, {EDQUOT, "Nicht genügend freier Speicherplatz"},
        {EACCES, "Keine Berechtigung"},                  {EPERM, "Keine Berechtigung"},
        {EROFS, "Der Datenträger ist schreibgeschützt"},
    };
    // The errors are built straight from a code, so no such file has to exist and no disk has to
    // be full.
    for (const auto& [code, reason] : cases)
        EXPECT_EQ(FileSystemError::notCopied("/daten/Brief.pdf", code).errorDescription(),
                  "„/daten/Brief.pdf“ konnte nicht kopiert werden (" + reason + ").")
            << code;
}

// Names read from the system keep their bytes, valid UTF-8 or not, and read with U+FFFD for each byte
// of an invalid sequence; every file operation reaches the very file the name was read from.
TEST(PathsTest, NamesThatAreNotUTF8KeepTheirBytes) {
    // The literal is split before "e" because a hex escape takes in every hex digit that follows:
    // "\xdfe" would be one number too large for a char. In "\xc3(\xe2\x82" the lone c3 gives one
    // U+FFFD, "(" stays, and the cut sequence e2 82 gives two.
    const std::pair<QByteArray, QString> cases[] = {
        {"Rechnung-\xff\xfe.pdf", QString::fromUtf8("Rechnung-\uFFFD\uFFFD.pdf")},
        {"Stra\xdf" "e.txt", QString::fromUtf8("Stra\uFFFDe.txt")},             // Latin-1
        {"Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x93\x84.pdf", QString::fromUtf8("Grüße 📄.pdf")},  // valid
        {"\xc3(\xe2\x82", QString::fromUtf8("\uFFFD(\uFFFD\uFFFD")},  // cut and broken sequences
        {"\xc0\xaf\xed\xa0\x80", QString(5, QChar::ReplacementCharacter)},  // overlong, surrogate
        {"\xef\xbf\xbd.txt", QString::fromUtf8("\uFFFD.txt")},  // a real U+FFFD stays one character
    };
    test::TempDir dir;
    for (const auto& [bytes, readable] : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString name = paths::fromNative(bytes);
        // This form must convert back without loss. The readable form cannot, since different
        // bytes may all show as U+FFFD.
        EXPECT_EQ(paths::native(name), bytes);
        EXPECT_EQ(paths::readable(name), readable);
        EXPECT_EQ(paths::native(paths::fromNative("/a/" + bytes + "/b")), "/a/" + bytes + "/b");

        // The file is created from the raw bytes with open(), so its name on disk does not depend
        // on the conversions being tested.
        const QByteArray file = QFile::encodeName(dir.path()) + "/" + bytes;
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        // A listing must give the name in the same form as fromNative, or callers could not
        // compare the two.
        EXPECT_TRUE(paths::entries(dir.path()).contains(name));
        const QString path = dir.path() + "/" + name;
        EXPECT_TRUE(paths::existsAt(path));
        EXPECT_EQ(paths::canonical(path), QFileInfo(dir.path()).canonicalFilePath() + "/" + name);
        // removeTree also takes a single file; the folder is shared by the cases, so each one
        // clears its own entry.
        paths::removeTree(path);
        EXPECT_FALSE(paths::existsAt(path));
    }
}
