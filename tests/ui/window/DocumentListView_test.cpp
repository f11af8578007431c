/*
 * Tests the document list column as a whole, on a real model and library: rows, selection, header,
 * empty states, footer, context menu and dragging. The usual order is to open the library, add
 * documents, reload the model and then build the view. Later changes go through the library or the
 * model, and the tests read back what the view's widgets show. Documents written straight to the
 * library appear only after a reload or a new search, and a search needs settleBackgroundWork() or
 * waitUntil() before its result can be read. Tests that depend on real geometry also show the
 * view.
 */
#include "ui/window/DocumentListView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/window/DocumentContextMenu.h"
#include "ui/window/DocumentListEmptyState.h"
#include "ui/window/DocumentListFooter.h"
#include "ui/window/DocumentListModel.h"
#include "ui/window/TextLabel.h"
#include "ui/window/WindowTestValues.h"

namespace tessora::test {
namespace {

using Doc = ModelFixture::Document;

struct DocumentListViewTest : ModelFixture {
    std::unique_ptr<DocumentListView> view;

    // Builds the view on the fixture's model and sizes it, but does not show it. An earlier view
    // is replaced, so references into it must not be kept over a second call.
    DocumentListView& makeView() {
        view = std::make_unique<DocumentListView>(*model);
        view->resize(430, 600);
        return *view;
    }
    // Needed where clicks or text widths count, since these depend on a laid-out window. A failed
    // assertion leaves only this function, not the calling test.
    void show() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QListView& list() const { return *view->listView(); }
    // An unchecked cast: it holds as long as the list view works on the DocumentListModel
    // directly, without a proxy model in between.
    DocumentListModel& rows() const { return *static_cast<DocumentListModel*>(list().model()); }
    QStringList names() const {
        QStringList result;
        for (int row = 0; row < rows().rowCount(); ++row) result << rows().document(row).name;
        return result;
    }
    // Reads the list view's own selection, in row order and not in the order of selecting.
    // selected() reads the model's, so comparing both shows whether the two stay in step.
    QStringList selectedNames() const {
        QStringList result;
        for (int row = 0; row < rows().rowCount(); ++row)
            if (list().selectionModel()->isSelected(rows().index(row))) result << rows().document(row).name;
        return result;
    }
    AppState::DocumentIDs selected() const { return model->selectedDocumentIDs(); }
    // A label's whole text, also where it is shortened to its width.
    QString text(const char* name) const {
        // The name must belong to a label in the view, since the result of the search is used
        // without a check.
        const auto* label = view->findChild<QLabel*>(name);
        if (const auto* shortened = qobject_cast<const TextLabel*>(label)) return shortened->fullText();
        return label->text();
    }
    // Asks whether the widget would be visible if the view were, so it also works in tests that
    // never show the view. A plain isVisible() would be false for everything there.
    bool shown(const char* name) const { return view->findChild<QWidget*>(name)->isVisibleTo(view.get()); }
    // Finds hidden buttons too and returns null if no title matches exactly. The filing button
    // cannot be found this way while it shows its symbol alone, because its text is empty then.
    QPushButton* button(const QString& title) const {
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text() == title) return b;
        return nullptr;
    }
    // The filing button is left out because it belongs to the footer; what remains are the buttons
    // that an empty state offers, in the order of the view's children.
    QStringList shownButtons() const {
        QStringList result;
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->isVisibleTo(view.get()) && b->objectName() != "fileConfident") result << b->text();
        return result;
    }
    bool listShown() const { return list().isVisibleTo(view.get()); }

    // Item views take mouse events on their viewport, and visualRect() uses the viewport's
    // coordinates, so the click must go there. The row has to be scrolled into view.
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers,
                          list().visualRect(rows().index(row)).center());
    }
    // Hides the base's function of the same name and adds a default, so that a name alone makes a
    // group without a parent.
    qint64 addGroup(const QString& name, std::optional<qint64> parent = std::nullopt) {
        return ModelFixture::addGroup(name, parent);
    }
};

TEST_F(DocumentListViewTest, TheRowsFollowTheListAndAReloadKeepsTheSelection) {
    openLibrary();
    const qint64 older = addDocument({.name = "Alt", .addedAt = 100});
    const qint64 middle = addDocument({.name = "Mitte", .addedAt = 200});
    addDocument({.name = "Neu", .addedAt = 300});
    const qint64 group = addGroup("Strom");
    model->reloadAll();
    makeView();
    // The inbox lists the newest first: 300, 200, 100.
    EXPECT_EQ(names(), (QStringList{"Neu", "Mitte", "Alt"}));

    // The identifiers are given as a set, so the names below come in row order whatever the order
    // here.
    model->setSelectedDocumentIDs({middle, older});
    EXPECT_EQ(selectedNames(), (QStringList{"Mitte", "Alt"}));

    // A new document and a filed one change single rows; the view's rows are not reset.
    QSignalSpy resets(&rows(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(&rows(), &QAbstractItemModel::rowsRemoved);
    addDocument({.name = "Neuer", .addedAt = 400});
    model->reloadAll();
    EXPECT_EQ(names(), (QStringList{"Neuer", "Neu", "Mitte", "Alt"}));
    EXPECT_EQ(selectedNames(), (QStringList{"Mitte", "Alt"}));
    EXPECT_EQ(selected(), (AppState::DocumentIDs{middle, older}));

    // Filing takes "Mitte" out of the inbox. Its row goes as a single removal, and the selection
    // shrinks to the document that is still listed.
    library->move(middle, group, DocumentState::filed);
    model->reloadAll();
    EXPECT_EQ(names(), (QStringList{"Neuer", "Neu", "Alt"}));
    EXPECT_EQ(selectedNames(), QStringList{"Alt"});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // Another scope is another list; the model selects its first document and the view shows it.
    model->selectSidebar(SidebarItem::folder(group));
    EXPECT_EQ(names(), QStringList{"Mitte"});
    EXPECT_EQ(selectedNames(), QStringList{"Mitte"});
    // The spy has counted since before the first reload, so this one reset belongs to the change
    // of scope alone.
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(DocumentListViewTest, ClicksWithCtrlAndShiftWriteTheSelectionOnce) {
    openLibrary();
    std::vector<qint64> ids;
    // Falling times put the documents in the order they were added, so ids[n] is the document in
    // row n.
    for (int i = 0; i < 5; ++i)
        ids.push_back(addDocument({.name = QString("D%1").arg(i), .addedAt = 100.0 - i}));
    model->reloadAll();
    makeView();
    show();
    // Created after the view is shown, so that only the clicks below are counted.
    QSignalSpy writes(model.get(), &AppState::selectedDocumentIDsChanged);

    click(1);
    EXPECT_EQ(selected(), (AppState::DocumentIDs{ids[1]}));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(selected(), (AppState::DocumentIDs{ids[1], ids[3]}));
    // Shift extends from the row clicked last.
    click(4, Qt::ShiftModifier);
    // The range runs from row 3 to row 4, and row 1 stays selected although it lies outside.
    EXPECT_EQ(selected(), (AppState::DocumentIDs{ids[1], ids[3], ids[4]}));
    // Ctrl on a selected row takes it out and leaves the others.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(selected(), (AppState::DocumentIDs{ids[1], ids[4]}));
    click(0);
    EXPECT_EQ(selected(), (AppState::DocumentIDs{ids[0]}));
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (AppState::DocumentIDs{ids[0], ids[1], ids[2]}));
    // Six clicks, six writes. A click that drops several rows and selects another must still reach
    // the model as one change, not as a deselection followed by a selection.
    EXPECT_EQ(writes.count(), 6);
    EXPECT_EQ(selectedNames(), (QStringList{"D0", "D1", "D2"}));
}

TEST_F(DocumentListViewTest, SortMenuOrFilterMenuWithTheTitles) {
    openLibrary();
    const qint64 parent = addGroup("Haus");
    const qint64 child = addGroup("Strom", parent);
    addDocument({.name = "Beta", .text = "Rechnung Strom", .addedAt = 200});
    addDocument({.name = "Alpha", .text = "Rechnung Gas", .addedAt = 100});
    model->reloadAll();
    makeView();
    auto* sort = view->findChild<QComboBox*>("sortMenu");
    auto* filter = view->findChild<QComboBox*>("filterMenu");
    EXPECT_EQ(text("documentListTitle"), "Posteingang");
    EXPECT_FALSE(shown("documentListSubtitle"));
    EXPECT_TRUE(shown("sortMenu"));
    EXPECT_FALSE(shown("filterMenu"));
    EXPECT_EQ(sort->currentText(), "Hinzugefügt");
    EXPECT_EQ(sort->toolTip(), "Sortierung");
    // The menu's preferred width, which it gives up only in a narrow column.
    EXPECT_EQ(sort->width(), 138);

    // On a closed combo box the Down key chooses the next entry at once. The order turns to names,
    // so "Alpha" comes first although "Beta" is newer.
    QTest::keyClick(sort, Qt::Key_Down);
    EXPECT_EQ(model->sort(), DocumentSort::nameAsc);
    EXPECT_EQ(names(), (QStringList{"Alpha", "Beta"}));

    // The blanks around the word do not keep it from matching, yet the subtitle quotes the text
    // exactly as typed.
    model->setSearchText(" Rechnung ");
    model->performSearch();
    settleBackgroundWork();
    EXPECT_EQ(text("documentListTitle"), "Suchergebnisse");
    EXPECT_EQ(text("documentListSubtitle"), "Treffer für „ Rechnung “");
    EXPECT_FALSE(shown("sortMenu"));
    EXPECT_TRUE(shown("filterMenu"));
    EXPECT_EQ(filter->toolTip(), "Suchergebnisse filtern");
    EXPECT_EQ(names().size(), 2);

    // Choosing a filter searches; choosing the current one again searches again.
    addDocument({.name = "Gamma", .text = "Rechnung Wasser", .addedAt = 300});
    // Choosing the current entry again does not change the index, so the signal is sent by hand.
    // "Gamma" was added without a reload; the third row can only come from a new search.
    emit filter->activated(int(SearchFilter::all));
    settleBackgroundWork();
    EXPECT_EQ(names().size(), 3);
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(model->searchFilter(), SearchFilter::pdf);
    EXPECT_EQ(filter->currentText(), "Nur PDFs");

    // Selecting a scope ends the display of search results, although the test does not clear the
    // search text. For a nested group the title is its own name and the subtitle the path to it.
    model->selectSidebar(SidebarItem::folder(child));
    EXPECT_EQ(text("documentListTitle"), "Strom");
    EXPECT_EQ(text("documentListSubtitle"), "Haus › Strom");
    model->selectSidebar(SidebarItem::tag("Bank"));
    EXPECT_EQ(text("documentListTitle"), "#Bank");
    EXPECT_EQ(text("documentListSubtitle"), "Dokumente mit dem Stichwort „Bank“");
}

// At the column's least width the header's subtitle has the whole width for the search text, and a
// search text longer than the footer's room is shortened inside its quotes, whole in its tooltip.
TEST_F(DocumentListViewTest, ASearchTextThatDoesNotFitIsShortenedInsideItsQuotes) {
    openLibrary();
    addDocument({.name = "Vertrag", .text = "Mobilfunkrechnung Dezember Vertrag Kündigung Rufnummer"});
    model->reloadAll();
    makeView();
    view->resize(300, 600);
    show();
    model->setSearchText("Mobilfunkrechnung");
    model->performSearch();
    settleBackgroundWork();
    // Layout changes are posted as events; until they are processed the labels still have their
    // old widths and may be shortened wrongly.
    QApplication::processEvents();
    auto* subtitle = view->findChild<TextLabel*>("documentListSubtitle");
    EXPECT_EQ(subtitle->text(), "Treffer für „Mobilfunkrechnung“");

    model->setSearchText("Mobilfunkrechnung Dezember Vertrag Kündigung Rufnummer");
    model->performSearch();
    settleBackgroundWork();
    QApplication::processEvents();
    for (const char* name : {"documentListSubtitle", "footerSearch"}) {
        auto* label = view->findChild<TextLabel*>(name);
        EXPECT_TRUE(label->isShortened()) << name;
        // Searched for anywhere in the text, because the footer puts "· " in front of the same
        // words.
        EXPECT_TRUE(label->text().contains("Treffer für „Mobil")) << label->text().toStdString();
        // The ellipsis stands before the closing quote, so the shortened text still reads as a
        // complete quotation.
        EXPECT_TRUE(label->text().endsWith("…“")) << label->text().toStdString();
        EXPECT_EQ(label->toolTip(), label->fullText()) << name;
        EXPECT_TRUE(label->fullText().endsWith("„Mobilfunkrechnung Dezember Vertrag Kündigung Rufnummer“"))
            << name;
    }
    // With the search's hit listed in the inbox, the filing button gives the search text its title's room,
    // and takes it back without a search.
    ASSERT_EQ(model->searchHits().size(), 1u);
    auto* file = view->findChild<QPushButton*>("fileConfident");
    ASSERT_TRUE(file->isVisible());
    // The symbol alone is shown, so the title has to remain available as accessible name and
    // tooltip.
    EXPECT_EQ(file->text(), "");
    EXPECT_EQ(file->accessibleName(), "Sichere Vorschläge ablegen");
    EXPECT_FALSE(file->toolTip().isEmpty());
    // The text is cleared and the lists are reloaded without a search; the button must notice the
    // freed room from that alone.
    model->setSearchText("");
    model->reloadAll();
    QApplication::processEvents();
    EXPECT_EQ(file->text(), "Sichere Vorschläge ablegen");
}

// At the column's ideal width the filing button shows its symbol alone while its title would cut the search
// text short, and its title while the text fits beside it.
TEST_F(DocumentListViewTest, TheFilingButtonGivesItsTitlesRoomToASearchTextThatWouldBeCut) {
    openLibrary();
    addDocument({.name = "Vertrag", .text = "Mobilfunkrechnung Dezember Vertrag Strom"});
    model->reloadAll();
    makeView();
    view->resize(430, 600);
    show();
    auto* search = view->findChild<TextLabel*>("footerSearch");
    auto* file = view->findChild<QPushButton*>("fileConfident");
    const struct {
        const char* text;
        bool titled;
    } searches[] = {{"Strom", true}, {"Mobilfunkrechnung Dezember", false}};
    // Both searches run on the same view, so the second also checks that a button already showing
    // its title gives it up.
    for (const auto& typed : searches) {
        SCOPED_TRACE(typed.text);
        model->setSearchText(typed.text);
        model->performSearch();
        settleBackgroundWork();
        QApplication::processEvents();
        ASSERT_EQ(model->searchHits().size(), 1u);
        ASSERT_TRUE(file->isVisible());
        // The search text must be whole in both cases; only the button's title differs.
        EXPECT_FALSE(search->isShortened()) << search->text().toStdString();
        EXPECT_EQ(file->text().isEmpty(), !typed.titled);
    }
}

// In the column's least width the menu gives way first, down to what its entries need, so that the
// titles of the library's own scopes and of a search show whole; a longer title is shortened, whole in its
// tooltip.
TEST_F(DocumentListViewTest, AtTheLeastWidthTheMenuGivesWayToTheTitle) {
    openLibrary();
    const qint64 group = addGroup("Versicherungen und Verträge der Familie");
    addDocument({.name = "Vertrag", .text = "Police"});
    model->reloadAll();
    makeView();
    view->resize(300, 600);
    show();
    // With the model's spinner gone (while it turns, it takes its room from the title too).
    ASSERT_TRUE(waitUntil([&] { return !model->isBuildingModel(); }));
    auto* title = view->findChild<TextLabel*>("documentListTitle");
    // Each of these scopes has a short title, which must never be cut in favour of the menu.
    for (const SidebarItem& scope : {SidebarItem::inbox(), SidebarItem::all(), SidebarItem::trash()}) {
        model->selectSidebar(scope);
        QApplication::processEvents();
        EXPECT_EQ(title->text(), title->fullText());
        // At most the usual 138 pixels: the menu may become narrower but not wider.
        EXPECT_LT(view->findChild<QComboBox*>("sortMenu")->width(), 138 + 1);
    }
    model->setSearchText("Police");
    model->performSearch();
    settleBackgroundWork();
    ASSERT_TRUE(waitUntil([&] { return !model->isBuildingModel(); }));
    QApplication::processEvents();
    EXPECT_EQ(title->text(), "Suchergebnisse");
    auto* filter = view->findChild<QComboBox*>("filterMenu");
    // The lower bound for giving way: below its minimum size hint the menu could no longer show
    // its entries.
    EXPECT_GE(filter->width(), filter->minimumSizeHint().width());

    model->setSearchText("");
    // This title is too long even with the menu at its narrowest, so here the title itself is cut.
    model->selectSidebar(SidebarItem::folder(group));
    QApplication::processEvents();
    EXPECT_TRUE(title->isShortened());
    EXPECT_EQ(title->toolTip(), "Versicherungen und Verträge der Familie");
}

TEST_F(DocumentListViewTest, EmptyStatesByScopeAndSearch) {
    openLibrary();
    // The empty inbox names the import folder, which is derived from this path.
    model->settings()->setLibraryRootPath(dir.file("Bibliothek"));
    const QString importFolder = dir.file("Bibliothek/Import");
    const qint64 group = addGroup("Strom");
    // With no document outside the trash the onboarding panel would take the place of the empty
    // states tested here.
    addDocument({.name = "Abgelegt", .state = DocumentState::filed, .folder = group});
    model->reloadAll();
    makeView();
    struct Case {
        // Without a value nothing is selected in the sidebar; the view then has to look as it does
        // for the inbox.
        std::optional<SidebarItem> scope;
        const char* title;
        // An empty description means that its label is hidden, not that it shows an empty line.
        QString description;
        QStringList buttons;
    };
    const Case cases[] = {
        {SidebarItem::inbox(),
         "Posteingang ist leer",
         "Legen Sie Dateien in " + importFolder + " ab – tessora übernimmt sie automatisch.",
         {"Importordner prüfen", "Dateien importieren …"}},
        {std::nullopt,
         "Posteingang ist leer",
         "Legen Sie Dateien in " + importFolder + " ab – tessora übernimmt sie automatisch.",
         {"Importordner prüfen", "Dateien importieren …"}},
        {SidebarItem::trash(), "Papierkorb ist leer", "", {}},
        {SidebarItem::recent(),
         "Keine Dokumente",
         "In diesem Bereich liegen noch keine Dokumente.",
         {"Dateien importieren …"}},
        {SidebarItem::tag("Bank"),
         "Keine Dokumente",
         "In diesem Bereich liegen noch keine Dokumente.",
         {"Dateien importieren …"}},
    };
    for (const Case& c : cases) {
        model->selectSidebar(c.scope);
        SCOPED_TRACE(c.title);
        EXPECT_FALSE(listShown());
        EXPECT_EQ(text("emptyTitle"), c.title);
        EXPECT_EQ(shown("emptyDescription"), !c.description.isEmpty());
        if (!c.description.isEmpty()) {
            EXPECT_EQ(text("emptyDescription"), c.description);
        }
        // The exact list is compared, so a button left over from the scope shown before would fail
        // the case.
        EXPECT_EQ(shownButtons(), c.buttons);
        EXPECT_EQ(text("documentCount"), "0 Dokumente");
    }

    // A search without hits, its text as typed; resetting it lists the scope again.
    model->selectSidebar(SidebarItem::folder(group));
    EXPECT_TRUE(listShown());
    model->setSearchText("  Zzyzx ");
    model->performSearch();
    settleBackgroundWork();
    EXPECT_FALSE(listShown());
    EXPECT_EQ(text("emptyTitle"), "Keine Treffer");
    EXPECT_EQ(text("emptyDescription"),
              "Für „  Zzyzx “ wurde nichts gefunden. Versuchen Sie einen kürzeren Begriff.");
    EXPECT_EQ(shownButtons(), QStringList{"Suche zurücksetzen"});
    // The button has to do both: clear the search text and list the selected scope again, without
    // a search in between.
    button("Suche zurücksetzen")->click();
    EXPECT_EQ(model->searchText(), "");
    EXPECT_TRUE(listShown());
    EXPECT_EQ(names(), QStringList{"Abgelegt"});
    EXPECT_EQ(text("documentCount"), "1 Dokument");
}

TEST_F(DocumentListViewTest, OnboardingWhileNoDocumentLiesOutsideTheTrash) {
    openLibrary();
    model->settings()->setLibraryRootPath(dir.file("Bibliothek"));
    // The only document lies in the trash, so the library counts as empty for the panel although
    // it has a document.
    const qint64 id = addDocument({.name = "Weg", .state = DocumentState::trash});
    model->reloadAll();
    makeView();
    const auto onboarding = [&] { return view->findChild<QWidget*>("onboarding")->isVisibleTo(view.get()); };
    // The panel depends on the whole library and not on the scope, so even a tag that no document
    // carries shows it.
    for (const SidebarItem& scope : {SidebarItem::inbox(), SidebarItem::all(), SidebarItem::tag("x")}) {
        model->selectSidebar(scope);
        EXPECT_TRUE(onboarding());
    }
    EXPECT_EQ(text("onboardingFolder"), "Importordner: " + dir.file("Bibliothek/Import"));
    // Checks only that the buttons exist, since button() also finds hidden ones.
    EXPECT_TRUE(button("PDFs importieren") && button("Ordner übernehmen") && button("Datenübernahme"));

    // The trash is the exception: its documents are listed even while the rest of the library is
    // empty.
    model->selectSidebar(SidebarItem::trash());
    EXPECT_TRUE(listShown());
    EXPECT_EQ(names(), QStringList{"Weg"});

    // A search without hits wins over the panel.
    model->selectSidebar(SidebarItem::inbox());
    model->setSearchText("nichts");
    model->performSearch();
    settleBackgroundWork();
    EXPECT_FALSE(onboarding());
    EXPECT_EQ(text("emptyTitle"), "Keine Treffer");

    // Restoring from the trash reloads the lists.
    model->setSearchText("");
    // The document has no group, so it returns to the inbox, which is the selected scope and
    // therefore lists it. The panel gives way in the same step.
    DocumentContextMenu::restore(*model, id);
    settleBackgroundWork();
    EXPECT_EQ(names(), QStringList{"Weg"});
    EXPECT_TRUE(listShown());
}

TEST_F(DocumentListViewTest, FooterCountsMissingFilesScansAndTheFilingButton) {
    EXPECT_EQ(DocumentListFooter::countText(0), "0 Dokumente");
    EXPECT_EQ(DocumentListFooter::countText(1), "1 Dokument");
    EXPECT_EQ(DocumentListFooter::countText(1234), "1234 Dokumente");
    EXPECT_EQ(DocumentListFooter::missingText(1), "1 Datei fehlen");
    EXPECT_EQ(DocumentListFooter::missingText(3), "3 Dateien fehlen");

    openLibrary();
    const qint64 group = addGroup("Strom");
    addDocument({.name = "Eins", .text = "Rechnung"});
    addDocument({.name = "Zwei", .state = DocumentState::filed, .folder = group, .text = "Rechnung"});
    model->reloadAll();
    settleBackgroundWork();
    makeView();
    EXPECT_FALSE(shown("missingFiles"));
    EXPECT_TRUE(shown("fileConfident"));

    // Both numbers are set on the model directly, and the footer must follow without a reload.
    model->setMissingFileCount(3);
    model->setOcrCandidateCount(2);
    EXPECT_TRUE(shown("missingFiles"));
    EXPECT_EQ(view->findChild<QWidget*>("missingFiles")->findChild<TextLabel*>()->text(), "3 Dateien fehlen");
    auto* scans = view->findChild<QToolButton*>("ocrScans");
    EXPECT_TRUE(scans->isVisibleTo(view.get()));
    EXPECT_EQ(scans->toolTip(), "2 Scan(s) ohne Textebene – OCR starten");

    // The filing button: in the inbox (also while searching) as long as something is listed.
    model->setSearchText("Rechnung");
    model->performSearch();
    settleBackgroundWork();
    // The search covers the filed document too, so two are counted although the inbox holds only
    // one.
    EXPECT_EQ(text("documentCount"), "2 Dokumente");
    EXPECT_EQ(text("footerSearch"), "· Treffer für „Rechnung“");
    EXPECT_TRUE(shown("fileConfident"));
    model->setSearchText("");
    model->reloadDocuments();
    EXPECT_FALSE(shown("footerSearch"));
    model->selectSidebar(SidebarItem::folder(group));
    EXPECT_FALSE(shown("fileConfident"));
    model->selectSidebar(SidebarItem::inbox());
    // Files the inbox's only document. With nothing left to list, the button goes although the
    // scope is still the inbox.
    library->move(model->documents().front().id, group, DocumentState::filed);
    model->reloadAll();
    EXPECT_FALSE(shown("fileConfident"));
}

TEST_F(DocumentListViewTest, TheFooterSaysWhenTheListIsCutAtItsLimit) {
    EXPECT_EQ(DocumentListFooter::cutCountText(1000, 4321), "1000 von 4321 Dokumenten");
    // A search that reaches its limit has no known total, so the text says only that there are
    // more.
    EXPECT_EQ(DocumentListFooter::cutCountText(200, std::nullopt), "mehr als 200 Treffer");
    const auto tip = [&] { return view->findChild<QLabel*>("documentCount")->toolTip(); };

    openLibrary();
    // One transaction for all inserts spares a commit for each of the 1001 documents; leaving out
    // the stored files keeps the setup quick as well.
    library->db().transaction([&] {
        // One document more than the list's limit of 1000. Three of them contain "Kasse" and 998
        // "Baumarkt", which gives one search below the limit of 200 hits and one above it.
        for (int i = 0; i < 1001; ++i)
            addDocument({.name = "Beleg", .text = i < 3 ? "Kasse" : "Baumarkt", .storedFile = false});
    });
    model->reloadAll();
    makeView();
    EXPECT_EQ(text("documentCount"), "1000 von 1001 Dokumenten");
    EXPECT_EQ(tip(),
              "Die Liste zeigt die ersten 1000 Dokumente. Wählen Sie eine Gruppe oder suchen Sie, um "
              "die übrigen zu finden.");
    EXPECT_EQ(rows().rowCount(), 1000);

    model->setSearchText("Baumarkt");
    model->performSearch();
    // The search ends in the background, so the row count serves as the sign that its result has
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return rows().rowCount() == 200; }));
    EXPECT_EQ(text("documentCount"), "mehr als 200 Treffer");
    EXPECT_EQ(tip(),
              "Es werden nur die besten 200 Treffer gezeigt. Verfeinern Sie die Suche, um die übrigen "
              "zu finden.");
    EXPECT_EQ(text("footerSearch"), "· Treffer für „Baumarkt“");

    model->setSearchText("Kasse");
    model->performSearch();
    ASSERT_TRUE(waitUntil([&] { return rows().rowCount() == 3; }));
    EXPECT_EQ(text("documentCount"), "3 Dokumente");
    // The tooltip explains only a cut list, so it must be emptied again and not keep the text of
    // the search before.
    EXPECT_EQ(tip(), "");

    // Back in a scope that is no longer cut, the plain count returns.
    library->db().exec("UPDATE documents SET state = 'trash' WHERE id % 2 = 0");
    model->setSearchText("");
    model->reloadAll();
    // About 500 documents remain, and the exact number depends on whether the first identifier is
    // even, so it is taken from the list itself.
    EXPECT_EQ(text("documentCount"), DocumentListFooter::countText(qint64(model->documents().size())));
}

TEST_F(DocumentListViewTest, ContextMenuEntriesByStateAndOCR) {
    // These entries appear for every state; what a case adds comes before them in head or after
    // them in tail.
    const QStringList common{"Umbenennen …", "Im Dateimanager zeigen", "Öffnen", "Exportieren …", "—"};
    struct Case {
        const char* name;
        DocumentState state;
        const char* ext;
        const char* status;
        // The amount of text found in the document. A PDF without OCR status is offered OCR with
        // 10 characters but not with 100.
        qint64 characters;
        QStringList head;
        QStringList tail;
    };
    const QStringList inbox{"Vorschlag übernehmen", "Ablegen in", "—"};
    // OCR depends on several fields at once: the extension must be pdf in either case, so a failed
    // image gets no entry. A status of "failed" or "empty" offers another try, while "done" offers
    // none even with no characters. The two filing entries appear in the inbox alone, and the
    // trash replaces the last entry with restoring and final deletion.
    const Case cases[] = {
        {"inbox scan",
         DocumentState::inbox,
         "pdf",
         "",
         10,
         inbox + QStringList{"OCR – durchsuchbar machen", "—"},
         {"In den Papierkorb"}},
        {"filed failed",
         DocumentState::filed,
         "pdf",
         "failed",
         10,
         {"OCR erneut versuchen", "—"},
         {"In den Papierkorb"}},
        {"capital PDF, empty",
         DocumentState::filed,
         "PDF",
         "empty",
         0,
         {"OCR erneut versuchen", "—"},
         {"In den Papierkorb"}},
        {"pdf with text", DocumentState::filed, "pdf", "", 100, {}, {"In den Papierkorb"}},
        {"pdf done", DocumentState::inbox, "pdf", "done", 0, inbox, {"In den Papierkorb"}},
        {"image failed", DocumentState::filed, "png", "failed", 0, {}, {"In den Papierkorb"}},
        {"trash", DocumentState::trash, "txt", "", 0, {}, {"Wiederherstellen", "Endgültig löschen"}},
    };
    for (const Case& c : cases) {
        // Filled by hand and in no library: the entries depend on the fields of the document that
        // is passed in.
        LibraryDocument document;
        document.id = 5;
        document.state = c.state;
        document.ext = c.ext;
        document.ocrStatus = c.status;
        document.charCount = c.characters;
        QMenu menu;
        DocumentContextMenu::add(menu, *model, document);
        EXPECT_EQ(menuTitles(menu), c.head + common + c.tail) << c.name;
        for (const QAction* a : menu.actions()) EXPECT_TRUE(a->isEnabled()) << c.name;
    }
}

TEST_F(DocumentListViewTest, ContextMenuOfARowInsideASelectionActsOnThatRowAlone) {
    openLibrary();
    const qint64 group = addGroup("Strom");
    const qint64 first = addDocument({.name = "Eins", .state = DocumentState::trash, .folder = group});
    const qint64 second = addDocument({.name = "Zwei", .state = DocumentState::trash});
    model->reloadAll();
    model->selectSidebar(SidebarItem::trash());
    // Both rows are selected, so an entry that acted on the selection would restore both and leave
    // the trash empty.
    model->setSelectedDocumentIDs({first, second});
    makeView();

    QMenu menu;
    DocumentContextMenu::add(menu, *model, rows().document(rows().rowOf(first)));
    menuAction(menu, "Wiederherstellen")->trigger();
    settleBackgroundWork();
    EXPECT_EQ(names(), QStringList{"Zwei"});
    // The restored document also leaves the selection, as it is no longer listed; the other one
    // stays selected.
    EXPECT_EQ(selected(), (AppState::DocumentIDs{second}));
    model->selectSidebar(SidebarItem::folder(group));
    // A document with a group returns to that group and not to the inbox.
    EXPECT_EQ(names(), QStringList{"Eins"});

    // Without a library the entry only reloads; an inbox document's "Ablegen in" lists the groups.
    QMenu inbox;
    LibraryDocument document;
    document.id = second;
    DocumentContextMenu::add(inbox, *model, document);
    EXPECT_EQ(menuTitles(*menuAction(inbox, "Ablegen in")->menu()), QStringList{"Strom"});
}

TEST_F(DocumentListViewTest, ARowIsDraggedAsItsDocumentWithItsStoredFile) {
    openLibrary();
    const qint64 id = addDocument({.name = "Brief"});
    const qint64 noFile = addDocument({.name = "Ohne", .addedAt = 10, .storedFile = false});
    model->reloadAll();
    makeView();
    // mimeData() hands the new object to its caller, so it is kept in a smart pointer.
    const std::unique_ptr<QMimeData> data(rows().mimeData({rows().index(rows().rowOf(id))}));
    // The prefix and the identifier say which document is dragged: for document 17 the text is
    // "tessora-doc:17". The file's URL comes in addition.
    EXPECT_EQ(data->text(), "tessora-doc:" + QString::number(id));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_TRUE(data->urls().front().toLocalFile().endsWith("/Brief.pdf"));
    EXPECT_TRUE(QFileInfo::exists(data->urls().front().toLocalFile()));
    const std::unique_ptr<QMimeData> missing(rows().mimeData({rows().index(rows().rowOf(noFile))}));
    // Without a stored file there is nothing to link to, so no URL is offered instead of one that
    // leads nowhere.
    EXPECT_FALSE(missing->hasUrls());
    EXPECT_FALSE(list().acceptDrops());
}

TEST_F(DocumentListViewTest, SuggestionsOfTheCurrentGenerationForInboxRowsOnly) {
    openLibrary();
    const qint64 group = addGroup("Strom");
    const qint64 inbox = addDocument({.name = "Neu", .addedAt = 200});
    const qint64 filed = addDocument({.name = "Alt", .state = DocumentState::filed, .folder = group});
    model->reloadAll();
    model->selectSidebar(SidebarItem::all());
    makeView();
    // Builds a cached answer with a single suggestion. The confidence tells the answers apart in
    // the checks below.
    const auto answer = [](qint64 generation, double confidence) {
        ClassificationResult result;
        result.generation = generation;
        result.suggestions.push_back(suggestion(confidence));
        return result;
    };
    // Looks the row up by its document on each call, so the result reflects the row's present
    // state and not a copy taken earlier.
    const auto chip = [&](qint64 id) { return rows().rowAt(rows().rowOf(id)).suggestion; };

    // Before the first rebuild no row has a suggestion, whatever is cached.
    model->setSuggestionCache({{inbox, answer(0, 0.9)}, {filed, answer(0, 0.9)}});
    EXPECT_FALSE(chip(inbox));

    model->setModelGeneration(1);
    model->setSuggestionCache({{inbox, answer(1, 0.9)}, {filed, answer(1, 0.9)}});
    ASSERT_TRUE(chip(inbox));
    EXPECT_DOUBLE_EQ(chip(inbox)->confidence, 0.9);
    // The filed document has a matching answer in the cache too, so only its state keeps the
    // suggestion away.
    EXPECT_FALSE(chip(filed));

    // A new generation forgets the old answers; a cached one of an older generation is not shown.
    model->setModelGeneration(2);
    EXPECT_FALSE(chip(inbox));
    model->setSuggestionCache({{inbox, answer(2, 0.4)}});
    // The answer of generation 2 outlasts the step to 3 and shows again once the generation is
    // back at 2. What counts is whether the answer's number equals the current one, and 0.4 proves
    // that it is this answer and not the earlier 0.9.
    model->setModelGeneration(3);
    model->setModelGeneration(2);
    ASSERT_TRUE(chip(inbox));
    EXPECT_DOUBLE_EQ(chip(inbox)->confidence, 0.4);
}

}  // namespace
}  // namespace tessora::test
