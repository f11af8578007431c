/*
 * Drives the model's commands for groups, documents and switching libraries, and checks what they
 * leave in the library, on disk and in the lists on screen. A typical test seeds the library
 * directly, calls reloadAll so the model sees the seed, queues the user's answers in panels, runs
 * the command and then compares the library's rows with the model's lists. The answers must be
 * queued before the command runs, and the requests the panels recorded are checked afterwards.
 * Lists and selections that a command refreshes in the background are read after
 * settleBackgroundWork, or after waitUntil where a search or a text extraction has to finish.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "model/support/CommandsSupport.h"
#include "model/support/ModelFixture.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"

namespace tessora::test {
namespace {

struct AppStateCommandsTest : ModelFixture {
    // Reads the row anew at each call and returns a copy, so a value kept from an earlier call is
    // a snapshot that later commands do not change. The id must exist: a missing row would be
    // dereferenced.
    LibraryDocument document(qint64 id) { return *library->document(id); }
    // A file that cannot be opened reads as empty, just like an empty file, so compare the result
    // with content that is not empty.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(AppStateCommandsTest, ANewGroupIsCreatedThroughItsSheetAndSelected) {
    openLibrary();
    const qint64 parent = addGroup("Finanzen");
    model->reloadAll();

    model->beginNewFolder(parent);
    EXPECT_TRUE(model->showNewFolderSheet());
    EXPECT_EQ(model->newFolderParentID(), parent);
    EXPECT_EQ(model->newFolderDefaultName(), "");

    // The sheet closes at once, while the lists and the selection follow in the background.
    model->createFolder("Steuern", parent);
    EXPECT_FALSE(model->showNewFolderSheet());
    settleBackgroundWork();  // the lists that show the group, and its selection in them
    const auto created = library->findFolder("Steuern", parent);
    ASSERT_TRUE(created);
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::folder(created->id));
    // The path joins the names from the top level down with " › ", so the child shows its parent's
    // name too.
    EXPECT_EQ(model->folderPaths().value(created->id), "Finanzen › Steuern");
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(AppStateCommandsTest, AGroupThatCannotBeCreatedLeavesTheSheetOpenWithTheReason) {
    openLibrary();
    addGroup("Steuern");
    model->reloadAll();
    // Both names fail for different reasons: "steuern" differs from the existing "Steuern" in case
    // alone and still collides, and two spaces count as no name at all. The first message quotes
    // the name as typed, not the one already there.
    for (const auto& [name, message] :
         {std::pair{"steuern", "Eine Gruppe namens „steuern“ existiert an dieser Stelle bereits."},
          std::pair{"  ", "Der Name darf nicht leer sein."}}) {
        // Without a parent the new group would go to the top level, which is where "Steuern" lies.
        // Under another parent the same name would not meet it.
        model->beginNewFolder(std::nullopt);
        model->createFolder(name, std::nullopt);
        EXPECT_TRUE(model->showNewFolderSheet()) << name;
        EXPECT_EQ(model->errorMessage(), message);
        // One group is the seeded one, so the refused name was not added, and the selection has
        // not left the inbox.
        EXPECT_EQ(model->flatFolders().size(), 1u);
        EXPECT_EQ(model->sidebarSelection(), SidebarItem::inbox());
    }
}

TEST_F(AppStateCommandsTest, RenamingAGroupAsksForTheNameAndShowsTheLibrarysRefusals) {
    openLibrary();
    const qint64 taxes = addGroup("Steuern");
    addGroup("Haus");
    model->reloadAll();
    const LibraryFolder folder = *library->folder(taxes);

    // Each prompt takes the next answer: nullopt is a cancel, "  Abgaben " is trimmed to
    // "Abgaben", "haus" collides with "Haus" whatever the case, and " " is empty once trimmed.
    panels->promptAnswers = {std::nullopt, QString("  Abgaben "), QString("haus"), QString(" ")};
    model->promptRenameFolder(folder);  // cancelled
    EXPECT_EQ(library->folder(taxes)->name, "Steuern");
    EXPECT_FALSE(model->errorMessage());

    // folder was read before any rename and still says "Steuern". The later calls pass it again,
    // so the command has to find the group by more than its present name.
    model->promptRenameFolder(folder);
    settleBackgroundWork();
    EXPECT_EQ(model->folderPaths().value(taxes), "Abgaben");

    model->promptRenameFolder(folder);
    EXPECT_EQ(model->errorMessage(), "Eine Gruppe namens „haus“ existiert an dieser Stelle bereits.");
    model->promptRenameFolder(folder);
    EXPECT_EQ(model->errorMessage(), "Der Name darf nicht leer sein.");
    // Neither refusal touched the name that the second prompt had set.
    EXPECT_EQ(library->folder(taxes)->name, "Abgaben");

    // Four calls make four requests, the cancelled and the refused ones included. The first was
    // made while the group was still called "Steuern", which is the name it offers for editing.
    ASSERT_EQ(panels->promptRequests.size(), 4u);
    expectPrompt(panels->promptRequests.front(),
                 {"Gruppe umbenennen", "Neuer Name für „Steuern“:", "Umbenennen", "Steuern", QSize(260, 24), {}});
}

TEST_F(AppStateCommandsTest, DeletingAGroupMovesItsDocumentsUpAndLeavesTheGroupForTheInbox) {
    openLibrary();
    const qint64 taxes = addGroup("Steuern");
    const qint64 year = addGroup("2024", taxes);
    const qint64 home = addGroup("Haus");
    // The document lies two levels down, in "2024" below "Steuern", so the two deletions further
    // on move it up one step at a time.
    const qint64 filed = addDocument({.name = "Bescheid", .state = DocumentState::filed, .folder = year});
    const qint64 inbox = addDocument({.name = "Brief"});
    model->reloadAll();

    // Cancelled: nothing changes.
    panels->confirmAnswers = {false, true};
    model->confirmDeleteFolder(*library->folder(year));
    EXPECT_TRUE(library->folder(year));

    // The group about to go is selected first, since otherwise the sidebar would have no reason to
    // move to the inbox.
    model->selectSidebar(SidebarItem::folder(year));
    model->confirmDeleteFolder(*library->folder(year));
    settleBackgroundWork();
    EXPECT_FALSE(library->folder(year));
    // "2024" had a parent, so its document moves there and stays filed instead of falling back to
    // the inbox.
    EXPECT_EQ(document(filed).folderID, taxes);
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::inbox());
    // "Brief" is the one document in the inbox at this point, so it becomes the selection when the
    // sidebar lands there.
    EXPECT_EQ(model->selectedDocumentIDs(), QSet<qint64>{inbox});

    // The cancelled question counts as well, and its text is the one compared below.
    ASSERT_EQ(panels->confirmRequests.size(), 2u);
    const auto& asked = panels->confirmRequests.front();
    EXPECT_EQ(asked.message, "Gruppe „2024“ löschen?");
    EXPECT_EQ(asked.informativeText,
              "Die Gruppe und ihre Untergruppen werden entfernt. Enthaltene Dokumente wandern in die "
              "übergeordnete Gruppe bzw. in den Posteingang.");
    EXPECT_EQ(asked.confirmButton, "Löschen");
    EXPECT_TRUE(asked.destructive);

    // A top-level group sends its documents to the inbox; the inbox and its selection stay.
    model->selectSidebar(SidebarItem::inbox());
    model->setSelectedDocumentIDs({inbox});
    panels->confirmAnswers = {true};
    model->confirmDeleteFolder(*library->folder(taxes));
    settleBackgroundWork();
    // "Steuern" has no parent to take the document, so it loses its folder and its state turns
    // from filed to inbox.
    EXPECT_EQ(document(filed).state, DocumentState::inbox);
    EXPECT_FALSE(document(filed).folderID);
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::inbox());
    // The inbox now holds two documents. The selection still names just the earlier one, so the
    // arrival of the other did not disturb it.
    EXPECT_EQ(model->selectedDocumentIDs(), QSet<qint64>{inbox});
    // Of three groups "2024" and "Steuern" are gone, which leaves "Haus".
    EXPECT_EQ(model->flatFolders().size(), 1u);
    EXPECT_EQ(model->flatFolders().front().id, home);
}

TEST_F(AppStateCommandsTest, RenamingADocumentAsksForTheName) {
    openLibrary();
    const qint64 id = addDocument({.name = "Scan 001"});
    model->reloadAll();

    // In order: a cancel, a name trimmed to "Rechnung Stadtwerke", and three spaces that count as
    // empty. The first leaves the old name, the last is refused with a message.
    panels->promptAnswers = {std::nullopt, QString(" Rechnung Stadtwerke "), QString("   ")};
    model->promptRenameDocument(document(id));
    EXPECT_EQ(document(id).name, "Scan 001");
    model->promptRenameDocument(document(id));
    settleBackgroundWork();
    EXPECT_EQ(model->documents().front().name, "Rechnung Stadtwerke");
    EXPECT_FALSE(model->errorMessage());
    model->promptRenameDocument(document(id));
    EXPECT_EQ(model->errorMessage(), "Der Name darf nicht leer sein.");

    // The first prompt offers "Scan 001" because the cancelled call was made before the rename.
    expectPrompt(panels->promptRequests.front(),
                 {"Dokument umbenennen", "", "Umbenennen", "Scan 001", QSize(296, 24), {}});
}

TEST_F(AppStateCommandsTest, ACommentIsStoredAndPatchedIntoTheListWithoutAReload) {
    openLibrary();
    // The list runs from the newest addedAt down, so "Brief" with 100 is entry 0 and "Andere" with
    // 50 is entry 1. The indexes below rely on that.
    const qint64 id = addDocument({.name = "Brief", .addedAt = 100});
    const qint64 other = addDocument({.name = "Andere", .addedAt = 50});
    model->reloadAll();
    const std::vector<LibraryDocument> before = model->documents();
    // A change the list has not seen yet stays unseen: the comment does not reload.
    library->rename(other, "Umbenannt");

    model->updateComment(document(id), "Bitte bis Freitag zahlen");
    EXPECT_EQ(document(id).comment, "Bitte bis Freitag zahlen");
    // The library stamps the change with a new modification time.
    EXPECT_GT(document(id).modifiedAt, before[0].modifiedAt);
    // The expected list starts from the old one and changes a single field. "Andere" therefore
    // keeps its former name, and "Brief" keeps its former modifiedAt even though the library's row
    // has a later one.
    std::vector<LibraryDocument> expected = before;
    expected[0].comment = "Bitte bis Freitag zahlen";
    EXPECT_EQ(model->documents(), expected);
}

TEST_F(AppStateCommandsTest, InPlacePatchesReachTheSearchHitsToo) {
    openLibrary();
    const qint64 id = addDocument({.name = "Notiz", .text = "Stromrechnung alt", .ext = "txt"});
    // The file's bytes now differ from the text in the library. Both contain the search word, so
    // the document is a hit by its old text and would remain one by the new text.
    storeContent(id, "Stromrechnung der Stadtwerke für den Monat März");
    model->reloadAll();
    model->setSearchText("Stromrechnung");
    model->performSearch();
    // The search answers in the background. The hit must be there first, or the patches below
    // would have nothing to reach.
    ASSERT_TRUE(waitUntil([&] { return model->searchHits().size() == 1; }));

    model->updateComment(document(id), "bezahlt");
    EXPECT_EQ(model->selectedDocument()->comment, "bezahlt");
    EXPECT_EQ(model->searchHits().front().document.comment, "bezahlt");
    // An empty comment is stored as such and clears the earlier one in the row and in the hit.
    model->updateComment(document(id), "");
    EXPECT_EQ(model->searchHits().front().document.comment, "");
    EXPECT_EQ(document(id).comment, "");

    model->reextractText(document(id));
    // The toast marks the end of the extraction. Reading the token counts earlier could compare
    // old values with each other.
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(model->searchHits().front().document.tokenCount, document(id).tokenCount);
    EXPECT_EQ(model->documents().front().tokenCount, document(id).tokenCount);
}

TEST_F(AppStateCommandsTest, TrashingKeepsTheFirstRemainingDocumentOfTheScopeSelected) {
    openLibrary();
    const qint64 group = addGroup("Haus");
    // The three are listed by addedAt, 300, 200, 100. With the middle one selected, both a newer
    // and an older document remain as candidates for the next selection.
    const qint64 newest = addDocument({.state = DocumentState::filed, .folder = group, .addedAt = 300});
    const qint64 middle = addDocument({.state = DocumentState::filed, .folder = group, .addedAt = 200});
    const qint64 oldest = addDocument({.state = DocumentState::filed, .folder = group, .addedAt = 100});
    model->reloadAll();
    model->selectSidebar(SidebarItem::folder(group));
    model->setSelectedDocumentIDs({middle});

    model->trash(document(middle));
    settleBackgroundWork();
    EXPECT_EQ(document(middle).state, DocumentState::trash);
    // A trashed document keeps its group. Only its state says that it is in the trash.
    EXPECT_EQ(document(middle).folderID, group);
    // The selection goes to the first of what remains, 300, and not to the next older one, 100.
    EXPECT_EQ(model->selectedDocumentIDs(), QSet<qint64>{newest});

    model->setSelectedDocumentIDs({newest, oldest});
    model->trashSelection();
    settleBackgroundWork();
    EXPECT_EQ(document(newest).state, DocumentState::trash);
    EXPECT_EQ(document(oldest).state, DocumentState::trash);
    EXPECT_TRUE(model->documents().empty());
    // With the group emptied there is no document left to select, so the selection is empty rather
    // than stale.
    EXPECT_TRUE(model->selectedDocumentIDs().isEmpty());
    // The single trashing and the two from the selection add up to three.
    EXPECT_EQ(model->counts().trash, 3);
}

TEST_F(AppStateCommandsTest, PermanentDeletionRemovesRowAndFileAfterItsConfirmation) {
    openLibrary();
    const qint64 kept = addDocument({.name = "Bleibt", .addedAt = 100});
    const qint64 gone = addDocument({.name = "Weg", .addedAt = 200});
    // The paths are taken now, because the path of a deleted document could no longer be looked up
    // through its row.
    const QString keptFile = storedPath(kept), goneFile = storedPath(gone);
    model->reloadAll();

    panels->confirmAnswers = {false, true};
    model->deletePermanently(document(gone));
    EXPECT_TRUE(library->document(gone));
    EXPECT_TRUE(QFile::exists(goneFile));

    // This copy outlives the row. The repeated deletion at the end needs it, since document(gone)
    // would have nothing to dereference by then.
    const LibraryDocument stale = document(gone);
    model->deletePermanently(stale);
    settleBackgroundWork();
    EXPECT_FALSE(library->document(gone));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(goneFile).path()));  // the whole document folder
    EXPECT_EQ(model->selectedDocumentIDs(), QSet<qint64>{kept});
    const auto& asked = panels->confirmRequests.back();
    EXPECT_EQ(asked.message, "„Weg“ endgültig löschen?");
    EXPECT_EQ(asked.informativeText, "Das Dokument und seine Datei werden unwiderruflich entfernt.");
    EXPECT_EQ(asked.confirmButton, "Endgültig löschen");
    EXPECT_TRUE(asked.destructive);

    // A row that is already gone removes no file and still reloads.
    library->rename(kept, "Neu gelesen");
    panels->confirmAnswers = {true};
    model->deletePermanently(stale);
    settleBackgroundWork();
    EXPECT_TRUE(QFile::exists(keptFile));
    // The rename went past the model, so the list can show the new name only if the deletion
    // reloaded it.
    EXPECT_EQ(model->documents().front().name, "Neu gelesen");
}

TEST_F(AppStateCommandsTest, BookmarksAreDeletedOneByOne) {
    openLibrary();
    const qint64 id = addDocument({});
    const qint64 first = library->addBookmark(id, 0, "Seite 1");
    library->addBookmark(id, 3, "Seite 4");
    // Pages count from zero while the labels count from one: page 0 is "Seite 1" and page 3 is
    // "Seite 4". The value carries the id that addBookmark returned for the first one.
    model->deleteBookmark(DocumentBookmark{first, id, 0, "Seite 1", 0});
    const auto left = library->bookmarks(id);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().label, "Seite 4");
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(AppStateCommandsTest, TheStoredFileIsShownAndOpenedOnlyWhenItExists) {
    openLibrary();
    const qint64 present = addDocument({.name = "Da"});
    const qint64 missing = addDocument({.name = "Fehlt", .storedFile = false});
    // One answer is enough, a cancel for the document with a file.
    panels->saveAnswers = {std::nullopt};
    for (const qint64 id : {present, missing}) {
        model->revealInFinder(document(id));
        model->openExternally(document(id));
        model->exportDocument(document(id));  // no panel for a missing file
    }
    // Each list holds one path although both documents went through the loop: the missing one was
    // dropped without reaching the panels.
    EXPECT_EQ(panels->revealed, QStringList{storedPath(present)});
    EXPECT_EQ(panels->opened, QStringList{storedPath(present)});
    EXPECT_EQ(panels->saveRequests.size(), 1u);
}

TEST_F(AppStateCommandsTest, ExportingADocumentWritesOrReplacesTheChosenFileAndReportsAFailure) {
    openLibrary();
    const qint64 id = addDocument({.name = "Rechnung"});
    storeContent(id, "%PDF-1.4 Rechnung\n%%EOF\n");
    const QString fresh = dir.file("Ablage/neu.pdf");
    // The old content is longer than the new one on purpose: writing over it without cutting it
    // off would leave its tail behind the PDF, and the comparison below would fail.
    const QString existing =
        dir.write("Ablage/alt.pdf", "alter Inhalt, der viel länger ist als die neue Datei");
    // The folder "Fehlt" is never made, so writing there has to fail.
    const QString nowhere = dir.file("Fehlt/neu.pdf");

    // What an export cut short left in the folder goes.
    dir.write("Ablage/.tessora-export-" + uuid::newText(), "%PDF-1.4 halb");

    // One answer for each of the four exports below: a cancel, a new file, a file to replace and a
    // path that cannot be written. The failing one comes last, so its message is still set at the
    // end.
    panels->saveAnswers = {std::nullopt, fresh, existing, nowhere};
    for (int i = 0; i < 4; ++i) model->exportDocument(document(id));

    EXPECT_EQ(read(fresh), "%PDF-1.4 Rechnung\n%%EOF\n");
    EXPECT_EQ(read(existing), "%PDF-1.4 Rechnung\n%%EOF\n");
    // Hidden files are listed too. A working file left by one of these exports, or the planted
    // leftover, would show up here as a third name.
    EXPECT_EQ(QDir(dir.file("Ablage")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"alt.pdf", "neu.pdf"}));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("Export fehlgeschlagen: "))
        << model->errorMessage()->toStdString();
    EXPECT_TRUE(model->errorMessage()->contains(nowhere));

    const auto& asked = panels->saveRequests.front();
    EXPECT_EQ(asked.title, "Dokument exportieren");
    // The suggestion is the document's name with the ending of its stored file.
    EXPECT_EQ(asked.nameFieldValue, "Rechnung.pdf");
    EXPECT_TRUE(asked.canCreateFolders);
}

TEST_F(AppStateCommandsTest, TextIsReadAndExtractedAgainFromTheStoredFile) {
    EXPECT_EQ(model->documentText(LibraryDocument{}), "");  // no library
    openLibrary();
    const qint64 id = addDocument({.name = "Notiz", .text = "alter Text", .ext = "txt"});
    storeContent(id, "Stromrechnung der Stadtwerke für den Monat März");
    model->reloadAll();
    const LibraryDocument before = document(id);
    // The text comes from the library, not from the file, whose content is already different here.
    EXPECT_EQ(model->documentText(before), "alter Text");

    model->reextractText(before);
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    const LibraryDocument after = document(id);
    EXPECT_EQ(model->documentText(after), "Stromrechnung der Stadtwerke für den Monat März");
    // Characters are counted, not bytes: the sentence has 47, and "ü" and "ä" count once each
    // although UTF-8 needs two bytes for either.
    EXPECT_EQ(after.charCount, 47);
    EXPECT_GT(after.tokenCount, 0);
    // Reading the text again is not an edit by the user, so the modification time stays.
    EXPECT_EQ(after.modifiedAt, before.modifiedAt);
    EXPECT_FALSE(library->features(id).empty());
    EXPECT_EQ(model->documents().front().tokenCount, after.tokenCount);
    // What follows from the text is patched, not the rest of the listed document.
    EXPECT_EQ(model->documents().front().charCount, after.charCount);
    EXPECT_EQ(model->documents().front().modifiedAt, before.modifiedAt);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Text wurde neu extrahiert.");
}

TEST_F(AppStateCommandsTest, AnotherLibraryMustBeOneAndNotTheOpenOne) {
    Library& current = openLibrary();
    QDir().mkpath(dir.file("Leer"));
    // The three picks are a cancel, the open library's own folder written with a trailing slash,
    // and an empty folder. The slash must not make the open library look like another one.
    panels->openAnswers = {{}, {current.rootURL() + "/"}, {dir.file("Leer")}};
    for (int i = 0; i < 3; ++i) model->chooseAnotherLibrary();

    // The model still holds the very same object, so none of the picks closed and reopened it.
    EXPECT_EQ(model->library(), library);
    EXPECT_EQ(model->errorMessage(), "Im gewählten Ordner liegt keine tessora-Bibliothek.");
    expectFolderPanel(panels->openRequests.front(), "Andere tessora-Bibliothek öffnen", "Öffnen", dir.path());
}

TEST_F(AppStateCommandsTest, SwitchingOpensTheChosenLibraryOrReturnsToTheOpenOne) {
    openLibrary();
    const QString previous = library->rootURL();
    const QString other = dir.file("Andere");
    {
        // Makes a valid library at the path and closes it again, so that the model can open it
        // later.
        Library made(other);
        made.close();
    }
    // This one stays open for the whole test. Its lock is therefore held when the model tries to
    // open it, which fails the first switch.
    auto locked = std::make_shared<Library>(dir.file("Gesperrt"));

    panels->openAnswers = {{locked->rootURL()}, {other}};
    model->chooseAnotherLibrary();
    ASSERT_TRUE(openingEnds());
    // The failed switch had already closed the old library, so the model opens it again. The path
    // is the same but the object is new, and the one the fixture still points to stays closed.
    ASSERT_TRUE(model->library());
    EXPECT_EQ(model->library()->rootURL(), previous);
    EXPECT_EQ(model->errorMessage(), "Die andere Bibliothek konnte nicht geöffnet werden: " +
                                         LibraryError::locked().errorDescription());
    EXPECT_TRUE(model->libraryReady());
    EXPECT_FALSE(library->db().isOpen());

    // Clears the first switch's message, so that the check at the end speaks for the second switch
    // alone.
    model->clearError();
    model->chooseAnotherLibrary();
    // The chosen library opens in the background, with none ready meanwhile.
    EXPECT_TRUE(model->libraryOpening());
    EXPECT_FALSE(model->libraryReady());
    EXPECT_FALSE(model->library());
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->library());
    EXPECT_EQ(model->library()->rootURL(), other);
    EXPECT_FALSE(model->errorMessage());
}

}  // namespace
}  // namespace tessora::test
