// Names that exFAT refuses, on a real exFAT stick: new files get names it takes, an export writes
// only such names, and a backup or restore of a file kept under an earlier name says which file and
// why, instead of a missing file.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include "import/ImportService.h"
#include "model/support/CommandsSupport.h"
#include "model/support/ModelFixture.h"
#include "platform/Paths.h"
#include "support/ExfatStick.h"

namespace tessora::test {
namespace {

// The names of the documents, each with a character exFAT refuses.
const QStringList refusedNames = {"Frage?", "Stern*", "Zitat \"x\"", "a<b>c", "Rohr|Leitung"};

struct ExfatNamesTest : ModelFixture {
    ExfatStick stick;

    void SetUp() override {
        if (!stick.mounted()) GTEST_SKIP() << stick.why().toStdString() << "; names on exFAT are not tested";
    }

    std::string message() const { return model->errorMessage().value_or("no message").toStdString(); }
    // A document whose stored file keeps a name from before, one exFAT refuses.
    qint64 documentUnderEarlierName() {
        const qint64 id = addDocument({.name = "Frage?", .ext = "txt", .file = "Warum?"});
        EXPECT_TRUE(storedPath(id).endsWith("/Frage?.txt"));
        return id;
    }
    // The text of a copy the stick refused because of the name of the stored file of `id`.
    QString refusedCopy(qint64 id) {
        return "„" + paths::abbreviatedHome(storedPath(id)) +
               "“ konnte nicht kopiert werden: Das Dateisystem am Ziel erlaubt den Namen „Frage?.txt“ nicht, weil "
               "er das Zeichen „?“ enthält. Bitte wählen Sie ein Ziel mit einem Linux-Dateisystem wie ext4.";
    }
};

TEST_F(ExfatNamesTest, ALibraryOnTheStickTakesFilesWhoseNamesItRefuses) {
    auto onStick = std::make_shared<Library>(stick.path() + "/Bibliothek");
    ImportService importer(onStick);
    QStringList stored;
    for (const QString& name : refusedNames) {
        SCOPED_TRACE(name.toStdString());
        const QString source = dir.write("Quellen/" + name + ".txt", name.toUtf8());
        const ImportFileResult result = importer.importOne(source, {}, true, false);
        ASSERT_EQ(result.kind, ImportFileResult::Kind::imported);
        const LibraryDocument document = *onStick->document(result.documentID);
        EXPECT_EQ(document.name, name);  // the document keeps its name; only its file's name changes
        const auto file = onStick->files().existingFile(document.uuid, document.filename);
        ASSERT_TRUE(file);
        stored << QFileInfo(*file).fileName();
    }
    EXPECT_EQ(stored, (QStringList{"Frage-.txt", "Stern-.txt", "Zitat -x-.txt", "a-b-c.txt", "Rohr-Leitung.txt"}));
}

TEST_F(ExfatNamesTest, AnExportOntoTheStickWritesEveryDocumentUnderANameItTakes) {
    openLibrary();
    for (const QString& name : refusedNames) addDocument({.name = name, .ext = "txt"});
    addDocument({.name = "Plan",
                 .state = DocumentState::filed,
                 .folder = addGroup("CON", addGroup("Rohr|Leitung?")),
                 .ext = "txt"});
    model->reloadAll();

    panels->openAnswers = {{stick.path()}};
    model->exportLibrary();
    ASSERT_TRUE(model->toast()) << message();
    const QStringList made = entriesOf(stick.path());
    ASSERT_EQ(made.size(), 1) << message();
    EXPECT_EQ(filesBelow(stick.path() + "/" + made[0]),
              (QStringList{"Posteingang/Frage-.txt", "Posteingang/Rohr-Leitung.txt", "Posteingang/Stern-.txt",
                           "Posteingang/Zitat -x-.txt", "Posteingang/a-b-c.txt", "Rohr-Leitung-/_CON/Plan.txt",
                           "metadaten.csv"}));

    // One document to a name of the user's choice: the name proposed is one the stick takes.
    const qint64 id = documentUnderEarlierName();
    model->clearError();
    panels->saveAnswers = {stick.path() + "/Antwort.txt", stick.path() + "/Frage?.txt"};
    model->exportDocument(*library->document(id));
    EXPECT_EQ(panels->saveRequests.back().nameFieldValue, "Frage-.txt");
    EXPECT_FALSE(model->errorMessage()) << message();
    model->exportDocument(*library->document(id));
    EXPECT_EQ(message(), ("Export fehlgeschlagen: Die Datei „" + paths::abbreviatedHome(stick.path()) +
                          "/Frage?.txt“ konnte nicht geschrieben werden: Das Dateisystem am Ziel erlaubt den Namen "
                          "„Frage?.txt“ nicht, weil er das Zeichen „?“ enthält. Bitte wählen Sie einen anderen Namen.")
                             .toStdString());
    EXPECT_TRUE(entriesOf(stick.path()).contains("Antwort.txt"));
}

TEST_F(ExfatNamesTest, ABackupOrRestoreOntoTheStickNamesTheFileWhoseNameItRefuses) {
    openLibrary();
    addDocument({.name = "Brief", .ext = "txt"});
    model->reloadAll();
    // Without such a name the stick takes the backup.
    panels->openAnswers = {{stick.path()}};
    model->createBackup();
    ASSERT_TRUE(waitUntil([&] { return !model->backupInProgress(); }));
    ASSERT_FALSE(model->errorMessage()) << message();
    ASSERT_EQ(entriesOf(stick.path()).size(), 1);
    paths::removeTree(stick.path() + "/" + entriesOf(stick.path())[0]);

    const qint64 id = documentUnderEarlierName();
    model->reloadAll();
    panels->openAnswers = {{stick.path()}};
    model->createBackup();
    ASSERT_TRUE(waitUntil([&] { return !model->backupInProgress(); }));
    EXPECT_EQ(message(), ("Sicherung fehlgeschlagen: " + refusedCopy(id)).toStdString());
    EXPECT_EQ(entriesOf(stick.path()), QStringList{});

    // A backup elsewhere holds the name; restored onto the stick, the same file is named.
    const QString backup = dir.file("Sicherung");
    library->makeBackup(backup);
    model->clearError();
    panels->openAnswers = {{backup}, {stick.path()}};
    model->restoreBackup();
    const QString inBackup = backup + storedPath(id).mid(library->rootURL().size());
    EXPECT_EQ(message(),
              ("Wiederherstellung fehlgeschlagen: " + refusedCopy(id).replace(paths::abbreviatedHome(storedPath(id)),
                                                                               paths::abbreviatedHome(inBackup)))
                  .toStdString());
    EXPECT_EQ(entriesOf(stick.path()), QStringList{});
    EXPECT_EQ(model->library().get(), library.get());
}

}  // namespace
}  // namespace tessora::test
