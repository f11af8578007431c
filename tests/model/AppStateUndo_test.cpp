#include <gtest/gtest.h>

#include <QSignalSpy>

#include "model/support/FilingFixture.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

using AppStateUndoTest = FilingFixture;

DocumentPlacement placement(const LibraryDocument& document) { return {document.folderID, document.state}; }

// Every way to the trash says what it did and offers its undo, which puts each document back where it
// lay and selects it again.
TEST_F(AppStateUndoTest, EveryTrashingSaysWhatItDidAndItsUndoPutsTheDocumentsBack) {
    struct Case {
        const char* name;
        int selected;  // of the two below, the first alone or both
        qint64 trashed;
        std::function<void(AppState&, const std::vector<qint64>&)> trash;
        const char* toast;
        const char* undone;
    };
    const Case cases[] = {
        {"one from the detail pane or the list", 1, 1,
         [](AppState& m, const std::vector<qint64>& ids) { m.trash(*m.library()->document(ids[0])); },
         "„Stromrechnung“ in den Papierkorb gelegt", "„Stromrechnung“ wiederhergestellt."},
        {"the selection of one", 1, 1, [](AppState& m, const std::vector<qint64>&) { m.trashSelection(); },
         "„Stromrechnung“ in den Papierkorb gelegt", "„Stromrechnung“ wiederhergestellt."},
        {"the selection of two", 2, 2, [](AppState& m, const std::vector<qint64>&) { m.trashSelection(); },
         "2 Dokumente in den Papierkorb gelegt", "2 Dokumente wiederhergestellt."},
        {"the duplicates", 2, 1,
         [](AppState& m, const std::vector<qint64>& ids) {
             const LibraryDocument kept = *m.library()->document(ids[1]);
             m.trashDuplicates(
                 DuplicateGroup{kept.contentHash.value_or(QString()), {*m.library()->document(ids[0]), kept}},
                 kept.id);
         },
         "Duplikate in den Papierkorb verschoben.", "„Stromrechnung“ wiederhergestellt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openFilingLibrary(QString::fromUtf8(c.name));
        const qint64 bill = addDocument({.name = "Stromrechnung", .contentHash = QString(64, 'a')});
        const qint64 lease = addDocument({.name = "Mietvertrag",
                                          .state = DocumentState::filed,
                                          .folder = home,
                                          .contentHash = QString(64, 'a')});
        model->selectSidebar(SidebarItem::all());
        model->reloadAll();
        const std::vector<qint64> ids{bill, lease};
        const DocumentPlacement before[] = {placement(*stored(bill)), placement(*stored(lease))};
        model->setSelectedDocumentIDs(c.selected == 1 ? AppState::DocumentIDs{bill}
                                                      : AppState::DocumentIDs{bill, lease});

        c.trash(*model, ids);
        EXPECT_EQ(stored(bill)->state, DocumentState::trash);
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message, c.toast);
        EXPECT_TRUE(model->toast()->canUndo);
        ASSERT_TRUE(model->lastTrash());
        EXPECT_EQ(qint64(model->lastTrash()->documents.size()), c.trashed);
        EXPECT_EQ(model->lastUndoable(), UndoableCommand::trash);
        settleBackgroundWork();

        model->undoLast();
        EXPECT_EQ(placement(*stored(bill)), before[0]);
        EXPECT_EQ(placement(*stored(lease)), before[1]);
        EXPECT_EQ(model->toast()->message, c.undone);
        EXPECT_FALSE(model->toast()->canUndo);
        EXPECT_FALSE(model->lastTrash());
        EXPECT_EQ(model->lastUndoable(), std::nullopt);
        settleBackgroundWork();
        EXPECT_EQ(model->counts().trash, 0);
        const AppState::DocumentIDs restored =
            c.trashed == 2 ? AppState::DocumentIDs{bill, lease} : AppState::DocumentIDs{bill};
        EXPECT_EQ(model->selectedDocumentIDs(), restored);
    }
}

// The undo leaves a document that the user took out of the trash meanwhile where it is now, and keeps
// the record of those it could not put back, so that it can be tried again.
TEST_F(AppStateUndoTest, TheUndoPutsBackOnlyWhatStillLiesInTheTrashAndKeepsWhatFailed) {
    openFilingLibrary();
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B", .state = DocumentState::filed, .folder = taxes});
    const qint64 c = addDocument({.name = "C"});
    const qint64 gone = addDocument({.name = "Schon weg", .state = DocumentState::trash});
    model->selectSidebar(SidebarItem::all());
    model->reloadAll();
    model->setSelectedDocumentIDs({a, b, c, gone});
    model->trashSelection();
    // The one that lay in the trash already was not trashed, nor is it put back.
    EXPECT_EQ(model->toast()->message, "3 Dokumente in den Papierkorb gelegt");
    library->move(a, car, DocumentState::filed);
    library->db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON documents WHEN OLD.id = %1 "
                                      "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")
                           .arg(c));

    model->undoLastTrash();
    EXPECT_EQ(placement(*stored(a)), (DocumentPlacement{car, DocumentState::filed}));
    EXPECT_EQ(placement(*stored(b)), (DocumentPlacement{taxes, DocumentState::filed}));
    EXPECT_EQ(stored(c)->state, DocumentState::trash);
    EXPECT_EQ(stored(gone)->state, DocumentState::trash);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains(
        "Die Änderung passt nicht zum Inhalt der Datenbank der Bibliothek und wurde nicht gespeichert."));
    EXPECT_EQ(model->toast()->message, "1 Dokument wiederhergestellt.");
    EXPECT_TRUE(model->canUndoLastTrash());

    library->db().exec(QStringLiteral("DROP TRIGGER refuse"));
    model->clearError();
    model->undoLastTrash();
    EXPECT_EQ(placement(*stored(c)), (DocumentPlacement{std::nullopt, DocumentState::inbox}));
    EXPECT_EQ(model->toast()->message, "1 Dokument wiederhergestellt.");
    EXPECT_FALSE(model->canUndoLastTrash());
    EXPECT_FALSE(model->errorMessage());

    // Trashing only what is in the trash already does nothing and says nothing.
    const QUuid shown = model->toast()->id;
    model->trash(*stored(gone));
    EXPECT_EQ(model->toast()->id, shown);
    EXPECT_FALSE(model->lastTrash());
}

// A document that left the trash after the trashing and went into it again from another group is not
// the trashing's any more: its undo leaves it there.
TEST_F(AppStateUndoTest, TheUndoLeavesADocumentTrashedAgainFromElsewhere) {
    openFilingLibrary();
    const qint64 id = addDocument({.name = "Brief", .state = DocumentState::filed, .folder = taxes});
    model->reloadAll();
    model->trash(*stored(id));
    library->restore(id);
    library->move(id, car, DocumentState::filed);
    library->trash(id);

    model->undoLastTrash();
    EXPECT_EQ(placement(*stored(id)), (DocumentPlacement{car, DocumentState::trash}));
    EXPECT_EQ(model->toast()->message, "0 Dokumente wiederhergestellt.");
    EXPECT_FALSE(model->lastTrash());
}

// The undo a toast offers is that of a command in the library where it was shown: once that library is
// closed (a switch to another), the toast stays but no longer offers it, so that it cannot undo a command
// of the next library.
TEST_F(AppStateUndoTest, AToastOffersItsUndoOnlyWhileItsLibraryIsOpen) {
    ModelTimings timings = testTimings();
    timings.toastLifetime = std::chrono::hours(1);
    model = makeModel(timings);
    openFilingLibrary(QStringLiteral("Firma"));
    const QString firma = library->rootURL();
    model->file(addInbox("Brief", {}), taxes);  // an undo of the next library opened
    model->closeLibrary();
    openFilingLibrary(QStringLiteral("Privat"));
    model->trash(*stored(addInbox("Rechnung", {})));
    ASSERT_TRUE(model->toast()->canUndo);

    model->closeLibrary();
    openLibrary(QStringLiteral("Firma"));
    ASSERT_EQ(library->rootURL(), firma);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "„Rechnung“ in den Papierkorb gelegt");
    EXPECT_FALSE(model->toast()->canUndo);
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::filing);  // Firma's own, through the menu
}

// "Rückgängig" undoes the later of the last filing and the last trashing, then the earlier one, each only
// in its library.
TEST_F(AppStateUndoTest, RueckgaengigUndoesTheLaterCommandFirstAndOnlyInItsLibrary) {
    openFilingLibrary();
    const std::shared_ptr<Library> first = library;
    const qint64 letter = addInbox("Brief", {});
    const qint64 bill = addInbox("Rechnung", {});
    model->reloadAll();
    EXPECT_EQ(model->lastUndoable(), std::nullopt);
    QSignalSpy trashes(model.get(), &AppState::lastTrashChanged);

    model->file(letter, taxes);
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::filing);
    model->trash(*stored(bill));
    EXPECT_EQ(trashes.count(), 1);
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::trash);
    EXPECT_EQ(AppState::undoTitle(UndoableCommand::trash), "In den Papierkorb legen");
    EXPECT_EQ(AppState::undoTitle(UndoableCommand::filing), "Ablegen");

    // Another library: neither can be undone there.
    openFilingLibrary("Andere");
    EXPECT_EQ(model->lastUndoable(), std::nullopt);
    model->undoLast();
    EXPECT_FALSE(model->errorMessage());

    library = first;
    model->activate(first, first->rootURL(), false);
    model->undoLast();
    EXPECT_EQ(stored(bill)->state, DocumentState::inbox);
    EXPECT_EQ(stored(letter)->folderID, taxes);
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::filing);
    model->undoLast();
    EXPECT_EQ(placement(*stored(letter)), (DocumentPlacement{std::nullopt, DocumentState::inbox}));
    EXPECT_EQ(model->toast()->message, "Ablegen rückgängig gemacht.");
    EXPECT_EQ(model->lastUndoable(), std::nullopt);

    // A filing after a trashing comes first; undoing the trashing through its own command leaves it.
    model->trash(*stored(bill));
    model->file(letter, home);
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::filing);
    model->undoLastTrash();
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::filing);
    model->trash(*stored(bill));
    model->undoLastFiling();
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::trash);
}

// "Rückgängig" undoes the library's acts in the reverse order of their doing, each once, and never one
// before the newest: after a filing and two trashings the later trashing comes back first, then the
// earlier one, and only then the filing. Acts in another library opened meanwhile, and reloads, change
// nothing of that order; the menu names what comes next and each act's toast offers its undo.
TEST_F(AppStateUndoTest, RueckgaengigUndoesTheActsInTheReverseOrderOfTheirDoing) {
    openFilingLibrary();
    const std::shared_ptr<Library> first = library;
    const qint64 bill = addInbox("stromrechnung", {});
    const qint64 lease = addInbox("mietvertrag", {});
    const qint64 salary = addInbox("gehalt", {});
    model->reloadAll();

    model->file(bill, taxes);
    model->trash(*stored(lease));
    // Another library's act between the two trashings.
    openFilingLibrary("Andere");
    const qint64 other = addInbox("Fremd", {});
    model->reloadAll();
    model->trash(*stored(other));
    library = first;
    model->activate(first, first->rootURL(), false);
    model->trash(*stored(salary));
    ASSERT_TRUE(model->toast()->canUndo);
    settleBackgroundWork();

    const DocumentPlacement inbox{std::nullopt, DocumentState::inbox};
    const DocumentPlacement inTaxes{taxes, DocumentState::filed};
    const DocumentPlacement trashed{std::nullopt, DocumentState::trash};
    const struct {
        const char* toast;
        DocumentPlacement bill, lease, salary;
        std::optional<UndoableCommand> next;
    } undos[] = {
        {"„gehalt“ wiederhergestellt.", inTaxes, trashed, inbox, UndoableCommand::trash},
        {"„mietvertrag“ wiederhergestellt.", inTaxes, inbox, inbox, UndoableCommand::filing},
        {"Ablegen rückgängig gemacht.", inbox, inbox, inbox, std::nullopt},
    };
    for (const auto& undo : undos) {
        SCOPED_TRACE(undo.toast);
        model->undoLast();
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message, undo.toast);
        EXPECT_FALSE(model->toast()->canUndo);
        EXPECT_EQ(placement(*stored(bill)), undo.bill);
        EXPECT_EQ(placement(*stored(lease)), undo.lease);
        EXPECT_EQ(placement(*stored(salary)), undo.salary);
        EXPECT_EQ(model->lastUndoable(), undo.next);
        model->reloadAll();
        settleBackgroundWork();
    }
    const QUuid shown = model->toast()->id;
    model->undoLast();
    EXPECT_EQ(model->toast()->id, shown);

    // The other library's trashing waited for it.
    model->closeLibrary();
    openLibrary("Andere");
    EXPECT_EQ(model->lastUndoable(), UndoableCommand::trash);
    model->undoLast();
    EXPECT_EQ(model->toast()->message, "„Fremd“ wiederhergestellt.");
    EXPECT_EQ(model->lastUndoable(), std::nullopt);
}

}  // namespace
}  // namespace tessora::test
