/*
 * Checks how the model picks, creates, opens and adopts a library folder during setup. The tests
 * share one pattern: propose a path or queue a panel answer, call the model, wait for the opening
 * to end, then compare the setup message and the state of the disk. Adoption also runs in the
 * background, so its work has to be settled before the opening can be awaited. Hash snapshots of
 * whole folders, taken before and after, show that refusals and failures leave files as they were.
 * The last tests call the copy routine directly and expect exceptions instead of messages.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>

#include "model/ModelTasks.h"
#include "model/support/ModelFixture.h"
#include "platform/Leftovers.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

// Compared in full with the setup message, both alone and as the first of two lines, so a change
// of wording in the model has to be repeated here.
const QString cloudWarning = QStringLiteral(
    "Cloud-Ordner (iCloud, Dropbox, OneDrive, Google Drive) sind für die Datenbank nicht geeignet. Bitte "
    "wählen Sie einen lokalen Ordner.");
const QString foreignFilesWarning = QStringLiteral(
    "Der Ordner enthält bereits Dateien aus einer früheren oder unvollständigen Bibliothek. Bitte einen "
    "leeren Ordner wählen oder die Datenbank reparieren.");

// Every entry below a folder with the hash of its content (folders with an empty text).
QMap<QString, QByteArray> contents(const QString& folder) {
    // A QMap keeps its keys sorted, so two snapshots compare equal whatever order the file system
    // lists the entries in, and keys() can be checked against a fixed list.
    QMap<QString, QByteArray> result;
    // Hidden entries have to be listed too: a stray .DS_Store or a dot-named working folder would
    // otherwise escape the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray hash;
        // A file that cannot be opened keeps the empty text, just like a folder.
        if (QFile file(path); it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        // Keys are relative to the folder, such as "Files/ab/x", so tests can look up an entry
        // without knowing the temporary path.
        result.insert(QDir(folder).relativeFilePath(path), hash);
    }
    return result;
}

struct AppStateSetupTest : ModelFixture {
    // Proposes `path` in the setup view as a chosen folder would.
    void propose(const QString& path) { model->setSetupSelectedPath(path); }

    // Runs an adoption to its end.
    void adopt() {
        model->adoptLegacyLibraryAtSetupPath();
        // The copy comes first and the opening follows from it, so waiting for the opening alone
        // could look before there is one.
        settleBackgroundWork();
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, so it
        // still has to check the outcome itself.
        ASSERT_TRUE(openingEnds());
    }
};

TEST_F(AppStateSetupTest, TheLocationCheckIsKeptPerPath) {
    const QString folder = dir.file("Neu");
    propose(folder);
    EXPECT_FALSE(model->setupCheck().isExistingLibrary);
    makeClosedLibrary(folder);
    EXPECT_FALSE(model->setupCheck().isExistingLibrary);  // the same path: the kept answer
    // A trailing slash does not make a new path: had the check run again here, it would have found
    // the library made above.
    propose(folder + "/");
    EXPECT_FALSE(model->setupCheck().isExistingLibrary);  // the same folder
    // Proposing another folder gives up the kept answer, so the return to the first one looks at
    // the disk again and now finds the library.
    propose(dir.path());
    EXPECT_FALSE(model->setupCheck().isExistingLibrary);
    propose(folder);
    EXPECT_TRUE(model->setupCheck().isExistingLibrary);
}

TEST_F(AppStateSetupTest, ChoosingAFolderProposesWhereTheLibraryWillBe) {
    const QString library = makeClosedLibrary(dir.file("Bibliothek"));
    // Writing the file also makes its folder. Dropping the last part of the path turns
    // ".../Voll/Notizen.txt" into ".../Voll".
    const QString full = dir.write("Voll/Notizen.txt", "x").section('/', 0, -2);
    const QString empty = dir.file("Leer");
    QDir().mkpath(empty);
    const QString cloud = dir.file("Dropbox/Archiv");
    QDir().mkpath(cloud);
    QDir().mkpath(dir.file("Vorschlag"));
    struct Case {
        QString chosen, proposed;
        // No value means that the message must be gone after choosing, not that it is left
        // unchecked.
        std::optional<QString> message;
    };
    for (const Case& c :
         {Case{library, library, std::nullopt},
          Case{full, full + "/tessora",
               "Der gewählte Ordner ist nicht leer. Die Bibliothek wird im Unterordner „tessora“ angelegt."},
          Case{empty, empty, std::nullopt}, Case{cloud, cloud, cloudWarning}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        // An old message is set each time, so the cases that expect none prove that choosing
        // clears it.
        model->setSetupMessage("vorher");
        // "Vorschlag" exists but "Bibliothek" in it does not, so the panel should start in
        // "Vorschlag". This is checked after the loop on the last request.
        propose(dir.file("Vorschlag/Bibliothek"));
        model->setupCheck();  // fills the cache, which choosing empties
        // The answer has to be queued before the model asks. An empty list stands for a cancelled
        // panel.
        panels->openAnswers.push_back({c.chosen});
        model->chooseSetupFolder();
        EXPECT_EQ(model->setupSelectedPath(), c.proposed);
        EXPECT_EQ(model->setupMessage(), c.message);
    }
    const PlatformPanels::OpenPanel& asked = panels->openRequests.back();
    EXPECT_FALSE(asked.canChooseFiles);
    EXPECT_TRUE(asked.canChooseFolders);
    EXPECT_FALSE(asked.allowsMultipleSelection);
    EXPECT_EQ(asked.message, "Ordner für die tessora-Bibliothek wählen");
    EXPECT_EQ(asked.prompt, "Auswählen");
    EXPECT_EQ(asked.startFolder, dir.file("Vorschlag"));

    // A proposal whose folders are not there yet (a home folder without "Dokumente"): the panel starts
    // in the nearest folder that is, never in the program's working folder.
    for (const auto& [proposal, start] :
         {std::pair(dir.file("Fehlt/Bibliothek"), dir.path()),
          std::pair(QDir::homePath() + "/Fehlt/Dokumente/tessora", QDir::homePath())}) {
        propose(proposal);
        panels->openAnswers.push_back({});
        model->chooseSetupFolder();
        EXPECT_EQ(panels->openRequests.back().startFolder, start) << proposal.toStdString();
    }

    // A cancelled panel changes nothing.
    model->setSetupMessage("vorher");
    propose(dir.file("Vorschlag/Bibliothek"));
    panels->openAnswers.push_back({});
    model->chooseSetupFolder();
    EXPECT_EQ(model->setupSelectedPath(), dir.file("Vorschlag/Bibliothek"));
    EXPECT_EQ(model->setupMessage(), "vorher");
}

TEST_F(AppStateSetupTest, CreatingAtTheProposedFolder) {
    // A cloud folder: every error and warning, one per line, and nothing made.
    const QString cloud = dir.write("Dropbox/Archiv/alt.txt", "x").section('/', 0, -2);
    // This folder breaks two rules at once: "Dropbox" is part of its path, and it already holds
    // alt.txt. Both texts are therefore expected, the cloud warning first.
    propose(cloud);
    model->createLibraryAtSetupPath();
    ASSERT_TRUE(openingEnds());
    EXPECT_EQ(model->setupMessage(), cloudWarning + "\n" + foreignFilesWarning);
    EXPECT_FALSE(QFileInfo::exists(cloud + "/tessora.sqlite"));
    EXPECT_FALSE(model->libraryReady());

    // The subfolder proposed inside a folder of other files is made.
    const QString full = dir.write("Voll/Notizen.txt", "x").section('/', 0, -2);
    panels->openAnswers.push_back({full});
    model->chooseSetupFolder();
    model->createLibraryAtSetupPath();
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    EXPECT_EQ(model->library()->rootURL(), full + "/tessora");
    EXPECT_EQ(model->settings()->libraryRootPath(), full + "/tessora");
    // Choosing the full folder had set the note about the subfolder; a successful creation takes
    // it away again.
    EXPECT_FALSE(model->setupMessage());
    // Closed so that the readiness checked below can only come from the second library.
    model->closeLibrary();

    // A folder that holds a library is opened, not made anew.
    const QString existing = makeClosedLibrary(dir.file("Bibliothek"), 2);
    propose(existing);
    model->createLibraryAtSetupPath();
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    // The two documents the library was made with show that it was opened and not replaced by an
    // empty one.
    EXPECT_EQ(model->documents().size(), 2u);
}

TEST_F(AppStateSetupTest, OpeningAtTheProposedFolderNeedsALibraryThatPassesTheCheck) {
    const QString empty = dir.file("Leer");
    propose(empty);
    model->openLibraryAtSetupPath();
    ASSERT_TRUE(openingEnds());
    EXPECT_EQ(model->setupMessage(), "Im gewählten Ordner wurde keine tessora-Bibliothek gefunden.");

    // A library in a place the check forbids is not opened either.
    const QString cloud = makeClosedLibrary(dir.file("Dropbox/Bibliothek"));
    // The library here is real, yet the answer is the same as for a folder without one: the
    // location alone rules it out.
    propose(cloud);
    model->openLibraryAtSetupPath();
    ASSERT_TRUE(openingEnds());
    EXPECT_EQ(model->setupMessage(), "Im gewählten Ordner wurde keine tessora-Bibliothek gefunden.");
    EXPECT_FALSE(model->libraryReady());

    // Opening errors are shown as they are.
    const QString held = makeClosedLibrary(dir.file("Belegt"));
    // A named object keeps the library open until the test ends. A temporary would close it again
    // before the model tries.
    const Library holder(held);
    propose(held);
    model->openLibraryAtSetupPath();
    ASSERT_TRUE(openingEnds());
    EXPECT_EQ(model->setupMessage(), "Die Bibliothek ist bereits in einer anderen tessora-Instanz geöffnet.");
    EXPECT_FALSE(model->libraryReady());
}

TEST_F(AppStateSetupTest, ChoosingAnExistingLibrary) {
    // Placed under the home folder so that the message has to show the path shortened to
    // "~/Irgendwo".
    const QString notALibrary = QDir::homePath() + "/Irgendwo";
    QDir().mkpath(notALibrary);
    panels->openAnswers.push_back({notALibrary});
    model->chooseExistingLibrary();
    ASSERT_TRUE(openingEnds());
    EXPECT_EQ(model->setupSelectedPath(), notALibrary);
    EXPECT_EQ(model->setupMessage(), "Im Ordner „~/Irgendwo“ wurde keine tessora-Bibliothek gefunden.");
    const PlatformPanels::OpenPanel& asked = panels->openRequests.back();
    EXPECT_EQ(asked.message, "Bestehende tessora-Bibliothek suchen");
    EXPECT_EQ(asked.prompt, "Öffnen");
    // Unlike the panel for a new library, this one suggests no folder to start in.
    EXPECT_FALSE(asked.startFolder);
    EXPECT_TRUE(asked.canChooseFolders && !asked.canChooseFiles && !asked.allowsMultipleSelection);

    // Cancelling keeps the path chosen before, even though that path held no library.
    panels->openAnswers.push_back({});
    model->chooseExistingLibrary();
    ASSERT_TRUE(openingEnds());
    EXPECT_EQ(model->setupSelectedPath(), notALibrary);

    const QString library = makeClosedLibrary(dir.file("Bibliothek"));
    panels->openAnswers.push_back({library});
    model->chooseExistingLibrary();
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    EXPECT_EQ(model->settings()->libraryRootPath(), library);
    // This folder was made directly under the home folder, not through dir, so the test removes it
    // itself.
    QDir(notALibrary).removeRecursively();
}

TEST_F(AppStateSetupTest, AdoptionCopiesTheOldLibraryAndOpensTheCopy) {
    const QString legacy = makeLegacyLibrary(2);
    StoredDocumentFile stored;
    {
        // One stored file, and no import folder (the copy gets an empty one).
        Library old(legacy);
        // The record is kept beyond this block because its uuid and file name are needed to find
        // the copied file at the end. The block itself closes the old library, which an adoption
        // would refuse while it is open.
        stored = old.storedFiles(1).front();
        old.files().store(dir.write("quelle.pdf", "%PDF-1.4\n%%EOF\n"), stored.uuid, stored.filename);
    }
    QDir(legacy + "/Import").removeRecursively();
    // Taken after the last change to the old library, so any later difference would come from the
    // adoption.
    const QMap<QString, QByteArray> before = contents(legacy);
    // Starting the model is what makes it notice the old library; before that an adoption request
    // does nothing.
    model->start();
    ASSERT_EQ(model->legacyLibraryURL(), legacy);

    // The target holds only what a library's folder may: an empty import folder, a stray journal.
    const QString target = dir.file("Ziel");
    QDir().mkpath(target + "/Import");
    dir.write("Ziel/tessora.sqlite-wal", "alter Rest");
    // What an adoption cut short left beside the target goes.
    const QString cutShort = ".tessora-adoption-" + uuid::newText();
    dir.write(cutShort + "/tessora.sqlite", "halb");
    dir.write(cutShort + "/" + leftovers::markerName, "");
    propose(target);
    model->adoptLegacyLibraryAtSetupPath();
    EXPECT_EQ(model->setupMessage(), "Die bestehende Bibliothek wird übernommen …");
    // A second request while the copy runs is refused and keeps the first one's message.
    const QString second = dir.file("Zweites Ziel");
    propose(second);
    model->adoptLegacyLibraryAtSetupPath();
    EXPECT_EQ(model->setupMessage(), "Die bestehende Bibliothek wird übernommen …");
    settleBackgroundWork();
    ASSERT_TRUE(openingEnds());

    ASSERT_TRUE(model->libraryReady()) << model->setupMessage().value_or("").toStdString();
    // The copy goes to the folder proposed when the adoption was requested, although another path
    // has been proposed since.
    EXPECT_EQ(model->library()->rootURL(), target);
    EXPECT_EQ(model->settings()->libraryRootPath(), target);
    EXPECT_EQ(model->documents().size(), 2u);
    // The old library is no longer offered once adopted, even though its files stay on disk.
    EXPECT_FALSE(model->legacyLibraryURL());
    EXPECT_FALSE(model->setupMessage());
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo(target + "/Import").isDir());
    // The journal may be absent, which gives an empty value, or newly written by the opened
    // library. Only the old content must not survive, since it does not belong to the copied
    // database.
    EXPECT_NE(contents(target).value("tessora.sqlite-wal"),
              QCryptographicHash::hash("alter Rest", QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(model->library()->files().existingFile(stored.uuid, stored.filename));
    // No working folder is left, neither beside the target nor in it.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(".tessora"),
        QStringList());
    EXPECT_EQ(QDir(target).entryList(QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).filter("adoption"),
              QStringList());
    // The comparison covers hidden entries and added files as well, so even a leftover journal in
    // the old folder would fail it.
    EXPECT_EQ(contents(legacy), before);
}

TEST_F(AppStateSetupTest, AFailedAdoptionLeavesTheTargetAndTheOldLibraryAsTheyWere) {
    const QString legacy = makeLegacyLibrary();
    model->start();
    const QString target = dir.file("Ziel");
    QDir().mkpath(target + "/Import");
    // A .DS_Store does not count as foreign content: the adoption gets past the check for an empty
    // folder and fails later, for the reasons tested below.
    dir.write("Ziel/.DS_Store", "schon da");
    const QMap<QString, QByteArray> targetBefore = contents(target);
    propose(target);

    // The old library opened elsewhere: refused before anything is copied.
    {
        const Library running(legacy);
        // Taken while the library is open, and compared before it closes, because opening and
        // closing may themselves change files in the folder.
        const QMap<QString, QByteArray> legacyBefore = contents(legacy);
        adopt();
        EXPECT_EQ(model->setupMessage(),
                  "Die Übernahme ist fehlgeschlagen: Die Bibliothek ist bereits in einer anderen "
                  "tessora-Instanz geöffnet.");
        EXPECT_EQ(contents(legacy), legacyBefore);
    }
    EXPECT_EQ(contents(target), targetBefore);

    // A copy that fails its check.
    QFile::remove(legacy + "/tessora.sqlite");
    dir.write("defekt", "keine Datenbank, nur Text, der lang genug ist, um wie eine Datei auszusehen");
    // QFile::copy does not overwrite, so the real database had to be removed first.
    QFile::copy(dir.file("defekt"), legacy + "/tessora.sqlite");
    // A new snapshot is needed, because the database has just been replaced on purpose.
    const QMap<QString, QByteArray> legacyBefore = contents(legacy);
    adopt();
    ASSERT_TRUE(model->setupMessage());
    // Only the start is compared, as details may follow. The path named is that of the old
    // library, not of the working copy.
    EXPECT_TRUE(model->setupMessage()->startsWith("Die Übernahme ist fehlgeschlagen: Die Datei „" +
                                                  paths::abbreviatedHome(legacy) +
                                                  "/tessora.sqlite“ ist keine lesbare Datenbank"))
        << model->setupMessage()->toStdString();
    EXPECT_EQ(contents(target), targetBefore);
    EXPECT_EQ(contents(legacy), legacyBefore);
    // After a failure the old library is still offered, so the adoption can be tried again.
    EXPECT_EQ(model->legacyLibraryURL(), legacy);
    EXPECT_FALSE(model->libraryReady());
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(".tessora"),
        QStringList());
}

TEST_F(AppStateSetupTest, AdoptionOnlyIntoAnEmptyFolder) {
    makeLegacyLibrary();
    // Without a library at the old location nothing happens.
    propose(dir.file("Ziel"));
    // The old library is on disk, but the model has not been started and so does not know of it.
    model->adoptLegacyLibraryAtSetupPath();
    EXPECT_FALSE(model->setupMessage());
    EXPECT_EQ(backgroundWorkInFlight(model.get()), 0);

    model->start();
    const QString full = dir.write("Voll/Notizen.txt", "x").section('/', 0, -2);
    propose(full);
    model->adoptLegacyLibraryAtSetupPath();
    EXPECT_EQ(model->setupMessage(), "Bitte wählen Sie für die Übernahme einen leeren Ordner.");
    const QString cloud = dir.file("Dropbox/Ziel");
    propose(cloud);
    model->adoptLegacyLibraryAtSetupPath();
    EXPECT_EQ(model->setupMessage(), cloudWarning);
    // Both refusals are decided before any background work starts, so there is nothing to wait
    // for.
    EXPECT_EQ(backgroundWorkInFlight(model.get()), 0);

    // A folder that already holds a library is opened; nothing is copied.
    const QString existing = makeClosedLibrary(dir.file("Bibliothek"), 3);
    propose(existing);
    adopt();
    ASSERT_TRUE(model->libraryReady());
    EXPECT_EQ(model->documents().size(), 3u);
    // Opening another library is not an adoption, so the old one remains on offer.
    EXPECT_TRUE(model->legacyLibraryURL());
}

TEST_F(AppStateSetupTest, TheCopyNeverWritesIntoTheOldLibrary) {
    const QString legacy = makeLegacyLibrary();
    const QMap<QString, QByteArray> before = contents(legacy);
    try {
        AppState::copyLegacyLibrary(legacy, legacy + "/Kopie");
        // Reached only if nothing was thrown. The exception is caught by hand because its text is
        // checked too.
        ADD_FAILURE() << "copied into itself";
    } catch (const LibraryLocationError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Die Bibliothek kann nicht in ihren eigenen Ordner übernommen werden.");
    }
    // Even an empty "Kopie" folder would show up here as an extra entry.
    EXPECT_EQ(contents(legacy), before);

    // A target whose store is not empty.
    const QString target = dir.file("Ziel");
    dir.write("Ziel/Files/ab/x", "fremd");
    EXPECT_THROW(AppState::copyLegacyLibrary(legacy, target), LibraryLocationError);
    // Nothing was added beside the foreign file: these are its two parent folders and the file
    // itself, in sorted order.
    EXPECT_EQ(contents(target).keys(), QStringList({"Files", "Files/ab", "Files/ab/x"}));
}

// A file that reaches the target's import folder while the copy runs (a scanner writes there), under
// any name, is never taken away with the working folder: the adoption stops and leaves it in place.
TEST_F(AppStateSetupTest, AFileThatArrivesInTheTargetsImportFolderStays) {
    const QString legacy = makeLegacyLibrary();
    // The byte 0xff cannot occur in valid UTF-8, so the second name tests that file names survive
    // the way through QString and back.
    for (const QByteArray& name : {QByteArray("Scan.pdf"), QByteArray("Scan-\xff.pdf")}) {
        // The names are 8 and 10 bytes long, which gives each round its own target, "Ziel-8" and
        // "Ziel-10".
        const QString target = dir.file("Ziel-" + QString::number(name.size()));
        QDir().mkpath(target + "/Import");
        const QString arrived = target + "/Import/" + paths::fromNative(name);
        // The native bytes go straight to the system call, and O_EXCL makes it fail if the file is
        // already there.
        const int fd = ::open(paths::native(arrived).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "%PDF-1.4 neu", 12), 12);
        ::close(fd);

        // The copy routine is called without the model, so it has to notice the file by itself.
        EXPECT_THROW(AppState::copyLegacyLibrary(legacy, target), LibraryLocationError) << name.constData();
        EXPECT_EQ(paths::entries(target), QStringList{"Import"}) << name.constData();
        EXPECT_EQ(paths::entries(target + "/Import"), QStringList{paths::fromNative(name)})
            << name.constData();
        struct stat info {};
        // Asking the system by the original bytes shows that the file is still there under exactly
        // the name it arrived with.
        EXPECT_EQ(::stat(paths::native(arrived).constData(), &info), 0) << name.constData();
        EXPECT_EQ(info.st_size, 12) << name.constData();
    }
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(".tessora"),
        QStringList());
}

}  // namespace
}  // namespace tessora::test
