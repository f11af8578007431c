/*
 * Moves real files to a trash folder inside a temporary directory, to which XDG_DATA_HOME is
 * pointed for the length of a test. The results are read from the trash's "files" and "info"
 * folders. The variable and the current folder belong to the whole process, so both are put back
 * at the end for the tests that follow.
 */
#include "platform/SystemTrash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Paths.h"
#include "support/TempDir.h"

using namespace tessora;

TEST(SystemTrash, MissingDataFolderIsCreatedAndLinksGoThemselves) {
    test::TempDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const QString dataHome = dir.file("data-home-not-yet-there");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString cwd = QDir::currentPath();
    // With the current folder inside the temporary one, a trash path wrongly taken as relative
    // would show up as dir/files.
    QDir::setCurrent(dir.path());

    const QString target = dir.write("target.pdf", "t");
    const QString link = dir.file("link.pdf");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(SystemTrash::moveToTrash(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    // isSymLink looks at the entry itself, so this proves that the link was moved and not a copy
    // of its target.
    EXPECT_TRUE(QFileInfo(dataHome + "/Trash/files/link.pdf").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.file("files")));  // never beside the current folder

    // A missing file is reported by the return value, not by an exception.
    EXPECT_FALSE(SystemTrash::moveToTrash(dir.file("missing.pdf")));

    QDir::setCurrent(cwd);
    qputenv("XDG_DATA_HOME", previous);
}

// A name that is not valid UTF-8 goes to the trash under its own bytes, and its entry names the path it
// came from; a second file of that name gets a number.
TEST(SystemTrash, NamesThatAreNotUTF8KeepTheirBytes) {
    test::TempDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const QString dataHome = dir.file("data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString trash = dataHome + "/Trash";

    // Both rounds trash a file of the same name. The first keeps it; the second finds it taken and
    // gets " 2" before the extension.
    for (const QByteArray& entry : {QByteArray("Rechnung-\xff\xfe.pdf"), QByteArray("Rechnung-\xff\xfe 2.pdf")}) {
        // The file is written under a plain name first and then renamed with raw bytes, so the odd
        // name reaches the disk exactly as given.
        const QString path = dir.write("Quelle", "Inhalt");
        const QByteArray bytes = QFile::encodeName(dir.path()) + "/Rechnung-\xff\xfe.pdf";
        ASSERT_EQ(::rename(QFile::encodeName(path).constData(), bytes.constData()), 0);
        ASSERT_TRUE(SystemTrash::moveToTrash(paths::fromNative(bytes)));
        struct stat gone {};
        EXPECT_NE(::lstat(bytes.constData(), &gone), 0);
        const QByteArray trashed = QFile::encodeName(trash) + "/files/" + entry;
        struct stat there {};
        EXPECT_EQ(::lstat(trashed.constData(), &there), 0) << entry.toStdString();
        QFile info(paths::fromNative(QFile::encodeName(trash) + "/info/" + entry + ".trashinfo"));
        ASSERT_TRUE(paths::existsAt(info.fileName()));
        // The descriptor is opened from the name's native bytes and handed to QFile, which then
        // need not encode the name itself; AutoCloseHandle makes QFile close it.
        const int fd = ::open(paths::native(info.fileName()).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(info.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QList<QByteArray> lines = info.readAll().split('\n');
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], "[Trash Info]");
        // Skips the five characters of "Path=". The rest is percent-encoded, and in the second
        // round too it names the original path without the added number.
        EXPECT_EQ(QByteArray::fromPercentEncoding(lines[1].mid(5)), bytes);
        EXPECT_TRUE(lines[2].startsWith("DeletionDate=20")) << lines[2].toStdString();
    }
    qputenv("XDG_DATA_HOME", previous);
}
