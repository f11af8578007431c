#include "platform/SystemTrash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/TempDir.h"

using namespace tessora;

TEST(SystemTrash, MissingDataFolderIsCreatedAndLinksGoThemselves) {
    test::TempDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const QString dataHome = dir.file("data-home-not-yet-there");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());

    const QString target = dir.write("target.pdf", "t");
    const QString link = dir.file("link.pdf");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(SystemTrash::moveToTrash(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(dataHome + "/Trash/files/link.pdf").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.file("files")));  // never beside the current folder

    EXPECT_FALSE(SystemTrash::moveToTrash(dir.file("missing.pdf")));

    QDir::setCurrent(cwd);
    qputenv("XDG_DATA_HOME", previous);
}
