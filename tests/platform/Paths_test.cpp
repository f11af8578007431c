#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FileSystemError.h"
#include "support/TempDir.h"

using namespace tessora;

TEST(PathsTest, ResolvedFollowsLinksAndDotDotAsTheKernelDoes) {
    test::TempDir dir;
    const QString tmp = QFileInfo(dir.path()).canonicalFilePath();
    QDir().mkpath(dir.file("lib/inner"));
    QDir().mkpath(dir.file("other"));
    ASSERT_TRUE(QFile::link(dir.file("lib/inner"), dir.file("other/link")));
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
    EXPECT_TRUE(paths::isSameOrInside("/a/lib/x", "/a/lib/"));
    EXPECT_TRUE(paths::isSameOrInside("/a", "/"));
    EXPECT_FALSE(paths::isSameOrInside("/a/library", "/a/lib"));
    EXPECT_FALSE(paths::isSameOrInside("/a", ""));
}

TEST(PathsTest, AbbreviatedHome) {
    const QString home = QDir::homePath();
    EXPECT_EQ(paths::abbreviatedHome(home), "~");
    EXPECT_EQ(paths::abbreviatedHome(home + "/Dokumente"), "~/Dokumente");
    EXPECT_EQ(paths::abbreviatedHome(home + "x/Dokumente"), home + "x/Dokumente");
    EXPECT_EQ(paths::abbreviatedHome("/srv/x"), "/srv/x");
}

TEST(PathsTest, CreateFolders) {
    test::TempDir dir;
    paths::createFolders(dir.file("a/b"), 0700);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("a/b")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    paths::createFolders(dir.file("a/b"));  // existing: nothing to do

    dir.write("file", "x");
    try {
        paths::createFolders(dir.file("file/sub"));
        ADD_FAILURE() << "no error";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), EEXIST);
        EXPECT_TRUE(error.errorDescription().startsWith("Der Ordner „" + dir.file("file") + "“ konnte nicht"))
            << error.what();
    }
}
