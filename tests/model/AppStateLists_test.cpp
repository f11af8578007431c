/*
 * Checks how the model's lists, counts, selection, search hits and titles follow from what the
 * library holds. A test typically opens a library, inserts rows behind the model's back and calls
 * reloadAll, since the model shows nothing of them until it reads again. Searches are answered
 * from a background pool, so a test must settle or wait between performSearch and its look at the
 * hits; a reload, by contrast, has its hits ready on return. Selection, search text, filter and
 * sort live in the one model and carry over from step to step within a test, so the order of the
 * steps matters.
 */
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <memory>

#include "model/support/ModelFixture.h"

namespace tessora::test {
namespace {

using AppStateListsTest = ModelFixture;
using Doc = ModelFixture::Document;

// Takes the ids in row order, so comparing the result with a vector checks the sorting as well as
// the content. The branch is chosen at compile time because a row type without `document` or
// `folder` would not compile if that member were named outside a discarded branch.
template <typename Rows>
std::vector<qint64> ids(const Rows& rows) {
    std::vector<qint64> result;
    for (const auto& row : rows) {
        if constexpr (requires { row.document; })
            result.push_back(row.document.id);
        else if constexpr (requires { row.folder; })
            result.push_back(row.folder.id);
        else
            result.push_back(row.id);
    }
    return result;
}

// No openLibrary here: the setters for scope and sort must leave the initial inbox and addedDesc
// in place rather than remember the request for later.
TEST_F(AppStateListsTest, WithoutALibraryNothingHappensAndLookUpsStillAnswer) {
    QSignalSpy counts(model.get(), &AppState::countsChanged);
    model->reloadAll();
    model->reloadDocuments();
    model->selectSidebar(SidebarItem::all());
    model->setSort(DocumentSort::nameAsc);
    model->setSearchText("Rechnung");
    model->performSearch();
    // Gives a search that was wrongly started time to deliver, so the empty hits below are not
    // just an early look.
    settleBackgroundWork();
    EXPECT_EQ(counts.count(), 0);
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::inbox());
    EXPECT_EQ(model->sort(), DocumentSort::addedDesc);
    EXPECT_TRUE(model->searchHits().empty());
    // No folder id means the inbox; an id that cannot be found falls back to the general word for
    // a group.
    EXPECT_EQ(model->folderName(std::nullopt), "Posteingang");
    EXPECT_EQ(model->folderName(5), "Gruppe");
    EXPECT_EQ(model->folderPath(std::nullopt), "Posteingang");
    EXPECT_EQ(model->folderPath(5), "Gruppe");
}

TEST_F(AppStateListsTest, ReloadFillsEveryListFromTheLibrary) {
    openLibrary();
    const qint64 taxes = addGroup("Steuern");
    const qint64 year = addGroup("2024", taxes);
    const qint64 home = addGroup("Haus");
    library->addRule(home, {"Miete", "Nebenkosten"});
    const qint64 older = addDocument({.name = "Scan", .tags = {"Bank"}, .addedAt = 100});
    // The 120 characters lift this document over the limit of 100 for text recognition, and the
    // later addedAt puts it ahead of the other inbox document.
    const qint64 newer = addDocument({.name = "Brief", .text = QString(120, 'x'), .addedAt = 200});
    // Filed in the subgroup, so it counts towards the total of the parent but not towards the
    // parent's own documents.
    addDocument({.name = "Bescheid", .state = DocumentState::filed, .folder = year, .tags = {"Bank", "Amt"}});
    addDocument({.name = "Ohne Datei", .state = DocumentState::filed, .folder = taxes, .storedFile = false});
    addDocument({.name = "Alt",
                 .state = DocumentState::trash,
                 .folder = taxes,
                 .tags = {"Bank"},
                 .storedFile = false});

    // Attached before the reload, because the signal comes from background work that the reload
    // starts.
    QSignalSpy missing(model.get(), &AppState::missingFileCountChanged);
    model->reloadAll();

    ASSERT_EQ(model->folderNodes().size(), 2u);
    EXPECT_EQ(model->folderNodes()[0].folder.name, "Steuern");
    // Adds up the subtree: "Ohne Datei" in the group itself and "Bescheid" in 2024. The trashed
    // "Alt" lies in the same group and is not counted.
    EXPECT_EQ(model->folderNodes()[0].folder.totalCount, 2);
    EXPECT_EQ(ids(model->folderNodes()[0].children), std::vector<qint64>{year});
    // By sort index, then name: the first subgroup shares the index of the first top-level group.
    EXPECT_EQ(ids(model->flatFolders()), (std::vector<qint64>{year, taxes, home}));
    EXPECT_EQ(model->folderPaths().value(year), "Steuern › 2024");
    EXPECT_EQ(model->counts().inbox, 2);
    EXPECT_EQ(model->counts().all, 4);
    EXPECT_EQ(model->counts().trash, 1);
    // Here each group has only its own documents, so the parent shows 1 where its total is 2. The
    // empty group "Haus" has no entry at all instead of a zero.
    EXPECT_EQ(model->counts().perFolder, (QHash<qint64, qint64>{{taxes, 1}, {year, 1}}));
    EXPECT_EQ(model->ocrCandidateCount(), 3);  // the PDFs outside the trash with under 100 characters
    // Ordered by name, not by frequency: "Amt" with 1 precedes "Bank" with 2. The third "Bank" is
    // on the trashed document and does not count.
    EXPECT_EQ(model->tagList(), (std::vector<TagCount>{{"Amt", 1}, {"Bank", 2}}));
    ASSERT_EQ(model->rulesList().size(), 1u);
    EXPECT_EQ(model->rulesList()[0].keywords, (QStringList{"Miete", "Nebenkosten"}));
    EXPECT_EQ(ids(model->documents()), (std::vector<qint64>{newer, older}));
    // Nothing was selected before, so the reload picks the first listed document, which is the
    // newest.
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{newer}));
    EXPECT_FALSE(model->errorMessage());

    // The stored files are tested in the background; the trash is left out.
    ASSERT_TRUE(waitUntil([&] { return missing.count() > 0; }));
    // Two documents lack their stored file, "Ohne Datei" and "Alt", but only the first is outside
    // the trash.
    EXPECT_EQ(model->missingFileCount(), 1);
}

// One reload can fail in several reads; a single message is shown, and it carries the last of the
// failures. Reads that succeed still fill their lists.
TEST_F(AppStateListsTest, FailedReadsShowTheLastFailureOnce) {
    openLibrary();
    addDocument({});
    // Breaks two reads at once. The message expected below is that of the rules, so theirs is the
    // failure that has to win over that of the folders.
    library->db().exec("DROP TABLE folders; DROP TABLE rules;");
    model->reloadAll();
    // Repeats the failing read directly to obtain its exact error text, which the reload has
    // already taken out of the library.
    library->rules();
    const std::optional<QString> rulesFailure = library->lastError();
    ASSERT_TRUE(rulesFailure);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(*model->errorMessage(),
              QStringLiteral("Die Bibliothek konnte nicht vollständig gelesen werden: ") + *rulesFailure);
    EXPECT_EQ(model->documents().size(), 1u);

    // The reload empties the last error after showing it.
    library->clearLastError();
    model->clearError();
    // Only the rules table returns. The folders table stays dropped, so the next reload still has
    // a failing read to report.
    library->db().exec(
        "CREATE TABLE rules(id INTEGER PRIMARY KEY, folder_id INTEGER, keywords TEXT, enabled INTEGER)");
    model->reloadAll();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(
        model->errorMessage()->contains("Die Datenbank der Bibliothek meldet einen unerwarteten Fehler"));
    EXPECT_FALSE(library->lastError());
}

// The stored files are listed after the reload, on a pool: a failure of that listing is shown too.
TEST_F(AppStateListsTest, AFailedListingOfTheStoredFilesIsShown) {
    openLibrary();
    addDocument({});
    // Has to be the pool that the listing runs on, otherwise blocking it would not hold the
    // listing back.
    QThreadPool& pool = BackgroundPools::pool(TaskPriority::utility);
    // Held by the tasks, and opened for good when the test ends: a task that another one kept queued
    // until then goes through at once rather than waiting on a gate that is gone.
    const auto gate = std::make_shared<QSemaphore>();
    const int threads = pool.maxThreadCount();
    // One blocked task per thread fills the pool. With 4 threads, 4 tasks wait on the gate and the
    // listing queued by reloadAll cannot start.
    for (int i = 0; i < threads; ++i) pool.start([gate] { gate->acquire(); });
    // Also runs when an ASSERT leaves the test early, so no pool thread stays blocked for the
    // tests that follow.
    const auto openForGood = qScopeGuard([&] { gate->release(threads); });
    model->reloadAll();
    EXPECT_FALSE(model->errorMessage());
    // Renamed after the reload's own reads have succeeded and before the listing can run, so only
    // the listing meets the missing column.
    library->db().exec("ALTER TABLE documents RENAME COLUMN filename TO file_name");
    // Frees the blocked threads, and the queued listing then runs against the changed table.
    gate->release(threads);
    ASSERT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }));
    EXPECT_TRUE(model->errorMessage()->startsWith("Die Bibliothek konnte nicht vollständig gelesen werden: "))
        << model->errorMessage()->toStdString();
    EXPECT_FALSE(library->lastError());
}

// Ids that leave the list also leave the selection. Once none of the selected ones remains, the
// first listed document takes over, and an empty list ends with an empty selection.
TEST_F(AppStateListsTest, SelectionShrinksToWhatIsStillListed) {
    openLibrary();
    // The falling addedAt values fix the list order as A, B, C, which makes A the replacement when
    // the selection runs empty.
    const qint64 a = addDocument({.name = "A", .addedAt = 3});
    const qint64 b = addDocument({.name = "B", .addedAt = 2});
    const qint64 c = addDocument({.name = "C", .addedAt = 1});
    model->reloadAll();
    model->setSelectedDocumentIDs({b, c});

    library->trash(c);
    model->reloadAll();
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{b}));
    EXPECT_EQ(model->selectedDocument()->id, b);

    // B was the last one selected, so the selection moves to A instead of becoming empty.
    library->trash(b);
    model->reloadAll();
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{a}));

    library->trash(a);
    model->reloadAll();
    EXPECT_TRUE(model->selectedDocumentIDs().isEmpty());
    EXPECT_FALSE(model->selectedDocument());
}

TEST_F(AppStateListsTest, SelectedDocumentNeedsExactlyOneListedId) {
    openLibrary();
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B"});
    model->reloadAll();
    model->setSelectedDocumentIDs({a, b});
    // With two ids selected there is no single document to return, while the plural look-up still
    // gives both.
    EXPECT_FALSE(model->selectedDocument());
    EXPECT_EQ(model->selectedDocuments().size(), 2u);
    // An id that is not in the list resolves to no document in either look-up.
    model->setSelectedDocumentIDs({999});
    EXPECT_FALSE(model->selectedDocument());
    EXPECT_TRUE(model->selectedDocuments().empty());
}

TEST_F(AppStateListsTest, SwitchingTheScopeEndsTheSearchAndSelectsTheFirstDocument) {
    openLibrary();
    const qint64 group = addGroup("Versicherung");
    const qint64 first = addDocument({.name = "Police",
                                      .state = DocumentState::filed,
                                      .folder = group,
                                      .text = "Police Versicherung",
                                      .addedAt = 20});
    addDocument({.name = "Nachtrag", .state = DocumentState::filed, .folder = group, .addedAt = 10});
    const qint64 inbox = addDocument({.name = "Police Kopie", .text = "Police"});
    model->reloadAll();
    model->setSearchText("Police");
    model->performSearch();
    settleBackgroundWork();
    // One hit is filed and the other is in the inbox, so the search is not confined to the listed
    // scope.
    ASSERT_EQ(model->searchHits().size(), 2u);

    model->selectSidebar(SidebarItem::folder(group));
    EXPECT_EQ(model->searchText(), "");
    EXPECT_TRUE(model->searchHits().empty());
    // "Police" has the later addedAt, 20 against 10, and is therefore first in the group's list.
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{first}));
    EXPECT_EQ(model->documents().size(), 2u);

    // The same scope again leaves search, hits and selection alone.
    model->setSearchText("Police");
    model->performSearch();
    settleBackgroundWork();
    // This document is a hit but not part of the group, so a repeated scope change that reset the
    // selection would show up as a different id.
    model->setSelectedDocumentIDs({inbox});
    model->selectSidebar(SidebarItem::folder(group));
    EXPECT_EQ(model->searchText(), "Police");
    EXPECT_EQ(model->searchHits().size(), 2u);
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{inbox}));

    // An absent selection lists the inbox.
    model->selectSidebar(std::nullopt);
    EXPECT_EQ(ids(model->documents()), std::vector<qint64>{inbox});
}

TEST_F(AppStateListsTest, OnlyTheAnswerForTheTextStillTypedIsShown) {
    openLibrary();
    const qint64 police = addDocument({.name = "Police", .text = "Police Versicherung"});
    const qint64 invoice = addDocument({.name = "Rechnung", .text = "Rechnung Strom"});
    model->reloadAll();
    // Reads the model at each call, so the same helper serves before and after the background work
    // has settled.
    const auto hitIDs = [this] { return ids(model->searchHits()); };

    // Typed on before the first answer came: only the second search's hits are shown.
    model->setSearchText("Police");
    model->performSearch();
    model->setSearchText("Rechnung");
    model->performSearch();
    EXPECT_TRUE(model->searchHits().empty()) << "the hits arrive from the pool";
    settleBackgroundWork();
    EXPECT_EQ(hitIDs(), std::vector<qint64>{invoice});
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{invoice}));

    // A text changed without a new search, a changed filter or an emptied field drop the answer.
    model->setSearchText("Police");
    model->performSearch();
    model->setSearchText("Police Versicherung");
    settleBackgroundWork();
    // The hits of the last accepted search stay in place while the text has moved on; dropping an
    // answer does not empty the list.
    EXPECT_EQ(hitIDs(), std::vector<qint64>{invoice});
    model->performSearch();
    model->setSearchFilter(SearchFilter::inbox);
    settleBackgroundWork();
    EXPECT_EQ(hitIDs(), std::vector<qint64>{invoice});
    // The filter goes back to all first, so that the emptied text is the only reason left for
    // dropping the next answer.
    model->setSearchFilter(SearchFilter::all);
    model->performSearch();
    model->setSearchText("");
    // With an empty text this starts no search and leaves the earlier hits standing. Other tests
    // end a search by following the empty text with reloadDocuments.
    model->performSearch();
    settleBackgroundWork();
    EXPECT_EQ(hitIDs(), std::vector<qint64>{invoice});

    // A reload while a search is under way answers at once, and the older answer is dropped.
    model->setSearchText("Police");
    model->performSearch();
    model->reloadAll();
    // Checked without settling first, which holds only because the reload runs its search before
    // it returns.
    EXPECT_EQ(hitIDs(), std::vector<qint64>{police});
    settleBackgroundWork();
    EXPECT_EQ(hitIDs(), std::vector<qint64>{police});
}

TEST_F(AppStateListsTest, SortTakesEffectWhenTheSearchEnds) {
    openLibrary();
    const qint64 b = addDocument({.name = "Beta", .text = "Vertrag", .addedAt = 2});
    const qint64 a = addDocument({.name = "Alpha", .addedAt = 1});
    model->reloadAll();
    model->setSearchText("Vertrag");
    model->performSearch();
    settleBackgroundWork();
    // Attached after the search has settled, so it counts only what the change of sort triggers.
    QSignalSpy documents(model.get(), &AppState::documentsChanged);
    model->setSort(DocumentSort::nameAsc);
    EXPECT_EQ(model->sort(), DocumentSort::nameAsc);
    // The new sort is stored, but the scope's list is not read again while a search is active.
    EXPECT_EQ(documents.count(), 0);
    // During a search the listed documents are the hits: only "Beta" contains the word.
    EXPECT_EQ(ids(model->listedDocuments()), std::vector<qint64>{b});

    model->setSearchText("");
    // Leaves the search and reads the scope with the sort stored earlier, so "Alpha" now precedes
    // "Beta" although it was added first.
    model->reloadDocuments();
    EXPECT_EQ(ids(model->documents()), (std::vector<qint64>{a, b}));
    // With no search active the change takes effect at once, without a further reload.
    model->setSort(DocumentSort::addedDesc);
    EXPECT_EQ(ids(model->documents()), (std::vector<qint64>{b, a}));
}

TEST_F(AppStateListsTest, SearchCoversWhatItsFilterSays) {
    openLibrary();
    const qint64 group = addGroup("Rechnungen");
    const qint64 inboxPDF = addDocument({.name = "Strom", .text = "Rechnung Strom", .addedAt = 4});
    const qint64 filedPDF = addDocument({.name = "Gas",
                                         .state = DocumentState::filed,
                                         .folder = group,
                                         .text = "Rechnung Gas",
                                         .addedAt = 3});
    const qint64 filedText = addDocument({.name = "Notiz",
                                          .state = DocumentState::filed,
                                          .folder = group,
                                          .text = "Rechnung bezahlt",
                                          .addedAt = 2,
                                          .ext = "txt"});
    // Matches the search word but must not turn up under any of the four filters, since it is in
    // the trash.
    addDocument({.name = "Alt", .state = DocumentState::trash, .text = "Rechnung alt"});
    model->reloadAll();

    struct Case {
        SearchFilter filter;
        std::vector<qint64> found;
    };
    // Expected ids are in insertion order. The text file separates pdf from all, and the inbox
    // document separates filed from all.
    for (const Case& c :
         {Case{SearchFilter::all, {inboxPDF, filedPDF, filedText}},
          Case{SearchFilter::pdf, {inboxPDF, filedPDF}}, Case{SearchFilter::inbox, {inboxPDF}},
          Case{SearchFilter::filed, {filedPDF, filedText}}}) {
        model->setSearchFilter(c.filter);
        model->setSearchText("Rechnung");
        model->setSelectedDocumentIDs({999});  // not among the hits: the first hit is selected instead
        model->performSearch();
        settleBackgroundWork();
        std::vector<qint64> found = ids(model->searchHits());
        // The order of the hits is not the subject here, so both sides are compared by ascending
        // id.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << searchFilter::text(c.filter).toStdString();
        // Stops the test before begin() of an empty set would be dereferenced.
        ASSERT_EQ(model->selectedDocumentIDs().size(), 1);
        EXPECT_EQ(*model->selectedDocumentIDs().begin(), model->searchHits().front().document.id);
    }

    // A selection among the hits is kept; the snippet marks the match.
    model->setSearchFilter(SearchFilter::all);
    model->setSelectedDocumentIDs({filedText});
    model->performSearch();
    settleBackgroundWork();
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{filedText}));
    ASSERT_TRUE(model->snippet(filedText));
    EXPECT_TRUE(model->snippet(filedText)->contains("⟦Rechnung⟧"));
    EXPECT_FALSE(model->snippet(999));
    EXPECT_EQ(model->scopeSubtitle(), "Suche");

    // A reload refreshes the hits and keeps the scope's list from before the search.
    const auto scopeList = model->documents();
    library->trash(filedPDF);
    model->reloadAll();
    // The three hits lose the trashed one. No settling is needed, because the reload answers the
    // search itself.
    EXPECT_EQ(model->searchHits().size(), 2u);
    EXPECT_EQ(model->documents(), scopeList);
}

TEST_F(AppStateListsTest, BlankSearchTextIsNoSearch) {
    openLibrary();
    addDocument({.text = "Rechnung"});
    model->reloadAll();
    // Text made only of white space counts as empty, so the search stays inactive and the subtitle
    // remains that of the inbox.
    model->setSearchText(" \n\t ");
    EXPECT_FALSE(model->isSearchActive());
    model->performSearch();
    settleBackgroundWork();
    EXPECT_TRUE(model->searchHits().empty());
    EXPECT_EQ(model->scopeSubtitle(), "");
    // The document is listed, yet without a search there is no match to quote from it.
    EXPECT_FALSE(model->snippet(model->documents().front().id));
}

// Each group is followed by its whole subtree before its next sibling. The insertion order A, B,
// A1, A2, A1x differs from that, so the result has to come from walking the tree.
TEST_F(AppStateListsTest, MenuItemsWalkTheTreeParentsFirst) {
    openLibrary();
    const qint64 a = addGroup("A");
    const qint64 b = addGroup("B");
    const qint64 a1 = addGroup("A1", a);
    const qint64 a2 = addGroup("A2", a);
    const qint64 a1x = addGroup("A1x", a1);
    model->reloadAll();
    // The path runs from the top-level group down to the item, and the last number is the depth,
    // starting at 0: A1x lies under A1 under A and gets 2.
    const std::vector<FolderMenuItem> expected{{a, "A", "A", 0},
                                               {a1, "A1", "A › A1", 1},
                                               {a1x, "A1x", "A › A1 › A1x", 2},
                                               {a2, "A2", "A › A2", 1},
                                               {b, "B", "B", 0}};
    EXPECT_EQ(model->folderMenuItems(), expected);
    EXPECT_EQ(model->folderPath(a1x), "A › A1 › A1x");
    EXPECT_EQ(model->folderName(a1x), "A1x");
}

TEST_F(AppStateListsTest, TitlesNameEveryScope) {
    openLibrary();
    const qint64 top = addGroup("Steuern");
    const qint64 nested = addGroup("2024", top);
    addDocument({.tags = {"Bank"}});
    model->reloadAll();

    struct Case {
        AppState::OptionalSidebarItem item;
        QString title, subtitle;
    };
    // A subtitle appears only where it adds something: the path of a nested group or the
    // explanation of a tag. A top-level group's path would merely repeat its title, and an unknown
    // id gets the general word. The tag comes last because the checks after the loop rely on that
    // scope.
    for (const Case& c :
         {Case{std::nullopt, "Posteingang", ""}, Case{SidebarItem::inbox(), "Posteingang", ""},
          Case{SidebarItem::all(), "Alle Dokumente", ""},
          Case{SidebarItem::recent(), "Zuletzt hinzugefügt", ""},
          Case{SidebarItem::trash(), "Papierkorb", ""}, Case{SidebarItem::folder(top), "Steuern", ""},
          Case{SidebarItem::folder(nested), "2024", "Steuern › 2024"},
          Case{SidebarItem::folder(999), "Gruppe", ""},
          Case{SidebarItem::tag("Bank"), "#Bank", "Dokumente mit dem Stichwort „Bank“"}}) {
        model->selectSidebar(c.item);
        EXPECT_EQ(model->scopeTitle(), c.title);
        EXPECT_EQ(model->scopeSubtitle(), c.subtitle) << c.title.toStdString();
    }
    // Typing alone turns the subtitle to the search, before any search is performed; the title
    // keeps naming the scope.
    model->setSearchText("Bank");
    EXPECT_EQ(model->scopeSubtitle(), "Suche");
    EXPECT_EQ(model->scopeTitle(), "#Bank");
}

TEST_F(AppStateListsTest, SuggestionsOfDocumentsNoLongerListedAreDropped) {
    openLibrary();
    const qint64 kept = addDocument({.name = "A"});
    const qint64 gone = addDocument({.name = "B"});
    model->reloadAll();
    model->setSuggestionCache(
        {{kept, ClassificationResult{1, {}, 0}}, {gone, ClassificationResult{1, {}, 0}}});
    library->trash(gone);
    // Attached after the cache was filled, so that setting it is not counted.
    QSignalSpy cache(model.get(), &AppState::suggestionCacheChanged);
    model->reloadDocuments();
    EXPECT_EQ(model->suggestionCache().keys(), QList<qint64>{kept});
    model->reloadDocuments();
    // Both reloads together give two signals, although the second one finds nothing left to drop.
    EXPECT_EQ(cache.count(), 2);
}

// Lists are cut at 1,000 documents and 200 hits; the model knows when, and of how many documents.
TEST_F(AppStateListsTest, AListCutAtItsLimitKnowsItIsCutAndOfHowManyDocuments) {
    openLibrary();
    const qint64 group = addGroup("Belege");
    // One transaction around all 1,003 inserts avoids a commit for each of them.
    library->db().transaction([&] {
        // One more than the limit of 1,000, the smallest number at which the list is cut.
        for (int i = 0; i < 1001; ++i)
            addDocument({.name = "Beleg", .text = "Baumarkt", .storedFile = false});
        for (int i = 0; i < 2; ++i)
            addDocument({.name = "Alt",
                         .state = DocumentState::filed,
                         .folder = group,
                         .text = "Baumarkt",
                         .storedFile = false});
    });
    model->reloadAll();
    EXPECT_EQ(model->documents().size(), 1000u);
    EXPECT_EQ(model->documentTotal(), 1001);
    EXPECT_TRUE(model->isListCut());
    // The note belongs to a selection of everything shown: 1000 selected equals the 1000 listed,
    // while one document of the 1001 is left out.
    EXPECT_EQ(model->cutSelectionNote(1000), "nur die angezeigten 1000 von 1001 Dokumenten");
    EXPECT_EQ(model->cutSelectionNote(999), "");  // a part of the list is what was chosen

    model->selectSidebar(SidebarItem::folder(group));
    EXPECT_EQ(model->documents().size(), 2u);
    EXPECT_EQ(model->documentTotal(), 2);
    EXPECT_FALSE(model->isListCut());
    // Everything shown is selected here too, but the list is complete, so there is nothing to
    // point out.
    EXPECT_EQ(model->cutSelectionNote(2), "");

    // A search reads one hit beyond its 200, so it knows there are more without counting them.
    model->setSearchText("Baumarkt");
    model->performSearch();
    // No search has delivered hits before in this test, so the first non-empty list is this
    // answer.
    ASSERT_TRUE(waitUntil([&] { return !model->searchHits().empty(); }));
    EXPECT_EQ(model->searchHits().size(), 200u);
    EXPECT_TRUE(model->searchHitsCut());
    EXPECT_TRUE(model->isListCut());
    // The number of hits beyond the limit is unknown, hence "more than 200" where the document
    // list can name its total.
    EXPECT_EQ(model->cutSelectionNote(200), "nur die angezeigten 200 von mehr als 200 Treffern");
    model->reloadAll();  // the reload's own search says the same
    EXPECT_TRUE(model->searchHitsCut());
    EXPECT_EQ(model->searchHits().size(), 200u);

    model->setSearchFilter(SearchFilter::filed);
    model->performSearch();
    // The 200 earlier hits stay until the new answer arrives, so waiting for a non-empty list
    // would end at once; the wait is for the two filed documents instead.
    ASSERT_TRUE(waitUntil([&] { return model->searchHits().size() == 2; }));
    EXPECT_FALSE(model->searchHitsCut());
    EXPECT_FALSE(model->isListCut());

    // Ending the search lists the scope again, which is not cut.
    model->setSearchText("");
    // Reading the scope with an empty text ends the search and resets the mark for cut hits along
    // with it.
    model->reloadDocuments();
    EXPECT_FALSE(model->searchHitsCut());
    EXPECT_FALSE(model->isListCut());
}

}  // namespace
}  // namespace tessora::test
