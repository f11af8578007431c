/*
 * Exercises how the app model rebuilds its classifier, answers requests for filing suggestions and
 * files inbox documents by itself. A rebuild runs in the background and publishes a new
 * generation; cached suggestions and answers still under way count only for the generation they
 * were computed under. Ids waiting for auto-filing are taken up by the next published rebuild. The
 * tests therefore mostly add documents, call rebuildAndWait() and only then ask or file, and use
 * settleBackgroundWork() where they have to show that nothing more happens.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "model/support/FilingFixture.h"

namespace tessora::test {
namespace {

using AppStateClassifierTest = FilingFixture;

// Asks for the document's suggestions; whether the answer came before the call returned, and the answer
// once it came.
struct Asked {
    // True for an answer from inside the call, as the cache gives it; false for one that arrived
    // through the event loop.
    bool atOnce = false;
    // Kept apart from the result, because an empty result is a valid answer too.
    bool answered = false;
    std::optional<ClassificationResult> result;
};
// Turns the callback into a return value. While suggestionResult() runs, `returned` is still
// false, so a callback from within it sets atOnce to true; one that comes during the wait finds it
// true and sets atOnce to false.
Asked ask(AppState& model, const LibraryDocument& document) {
    auto asked = std::make_shared<Asked>();
    bool returned = false;
    model.suggestionResult(document, &model, [&, asked](std::optional<ClassificationResult> result) {
        asked->atOnce = !returned;
        asked->answered = true;
        asked->result = std::move(result);
    });
    returned = true;
    // EXPECT, because ASSERT can't be used in a function that returns a value. After a timeout the
    // caller gets an object with `answered` still false.
    EXPECT_TRUE(waitUntil([&] { return asked->answered; }));
    return *asked;
}

// Several requests in a row must end in one publication, with the building flag staying on until
// then.
TEST_F(AppStateClassifierTest, ABurstOfRequestsPublishesOneRebuild) {
    model->rebuildModel();  // no library: not even the flag changes
    EXPECT_FALSE(model->isBuildingModel());

    openFilingLibrary();
    QSignalSpy generations(model.get(), &AppState::modelGenerationChanged);
    QSignalSpy stats(model.get(), &AppState::modelStatsChanged);
    std::vector<bool> building;
    // Records the flag's value at each change signal, so that a short drop to false between two
    // requests would show up as a second false.
    QObject::connect(model.get(), &AppState::isBuildingModelChanged,
                     [&] { building.push_back(model->isBuildingModel()); });
    for (int i = 0; i < 3; ++i) model->rebuildModel();
    EXPECT_TRUE(model->isBuildingModel());
    ASSERT_TRUE(waitUntil([&] { return !model->isBuildingModel(); }));
    // Gives a second rebuild the chance to publish, which the counts below would then reveal.
    settleBackgroundWork();

    EXPECT_EQ(generations.count(), 1);
    EXPECT_EQ(stats.count(), 1);
    EXPECT_EQ(std::count(building.begin(), building.end(), false), 1);  // off only at the publication
    EXPECT_GT(model->modelGeneration(), 0);
    EXPECT_EQ(model->modelStats().generation, model->modelGeneration());
    // The filed documents and their groups that openFilingLibrary() sets up.
    EXPECT_EQ(model->modelStats().documents, 8);
    EXPECT_EQ(model->modelStats().folders, 3);
}

// An inbox document isn't training data, so the model is built from 0 documents. It is published
// all the same, and the generation goes up with each rebuild.
TEST_F(AppStateClassifierTest, ALibraryWithoutFiledDocumentsStillPublishesANewGeneration) {
    keepQuiet();
    openLibrary();
    addDocument({.name = "Im Eingang", .terms = taxTerms()});
    rebuildAndWait();
    const qint64 first = model->modelGeneration();
    EXPECT_GT(first, 0);
    EXPECT_EQ(model->modelStats().documents, 0);
    rebuildAndWait();
    EXPECT_GT(model->modelGeneration(), first);
}

// Follows one document through the states of the cache: no model yet, computed, cached, and
// emptied by the next generation.
TEST_F(AppStateClassifierTest, SuggestionsAreCachedForThePublishedGenerationOnly) {
    openFilingLibrary();
    const qint64 id = addInbox("Bescheid", taxTerms());
    const LibraryDocument document = *stored(id);

    // Without a model there is nothing to compute, so the empty answer comes at once instead of
    // being held back until a model exists.
    const Asked beforeFirstModel = ask(*model, document);
    EXPECT_TRUE(beforeFirstModel.atOnce);
    EXPECT_FALSE(beforeFirstModel.result);

    rebuildAndWait();
    const Asked computed = ask(*model, document);
    // The answer was computed outside the call; the cached one below comes from within it. That
    // difference is how the test tells the two apart.
    EXPECT_FALSE(computed.atOnce);
    ASSERT_TRUE(computed.result);
    EXPECT_EQ(computed.result->suggestions.front().folderID, taxes);
    EXPECT_EQ(computed.result->generation, model->modelGeneration());
    ASSERT_TRUE(model->suggestionCache().contains(id));

    const Asked cached = ask(*model, document);
    EXPECT_TRUE(cached.atOnce);
    ASSERT_TRUE(cached.result);
    EXPECT_EQ(cached.result->suggestions, computed.result->suggestions);

    rebuildAndWait();  // a new generation empties the cache: the same question is computed again
    EXPECT_TRUE(model->suggestionCache().isEmpty());
    const Asked again = ask(*model, document);
    EXPECT_FALSE(again.atOnce);
    ASSERT_TRUE(again.result);
    EXPECT_EQ(again.result->generation, model->modelGeneration());
}

// Covers both ways an outdated answer could get through: from the cache, and from a computation
// that ends too late.
TEST_F(AppStateClassifierTest, AnswersOfAnOlderGenerationAreNeverGivenNorCached) {
    openFilingLibrary();
    const qint64 id = addInbox("Bescheid", taxTerms());
    const LibraryDocument document = *stored(id);
    rebuildAndWait();
    const qint64 generation = model->modelGeneration();

    // An entry left from the generation before, naming another group, is not an answer.
    FilingSuggestion elsewhere;
    elsewhere.folderID = home;
    elsewhere.confidence = 0.99;
    elsewhere.documentCount = 3;
    // Names the home group with high confidence although the document has tax terms. If the entry
    // were used, the first suggestion would be home and not taxes.
    const ClassificationResult old{generation - 1, {elsewhere}, 8};
    model->setSuggestionCache({{id, old}});
    const Asked fresh = ask(*model, document);
    ASSERT_TRUE(fresh.result);
    EXPECT_EQ(fresh.result->suggestions.front().folderID, taxes);

    // An answer computed under this generation that arrives after the next one was published.
    model->setSuggestionCache({});
    // Shared with the callback, which fills it in only later, when the event loop runs.
    auto late = std::make_shared<Asked>();
    model->suggestionResult(document, model.get(), [late](std::optional<ClassificationResult> result) {
        late->answered = true;
        late->result = std::move(result);
    });
    // Raised before the event loop has run again, so the answer computed under `generation` is
    // delivered under `generation + 1`. It has to come back empty and must not enter the cache.
    model->setModelGeneration(generation + 1);
    ASSERT_TRUE(waitUntil([&] { return late->answered; }));
    EXPECT_FALSE(late->result);
    EXPECT_TRUE(model->suggestionCache().isEmpty());
}

// Document ids are unique only within a library, so a cache or model carried over would give the
// second library's document the suggestions of another one.
TEST_F(AppStateClassifierTest, AnotherLibraryGetsNoSuggestionsFromTheModelOfTheFirst) {
    openFilingLibrary();
    const qint64 id = addInbox("Bescheid", taxTerms());
    rebuildAndWait();
    ASSERT_TRUE(ask(*model, *stored(id)).result);
    ASSERT_TRUE(model->suggestionCache().contains(id));

    // The other library has a document with the same id; its own model is not built yet.
    const QString otherRoot = dir.file("Andere");
    auto other = std::make_shared<Library>(otherRoot);
    // Ids are handed out in sequence from 1, so adding `id` documents makes the last one carry the
    // same id as the document of the first library.
    for (qint64 i = 1; i <= id; ++i) {
        DocumentDraft draft;
        draft.uuid = uuid::newText();
        draft.name = draft.filename = QStringLiteral("Fremd %1").arg(i);
        other->addDocument(draft, taxTerms(), 0);
    }
    // The question follows directly, before a rebuild for the new library can have published
    // anything.
    model->activate(other, otherRoot, false);
    EXPECT_FALSE(ask(*model, *other->document(id)).result);
}

// Fills every place that refers to documents or groups by id, closes the library, and checks that
// the next one starts without them. Equal ids in both libraries make a leftover visible as a wrong
// effect.
TEST_F(AppStateClassifierTest, WhatNamesTheDocumentsOfOneLibraryNeverReachesTheNext) {
    // Has to be on, or a leftover pending id would have no effect and the last checks would pass
    // for the wrong reason.
    model->settings()->setAutoFileEnabled(true);
    // The next library, made first: its inbox lists a document whose id the first library uses too.
    openFilingLibrary("Zweite");
    const qint64 next = addInbox("Bescheid", taxTerms());
    const QString nextRoot = library->rootURL();
    model->closeLibrary();

    openFilingLibrary("Erste");
    const qint64 id = addInbox("Bescheid", taxTerms());
    // Both libraries were filled in the same order, so the ids agree. The test proves nothing
    // without this.
    ASSERT_EQ(id, next);
    // One content hash for both copies makes them a group of duplicates.
    const QString hash(64, QLatin1Char('a'));
    addDocument({.name = "Kopie 1", .contentHash = hash});
    addDocument({.name = "Kopie 2", .contentHash = hash});
    rebuildAndWait();
    // Puts an entry for this id into the suggestion cache.
    ASSERT_TRUE(ask(*model, *stored(id)).result);
    model->showDuplicateGroups();
    ASSERT_EQ(model->duplicateGroups().size(), 1u);
    // As an import into the first library leaves its documents for the next published rebuild.
    model->pendingAutoFileIDsForTesting() = {id};
    // Sheets still open on the window, one to file the document, one to make a group below another.
    model->presentFolderPicker([](qint64) {});
    model->beginNewFolder(taxes);
    model->closeLibrary();

    // From here on the fixture's `library` is the next one, so stored() below reads its documents
    // and not those of the first.
    library = std::make_shared<Library>(nextRoot);
    model->activate(library, nextRoot, true);
    ASSERT_EQ(model->documents().size(), 1u);
    EXPECT_FALSE(model->suggestionCache().contains(next));
    EXPECT_TRUE(model->duplicateGroups().empty());
    EXPECT_FALSE(model->showDuplicates());
    EXPECT_FALSE(model->showFolderPicker());
    EXPECT_FALSE(model->folderPickerHandler());
    EXPECT_FALSE(model->showNewFolderSheet());
    rebuildAndWait();
    // This document has tax terms and would be filed if the first library's pending id had
    // survived until this rebuild.
    EXPECT_EQ(stored(next)->state, DocumentState::inbox);
    EXPECT_FALSE(model->toast());
}

// The case's settings for autoFile(), set on the model's settings before it runs.
struct AutoFileCase {
    const char* what;
    // Chooses the terms and the state of the document: tax terms only, tax terms with a little of
    // the home group for a second suggestion, terms of the group with two documents, or a tax
    // document moved out of the inbox.
    enum Document { tax, taxWithSomeHome, car, leftTheInbox } document;
    // From the document's own suggestions: the threshold and margin as computed from them, nudged up
    // by one step of a double when `above` is set.
    bool thresholdAtConfidence = false;
    bool marginAtLead = false;
    bool above = false;
    bool requireClearWinner = true;
    bool enabled = true;
    // The expected outcome, not a setting.
    bool filed = false;
};

// Each case aims at one condition of autoFile() and sets the others so that they can't decide the
// result. Thresholds are derived from the document's own suggestions, so no confidence value is
// fixed in the test.
TEST_F(AppStateClassifierTest, AutoFilingFilesWhatPassesEveryTest) {
    // The flags follow the order of the fields: thresholdAtConfidence, marginAtLead, above,
    // requireClearWinner, enabled, filed.
    const AutoFileCase cases[] = {
        {"confidence exactly at the threshold", AutoFileCase::tax, true, false, false, false, true, true},
        {"confidence just below the threshold", AutoFileCase::tax, true, false, true, false, true, false},
        {"lead exactly at the margin", AutoFileCase::taxWithSomeHome, false, true, false, true, true, true},
        {"lead just below the margin", AutoFileCase::taxWithSomeHome, false, true, true, true, true, false},
        {"only suggestion: its confidence is the lead", AutoFileCase::tax, false, true, false, true, true,
         true},
        {"only suggestion just below the margin", AutoFileCase::tax, false, true, true, true, true, false},
        {"no clear winner needed", AutoFileCase::taxWithSomeHome, false, false, false, false, true, true},
        {"a group of two documents", AutoFileCase::car, false, false, false, false, true, false},
        {"auto-filing off", AutoFileCase::tax, false, false, false, false, false, false},
        {"no longer in the inbox", AutoFileCase::leftTheInbox, false, false, false, false, true, false},
    };
    openFilingLibrary();
    rebuildAndWait();
    AppSettings& settings = *model->settings();
    for (const AutoFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TermCounts terms = c.document == AutoFileCase::taxWithSomeHome
                                     ? mixed(taxTerms(), {{"miete", 3}})
                                 : c.document == AutoFileCase::car ? carTerms()
                                                                   : taxTerms();
        const qint64 id = addInbox(c.what, terms);
        if (c.document == AutoFileCase::leftTheInbox) library->move(id, home, DocumentState::filed);
        const ClassificationResult result = classify(id);
        ASSERT_FALSE(result.suggestions.empty());
        const double best = result.suggestions[0].confidence;
        // The lead over the second suggestion, or over 0 if there is none. Confidences of 0.75 and
        // 0.25 give a lead of 0.5; a single suggestion with 0.75 leads by 0.75.
        const double lead = best - (result.suggestions.size() > 1 ? result.suggestions[1].confidence : 0.0);
        const auto nudged = [&](double value) {
            // The next larger double is the smallest step past the limit. An equal value has to
            // pass and this one has to fail, which pins the comparison to "at least".
            return c.above ? std::nextafter(value, std::numeric_limits<double>::infinity()) : value;
        };
        settings.setAutoFileEnabled(c.enabled);
        // A limit of 0.0 takes this condition out of play in the cases that test another one.
        settings.setAutoFileThreshold(c.thresholdAtConfidence ? nudged(best) : 0.0);
        settings.setRequireClearWinner(c.requireClearWinner);
        settings.setAutoFileMargin(c.marginAtLead ? nudged(lead) : 0.0);
        // library->move() above bypasses the model, so its counts are read again before they serve
        // as the starting value.
        model->reloadAll();
        const qint64 filedBefore = model->counts().perFolder.value(result.suggestions[0].folderID);
        model->setToast(std::nullopt);

        model->autoFile({id});
        // The cases that file nothing give no signal to wait for, so all background work has to
        // end before the state is checked.
        settleBackgroundWork();

        const LibraryDocument after = *stored(id);
        if (c.filed) {
            EXPECT_EQ(after.state, DocumentState::filed);
            EXPECT_EQ(after.folderID, result.suggestions[0].folderID);
            ASSERT_TRUE(model->toast());
            EXPECT_EQ(model->toast()->message, "1 Dokument automatisch abgelegt.");
            EXPECT_FALSE(model->toast()->canUndo);
            EXPECT_EQ(model->counts().perFolder.value(after.folderID.value_or(0)), filedBefore + 1);
        } else {
            EXPECT_EQ(after.state,
                      c.document == AutoFileCase::leftTheInbox ? DocumentState::filed : DocumentState::inbox);
            EXPECT_FALSE(model->toast());
        }
        // Auto-filing doesn't count as the last filing, which fits the toast that offers no undo.
        EXPECT_FALSE(model->lastFiling());
        // Each case files what it may; the next case starts from the inbox again.
        if (after.state == DocumentState::filed) library->move(id, std::nullopt, DocumentState::trash);
    }
}

// Ids stay pending through rebuilds that fail or are replaced, and are taken up together once a
// rebuild publishes.
TEST_F(AppStateClassifierTest, PendingDocumentsWaitForAPublishedRebuild) {
    openFilingLibrary();
    AppSettings& settings = *model->settings();
    settings.setAutoFileEnabled(true);
    const qint64 first = addInbox("Bescheid 1", taxTerms());
    const qint64 second = addInbox("Mietvertrag", homeTerms());
    const qint64 third = addInbox("Bescheid 2", taxTerms());
    // A reference to the model's own list, so the checks below see what the model takes out of it.
    AppState::IDList& pending = model->pendingAutoFileIDsForTesting();

    // A rebuild that finds no training data leaves them for the next one.
    library->db().exec("ALTER TABLE features RENAME TO features_away");
    pending = {first};
    rebuildAndWait();
    EXPECT_EQ(pending, AppState::IDList{first});
    EXPECT_EQ(model->modelGeneration(), 0);
    library->db().exec("ALTER TABLE features_away RENAME TO features");

    // Cancelled requests leave them too; ids added while a rebuild waits go with it.
    model->rebuildModel();
    pending.push_back(second);
    model->rebuildModel();
    pending.push_back(third);
    // Waits for the toast and not for the rebuild, since the filing follows only after the
    // publication.
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(stored(first)->folderID, taxes);
    EXPECT_EQ(stored(second)->folderID, home);
    EXPECT_EQ(stored(third)->folderID, taxes);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "3 Dokumente automatisch abgelegt.");
    EXPECT_EQ(model->counts().inbox, 0);

    // With auto-filing off a published rebuild still takes the ids, and files nothing.
    settings.setAutoFileEnabled(false);
    const qint64 fourth = addInbox("Bescheid 3", taxTerms());
    pending = {fourth};
    rebuildAndWait();
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(stored(fourth)->state, DocumentState::inbox);
}

// Shows that the moves happen on another thread by keeping the GUI thread busy, and that the batch
// ends in one reload and one toast.
TEST_F(AppStateClassifierTest, AutoFilingMovesOffTheGuiThreadAndCountsEveryDocumentInOneToast) {
    model->settings()->setAutoFileEnabled(true);
    openFilingLibrary();
    const AppState::IDList ids = {addInbox("Bescheid", taxTerms()), addInbox("Miete", homeTerms()),
                                  addInbox("Werkstatt", carTerms()), addInbox("Bescheid 2", taxTerms())};
    rebuildAndWait();
    QSignalSpy toasts(model.get(), &AppState::toastChanged);
    QSignalSpy reloads(model.get(), &AppState::countsChanged);

    model->autoFile(ids);
    // The documents are filed while the GUI thread handles no event at all (for at most ten seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Looks at the first and last document only. The one with car terms stays in the inbox, so
    // waiting for all four would run into the deadline.
    const auto filed = [&] {
        return stored(ids[0])->state == DocumentState::filed && stored(ids[3])->state == DocumentState::filed;
    };
    while (!filed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(filed());
    // The documents are filed, but the toast needs the GUI thread, which hasn't handled an event
    // yet.
    EXPECT_EQ(toasts.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    settleBackgroundWork();
    EXPECT_EQ(toasts.count(), 1);
    EXPECT_EQ(reloads.count(), 1);  // one reload for the whole batch
    // Four ids went in and three were filed: the car document's group has too few documents, as in
    // the case above, and is left out of the count.
    EXPECT_EQ(model->toast()->message, "3 Dokumente automatisch abgelegt.");
    EXPECT_EQ(stored(ids[0])->folderID, taxes);
    EXPECT_EQ(stored(ids[1])->folderID, home);
    EXPECT_EQ(stored(ids[2])->state, DocumentState::inbox);
    EXPECT_EQ(stored(ids[3])->folderID, taxes);
}

}  // namespace
}  // namespace tessora::test
