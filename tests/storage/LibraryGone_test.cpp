// A library folder that goes while its library is open: the library tells that it is no longer the
// folder it opened, makes nothing again at the old place, and copies nothing of it as a backup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "platform/Paths.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;
using tessora::test::TempDir;

namespace {

struct Going {
    const char* name;
    std::function<void(const QString& root)> go;
};

// The ways a library folder goes while open: deleted, moved away, moved away with an empty folder of
// the same name made in its place.
const std::vector<Going> ways = {
    {"deleted", [](const QString& root) { paths::removeTree(root); }},
    {"moved", [](const QString& root) { ASSERT_TRUE(QDir().rename(root, root + "-verschoben")); }},
    {"replaced",
     [](const QString& root) {
         ASSERT_TRUE(QDir().rename(root, root + "-verschoben"));
         ASSERT_TRUE(QDir().mkpath(root));
     }},
};

// The entries at the old place afterwards, "-" when nothing is there.
QString leftAt(const QString& root) {
    if (!paths::existsAt(root)) return "-";
    return paths::entries(root).join(',');
}

TEST(LibraryGone, TheLibraryTellsThatItsFolderIsGoneAndMakesNothingThere) {
    for (const Going& way : ways) {
        TempDir dir;
        const QString root = dir.file("Bibliothek");
        Library library(root);
        const QString source = dir.write("brief.txt", "Brief vom Amt");
        EXPECT_TRUE(library.folderIsThere()) << way.name;
        const QString before = leftAt(root);

        way.go(root);
        EXPECT_FALSE(library.folderIsThere()) << way.name;
        EXPECT_EQ(library.goneText(), "Der Bibliotheksordner „" + paths::abbreviatedHome(root) +
                                          "“ ist nicht mehr da: Er wurde gelöscht, verschoben oder sein "
                                          "Datenträger entfernt.")
            << way.name;

        // Neither a stored file nor a backup is made of what is no longer there.
        EXPECT_THROW(library.files().store(source, "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9", "brief.txt"),
                     FileStoreError)
            << way.name;
        try {
            library.makeBackup(dir.file("Sicherung"));
            ADD_FAILURE() << way.name << ": backed up";
        } catch (const UserError& error) {
            EXPECT_EQ(error.errorDescription(), library.goneText()) << way.name;
        }
        EXPECT_FALSE(paths::existsAt(dir.file("Sicherung"))) << way.name;
        EXPECT_EQ(leftAt(root), std::string(way.name) == "replaced" ? QString() : QString("-")) << way.name;
        // What was moved is the library, whole.
        if (std::string(way.name) != "deleted") {
            EXPECT_EQ(leftAt(root + "-verschoben"), before) << way.name;
        }
    }
}

}  // namespace
