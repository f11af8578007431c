#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "model/support/FilingFixture.h"

namespace tessora::test {
namespace {

using AppStateFilingTest = FilingFixture;

// Makes every change of the document's row fail.
void refuseChanges(Library& library, qint64 id) {
    library.db().exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON documents WHEN OLD.id = %1 "
                                     "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")
                          .arg(id));
}

DocumentPlacement placement(const LibraryDocument& document) { return {document.folderID, document.state}; }

TEST_F(AppStateFilingTest, FilingAndItsUndoPutTheDocumentBackWhereItWas) {
    openFilingLibrary();
    const DocumentPlacement starts[] = {
        {std::nullopt, DocumentState::inbox}, {home, DocumentState::filed}, {home, DocumentState::trash}};
    for (const DocumentPlacement& start : starts) {
        SCOPED_TRACE(documentState::text(start.state).toStdString());
        const qint64 id = addDocument({.name = "Brief", .state = start.state, .folder = start.folderID});
        model->reloadAll();

        model->file(id, taxes);
        EXPECT_EQ(placement(*stored(id)), (DocumentPlacement{taxes, DocumentState::filed}));
        ASSERT_TRUE(model->lastFiling());
        EXPECT_EQ(model->lastFiling()->documentID, id);
        EXPECT_EQ(model->lastFiling()->documentName, "Brief");
        EXPECT_EQ(model->lastFiling()->previousFolderID, start.folderID);
        EXPECT_EQ(model->lastFiling()->previousState, start.state);
        EXPECT_EQ(model->lastFiling()->targetFolderID, taxes);
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message, "„Brief“ → Steuern");
        EXPECT_TRUE(model->toast()->canUndo);
        EXPECT_TRUE(model->isBuildingModel());
        settleBackgroundWork();  // the lists that show the move
        EXPECT_EQ(model->counts().perFolder.value(taxes), 4);
        EXPECT_TRUE(model->canUndoLastFiling());

        model->undoLastFiling();
        EXPECT_EQ(placement(*stored(id)), start);
        EXPECT_FALSE(model->lastFiling());
        EXPECT_FALSE(model->canUndoLastFiling());
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message, "Ablegen rückgängig gemacht.");
        EXPECT_FALSE(model->toast()->canUndo);
        settleBackgroundWork();
        EXPECT_EQ(model->counts().perFolder.value(taxes), 3);

        // A second undo has nothing to undo.
        const QUuid shown = model->toast()->id;
        library->move(id, car, DocumentState::filed);
        model->undoLastFiling();
        EXPECT_EQ(model->toast()->id, shown);
        EXPECT_EQ(stored(id)->folderID, car);
        library->deletePermanently(id);
    }
}

TEST_F(AppStateFilingTest, AnUndoIntoADeletedGroupFailsAndStaysAvailable) {
    openFilingLibrary();
    const qint64 old = addGroup("Alt");
    const qint64 id = addDocument({.name = "Brief", .state = DocumentState::filed, .folder = old});
    model->reloadAll();
    model->file(id, taxes);
    library->deleteFolder(old);
    const QUuid shown = model->toast()->id;

    model->undoLastFiling();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->errorMessage()->isEmpty());
    EXPECT_EQ(placement(*stored(id)), (DocumentPlacement{taxes, DocumentState::filed}));
    EXPECT_TRUE(model->lastFiling());
    EXPECT_TRUE(model->canUndoLastFiling());
    EXPECT_EQ(model->toast()->id, shown);
}

TEST_F(AppStateFilingTest, AnUndoActsOnlyInTheLibraryWhereTheFilingHappened) {
    openFilingLibrary();
    const std::shared_ptr<Library> first = library;
    const qint64 id = addInbox("Brief", {});
    model->reloadAll();
    model->file(id, taxes);

    // The other library is made the same way, so its document and groups have the same ids.
    openFilingLibrary("Andere");
    ASSERT_EQ(addInbox("Fremder Brief", {}), id);
    model->reloadAll();
    QSignalSpy errors(model.get(), &AppState::errorMessageChanged);
    EXPECT_FALSE(model->canUndoLastFiling());
    model->undoLastFiling();
    EXPECT_EQ(placement(*stored(id)), (DocumentPlacement{std::nullopt, DocumentState::inbox}));
    EXPECT_TRUE(model->lastFiling());
    EXPECT_EQ(errors.count(), 0);

    // Back in the first library the undo is there again.
    library = first;
    model->activate(first, first->rootURL(), false);
    EXPECT_TRUE(model->canUndoLastFiling());
    model->undoLastFiling();
    EXPECT_EQ(placement(*stored(id)), (DocumentPlacement{std::nullopt, DocumentState::inbox}));
    EXPECT_FALSE(model->lastFiling());
    EXPECT_EQ(model->toast()->message, "Ablegen rückgängig gemacht.");
}

// The undo puts back only a document that still lies where the filing put it: one that the user
// trashed, filed elsewhere or deleted since stays as the user left it, and the toast says so.
TEST_F(AppStateFilingTest, AnUndoLeavesADocumentMovedSinceTheFilingWhereTheUserPutIt) {
    openFilingLibrary();
    const struct {
        const char* since;
        std::function<void(qint64)> change;
        std::optional<DocumentPlacement> after;  // absent: gone
    } cases[] = {
        {"trashed", [&](qint64 id) { model->trash(*stored(id)); }, DocumentPlacement{taxes, DocumentState::trash}},
        {"filed elsewhere", [&](qint64 id) { library->move(id, car, DocumentState::filed); },
         DocumentPlacement{car, DocumentState::filed}},
        {"deleted", [&](qint64 id) { library->deletePermanently(id); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since);
        const qint64 id = addInbox("Brief", {});
        model->reloadAll();
        model->file(id, taxes);
        c.change(id);

        model->undoLastFiling();
        const std::optional<LibraryDocument> now = stored(id);
        EXPECT_EQ(now ? std::optional(placement(*now)) : std::nullopt, c.after);
        EXPECT_FALSE(model->lastFiling());
        EXPECT_FALSE(model->canUndoLastFiling());
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message,
                  "Ablegen nicht rückgängig gemacht: „Brief“ wurde inzwischen verschoben oder gelöscht.");
        EXPECT_FALSE(model->toast()->canUndo);
        EXPECT_FALSE(model->errorMessage());
        settleBackgroundWork();
    }
}

// A filing of the selection moves each document only while it lies where the list showed it when the
// user asked: one that was trashed, filed elsewhere or deleted after the list was read stays as it is
// now, and the toast counts only what moved.
TEST_F(AppStateFilingTest, FilingASelectionLeavesWhatWasMovedMeanwhile) {
    openFilingLibrary();
    const qint64 kept = addInbox("Bleibt", {});
    const qint64 trashed = addInbox("Papierkorb", {});
    const qint64 elsewhere = addInbox("Anderswo", {});
    const qint64 deleted = addInbox("Gelöscht", {});
    model->reloadAll();
    model->setSelectedDocumentIDs({kept, trashed, elsewhere, deleted});
    // Done before the lists that show it are read again.
    model->trash(*stored(trashed));
    library->move(elsewhere, car, DocumentState::filed);
    library->deletePermanently(deleted);

    QStringList toasts;
    recordToasts(toasts);
    model->fileSelection(taxes);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    settleBackgroundWork();
    EXPECT_EQ(toasts, QStringList{"1 Dokument → Steuern"});
    EXPECT_EQ(placement(*stored(kept)), (DocumentPlacement{taxes, DocumentState::filed}));
    EXPECT_EQ(placement(*stored(trashed)), (DocumentPlacement{std::nullopt, DocumentState::trash}));
    EXPECT_EQ(placement(*stored(elsewhere)), (DocumentPlacement{car, DocumentState::filed}));
    EXPECT_FALSE(stored(deleted));
}

// Two filings of a selection asked for one right after the other (a drop on one group, then on
// another, before the list shows the first) run one after the other: the second takes the documents
// on from where the first put them, each toast counts what its own filing moved, and a document
// trashed before them stays in the trash.
TEST_F(AppStateFilingTest, FilingsOfASelectionRunOneAfterTheOther) {
    openFilingLibrary();
    AppState::DocumentIDs selected;
    library->db().transaction([&] {
        for (int i = 0; i < 200; ++i) selected.insert(addInbox(QStringLiteral("Beleg %1").arg(i), {}));
    });
    model->reloadAll();
    model->setSelectedDocumentIDs(selected);
    const qint64 trashed = *selected.begin();
    library->trash(trashed);
    QStringList toasts;
    recordToasts(toasts);

    model->fileSelection(taxes);
    model->fileSelection(home);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    settleBackgroundWork();
    EXPECT_EQ(toasts, (QStringList{"199 Dokumente → Steuern", "199 Dokumente → Haus"}));
    for (const qint64 id : selected)
        EXPECT_EQ(placement(*stored(id)), (id == trashed ? DocumentPlacement{std::nullopt, DocumentState::trash}
                                                         : DocumentPlacement{home, DocumentState::filed}))
            << id;
    EXPECT_EQ(model->counts().perFolder.value(home), 3 + 199);
}

// An accepted suggestion is filed only where the document lay when the user asked: one trashed while
// the suggestion was computed stays in the trash, and an answer that comes after its library was closed
// does nothing, not even say that there is no suggestion.
TEST_F(AppStateFilingTest, AnAcceptedSuggestionLeavesWhatChangedWhileItWasComputed) {
    openFilingLibrary();
    const qint64 trashed = addInbox("Bescheid", taxTerms());
    const qint64 late = addInbox("Bescheid 2", taxTerms());
    model->reloadAll();
    rebuildAndWait();

    model->acceptSuggestion(*stored(trashed));  // computed on a pool
    model->trash(*stored(trashed));
    settleBackgroundWork();
    EXPECT_EQ(placement(*stored(trashed)), (DocumentPlacement{std::nullopt, DocumentState::trash}));
    EXPECT_FALSE(model->lastFiling());

    model->setToast(std::nullopt);
    model->acceptSuggestion(*stored(late));
    model->closeLibrary();
    settleBackgroundWork();
    EXPECT_FALSE(model->toast());
    EXPECT_FALSE(model->lastFiling());
}

TEST_F(AppStateFilingTest, AFailedMoveIsReportedForOneDocumentAndSkippedInTheSelection) {
    openFilingLibrary();
    const qint64 a = addInbox("A", {});
    const qint64 b = addInbox("B", {});
    const qint64 c = addInbox("C", {});
    rebuildAndWait();
    model->reloadAll();
    refuseChanges(*library, b);

    model->file(b, taxes);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains(
        "Die Änderung passt nicht zum Inhalt der Datenbank der Bibliothek und wurde nicht gespeichert."));
    EXPECT_FALSE(model->lastFiling());
    EXPECT_FALSE(model->toast());
    EXPECT_FALSE(model->isBuildingModel());

    model->file(a, home);
    const std::optional<FilingUndo> single = model->lastFiling();
    library->move(a, std::nullopt, DocumentState::inbox);
    model->reloadAll();
    model->setErrorMessage(std::nullopt);
    model->setSelectedDocumentIDs({a, b, c});
    model->fileSelection(taxes);
    settleBackgroundWork();  // the moves run on a pool
    EXPECT_EQ(stored(a)->folderID, taxes);
    EXPECT_EQ(stored(b)->state, DocumentState::inbox);
    EXPECT_EQ(stored(c)->folderID, taxes);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "2 Dokumente → Steuern");
    EXPECT_FALSE(model->toast()->canUndo);
    EXPECT_FALSE(model->errorMessage());
    ASSERT_TRUE(model->lastFiling());
    EXPECT_EQ(model->lastFiling()->targetFolderID, single->targetFolderID);  // still the single filing

    model->setSelectedDocumentIDs({b});
    model->fileSelection(taxes);
    settleBackgroundWork();
    EXPECT_EQ(model->toast()->message, "0 Dokumente → Steuern");
}

// The lists that show a filed selection are read on the pool after the moves, and the GUI thread only
// writes them: a document added after the pool's work, before its answer arrives, is not in them. When
// something was read again in between, the answer is older than what is shown and the lists are read
// afresh.
TEST_F(AppStateFilingTest, TheListsAfterFilingASelectionAreReadOnThePoolUnlessANewerReadCame) {
    const struct {
        const char* name;
        bool readAgainMeanwhile;
        qint64 inboxAfter;  // of the three inbox documents two are filed, then one is added
    } cases[] = {{"read on the pool", false, 1}, {"read again meanwhile", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFilingLibrary(QString::fromLatin1(c.name));
        const qint64 a = addInbox("A", {});
        const qint64 b = addInbox("B", {});
        addInbox("C", {});
        model->reloadAll();
        ASSERT_EQ(model->counts().inbox, 3);
        model->setSelectedDocumentIDs({a, b});
        model->fileSelection(taxes);
        BackgroundPools::waitForDone(10000);  // the moves and the reads, not yet their answer
        addInbox("D", {});
        if (c.readAgainMeanwhile) model->reloadDocuments();
        settleBackgroundWork();
        EXPECT_EQ(model->counts().inbox, c.inboxAfter);
        EXPECT_EQ(qint64(model->documents().size()), c.inboxAfter);
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message, "2 Dokumente → Steuern");
    }
}

// A single filing, its undo and a command on one document change the library on the GUI thread, but the
// lists that show the change are read on the pool: right after the command they are still the old
// ones, and a document added after the pool's read, before its answer arrives, is not in them. When
// something was read again in between, the lists are read afresh.
TEST_F(AppStateFilingTest, TheListsAfterASingleChangeAreReadOnThePoolUnlessANewerReadCame) {
    const struct {
        const char* name;
        bool fileFirst;  // the change is the undo of a filing, which is shown before it
        std::function<void(AppState&, qint64 document, qint64 group)> change;
        bool readAgainMeanwhile;
        qint64 inboxAfter;  // of the three inbox documents, after the change and one added
    } cases[] = {
        {"a filing", false, [](AppState& m, qint64 id, qint64 group) { m.file(id, group); }, false, 2},
        {"a filing, read again meanwhile", false,
         [](AppState& m, qint64 id, qint64 group) { m.file(id, group); }, true, 3},
        {"the undo of a filing", true, [](AppState& m, qint64, qint64) { m.undoLastFiling(); }, false, 3},
        {"trashing", false, [](AppState& m, qint64 id, qint64) { m.trash(*m.library()->document(id)); },
         false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFilingLibrary(QString::fromLatin1(c.name));
        const qint64 a = addInbox("A", {});
        addInbox("B", {});
        addInbox("C", {});
        model->reloadAll();
        if (c.fileFirst) {
            model->file(a, taxes);
            settleBackgroundWork();
        }
        const qint64 inboxBefore = model->counts().inbox;
        const size_t listedBefore = model->documents().size();
        c.change(*model, a, taxes);
        EXPECT_EQ(model->counts().inbox, inboxBefore);
        EXPECT_EQ(model->documents().size(), listedBefore);
        BackgroundPools::waitForDone(10000);  // the reads, not yet their answer
        addInbox("D", {});
        if (c.readAgainMeanwhile) model->reloadDocuments();
        settleBackgroundWork();
        EXPECT_EQ(model->counts().inbox, c.inboxAfter);
        EXPECT_EQ(qint64(model->documents().size()), c.inboxAfter);
    }
}

// Ctrl+A on a list cut at its limit selects what is listed: the commands say it was only that.
TEST_F(AppStateFilingTest, CommandsOnTheWholeOfACutListSayTheyActedOnTheListedOnes) {
    openFilingLibrary();
    library->db().transaction([&] {
        for (int i = 0; i < 1203; ++i)
            addDocument({.name = "Beleg", .text = i < 201 ? "Baumarkt" : "", .storedFile = false});
    });
    model->reloadAll();
    model->setSearchText("Baumarkt");
    model->performSearch();
    ASSERT_TRUE(waitUntil([&] { return model->searchHits().size() == 200; }));
    AppState::DocumentIDs hits;
    for (const SearchHit& hit : model->searchHits()) hits.insert(hit.document.id);
    model->setSelectedDocumentIDs(hits);
    model->fileSelection(taxes);
    settleBackgroundWork();
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message,
              "200 Dokumente → Steuern · nur die angezeigten 200 von mehr als 200 Treffern");
    const auto unlisted =
        library->db().scalarInt("SELECT COUNT(*) FROM documents WHERE state = 'inbox' AND text = 'Baumarkt'");
    EXPECT_EQ(unlisted.value_or(-1), 1);  // the one hit that was not listed stays in the inbox

    model->setSearchText("");
    model->reloadAll();
    ASSERT_EQ(model->documentTotal(), 1003);
    model->setSelectedDocumentIDs({model->documents()[0].id, model->documents()[1].id});
    model->trashSelection();
    EXPECT_EQ(model->toast()->message, "2 Dokumente in den Papierkorb gelegt");  // a part: no note
    settleBackgroundWork();
    AppState::DocumentIDs listed;
    for (const LibraryDocument& document : model->documents()) listed.insert(document.id);
    ASSERT_EQ(listed.size(), 1000);
    model->setSelectedDocumentIDs(listed);
    model->trashSelection();
    EXPECT_EQ(model->toast()->message,
              "1000 Dokumente in den Papierkorb gelegt · nur die angezeigten 1000 von 1001 Dokumenten");
    settleBackgroundWork();
    EXPECT_EQ(model->documents().size(), 1u);
}

TEST_F(AppStateFilingTest, AcceptingASuggestionFilesIntoTheBestGroupWhateverItsSize) {
    openFilingLibrary();
    const qint64 id = addInbox("Werkstattrechnung", carTerms());
    model->reloadAll();
    model->acceptSuggestion(*stored(id));  // no model yet
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Für dieses Dokument gibt es noch keinen Vorschlag.");
    EXPECT_EQ(stored(id)->state, DocumentState::inbox);

    rebuildAndWait();
    model->acceptSuggestion(*stored(id));
    ASSERT_TRUE(waitUntil([&] { return stored(id)->state == DocumentState::filed; }));
    EXPECT_EQ(stored(id)->folderID, car);  // a group of two documents
    EXPECT_EQ(model->toast()->message, "„Werkstattrechnung“ → Auto");
    EXPECT_TRUE(model->lastFiling());
}

TEST_F(AppStateFilingTest, FilingAllConfidentInboxDocumentsNeedsAtLeastSixtyPercent) {
    openFilingLibrary();
    const qint64 tax = addInbox("Bescheid", taxTerms());
    const qint64 other = addInbox("Bescheid 2", taxTerms());
    const qint64 carDocument = addInbox("Werkstatt", carTerms());
    const qint64 weak = addInbox("Nebenbei", {{"steuer", 1}, {"miete", 2}, {"fremd", 3}});
    model->reloadAll();

    model->fileAllConfidentInbox();  // before the first model: nothing is confident
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(model->toast()->message, "Keine sicheren Vorschläge gefunden.");

    rebuildAndWait();
    const ClassificationResult weakResult = classify(weak);
    ASSERT_EQ(weakResult.suggestions.front().folderID, home);
    ASSERT_GT(weakResult.suggestions.front().confidence, 0.5);
    ASSERT_LT(weakResult.suggestions.front().confidence, 0.6);
    AppSettings& settings = *model->settings();
    settings.setAutoFileThreshold(0.5);
    model->setToast(std::nullopt);

    model->fileAllConfidentInbox();
    // A document that leaves the inbox while the walk waits for suggestions stays where it went.
    library->move(other, home, DocumentState::filed);
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(model->toast()->message, "1 Dokument abgelegt.");
    EXPECT_FALSE(model->toast()->canUndo);
    EXPECT_EQ(stored(tax)->folderID, taxes);
    EXPECT_EQ(stored(other)->folderID, home);
    EXPECT_EQ(stored(carDocument)->state, DocumentState::inbox);  // its group has two documents
    EXPECT_EQ(stored(weak)->state, DocumentState::inbox);
    EXPECT_EQ(model->counts().inbox, 2);
    EXPECT_TRUE(model->isBuildingModel());
    EXPECT_FALSE(model->lastFiling());

    // What the command leaves below 0.6, automatic filing takes from a threshold of 0.5.
    settings.setAutoFileEnabled(true);
    model->setToast(std::nullopt);
    model->autoFile({weak, carDocument});
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(model->toast()->message, "1 Dokument automatisch abgelegt.");
    EXPECT_EQ(stored(weak)->folderID, home);
    EXPECT_EQ(stored(carDocument)->state, DocumentState::inbox);
}

TEST_F(AppStateFilingTest, FilingAllConfidentDocumentsNeverWaitsForTheLibrarysConnection) {
    openFilingLibrary();
    const qint64 tax = addInbox("Bescheid", taxTerms());
    const qint64 rent = addInbox("Miete", homeTerms());
    model->reloadAll();
    rebuildAndWait();
    // With every answer cached, the walk goes through the whole list within the call.
    for (const LibraryDocument& document : model->documents()) {
        bool answered = false;
        model->suggestionResult(document, model.get(), [&](auto) { answered = true; });
        ASSERT_TRUE(waitUntil([&] { return answered; }));
    }

    // Another thread holds the library's connection until the command has returned (at most ten
    // seconds): the command's moves wait for it, the GUI thread does not.
    std::promise<void> held;
    std::atomic<bool> returned = false;
    bool returnedWhileHeld = false;
    std::thread holder([&] {
        library->db().withLock([&] {
            held.set_value();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!returned && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returnedWhileHeld = returned;
        });
    });
    held.get_future().wait();
    QSignalSpy reloads(model.get(), &AppState::countsChanged);
    model->fileAllConfidentInbox();
    returned = true;
    holder.join();
    EXPECT_TRUE(returnedWhileHeld);

    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(model->toast()->message, "2 Dokumente abgelegt.");
    EXPECT_EQ(reloads.count(), 1);  // one reload for the whole batch
    EXPECT_EQ(stored(tax)->folderID, taxes);
    EXPECT_EQ(stored(rent)->folderID, home);
}

TEST_F(AppStateFilingTest, RulesKeepTheKeywordsBetweenCommasAndSemicolons) {
    openFilingLibrary();
    rebuildAndWait();
    model->addRule(home, " , ;  ; ");
    EXPECT_TRUE(model->rulesList().empty());
    EXPECT_TRUE(library->rules().empty());
    EXPECT_FALSE(model->isBuildingModel());
    EXPECT_FALSE(model->errorMessage());

    model->addRule(home, "  Miete , Nebenkosten;Strom  ");
    ASSERT_EQ(model->rulesList().size(), 1u);
    EXPECT_EQ(model->rulesList()[0].folderID, home);
    EXPECT_EQ(model->rulesList()[0].keywords, (QStringList{"Miete", "Nebenkosten", "Strom"}));
    EXPECT_TRUE(model->rulesList()[0].enabled);
    EXPECT_TRUE(model->isBuildingModel());

    model->addRule(4711, "Miete");  // no such group
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(model->rulesList().size(), 1u);
}

TEST_F(AppStateFilingTest, DuplicatesGoToTheTrashExceptTheOneKept) {
    keepQuiet();
    openLibrary();
    const qint64 oldest = addDocument({.name = "Kopie 1", .addedAt = 100, .contentHash = "abc"});
    const qint64 kept = addDocument({.name = "Kopie 2", .addedAt = 200, .contentHash = "abc"});
    const qint64 newest = addDocument({.name = "Kopie 3", .addedAt = 300, .contentHash = "abc"});
    const qint64 single = addDocument({.name = "Einzeln", .contentHash = "def"});

    model->showDuplicateGroups();
    EXPECT_TRUE(model->showDuplicates());
    ASSERT_EQ(model->duplicateGroups().size(), 1u);
    const DuplicateGroup group = model->duplicateGroups()[0];
    ASSERT_EQ(group.documents.size(), 3u);

    rebuildAndWait();
    model->trashDuplicates(group, kept);
    EXPECT_TRUE(model->duplicateGroups().empty());  // at once, for the sheet
    settleBackgroundWork();                         // the lists
    EXPECT_EQ(stored(oldest)->state, DocumentState::trash);
    EXPECT_EQ(stored(kept)->state, DocumentState::inbox);
    EXPECT_EQ(stored(newest)->state, DocumentState::trash);
    EXPECT_EQ(stored(single)->state, DocumentState::inbox);
    EXPECT_EQ(model->counts().trash, 2);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Duplikate in den Papierkorb verschoben.");
    EXPECT_FALSE(model->isBuildingModel());
}

}  // namespace
}  // namespace tessora::test
