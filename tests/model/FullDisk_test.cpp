// A full disk: every copy the program writes fails with the real cause, names the file, leaves nothing
// under a name the user chose and nothing of its own behind, and the library stays as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include "import/ImportService.h"
#include "model/InterruptedOCR.h"
#include "model/support/CommandsSupport.h"
#include "model/support/FakeRecognition.h"
#include "model/support/ModelFixture.h"
#include "platform/Paths.h"
#include "storage/FileStoreError.h"
#include "support/PDFFixtures.h"
#include "support/SmallFileSystem.h"

namespace tessora::test {
namespace {

const QString noSpace = QStringLiteral("Nicht genügend freier Speicherplatz");

struct FullDiskTest : ModelFixture {
    // A small file system of its own at `full`; the test is skipped where none can be mounted.
    SmallFileSystem disk{2 << 20};
    QString full = disk.path();

    void SetUp() override {
        if (!disk.mounted())
            GTEST_SKIP() << disk.why().toStdString() << "; the full-disk behaviour is not tested";
    }

    // A document whose stored file is larger than the small file system.
    qint64 largeDocument() {
        const qint64 id = addDocument({.name = "Gross"});
        storeContent(id, QByteArray(3 << 20, 'x'));
        model->reloadAll();
        return id;
    }
    std::string message() const { return model->errorMessage().value_or("no message").toStdString(); }
    // Everything on the small file system, hidden entries included.
    QStringList onFullDisk() const {
        QStringList found;
        QDirIterator it(full, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(full).relativeFilePath(it.next());
        return found;
    }
};

TEST_F(FullDiskTest, CopiesOutOfTheLibraryFailWithTheCauseAndLeaveNothing) {
    openLibrary();
    const qint64 id = largeDocument();
    struct Case {
        const char* what;
        std::function<void()> run;
        QString expected;  // the message
    };
    const std::vector<Case> cases = {
        {"export of the library",
         [&] {
             panels->openAnswers = {{full}};
             model->exportLibrary();
         },
         "Export fehlgeschlagen: Am Ziel „" + paths::abbreviatedHome(full) +
             "“ ist nicht genügend freier "
             "Speicherplatz für den Export. Bitte geben Sie dort Speicherplatz frei oder wählen Sie ein "
             "anderes Ziel."},
        {"export of one document",
         [&] {
             panels->saveAnswers = {full + "/Gross.pdf"};
             model->exportDocument(*library->document(id));
         },
         "Export fehlgeschlagen: Die Datei „" + paths::abbreviatedHome(full + "/Gross.pdf") +
             "“ konnte nicht geschrieben werden (" + noSpace + ")."},
        {"backup",
         [&] {
             panels->openAnswers = {{full}};
             model->createBackup();
             ASSERT_TRUE(waitUntil([&] { return !model->backupInProgress(); }));
         },
         "Sicherung fehlgeschlagen: Am Ziel „" + paths::abbreviatedHome(full) +
             "“ ist nicht genügend freier "
             "Speicherplatz für die Sicherung. Bitte geben Sie dort Speicherplatz frei oder wählen Sie ein "
             "anderes "
             "Ziel."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->clearError();
        c.run();
        EXPECT_EQ(message(), c.expected.toStdString());
        EXPECT_EQ(onFullDisk(), QStringList{});
    }
    // The library's own file is untouched.
    EXPECT_EQ(FileStore::hash(storedPath(id)),
              FileStore::hash(dir.write("vergleich", QByteArray(3 << 20, 'x'))));
}

TEST_F(FullDiskTest, AnImportThatDoesNotFitLeavesTheLibraryAsItWas) {
    auto onDisk = std::make_shared<Library>(full + "/Bibliothek");
    ImportService importer(onDisk);
    const QString small = dir.write("Quellen/Notiz.txt", "Einkaufsliste Milch Brot");
    const QString large = dir.write("Quellen/Gross.txt", QByteArray(3 << 20, 'x'));
    const ImportFileResult kept = importer.importOne(small, {}, true, false);
    ASSERT_EQ(kept.kind, ImportFileResult::Kind::imported);

    try {
        importer.importOne(large, {}, true, false);
        ADD_FAILURE() << "the import did not fail";
    } catch (const FileStoreError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Die Datei „Gross.txt“ konnte nicht im Bestand angelegt werden (" + noSpace + ").");
    }
    onDisk->close();
    Library reopened(full + "/Bibliothek");
    EXPECT_EQ(reopened.db().scalarInt("SELECT COUNT(*) FROM documents"), 1);
    const LibraryDocument document = *reopened.document(kept.documentID);
    EXPECT_TRUE(reopened.files().existingFile(document.uuid, document.filename));
    QStringList files;
    QDirIterator it(full + "/Bibliothek/Files", QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QFileInfo(it.next()).fileName();
    EXPECT_EQ(files, QStringList{"Notiz.txt"});
}

// An import that the library's disk cannot take says why in German, whichever of its writes met the
// full disk first, never in SQLite's words; nothing of the file stays.
TEST_F(FullDiskTest, AnImportThatDoesNotFitSaysWhyInGerman) {
    const struct {
        const char* what;
        qint64 left;  // bytes left free
        QString line;
    } cases[] = {
        {"no room for the import's marker", 0,
         "Die Datei „a.txt“ konnte nicht im Bestand angelegt werden (" + noSpace + ")."},
        {"room for the marker, none for the record", 4 << 10,
         "„a.txt“ konnte nicht importiert werden: Nicht genügend freier Speicherplatz: Der Datenträger der "
         "Bibliothek ist voll. Bitte geben Sie dort Speicherplatz frei und versuchen Sie es erneut."},
    };
    const QString root = full + "/Bibliothek";
    { Library(root).close(); }
    const QString empty = dir.write("Quellen/a.txt", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto onDisk = std::make_shared<Library>(root);
        disk.fillLeaving(c.left);
        ImportService importer(onDisk);
        const ImportReport report =
            importer.importBatch({empty}, std::nullopt, DocumentState::inbox, false, {}, {});
        EXPECT_EQ(report.failureLines(), QStringList{c.line});
        EXPECT_EQ(onDisk->db().scalarInt("SELECT COUNT(*) FROM documents"), 0);
        disk.empty();
        onDisk->close();
    }
}

// The disk of the library fills while a scan is recognised: neither the searchable file nor the failure
// can be stored. The run's end names the document and the true cause, and the next start does not take
// the failure for a death of the program inside the OCR.
TEST_F(FullDiskTest, AnOCRThatMeetsAFullDiskSaysSoAndIsNoDeathAtTheNextStart) {
    FakeRecognition recognition;
    model = makeModel(testTimings(),
                      [&](AppState::Dependencies& d) { d.recognizePage = recognition.recognizer(); });
    const QString root = full + "/Bibliothek";
    library = std::make_shared<Library>(root);
    model->activate(library, root, true);
    const qint64 scan = addDocument(
        {.name = "Stromrechnung", .file = scannedPDF({ScanPage{QSizeF(200, 80), {"Abschlag"}, 20, 0, 72}})});
    model->reloadAll();

    recognition.hold();
    model->enqueueOCR({scan}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));
    disk.fillLeaving(0);
    recognition.release();
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    const LibraryDocument stored = *library->document(scan);
    const QString said = stored.ocrStatus == "failed" ? stored.ocrError : model->errorMessage().value_or("");
    EXPECT_TRUE(said.contains(noSpace)) << said.toStdString();
    if (stored.ocrStatus != "failed") EXPECT_TRUE(said.contains("„Stromrechnung“")) << said.toStdString();

    model->closeLibrary();
    disk.empty();
    model->openLibrary(root, true);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    library = model->library();
    EXPECT_NE(library->document(scan)->ocrError, InterruptedOCR::reason());
}

}  // namespace
}  // namespace tessora::test
