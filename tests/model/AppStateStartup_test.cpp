/*
 * Checks how the model opens, activates and closes a library: which folder a start picks, what the
 * setup view is told when an opening fails, what activation resets and what closing waits for. The
 * libraries on disk are mostly made and closed again before the model opens them, since a library
 * that is still held is refused to a second opening. An opening runs in the background, so a test
 * calls start, openLibrary or createLibrary, waits for openingEnds() and only then reads the
 * model's state. The closing tests put work of their own on the pool and reach the model's flags
 * and task handles through ModelTestAccess, to see which work is cancelled, how long closing waits
 * and what a late step can still write.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "model/BackgroundPools.h"
#include "model/ModelTasks.h"
#include "model/support/ModelFixture.h"
#include "model/support/ModelTestAccess.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "storage/FileStore.h"
#include "storage/LibraryError.h"
#include "support/Printers.h"
#include "support/SmallFileSystem.h"
#include "text/PDFVerdicts.h"

namespace tessora::test {
namespace {

// Sets an environment variable for one test and restores what was there before.
class ScopedEnvironment {
public:
    // Reads the old state in the initialiser list, before the body overwrites the variable. The
    // name is kept as a bare pointer, so it has to outlive the object; the string literals used
    // here do.
    ScopedEnvironment(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        qputenv(name, value.toUtf8());
    }
    // A variable that was unset is removed again and not set to an empty text, so code that asks
    // whether it is set gets the same answer as before.
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    // Needed beside previous_ because qgetenv gives an empty array both for an unset variable and
    // for one set to nothing.
    bool had_;
    QByteArray previous_;
};

// Reads through whichever model is current. After `model = makeModel(...)` it therefore shows what
// the new model's settings hold, not what the old one remembered.
struct AppStateStartupTest : ModelFixture {
    QString settingsRoot() const { return model->settings()->libraryRootPath(); }
};

// The models made one after another share the stored settings: the folder is saved through the
// second one only, and the third and fourth find it there without being told.
TEST_F(AppStateStartupTest, StartUpChoosesTheLibraryFolder) {
    // This library exists on disk, but no setting names it yet. The first start must therefore not
    // find it and has only the default folder to propose.
    const QString saved = makeClosedLibrary(dir.file("Gespeichert"));

    // Without a saved folder: the setup view proposes the default folder.
    model->start();
    ASSERT_TRUE(openingEnds());
    EXPECT_FALSE(model->libraryReady());
    EXPECT_FALSE(model->library());
    EXPECT_EQ(model->setupSelectedPath(), LibraryLocation::defaultURL());
    EXPECT_FALSE(model->setupMessage());

    // The saved folder is opened and activated.
    model = makeModel(testTimings());
    model->settings()->setLibraryRootPath(saved);
    model->start();
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    EXPECT_EQ(model->library()->rootURL(), saved);
    EXPECT_EQ(model->documents().size(), 1u);
    EXPECT_FALSE(model->settings()->runtimeLibraryRootPath());
    // The assignment below builds the next model before it destroys this one, so the library is
    // closed explicitly to leave its folder free for the next opening.
    model->closeLibrary();

    // An empty TESSORA_LIBRARY_DIR counts as unset.
    {
        const ScopedEnvironment variable("TESSORA_LIBRARY_DIR", "");
        model = makeModel(testTimings());
        model->start();
        ASSERT_TRUE(openingEnds());
        ASSERT_TRUE(model->libraryReady());
        EXPECT_EQ(model->library()->rootURL(), saved);
        model->closeLibrary();
    }

    // A missing folder in TESSORA_LIBRARY_DIR gets a new library for this run only.
    const QString runtime = dir.file("Nur/für/diesen/Lauf");
    {
        // The variable is set only until the opening has ended. The checks after the block run
        // with the old environment, so they show that the model itself keeps the folder of this
        // run.
        const ScopedEnvironment variable("TESSORA_LIBRARY_DIR", runtime);
        model = makeModel(testTimings());
        model->start();
        ASSERT_TRUE(openingEnds());
    }
    ASSERT_TRUE(model->libraryReady());
    EXPECT_EQ(model->library()->rootURL(), runtime);
    EXPECT_TRUE(QFileInfo::exists(runtime + "/tessora.sqlite"));
    // Two folders are held side by side: the one of this run, which the import folder follows, and
    // the saved one, which must stay as it was.
    EXPECT_EQ(model->settings()->runtimeLibraryRootPath(), runtime);
    EXPECT_EQ(settingsRoot(), saved);
    EXPECT_EQ(model->settings()->importFolderPath(), runtime + "/Import");
    model->closeLibrary();
    // A fresh model reads the stored settings again, which proves that the folder of the run was
    // not written to them in place of the saved one.
    EXPECT_EQ(makeModel(testTimings())->settings()->libraryRootPath(), saved);
}

TEST_F(AppStateStartupTest, StartUpFailuresLeaveTheSetupViewWithTheirReason) {
    const QString saved = makeClosedLibrary(dir.file("Gespeichert"));
    // One failing start: `prepare` changes the settings, `variable` sets TESSORA_LIBRARY_DIR if it
    // has a value, and the other two are what the setup view must then show.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::optional<QString> variable;
        QString selected;
        QString message;
    };
    // Dropping the last path section turns the path of the written file into that of its folder:
    // ".../Fremd/Notizen.txt" becomes ".../Fremd".
    const QString foreign = dir.write("Fremd/Notizen.txt", "eigene Datei").section('/', 0, -2);
    // Lies in the home folder, and is not created here, so that the expected message can show the
    // path shortened to "~/Verschwundene Bibliothek".
    const QString gone = QDir::homePath() + "/Verschwundene Bibliothek";
    const std::vector<Case> cases = {
        {"a folder of foreign files in TESSORA_LIBRARY_DIR, the saved library left alone", [] {}, foreign,
         foreign,
         "Der Ordner enthält bereits Dateien aus einer früheren oder unvollständigen Bibliothek. Bitte einen "
         "leeren Ordner wählen oder die Datenbank reparieren."},
        {"a saved folder without its database", [&] { model->settings()->setLibraryRootPath(gone); },
         std::nullopt, gone,
         "Der gespeicherte Bibliotheksordner „~/Verschwundene Bibliothek“ wurde nicht gefunden. Bitte suchen "
         "Sie ihn oder legen Sie eine neue Bibliothek an."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model = makeModel(testTimings());
        model->settings()->setLibraryRootPath(saved);
        // Has to run after the saved folder was set, because the second case replaces that
        // setting. The lambda reaches the model through the fixture, so it acts on the one made in
        // this pass although it was written before the loop.
        c.prepare();
        // emplace builds the object in place, so no temporary exists whose destructor would
        // restore the variable too early. It goes at the end of each pass, and the next case
        // starts with the former environment.
        std::optional<ScopedEnvironment> variable;
        if (c.variable) variable.emplace("TESSORA_LIBRARY_DIR", *c.variable);
        model->start();
        ASSERT_TRUE(openingEnds());
        EXPECT_FALSE(model->libraryReady());
        EXPECT_FALSE(model->library());
        EXPECT_EQ(model->setupSelectedPath(), c.selected);
        EXPECT_EQ(model->setupMessage(), c.message);
    }
    // Being refused is not enough: the attempt must not have left a database among the foreign
    // files either.
    EXPECT_FALSE(QFileInfo::exists(foreign + "/tessora.sqlite"));

    // The saved library held by another opening (another running instance).
    const Library holder(saved);
    model = makeModel(testTimings());
    model->settings()->setLibraryRootPath(saved);
    model->start();
    ASSERT_TRUE(openingEnds());
    // `holder` lives until the end of the test, so the refusal cannot depend on how quickly the
    // opening runs. The message joins the general prefix with the reason given for the lock.
    EXPECT_FALSE(model->libraryReady());
    EXPECT_EQ(model->setupSelectedPath(), saved);
    EXPECT_EQ(model->setupMessage(),
              "Die Bibliothek konnte nicht geöffnet werden: Die Bibliothek ist bereits in einer anderen "
              "tessora-Instanz geöffnet.");
}

// The offer depends on two things, tested one after the other: a library must exist at the old
// location, and it must not be the one just opened.
TEST_F(AppStateStartupTest, ALibraryAtTheOldLocationIsOfferedUnlessItIsTheOneInUse) {
    const QString legacy = LibraryLocation::legacyURL();
    const QString saved = makeClosedLibrary(dir.file("Gespeichert"));

    model->settings()->setLibraryRootPath(saved);
    model->start();
    ASSERT_TRUE(openingEnds());
    // Nothing has been made at the old location yet, so there is nothing to offer.
    // makeLegacyLibrary comes only after this check for that reason.
    EXPECT_FALSE(model->legacyLibraryURL());
    model->closeLibrary();

    makeLegacyLibrary();
    // With `saved` open the old location is offered; with `legacy` itself open the offer must be
    // absent, though the same library lies on disk in both passes.
    for (const QString& current : {saved, legacy}) {
        model = makeModel(testTimings());
        model->settings()->setLibraryRootPath(current);
        model->start();
        ASSERT_TRUE(openingEnds());
        EXPECT_TRUE(model->libraryReady());
        EXPECT_EQ(model->legacyLibraryURL(),
                  current == legacy ? AppState::OptionalText() : AppState::OptionalText(legacy))
            << current.toStdString();
        model->closeLibrary();
    }
}

TEST_F(AppStateStartupTest, ActivationRemembersTheFolderAndStartsAfresh) {
    const QString root = dir.file("Bibliothek");
    {
        Library made(root);
        DocumentDraft draft;
        // The two documents differ only in their status: "pending" stands for work an earlier run
        // did not finish, "done" for a result that has to survive the activation.
        for (const char* status : {"pending", "done"}) {
            draft.uuid = uuid::newText();
            draft.name = draft.filename = status;
            draft.ext = "pdf";
            const qint64 id = made.addDocument(draft, {}, 0);
            made.setOCRStatusBatch({id}, status);
        }
    }
    // Everything from here to the spy is left-over state that the activation has to replace: two
    // folders, a sidebar choice, a selection of a document that does not exist and an old setup
    // message.
    model->settings()->setLibraryRootPath(dir.file("Vorher"));
    model->settings()->setRuntimeLibraryRootPath(dir.file("Vorher/Lauf"));
    model->setSidebarSelection(SidebarItem::trash());
    model->setSelectedDocumentIDs({77});
    model->setSetupMessage("alt");
    QSignalSpy ready(model.get(), &AppState::libraryReadyChanged);

    // The path is given in an untidy form on purpose. What is stored must be the plain folder, as
    // the check of settingsRoot() against `root` shows; `true` asks for the folder to be
    // remembered.
    model->openLibrary(root + "/./", true);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(settingsRoot(), root);
    EXPECT_FALSE(model->settings()->runtimeLibraryRootPath());
    EXPECT_FALSE(model->setupMessage());
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::inbox());
    ASSERT_EQ(model->documents().size(), 2u);
    // The stale selection {77} is replaced by the first document of the new list, so the list has
    // to be non-empty here; the ASSERT before it guards the call of front().
    EXPECT_EQ(model->selectedDocumentIDs(), AppState::DocumentIDs{model->documents().front().id});
    QStringList statuses;
    for (const LibraryDocument& document : model->documents()) statuses << document.ocrStatus;
    // Sorted so that the order of the list does not matter. The statuses {"pending", "done"} have
    // become {"", "done"}: the interrupted one counts as not yet treated.
    statuses.sort();
    EXPECT_EQ(statuses, QStringList({"", "done"}));
    ASSERT_TRUE(model->watcher());
    EXPECT_TRUE(model->watcher()->isWatching());
    EXPECT_FALSE(model->errorMessage());
}

// What an earlier run's OCR stored that no longer holds is forgotten at activation: a failure of the PDF
// reader that is not final (the reader is given the file again now), and the note of an OCR that found
// every page with text of its own (done with, unless no text was stored, as after a failed read).
TEST_F(AppStateStartupTest, ActivationForgetsOCROutcomesThatNoLongerHold) {
    const QString finalText = "Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden.";
    const QString onceText =
        "Das PDF konnte diesmal nicht innerhalb der Grenzen des Programms gelesen werden. Bitte erneut "
        "versuchen.";
    const QString note = "Keine Seite ohne Text gefunden: Jede Seite hat bereits eine Textebene.";
    // Each row is a document as an earlier run left it. For a reader failure the recorded count
    // decides, not the wording of the stored error: `finalText` with one failure is reset to "",
    // with two it stays "failed". A failure with another cause stays even with a count of one. The
    // note about text pages becomes "done" only where text is stored.
    const struct {
        const char* name;
        const char* status;
        QString error;
        QString text;
        int readerFailures;  // in earlier runs
        const char* expected;
    } cases[] = {
        {"einmal gescheitert", "failed", finalText, "", 1, ""},
        {"diesmal gescheitert", "failed", onceText, "", 1, ""},
        {"nie gelesen", "failed", onceText, "", 0, ""},
        {"endgültig", "failed", finalText, "", 2, "failed"},
        {"andere Ursache", "failed", "Das durchsuchbare PDF konnte nicht geschrieben werden.", "", 1, "failed"},
        {"Textseiten", "empty", note, "Quittung Bäckerei", 0, "done"},
        {"Textseiten ohne Text", "empty", note, "", 0, ""},
        {"leer", "empty", "", "", 0, "empty"},
    };
    const QString root = dir.file("Bibliothek");
    std::vector<QString> hashes;
    // A guard that runs at the end of the test, also after a failed ASSERT: a shared_ptr made from
    // nullptr with a deleter still calls that deleter. It is declared after `hashes` and so
    // destroyed before it, while the list can still be read.
    const std::shared_ptr<void> forget(nullptr, [&](void*) {
        for (const QString& hash : hashes) PDFVerdicts::forget(hash);
    });
    std::map<QString, qint64> ids;
    {
        Library made(root);
        for (const auto& c : cases) {
            DocumentDraft draft;
            draft.uuid = uuid::newText();
            draft.name = draft.filename = QString::fromUtf8(c.name);
            draft.ext = "pdf";
            draft.text = c.text;
            // No file is stored for these documents, so the hash is derived from the uuid. It only
            // has to differ from row to row, since the failures are recorded under it and must not
            // add up across the cases.
            draft.contentHash = QString(QCryptographicHash::hash(draft.uuid.toUtf8(), QCryptographicHash::Sha256).toHex());
            hashes.push_back(*draft.contentHash);
            const qint64 id = made.addDocument(draft, {}, 0);
            // Written straight into the row, so that it holds exactly the status and error of the
            // case when the model opens the library.
            made.db().run("UPDATE documents SET ocr_status = ?, ocr_error = ? WHERE id = ?",
                          {QString::fromUtf8(c.status), c.error, id});
            // Beginning a new run after each failure puts the failures into different runs. With
            // readerFailures = 2 the loop leaves two failed runs behind; with 0 the hash has no
            // entry from this test.
            for (int run = 0; run < c.readerFailures; ++run) {
                PDFVerdicts::recordFailure(*draft.contentHash);
                PDFVerdicts::detail::beginRun();
            }
            ids[draft.name] = id;
        }
    }
    model->openLibrary(root, true);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LibraryDocument document = *model->library()->document(ids[QString::fromUtf8(c.name)]);
        EXPECT_EQ(document.ocrStatus, QString::fromUtf8(c.expected));
        // Where the status was reset or corrected, the old reason must go with it. Rows that keep
        // their status are not checked here for their error.
        if (document.ocrStatus != c.status) {
            EXPECT_EQ(document.ocrError, "");
        }
    }
}

// A final verdict of the PDF reader is known by the bytes the reader was given, which highlights and
// notes change while the row's content hash stays: it is found after them, and the document is not
// taken again at every start. The OCR gives the reader the pre-OCR copy where one is kept.
TEST_F(AppStateStartupTest, AFinalVerdictOfTheReaderIsFoundAfterHighlightsAndNotes) {
    const QString finalText = "Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden.";
    const QString root = dir.file("Bibliothek");
    std::vector<QString> hashes;
    const std::shared_ptr<void> forget(nullptr, [&](void*) {
        for (const QString& hash : hashes) PDFVerdicts::forget(hash);
    });
    std::vector<qint64> ids;
    {
        Library made(root);
        // Covers both sources the reader can be given: the stored file, which the highlight
        // changed, and the kept copy, which still has the imported bytes.
        for (const bool keptOriginal : {false, true}) {
            DocumentDraft draft;
            draft.uuid = uuid::newText();
            draft.name = keptOriginal ? "Mit Original" : "Markiert";
            draft.filename = draft.name + ".pdf";
            draft.ext = "pdf";
            // The uuid inside the bytes makes the two documents hash differently, so that a
            // verdict recorded for one cannot be found for the other.
            const QByteArray imported = "%PDF-1.4\n% " + draft.uuid.toUtf8() + "\n%%EOF\n";
            made.files().store(dir.write("quelle.pdf", imported), draft.uuid, draft.filename);
            // Taken before the highlight is written, like the hash of an import. From then on it
            // no longer matches the stored file, which is the situation under test.
            draft.contentHash = FileStore::hash(*made.files().existingFile(draft.uuid, draft.filename));
            // The copy has to be made before the highlighted version is stored under the same uuid
            // and name. Made later it would contain the mark too, and the comparison of the hashes
            // below would fail.
            if (keptOriginal) ASSERT_TRUE(made.files().backup(draft.uuid, draft.filename));
            // A highlight written into the stored file.
            made.files().store(dir.write("quelle.pdf", imported + "% markiert\n"), draft.uuid,
                               draft.filename);
            // The hash of the bytes the reader would get. For "Markiert" it differs from the
            // content hash, so a lookup by the content hash alone would miss the verdict recorded
            // here.
            const QString given =
                FileStore::hash(keptOriginal ? *made.files().existingBackup(draft.uuid, draft.filename)
                                             : *made.files().existingFile(draft.uuid, draft.filename));
            // The bytes of the pre-OCR copy are the imported ones; those of the stored file are not.
            ASSERT_EQ(given == *draft.contentHash, keptOriginal);
            hashes.push_back(given);
            // Two failures in two runs make the verdict final, as in the table of the test before;
            // after only one the document would be given to the reader again.
            for (int run = 0; run < 2; ++run) {
                PDFVerdicts::recordFailure(given);
                PDFVerdicts::detail::beginRun();
            }
            const qint64 id = made.addDocument(draft, {}, 0);
            made.db().run("UPDATE documents SET ocr_status = 'failed', ocr_error = ? WHERE id = ?",
                          {finalText, id});
            ids.push_back(id);
        }
    }
    model->openLibrary(root, true);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    for (const qint64 id : ids) {
        const LibraryDocument document = *model->library()->document(id);
        SCOPED_TRACE(document.name.toStdString());
        // Status and reason both stay. A reset to "" would mean that the verdict was not found and
        // that the document would be taken again at each start.
        EXPECT_EQ(document.ocrStatus, "failed");
        EXPECT_EQ(document.ocrError, finalText);
    }
}

TEST_F(AppStateStartupTest, AnOpeningRunsInTheBackgroundAndThenActivatesInItsOrder) {
    const QString root = makeClosedLibrary(dir.file("Bibliothek"), 2);
    {
        Library made(root);
        // Stored under a new uuid that belongs to no document, which makes the file an orphan.
        // Moving it aside at the opening is what produces the toast checked below.
        made.files().store(dir.write("quelle.pdf", "%PDF-1.4\n%%EOF\n"), uuid::newText(), "Waise.pdf");
        // One of the two documents is left "pending", so that the activation also has a status to
        // reset.
        made.setOCRStatusBatch({made.documents(LibraryScope::inbox(), DocumentSort::addedDesc, 10)[0].id},
                               "pending");
    }
    // Signals and the answer write into one list, so a single comparison at the end checks their
    // order as well as their number.
    QStringList steps;
    QObject::connect(model.get(), &AppState::libraryOpeningChanged, model.get(),
                     [&] { steps << (model->libraryOpening() ? "opening" : "opened"); });
    // Records the state at the very moment of the signal: the library is ready here, but the lists
    // are still empty and the toast is not there yet.
    QObject::connect(model.get(), &AppState::libraryReadyChanged, model.get(), [&] {
        steps << (model->libraryReady() ? "ready" : "not ready");
        if (model->libraryReady())
            steps << QStringLiteral("%1 documents, toast %2")
                         .arg(model->documents().size())
                         .arg(model->toast() ? "shown" : "absent");
    });
    std::vector<AppState::OptionalText> answers;
    model->openLibrary(root, true, [&](const AppState::OptionalText& failure) {
        answers.push_back(failure);
        steps << "done";
    });
    // Returns before the library is open: nothing of it is current yet.
    EXPECT_TRUE(model->libraryOpening());
    EXPECT_FALSE(model->libraryReady());
    EXPECT_FALSE(model->library());
    // A second request meanwhile is not taken up.
    bool secondAnswered = false;
    // Both refused requests share one marker. Their callbacks must not be called at all, not even
    // with a failure, and the folder "Neu" must not be created.
    model->openLibrary(root, true, [&](const AppState::OptionalText&) { secondAnswered = true; });
    model->createLibrary(dir.file("Neu"), true,
                         [&](const AppState::OptionalText&) { secondAnswered = true; });

    ASSERT_TRUE(openingEnds());
    // Ready before the lists were read; the activation's lists and toast came before its end and the
    // answer.
    EXPECT_EQ(steps, (QStringList{"opening", "ready", "0 documents, toast absent", "opened", "done"}));
    EXPECT_EQ(answers, std::vector<AppState::OptionalText>{std::nullopt});
    EXPECT_FALSE(secondAnswered);
    EXPECT_FALSE(QFileInfo::exists(dir.file("Neu")));
    ASSERT_TRUE(model->library());
    EXPECT_EQ(model->library()->rootURL(), root);
    EXPECT_EQ(model->documents().size(), 2u);
    for (const LibraryDocument& document : model->documents()) EXPECT_EQ(document.ocrStatus, "");
    ASSERT_TRUE(model->toast());
    // Exactly one file was stored without a document, hence the singular form of the message.
    EXPECT_EQ(model->toast()->message, "1 Datei verwaist nach Files/Orphaned verschoben.");
    EXPECT_EQ(settingsRoot(), root);
}

// The opened library's first lists are read on the pool with the opening, and the activation on the
// GUI thread only writes them: what another connection changes after the opening, before its answer
// arrives, is not in them; the next reload shows it.
TEST_F(AppStateStartupTest, TheFirstListsOfAnOpenedLibraryAreReadWithTheOpening) {
    const QString root = makeClosedLibrary(dir.file("Bibliothek"), 2);
    model->openLibrary(root, true);
    BackgroundPools::waitForDone(10000);  // the opening and its reads, not yet the activation
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(root + "/tessora.sqlite").constData(), &other), SQLITE_OK);
    // The model's library is already open on the same file, so this connection waits up to ten
    // seconds for a lock before it fails as busy. The library's own lock keeps out a second
    // `Library`, not a plain SQLite connection like this one.
    sqlite3_busy_timeout(other, 10000);
    EXPECT_EQ(
        sqlite3_exec(other, "UPDATE documents SET state = 'trash' WHERE id = 1", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(openingEnds());
    // One document is already in the trash on disk, yet the counts still say 2, as they were read
    // before the change. After reloadAll the two documents split into one in the inbox and one in
    // the trash.
    EXPECT_EQ(model->counts().inbox, 2);
    EXPECT_EQ(model->documents().size(), 2u);
    model->reloadAll();
    EXPECT_EQ(model->counts().inbox, 1);
    EXPECT_EQ(model->counts().trash, 1);
}

TEST_F(AppStateStartupTest, AFailedOpeningAnswersWithItsReasonAndLeavesNothingOpen) {
    const QString held = makeClosedLibrary(dir.file("Belegt"));
    const Library holder(held);
    const QString foreign = dir.write("Fremd/Notizen.txt", "eigene Datei").section('/', 0, -2);
    struct Case {
        const char* what;
        std::function<void(AppState::OpeningDone)> open;
        QString reason;
        // True where the request is refused before anything goes to the background, so that the
        // callback runs inside the call itself. The lock is noticed only by the opening, so that
        // answer comes later.
        bool answeredAtOnce;
    };
    const std::vector<Case> cases = {
        {"a folder without a library", [&](auto done) { model->openLibrary(foreign, true, done); },
         "Im Ordner wurde keine tessora-Bibliothek gefunden.", true},
        {"a library held elsewhere", [&](auto done) { model->openLibrary(held, true, done); },
         LibraryError::locked().errorDescription(), false},
        {"a folder of foreign files to create in",
         [&](auto done) { model->createLibrary(foreign, true, done); },
         "Der Ordner enthält bereits Dateien aus einer früheren oder unvollständigen Bibliothek. Bitte einen "
         "leeren Ordner wählen oder die Datenbank reparieren.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AppState::OptionalText> answers;
        // The callback writes into a vector of this pass, so the opening has to end before the
        // pass does. The ASSERT on openingEnds() sees to that.
        c.open([&](const AppState::OptionalText& failure) { answers.push_back(failure); });
        EXPECT_EQ(answers.size(), c.answeredAtOnce ? 1u : 0u);
        ASSERT_TRUE(openingEnds());
        // Compares the whole list, so a second answer to the same request would fail as well as a
        // wrong reason.
        EXPECT_EQ(answers, std::vector<AppState::OptionalText>{c.reason});
        EXPECT_FALSE(model->libraryReady());
        EXPECT_FALSE(model->library());
    }
    // The held library was requested with `true`, but a folder is remembered only once it has been
    // activated. A failed opening must not change the setting.
    EXPECT_FALSE(model->settings()->libraryRootPath().contains("Belegt"));
}

TEST_F(AppStateStartupTest, ClosingDuringAnOpeningWaitsForItAndClosesWhatItOpened) {
    const QString root = makeClosedLibrary(dir.file("Bibliothek"));
    // By the model's closing (a quit), and by the model going away with the application's end.
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "model gone");
        model = makeModel(testTimings());
        model->settings()->setLibraryRootPath(root);
        QSignalSpy ready(model.get(), &AppState::libraryReadyChanged);
        model->start();
        // Without this check the test could pass for the wrong reason: if the opening had already
        // ended, closing would have nothing to wait for.
        ASSERT_TRUE(model->libraryOpening());
        if (quit) {
            // With a direct connection the slots run before invokeMethod returns, so the closing
            // is over by the next line and its result can be checked at once.
            ASSERT_TRUE(
                QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            EXPECT_FALSE(model->libraryOpening());
            EXPECT_EQ(backgroundWorkInFlight(model.get()), 0) << "the opening ended while closing waited";
        } else {
            model.reset();
        }
        // Gives an answer that is still on its way the chance to arrive. Only then does a count of
        // 0 mean that the opening was dropped and did not merely come late.
        settleBackgroundWork();
        if (model) {
            // The spy and the model are read only if the model still exists; in the second pass it
            // was destroyed, and only the state on disk is left to check.
            EXPECT_EQ(ready.count(), 0);
            EXPECT_FALSE(model->library());
            EXPECT_FALSE(model->libraryOpening());
            EXPECT_FALSE(model->setupMessage());
        }
        // Nothing holds the library any more, and it is whole.
        Library again(root);
        EXPECT_EQ(again.documents(LibraryScope::inbox(), DocumentSort::addedDesc, 10).size(), 1u);
        // Frees the folder for the next pass, which starts a new model on the same library.
        again.close();
    }
}

TEST_F(AppStateStartupTest, OrphanedStoredFilesAreMovedAsideWithAToast) {
    // The three counts cover the three outcomes: no toast for 0, the singular for 1 and the plural
    // for 3.
    for (const int orphans : {0, 1, 3}) {
        SCOPED_TRACE(orphans);
        const QString root = dir.file(QStringLiteral("Bibliothek-%1").arg(orphans));
        {
            Library made(root);
            // A library with files needs documents; this one's file stays where it is.
            DocumentDraft draft;
            draft.uuid = uuid::newText();
            draft.name = draft.filename = "Brief.pdf";
            made.addDocument(draft, {}, 0);
            // Document and file share uuid and file name, and that is what keeps this file from
            // being counted as an orphan.
            made.files().store(dir.write("quelle.pdf", "%PDF-1.4\n%%EOF\n"), draft.uuid, draft.filename);
            for (int i = 0; i < orphans; ++i)
                made.files().store(dir.write("quelle.pdf", "%PDF-1.4\n%%EOF\n"), uuid::newText(),
                                   "Waise.pdf");
        }
        model = makeModel(testTimings());
        model->openLibrary(root, true);
        ASSERT_TRUE(openingEnds());
        if (orphans == 0) {
            EXPECT_FALSE(model->toast());
        } else {
            ASSERT_TRUE(model->toast());
            EXPECT_EQ(model->toast()->message, orphans == 1
                                                   ? "1 Datei verwaist nach Files/Orphaned verschoben."
                                                   : "3 Dateien verwaist nach Files/Orphaned verschoben.");
            EXPECT_FALSE(model->toast()->canUndo);
            // The orphans all have the name "Waise.pdf", so each one must get a folder of its own.
            // With 3 orphans three folders are expected; one shared folder would let them
            // overwrite each other.
            EXPECT_EQ(QDir(root + "/Files/Orphaned").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                      orphans);
        }
        model->closeLibrary();
    }
}

TEST_F(AppStateStartupTest, ANearlyFullDiskOpensTheLibraryAndSaysOnceThatTheTextIndexStaysAsItWas) {
    test::SmallFileSystem disk(8 << 20);
    // The test needs a real file system of limited size. Where none can be mounted it is skipped
    // with the reason and does not count as a failure.
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString root = makeClosedLibrary(disk.path() + "/Bibliothek");
    {
        // A text whose full-text entry needs far more room than will be left.
        QStringList words;
        // Both factors are prime, so the 30000 numbers are all different and the index needs an
        // entry for each word. i = 1 gives "wort7919", the word searched for below. The largest
        // product, 29999 * 7919, is about 238 million and fits an int.
        for (int i = 0; i < 30000; ++i) words << QStringLiteral("wort%1").arg(i * 7919 % 1000003);
        Library made(root);
        made.db().run("UPDATE documents SET text = ?", {words.join(' ')});
    }
    // Filled only after the library was written and closed, which leaves 40 KiB. That suffices to
    // open the library, but not to build its text index anew.
    disk.fillLeaving(40 << 10);
    model->openLibrary(root, true, {});
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    EXPECT_EQ(
        model->errorMessage(),
        "Der Textindex konnte nicht neu aufgebaut werden: Nicht genügend freier Speicherplatz. Die Suche "
        "verwendet den bisherigen Index, bis der Neuaufbau beim nächsten Öffnen der Bibliothek gelingt.");
    // The message is cleared by hand and must not come back with a reload: the failed rebuild is
    // reported once per opening.
    model->setErrorMessage(std::nullopt);
    model->reloadAll();
    EXPECT_FALSE(model->errorMessage());
    model->setSearchText("wort7919");
    model->performSearch();
    // The search answers later, so the hit is waited for. One hit shows that the old index still
    // serves the new text.
    EXPECT_TRUE(waitUntil([&] { return model->searchHits().size() == 1; }));
    // `disk` is destroyed with the test's local variables, but the model belongs to the fixture
    // and lives longer. The library on that disk must be closed before.
    model->closeLibrary();
}

TEST_F(AppStateStartupTest, ASavedLibraryThatDoesNotOpenIsExplainedInGerman) {
    test::SmallFileSystem disk(4 << 20);
    const QString damaged = makeClosedLibrary(dir.file("Beschädigt"));
    {
        QFile file(damaged + "/tessora.sqlite");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // These are 16 bytes, exactly as many as the signature at the start of an SQLite file.
        // ReadWrite does not truncate, so the rest of the file stays and only the signature is
        // destroyed.
        file.write("Kein SQLite, nur");
    }
    struct Case {
        const char* what;
        QString root;
        QString reason;  // how the message begins after the prefix
    };
    std::vector<Case> cases = {
        {"a damaged database", damaged,
         "Die Datei „" + paths::abbreviatedHome(damaged) +
             "/tessora.sqlite“ ist keine lesbare Datenbank: Sie ist beschädigt oder wurde überschrieben."},
    };
    // The second case is added only where the small disk exists, and it has to stay the last one:
    // the retry at the end opens the folder that the last failed start left in the setup view.
    if (disk.mounted()) {
        const QString full = makeClosedLibrary(disk.path() + "/Bibliothek");
        disk.fillLeaving(8 << 10);
        cases.push_back({"a disk too full for the log's index", full,
                         "Nicht genügend freier Speicherplatz: Die Bibliothek „" + paths::abbreviatedHome(full) +
                             "“ kann nicht geöffnet werden, weil ihr Datenträger voll ist."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model = makeModel(testTimings());
        model->settings()->setLibraryRootPath(c.root);
        model->start();
        ASSERT_TRUE(openingEnds());
        EXPECT_FALSE(model->libraryReady());
        ASSERT_TRUE(model->setupMessage());
        // Only the beginning is compared, as the message may go on after the reason.
        EXPECT_TRUE(model->setupMessage()->startsWith("Die Bibliothek konnte nicht geöffnet werden: " + c.reason))
            << model->setupMessage()->toStdString();
    }
    // Skips only now, so that the damaged database has been tested even without the small disk.
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString() << "; the full disk is not tested";
    // A little room is enough.
    disk.empty();
    // Uses the path still selected from the failed start on the full disk. With the disk emptied,
    // the same model can open it without a restart.
    model->openLibraryAtSetupPath();
    ASSERT_TRUE(openingEnds());
    EXPECT_TRUE(model->libraryReady());
    model->closeLibrary();
}

TEST_F(AppStateStartupTest, AnImportFolderThatCannotBeMadeLeavesTheLibraryOpenWithoutWatcher) {
    const QString root = dir.file("Bibliothek");
    // Opened by the test itself and handed to activate(), so that no background opening is
    // involved and the result can be checked right after the call.
    auto opened = std::make_shared<Library>(root);
    // The folder has to go first, because a file of the same name is to take its place.
    QDir(root + "/Import").removeRecursively();
    dir.write("Bibliothek/Import", "eine Datei, kein Ordner");

    model->activate(opened, root, true);
    EXPECT_TRUE(model->libraryReady());
    EXPECT_FALSE(model->watcher());
    // The obstacle is reported as an error message and not as a failed opening: the library is
    // ready, and only the watcher is absent.
    EXPECT_EQ(model->errorMessage(), "Der Importordner „" + paths::abbreviatedHome(root + "/Import") +
                                         "“ ist nicht verwendbar: An seiner Stelle liegt eine Datei. Alles "
                                         "andere in der Bibliothek funktioniert weiter. Bitte entfernen Sie "
                                         "„Import“ aus dem Bibliotheksordner oder benennen Sie es um und "
                                         "wählen Sie dann „Importordner jetzt prüfen“; tessora legt den "
                                         "Importordner dann neu an.");
}

TEST_F(AppStateStartupTest, TheImportFolderShownFollowsTheLibraryOfThisRun) {
    // Whatever shows the import folder listens to the library folder's signal.
    int signalled = 0;
    QObject::connect(model->settings().get(), &AppSettings::libraryRootPathChanged, [&] { ++signalled; });
    const QString saved = dir.file("Gespeichert");
    auto first = std::make_shared<Library>(saved);
    // Observes the first library without keeping it alive, so that the test can tell when the last
    // holder has let it go.
    const std::weak_ptr<Library> firstOpened = first;
    // Moved, not copied: a pointer kept here would hold the library open, and the wait for its end
    // below would never succeed.
    model->activate(std::move(first), saved, true);
    EXPECT_EQ(signalled, 1);
    const QString run = dir.file("Nur heute");
    // `false` opens the library for this run only. The stored folder stays the same, but the
    // import folder changes, so the signal is needed here too.
    model->activate(std::make_shared<Library>(run), run, false);
    EXPECT_EQ(model->settings()->importFolderPath(), run + "/Import");
    EXPECT_EQ(signalled, 2);
    // Back to the saved library, whose stored folder did not change, once its first opening has been let
    // go by the runs that still held it and has closed (the last holder's thread may still be closing it
    // when the pointer is already gone).
    ASSERT_TRUE(waitUntil([&] { return firstOpened.expired(); }));
    std::shared_ptr<Library> again;
    ASSERT_TRUE(waitUntil([&] {
        try {
            // Throws a LibraryError while the earlier opening still holds the folder. The
            // exception is swallowed and waitUntil tries again until the library opens or the wait
            // gives up.
            again = std::make_shared<Library>(saved);
        } catch (const LibraryError&) {
        }
        return again != nullptr;
    }));
    model->activate(std::move(again), saved, true);
    EXPECT_EQ(model->settings()->importFolderPath(), saved + "/Import");
    // The stored folder was `saved` throughout, so a signal tied to a change of that value would
    // be missing here. The import folder did move from the run's library back to the saved one.
    EXPECT_EQ(signalled, 3);
}

TEST_F(AppStateStartupTest, TheLaunchTasksFollowTheirSettings) {
    ModelTimings timings = testTimings();
    // The two delays differ by one millisecond so that each timer can be recognised by its
    // interval, and at about a minute they are long enough not to fire during the test.
    timings.launchImportDelay = std::chrono::milliseconds(60001);
    timings.launchOCRDelay = std::chrono::milliseconds(60002);
    struct Case {
        bool importOnLaunch, autoOCR, ocrOnLaunch, expectImport, expectOCR;
    };
    int n = 0;
    // The import depends on its own switch alone, the OCR on two: in the third case autoOCR is off
    // and in the fourth ocrOnLaunch, and either one is enough to leave out the OCR timer.
    for (const Case& c : {Case{true, true, true, true, true}, Case{false, true, true, false, true},
                          Case{true, false, true, true, false}, Case{true, true, false, true, false}}) {
        SCOPED_TRACE(n);
        const QString root = dir.file(QStringLiteral("Bibliothek-%1").arg(n++));
        model = makeModel(timings);
        // The switches are set before the library is created, because the activation decides by
        // them which timers to make.
        model->settings()->setAutoImportOnLaunch(c.importOnLaunch);
        model->settings()->setAutoOCREnabled(c.autoOCR);
        model->settings()->setOcrOnLaunch(c.ocrOnLaunch);
        model->createLibrary(root, true);
        ASSERT_TRUE(openingEnds());
        QList<int> delays;
        // Finds the launch timers among the model's children. Other timers may be there as well,
        // so the checks ask only whether the two intervals occur.
        for (const QTimer* timer : model->findChildren<QTimer*>()) delays << timer->interval();
        EXPECT_EQ(delays.contains(60001), c.expectImport);
        EXPECT_EQ(delays.contains(60002), c.expectOCR);
        model->closeLibrary();
    }
}

// The scan of the import folder and the OCR of waiting scans shortly after an activation belong to that
// library: when another one is open by the time they wake, they leave it to its own launch tasks (here
// none, as their settings were turned off before it opened).
TEST_F(AppStateStartupTest, TheLaunchTasksActOnlyInTheLibraryTheyWereMadeFor) {
    ModelTimings timings = testTimings();
    timings.launchImportDelay = timings.launchOCRDelay = std::chrono::milliseconds(300);
    model = makeModel(timings);
    AppSettings& settings = *model->settings();
    settings.setAutoImportOnLaunch(true);
    settings.setAutoOCREnabled(true);
    settings.setOcrOnLaunch(true);
    openLibrary(QStringLiteral("Privat"));
    // Turned off only after the first library was activated: its launch tasks are already waiting,
    // while the second library gets none of its own.
    settings.setAutoImportOnLaunch(false);
    settings.setOcrOnLaunch(false);
    model->closeLibrary();

    Library& other = openLibrary(QStringLiteral("Firma"));
    // The watcher would import the file written next by itself. With it stopped, only a launch
    // task left over from the first library could do so.
    if (model->watcher()) model->watcher()->stop();
    dir.write(QStringLiteral("Firma/Import/Wartet.txt"), "wartet auf einen Scan");
    const qint64 scan = addDocument({.name = "Scan"});
    // Makes sure that there is work for the OCR. Otherwise the absence of a run would prove
    // nothing.
    ASSERT_TRUE(other.documentsNeedingOCR(10).size() == 1);
    QSignalSpy imports(model.get(), &AppState::importStateChanged);
    QSignalSpy ocr(model.get(), &AppState::ocrStateChanged);
    // Twice the delay, counted from a moment after the first activation, so both timers of the
    // first library are past due when the checks follow.
    QTest::qWait(2 * 300);
    ASSERT_TRUE(waitUntil([&] { return !model->importState() && !model->ocrState(); }));
    settleBackgroundWork();

    EXPECT_EQ(imports.count(), 0);
    EXPECT_EQ(ocr.count(), 0);
    // Only the document added by hand is there; the waiting text file was not imported.
    EXPECT_EQ(other.counts().all, 1);
    EXPECT_EQ(other.document(scan)->ocrStatus, "");
}

TEST_F(AppStateStartupTest, ClosingReleasesTheDatabaseAndTheLock) {
    // Nothing open: nothing to close, and no harm.
    model->closeLibrary();
    EXPECT_FALSE(model->libraryReady());

    Library& opened = openLibrary();
    const QString root = opened.rootURL();
    ASSERT_TRUE(model->isBuildingModel());  // the activation's rebuild is still waiting
    QSignalSpy ready(model.get(), &AppState::libraryReadyChanged);
    // The signal must come once for this close. The second close at the end finds nothing open and
    // must not raise the count.
    model->closeLibrary();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(model->libraryReady());
    // Closing cancelled the rebuild, so none is under way any more.
    EXPECT_FALSE(model->isBuildingModel());
    EXPECT_FALSE(model->modelTask());
    EXPECT_FALSE(model->library());
    EXPECT_FALSE(model->watcher());
    EXPECT_FALSE(opened.db().isOpen());
    // Opening the folder anew is the test for the released lock: while it is held, the constructor
    // throws.
    EXPECT_NO_THROW(Library again(root));
    model->closeLibrary();
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(AppStateStartupTest, QuittingTheApplicationClosesTheLibrary) {
    makeClosedLibrary(dir.file("Gespeichert"));
    model->settings()->setLibraryRootPath(dir.file("Gespeichert"));
    model->start();
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    // A pointer of the test's own keeps the object alive after the model has let go of it, so that
    // its closed database can still be examined.
    const std::shared_ptr<Library> opened = model->library();
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_FALSE(model->libraryReady());
    EXPECT_FALSE(opened->db().isOpen());
}

TEST_F(AppStateStartupTest, ViewsSaveTheirPendingEditsWhileTheLibraryIsStillOpen) {
    Library& opened = openLibrary();
    const QString root = opened.rootURL();
    bool sawOpenLibrary = false;
    // Plays the part of a view with an unsaved edit: it writes during the signal, which must
    // therefore come while the model still has its library and the database is open.
    QObject::connect(model.get(), &AppState::libraryWillClose, model.get(), [&] {
        sawOpenLibrary = model->library() && model->library()->db().isOpen();
        model->library()->createFolder("Ungespeicherte Gruppe", std::nullopt);
    });
    model->closeLibrary();
    EXPECT_TRUE(sawOpenLibrary);
    // Lets go of the fixture's own hold on the library before the folder is opened again. The new
    // opening reads from disk, so the folder it finds was really saved.
    library.reset();
    Library reopened(root);
    EXPECT_TRUE(reopened.findFolder("Ungespeicherte Gruppe", std::nullopt));
}

// A stand-in for a run of the model: it works in steps on a pool thread, each ending with one group
// written, and looks at its flag between steps; what it wrote and what became of its answer is counted.
struct SteppingRun {
    // Atomic because the pool thread counts while the test's thread reads. The object is captured
    // as `this`, so it has to outlive the run and its answer.
    std::atomic<int> written{0};
    std::atomic<int> failedWrites{0};
    std::atomic<bool> answered{false};
    std::atomic<bool> answerFoundItsLibrary{false};

    void start(AppState& model, const CancellationFlagPtr& flag, const QString& name, int stepMilliseconds) {
        runInBackground(
            TaskPriority::utility, TaskLength::run, &model,
            [this, library = model.library(), flag, name, stepMilliseconds] {
                // The flag is read only between steps, so a step that has begun still writes its
                // group after a cancellation. The captured pointers keep the library and the flag
                // alive for the run, even once the model has dropped them.
                for (int step = 0; step < 10000 && !flag->cancelled(); ++step) {
                    QThread::msleep(stepMilliseconds);  // the step's work, then what it found is written
                    try {
                        // The step number makes each name unique, so the number of folders in the
                        // library can later be compared with the number of writes.
                        library->createFolder(name + QString::number(step), std::nullopt);
                        ++written;
                    } catch (const UserError&) {
                        ++failedWrites;
                    }
                }
            },
            [this, &model, library = model.library()] {
                // Compares the model's library at the time of the answer with the one the run
                // began with. `answered` is set last, so whoever sees it can rely on this result.
                answerFoundItsLibrary = model.library() == library;
                answered = true;
            });
    }
};

TEST_F(AppStateStartupTest, ClosingStopsTheRunsAndWaitsForTheirStep) {
    // Room enough for every step even on a busy machine; the runs end long before.
    ModelTimings timings = testTimings();
    timings.closeWaitLimit = std::chrono::seconds(5);
    model = makeModel(timings);
    const QString root = openLibrary().rootURL();
    AppState& m = *model;
    SteppingRun import, ocr, migration;
    // The recognition of one page takes longer: the answers of the other runs arrive while closing waits.
    for (auto [flag, run, name, step] :
         {std::tuple(&ModelTestAccess::importFlag(m), &import, "Import ", 5),
          std::tuple(&ModelTestAccess::ocrFlag(m), &ocr, "OCR ", 80),
          std::tuple(&ModelTestAccess::migrationFlag(m), &migration, "Übernahme ", 5)}) {
        *flag = std::make_shared<CancellationFlag>();
        // The flag is in the model's own slot before the run starts, because closeLibrary can only
        // cancel what it finds there.
        run->start(m, *flag, name, step);
    }
    // Empty handles stand for tasks under way. The model gets copies, and cancelling a copy must
    // show in these originals, as the checks after closing expect.
    const TaskHandle rebuild, followUp;
    ModelTestAccess::modelTask(m) = rebuild;
    ModelTestAccess::followUpTask(m) = followUp;
    // Closing must meet runs that are really working, so each has to have written something first.
    // The slow one, with 80 ms a step, needs only one group.
    ASSERT_TRUE(waitUntil([&] { return import.written > 2 && ocr.written > 0 && migration.written > 2; }));

    model->closeLibrary();
    EXPECT_EQ(backgroundWorkInFlight(model.get()), 0);
    for (const auto* flag :
         {&ModelTestAccess::importFlag(m), &ModelTestAccess::ocrFlag(m), &ModelTestAccess::migrationFlag(m)})
        EXPECT_TRUE((*flag)->cancelled());
    EXPECT_TRUE(rebuild.isCancelled());
    EXPECT_TRUE(followUp.isCancelled());

    // Every step ended before the database closed: all that was written is there, nothing failed.
    ASSERT_TRUE(waitUntil([&] { return import.answered && ocr.answered && migration.answered; }));
    library.reset();
    Library reopened(root);
    // The library had no folders before, so the sum of the three counters must match exactly. A
    // write that was counted but lost would make the number on disk smaller.
    EXPECT_EQ(int(reopened.allFolders().size()), import.written + ocr.written + migration.written);
    for (const SteppingRun* run : {&import, &ocr, &migration}) {
        EXPECT_EQ(run->failedWrites, 0);
        // The answers of the fast runs can arrive while closing still waits for the slow one. That
        // none finds its library shows that the model gives it up before it waits.
        EXPECT_FALSE(run->answerFoundItsLibrary);
    }
}

TEST_F(AppStateStartupTest, ClosingWaitsBoundedlyAndAStepThatEndsLaterWritesNothing) {
    const QString root = openLibrary().rootURL();
    AppState& m = *model;
    // One long step that looks at its flag only at its end, as one page of a long recognition.
    ModelTestAccess::ocrFlag(m) = std::make_shared<CancellationFlag>();
    // `release` holds the step back until the test allows it to end, so the step is certain to
    // outlast the limit, whatever the speed of the machine.
    std::atomic<bool> release{false}, stepStarted{false}, wroteAfterClose{false}, answerFoundALibrary{false};
    std::optional<QString> failure;
    runInBackground(
        TaskPriority::utility, TaskLength::run, &m,
        [&, library = m.library(), flag = ModelTestAccess::ocrFlag(m)] {
            stepStarted = true;
            while (!release) QThread::msleep(1);
            // The step writes what it found even though it was asked to stop.
            try {
                library->createFolder("Nach dem Schließen", std::nullopt);
                wroteAfterClose = true;
            } catch (const SQLiteError& error) {
                // The captured pointer keeps the Library object alive, but its database has been
                // closed meanwhile. The late write therefore ends in an exception with a message
                // and not in an access to a destroyed object.
                failure = error.message();
            }
        },
        [&] { answerFoundALibrary = model->library() != nullptr; });
    ASSERT_TRUE(waitUntil([&] { return bool(stepStarted); }));

    // The window is still served while closing waits.
    bool timerFired = false;
    // Can only fire if closing serves events while it waits; a wait that simply blocked the thread
    // would leave the marker false.
    QTimer::singleShot(20, model.get(), [&] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    model->closeLibrary();
    const qint64 waited = clock.elapsed();
    const qint64 limit = testTimings().closeWaitLimit.count();
    // The step cannot end by itself, so closing must use up the whole limit. The two seconds above
    // it leave room for a slow machine and still catch a wait without bound.
    EXPECT_GE(waited, limit);
    EXPECT_LT(waited, limit + 2000);
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(model->libraryReady());
    // The one run is still going: closing gave up waiting for it, but did not end it.
    EXPECT_EQ(backgroundWorkInFlight(model.get()), 1);

    release = true;
    // The locals are captured by reference and `failure` is not atomic, so the run has to be over
    // before they are read.
    settleBackgroundWork();
    EXPECT_FALSE(wroteAfterClose);
    EXPECT_EQ(failure, "Datenbank ist geschlossen");
    EXPECT_FALSE(answerFoundALibrary);
    library.reset();
    Library reopened(root);
    EXPECT_FALSE(reopened.findFolder("Nach dem Schließen", std::nullopt));
}

}  // namespace
}  // namespace tessora::test
