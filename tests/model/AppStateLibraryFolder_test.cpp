// What the model does when the library folder is not what it should be: an entry in the place of the
// import folder keeps the library open and is named.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "model/support/ModelFixture.h"
#include "platform/Paths.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

struct AppStateLibraryFolderTest : ModelFixture {
    QString root;
    QStringList toasts;

    AppStateLibraryFolderTest() {
        openLibrary();
        addDocument({.name = "Rechnung"});
        model->reloadAll();
        root = library->rootURL();
        recordToasts(toasts);
        settleBackgroundWork();
    }
};

// An entry in the place of the import folder (here a link that leads back to itself) keeps the
// library open: its documents are listed, the import folder is named as unusable with what to do, and
// once the entry is out of the way the next scan makes the folder and watches it.
TEST_F(AppStateLibraryFolderTest, AnEntryInThePlaceOfTheImportFolderOnlyStopsTheImportFolder) {
    model->closeLibrary();
    library.reset();
    paths::removeTree(root + "/Import");
    ASSERT_TRUE(QFile::link(root + "/Import", root + "/Import"));

    model->openLibrary(root, true);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady()) << model->setupMessage().value_or("").toStdString();
    EXPECT_EQ(model->documents().size(), 1u);
    EXPECT_EQ(model->errorMessage(),
              "Der Importordner „" + paths::abbreviatedHome(root + "/Import") +
                  "“ ist nicht verwendbar: An seiner Stelle liegt eine Verknüpfung, die im Kreis auf sich "
                  "selbst verweist. Alles andere in der Bibliothek funktioniert weiter. Bitte entfernen Sie "
                  "„Import“ aus dem Bibliotheksordner oder benennen Sie es um und wählen Sie dann "
                  "„Importordner jetzt prüfen“; tessora legt den Importordner dann neu an.");
    EXPECT_FALSE(model->watcher());

    // A manual scan says the same; an automatic one says nothing.
    model->clearError();
    model->scanImportFolder(true);
    settleBackgroundWork();
    EXPECT_FALSE(model->errorMessage());
    model->scanImportFolder(false);
    settleBackgroundWork();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains("im Kreis auf sich selbst verweist"));

    model->clearError();
    ASSERT_TRUE(QFile::remove(root + "/Import"));
    model->scanImportFolder(false);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.back(), "Der Importordner ist leer.");
    EXPECT_TRUE(paths::isDirectory(root + "/Import"));
    ASSERT_TRUE(model->watcher());
    EXPECT_TRUE(model->watcher()->isWatching());
    EXPECT_FALSE(model->errorMessage());
}

}  // namespace
}  // namespace tessora::test
