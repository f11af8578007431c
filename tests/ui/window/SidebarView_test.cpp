/*
 * Exercises the sidebar from model to mouse: a SidebarView is built over the fixture's model, and
 * its rows, selection, folding, drops and menus are compared with what the model and the library
 * hold. Data comes in either as groups and documents added to an opened library and read by
 * reloadAll(), or as hand-made folder nodes put straight into the model. Rows are read back as
 * lines of text, while clicks and menu requests go to the tree's viewport. makeView() has to come
 * before anything that touches the rows or the tree, and show() before events sent to positions on
 * screen.
 */
#include "ui/window/SidebarView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "model/support/ModelFixture.h"
#include "model/support/ModelTestAccess.h"
#include "storage/Formatting.h"
#include "support/Printers.h"
#include "ui/window/Color.h"
#include "ui/window/DocumentDrag.h"
#include "ui/window/SidebarMenus.h"
#include "ui/window/SidebarModel.h"
#include "ui/window/SidebarRowDelegate.h"
#include "ui/window/WindowTestValues.h"

namespace tessora::test {
namespace {

using Doc = ModelFixture::Document;
using Kind = SidebarModel::Kind;

// Builds a group by hand with an id the test picks, so the same id can be looked up later through
// SidebarItem::folder(id) without a library. Without a colour argument colorHex stays empty, which
// is different from a text that is not a colour.
FolderNode node(qint64 id, const QString& name, qint64 total, std::vector<FolderNode> children = {},
                std::optional<QString> colour = std::nullopt) {
    FolderNode made;
    made.folder.id = id;
    made.folder.name = name;
    made.folder.totalCount = total;
    made.folder.colorHex = std::move(colour);
    made.children = std::move(children);
    return made;
}

// The view refers to the fixture's model. As a member of the derived fixture it is destroyed
// before the members of ModelFixture.
struct SidebarViewTest : ModelFixture {
    std::unique_ptr<SidebarView> view;

    // Replaces an earlier view, so indexes taken from the old one's rows must not be used
    // afterwards. The fixed size gives the rows the same room in each test.
    SidebarView& makeView() {
        view = std::make_unique<SidebarView>(*model);
        view->resize(238, 700);
        return *view;
    }
    // A failing ASSERT_TRUE returns from this helper and not from the test that called it; the
    // failure is recorded and the test runs on.
    void show() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    SidebarModel& rows() const { return *view->rows(); }
    QTreeView& tree() const { return *view->treeView(); }

    // The rows as drawn, one line each: sections in brackets, rows indented by their depth in the tree, a
    // shown count after the title, "▸" before a group that can be unfolded.
    QStringList outline() const {
        QStringList lines;
        // The lambda calls itself for the children, which needs a named std::function captured by
        // reference. It walks the model and not the tree view, so rows inside folded groups are
        // listed as well.
        const std::function<void(const QModelIndex&, int)> visit = [&](const QModelIndex& parent, int depth) {
            for (int i = 0; i < rows().rowCount(parent); ++i) {
                const QModelIndex index = rows().index(i, 0, parent);
                const SidebarModel::Row& row = rows().row(index);
                // Sections are at depth 0 and their rows at depth 1, and both start at the margin;
                // indenting begins with subgroups. A subgroup at depth 2 gets 2 * (2 - 1) = 2
                // spaces.
                QString line = QString(2 * std::max(0, depth - 1), QLatin1Char(' '));
                if (row.kind == Kind::section) {
                    line += QLatin1Char('[') + row.title + QLatin1Char(']');
                } else {
                    if (rows().hasChildren(index)) line += QStringLiteral("▸ ");
                    line += row.title;
                    // An empty count text means the row shows no number, and then no trailing
                    // space may be added or the expected lines would not match.
                    const QString count = SidebarRowDelegate::countText(row);
                    if (!count.isEmpty()) line += QLatin1Char(' ') + count;
                }
                lines << line;
                visit(index, depth + 1);
            }
        };
        visit({}, 0);
        return lines;
    }

    QModelIndex indexOf(const SidebarItem& item) const { return rows().indexOf(item); }
    // visualRect() is in viewport coordinates, which is why the events go to the viewport. A row
    // inside a folded group has no rectangle, so its parent must be unfolded before its centre is
    // of use.
    QPoint centre(const QModelIndex& index) const { return tree().visualRect(index).center(); }
    void click(const QModelIndex& index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, modifiers, centre(index));
    }
    // Gives an invalid index both when nothing is selected and when several indexes are, so a
    // comparison with a real row also proves that it is the sole selection.
    QModelIndex selectedIndex() const {
        const QModelIndexList selected = tree().selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.front() : QModelIndex();
    }

    // Runs `inMenu` on the next popup menu once it is open, then closes it.
    void onNextMenu(const std::function<void(QMenu&)>& inMenu) {
        // Must be armed before the step that opens the menu: the timer fires in the event loop
        // that runs while the menu is open, and callers read the result right after that step.
        // `inMenu` is copied because this function has returned by then; whatever it captures by
        // reference has to live until the menu closes.
        QTimer::singleShot(0, [inMenu] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            inMenu(*menu);
            menu->close();
        });
    }
};

// Counts of zero are left out altogether, so the scopes appear as bare titles. The "[]" line is a
// section with an empty title that sets the import folder apart from the groups.
TEST_F(SidebarViewTest, AnEmptyLibraryShowsItsScopesWithoutNumbers) {
    openLibrary();
    makeView();
    EXPECT_EQ(outline(),
              (QStringList{"[Bibliothek]", "Posteingang", "Alle Dokumente", "Zuletzt hinzugefügt",
                           "Papierkorb", "[Gruppen]", "Noch keine Gruppen", "[]", "Importordner"}));
    // These two rows are not scopes: one is a placeholder text, the other opens a menu. Were they
    // selectable, choosing them would leave the sidebar without a matching scope.
    EXPECT_FALSE(rows().flags(rows().firstOf(Kind::noFolders)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(rows().flags(rows().firstOf(Kind::importFolder)) & Qt::ItemIsSelectable);
    EXPECT_EQ(rows().data(indexOf(SidebarItem::inbox()), Qt::ToolTipRole).toString(),
              "Neu importierte Dokumente, die noch einsortiert werden müssen");
    EXPECT_EQ(rows().data(rows().firstOf(Kind::importFolder), Qt::ToolTipRole).toString(),
              model->settings()->importFolderPath());
}

TEST_F(SidebarViewTest, TheLibrarysCountsGroupTreeAndTagsFollowEveryReload) {
    openLibrary();
    const qint64 finanzen = addGroup("Finanzen");
    const qint64 rechnungen = addGroup("Rechnungen", finanzen);
    addGroup("Leer");
    // The two documents without a state count for the inbox. With the three filed below, all
    // documents come to 2 + 3 = 5; the one in the trash is counted there and nowhere else. The
    // tags give 3 for "steuer" and 1 for "wichtig".
    addDocument({.name = "Neu", .tags = {"wichtig"}});
    addDocument({.name = "Neu 2"});
    for (int i = 0; i < 3; ++i)
        addDocument(
            {.name = "Rechnung", .state = DocumentState::filed, .folder = rechnungen, .tags = {"steuer"}});
    addDocument({.name = "Alt", .state = DocumentState::trash});
    // Reloading before makeView() lets the view start out with these numbers; the changes further
    // down then reach a view that already exists.
    model->reloadAll();
    makeView();

    // A group without documents of its own shows those of its subgroups; the recent scope never counts.
    EXPECT_EQ(outline(),
              (QStringList{"[Bibliothek]", "Posteingang 2", "Alle Dokumente 5", "Zuletzt hinzugefügt",
                           "Papierkorb 1", "[Gruppen]", "▸ Finanzen 3", "  Rechnungen 3", "Leer", "[]",
                           "Importordner", "[Stichwörter]", "steuer 3", "wichtig 1"}));

    // A reload with other numbers only changes rows; a new group rebuilds them.
    QSignalSpy resets(&rows(), &QAbstractItemModel::modelReset);
    addDocument({.name = "Neu 3"});
    model->reloadAll();
    EXPECT_EQ(outline().at(1), "Posteingang 3");
    EXPECT_EQ(resets.count(), 0);
    addGroup("Zuletzt");
    model->reloadAll();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(outline().contains("Zuletzt"));

    // Without tags the section goes.
    model->setTagList({});
    EXPECT_FALSE(outline().contains("[Stichwörter]"));
}

TEST_F(SidebarViewTest, AGroupsSymbolHasItsOwnColourOrTheAccent) {
    makeView();
    // The second colour reads as 0x1A = 26, 0x2B = 43 and 0x3C = 60. The third lacks the "#" and a
    // sixth digit and has to give the accent, just like a group with no colour at all.
    model->setFolderNodes(
        {node(1, "Ohne", 0), node(2, "Blau", 0, {}, "#1A2B3C"), node(3, "Kaputt", 0, {}, "1A2B3")});
    const QPalette palette = tree().palette();
    const auto colour = [&](qint64 id) {
        return SidebarRowDelegate::symbolColour(rows().row(indexOf(SidebarItem::folder(id))), palette);
    };
    EXPECT_EQ(colour(1), Color::accent(palette));
    EXPECT_EQ(colour(2), QColor(26, 43, 60));
    EXPECT_EQ(colour(3), Color::accent(palette));
}

TEST_F(SidebarViewTest, ChoosingARowChoosesTheScopeAndTheModelsScopeIsShown) {
    openLibrary();
    // The inner call runs first and returns the parent's id. Just the subgroup's id is kept, since
    // the parent can be reached through the index.
    const qint64 rechnungen = addGroup("Rechnungen", addGroup("Finanzen"));
    addDocument({.name = "Brief", .tags = {"steuer"}});
    model->reloadAll();
    makeView();
    show();
    // The inbox is the selection before any click, so the clicks below really change something.
    EXPECT_EQ(selectedIndex(), indexOf(SidebarItem::inbox()));

    click(indexOf(SidebarItem::tag("steuer")));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::tag("steuer"));
    click(indexOf(SidebarItem::trash()));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::trash());

    // Section titles and the empty text select nothing; the import folder's row opens its menu.
    click(rows().sectionIndex("Gruppen"));
    QStringList menuTitles;
    // The local list hides the helper of the same name, hence the qualified call.
    onNextMenu([&](QMenu& menu) { menuTitles = test::menuTitles(menu); });
    click(rows().firstOf(Kind::importFolder));
    // value(0) gives an empty string if the menu never opened, so the check fails cleanly where
    // at(0) would stop the whole run.
    EXPECT_EQ(menuTitles.value(0), "Importordner im Dateimanager öffnen");
    // The trash was the last scope chosen, so it must have survived both the click on the section
    // title and the one on the import folder.
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::trash());
    EXPECT_EQ(selectedIndex(), indexOf(SidebarItem::trash()));

    // A scope the model chooses is shown, its group unfolded; clearing the selection chooses none.
    const QModelIndex nested = indexOf(SidebarItem::folder(rechnungen));
    EXPECT_FALSE(tree().isExpanded(nested.parent()));
    model->selectSidebar(SidebarItem::folder(rechnungen));
    EXPECT_EQ(selectedIndex(), nested);
    EXPECT_TRUE(tree().isExpanded(nested.parent()));
    // A click with Control on a selected row takes it out of the selection. It works here because
    // the model's choice has just unfolded the parent; before that the row had no place to click
    // on.
    click(nested, Qt::ControlModifier);
    EXPECT_EQ(model->sidebarSelection(), std::nullopt);
}

TEST_F(SidebarViewTest, UnfoldedGroupsStayUnfoldedWhenTheTreeIsRebuilt) {
    makeView();
    model->setFolderNodes(
        {node(1, "Finanzen", 0, {node(2, "Rechnungen", 0, {node(3, "Strom", 0)})}), node(4, "Auto", 0)});
    // Looks the index up on each call, because the rebuild below makes earlier indexes stale.
    const auto expanded = [&](qint64 id) { return tree().isExpanded(indexOf(SidebarItem::folder(id))); };
    tree().expand(indexOf(SidebarItem::folder(1)));
    // Unfolding and folding again leaves group 2 closed, which shows that the last state is kept
    // and not the fact that it was once open.
    tree().expand(indexOf(SidebarItem::folder(2)));
    tree().collapse(indexOf(SidebarItem::folder(2)));

    // The new group comes first and pushes "Finanzen" from row 0 to row 1. The folding must
    // therefore follow the group's id; kept by position, it would pass to "Neu".
    model->setFolderNodes({node(5, "Neu", 0),
                           node(1, "Finanzen", 0, {node(2, "Rechnungen", 0, {node(3, "Strom", 0)})}),
                           node(4, "Auto", 0)});
    EXPECT_TRUE(expanded(1));
    EXPECT_FALSE(expanded(2));

    // A section stays open.
    const QModelIndex groups = rows().sectionIndex("Gruppen");
    // Asks the tree itself to fold the section, as no click would be needed for that; the section
    // must be open again by the time collapse() returns.
    tree().collapse(groups);
    EXPECT_TRUE(tree().isExpanded(groups));
}

// The drag texts a group row takes, and what else it refuses.
TEST_F(SidebarViewTest, AGroupRowTakesADocumentOfThisApplicationOrFiles) {
    makeView();
    model->setFolderNodes({node(3, "Rechnungen", 0)});
    const QModelIndex group = indexOf(SidebarItem::folder(3));
    // Stands for the source of a drag that began in this application. Qt reports a null source for
    // drags from other programs, which is what nullptr means in the calls below.
    QWidget ownWidget;
    const auto textDrag = [](const QString& text) {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        return data;
    };
    // The prefix must open the text and a whole number must follow: a sign is taken, while a
    // blank, a trailing letter or a missing number is not. No document 42 is created here, so the
    // text alone decides.
    const struct {
        QString text;
        bool taken;
    } texts[] = {
        {"tessora-doc:42", true},   {"tessora-doc:+42", true},  {"tessora-doc:", false},
        {"tessora-doc:42a", false}, {"tessora-doc: 42", false}, {" tessora-doc:42", false},
        {"Hallo", false},
    };
    for (const auto& c : texts)
        EXPECT_EQ(view->acceptsDrop(group, textDrag(c.text).get(), &ownWidget), c.taken)
            << c.text.toStdString();

    const auto document = textDrag("tessora-doc:42");
    EXPECT_FALSE(view->acceptsDrop(group, document.get(), nullptr)) << "a drag of another program";
    // The same data that the group takes is refused by a scope and by a section title. drop() has
    // to refuse it too and not rely on acceptsDrop() having been asked first.
    EXPECT_FALSE(view->acceptsDrop(indexOf(SidebarItem::inbox()), document.get(), &ownWidget));
    EXPECT_FALSE(view->acceptsDrop(rows().sectionIndex("Gruppen"), document.get(), &ownWidget));
    EXPECT_FALSE(view->drop(indexOf(SidebarItem::inbox()), document.get(), &ownWidget));

    // Files are taken even with a null source, since they usually come from a file manager. The
    // URL must be local: the web address below has the same file name and is still refused.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.pdf")});
    EXPECT_TRUE(view->acceptsDrop(group, &files, nullptr));
    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.pdf")});
    EXPECT_FALSE(view->acceptsDrop(group, &web, nullptr));
}

TEST_F(SidebarViewTest, ADroppedDocumentIsFiledIntoTheGroup) {
    openLibrary();
    // Adds documents until one has the id 7, the number the drag below carries. The name is built
    // from the previous id plus one, so the document after id 6 is "Brief 7" and gets id 7; the
    // ASSERT stops the test if ids do not run that way.
    qint64 seven = 0;
    while (seven < 7) seven = addDocument({.name = QStringLiteral("Brief %1").arg(seven + 1)});
    ASSERT_EQ(seven, 7);
    const qint64 group = addGroup("Rechnungen");
    model->reloadAll();
    makeView();

    QWidget documentList;
    // The drag names the document by id and also carries its file, so drop() has two readings to
    // choose from. The unique_ptr takes ownership of the returned data.
    const std::unique_ptr<QMimeData> data(DocumentDrag::mimeData(7, dir.file("Brief 7.pdf")));
    ASSERT_TRUE(view->drop(indexOf(SidebarItem::folder(group)), data.get(), &documentList));
    // A true result from drop() means the drag was taken, not that the move is done, so the
    // library is polled until the document has its new group.
    ASSERT_TRUE(waitUntil([&] { return library->document(7)->folderID == group; }));
    settleBackgroundWork();  // the lists that show the move
    EXPECT_EQ(library->document(7)->state, DocumentState::filed);
    EXPECT_EQ(outline().contains("Rechnungen 1"), true);
    EXPECT_EQ(library->documents(LibraryScope::folder(group), DocumentSort::addedDesc, 10).size(), 1u)
        << "the stored file the drag carries is not imported";
}

TEST_F(SidebarViewTest, DroppedFilesAreImportedAsFiledDocumentsOfTheGroup) {
    openLibrary();
    const qint64 group = addGroup("Rechnungen");
    model->reloadAll();
    makeView();
    show();

    // Through the platform's drop events, as from a file manager (a drag without a source here).
    const QString file = dir.write("Quelle/Notiz.txt", "Eine Notiz über Strom.");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    const QPoint at = centre(indexOf(SidebarItem::folder(group)));
    // The order counts: Qt hands the move and the drop to the widget that accepted the enter
    // event. All three use the same point, the middle of the group's row, which needs the shown
    // and laid out tree.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree().viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree().viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree().viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    const auto filed = [&] {
        return library->documents(LibraryScope::folder(group), DocumentSort::addedDesc, 10);
    };
    // Waits for the document and for the end of the import. The document alone could be there
    // while the import is still finishing its work.
    ASSERT_TRUE(waitUntil([&] { return filed().size() == 1 && !model->importState(); }));
    EXPECT_EQ(filed().front().name, "Notiz");
    EXPECT_EQ(filed().front().state, DocumentState::filed);
    // The files go straight into the group, so nothing may be left in the inbox.
    EXPECT_EQ(library->documents(LibraryScope::inbox(), DocumentSort::addedDesc, 10).size(), 0u);
}

TEST_F(SidebarViewTest, FilesDroppedWhileAnImportRunsAreTakenAndIgnored) {
    openLibrary();
    const qint64 group = addGroup("Rechnungen");
    model->reloadAll();
    makeView();
    // Makes the model look busy without any worker: the state is what is displayed, the flag
    // stands for the running import. Both are set so that the two agree.
    model->setImportState(ImportState{"Importiere 3 Dateien", 1, 3, {}});
    ModelTestAccess::importFlag(*model) = std::make_shared<CancellationFlag>();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.write("Notiz.txt", "Strom"))});
    // The drop counts as taken although nothing will come of it, so true here says nothing about
    // an import having started.
    EXPECT_TRUE(view->drop(indexOf(SidebarItem::folder(group)), &data, nullptr));
    // Gives an import that was started by mistake the time to show up before the title and the
    // number of documents are checked.
    QCoreApplication::processEvents();
    settleBackgroundWork();
    EXPECT_EQ(model->importState()->title, "Importiere 3 Dateien");
    EXPECT_EQ(library->documents(LibraryScope::all(), DocumentSort::addedDesc, 10).size(), 0u);
    // No real import exists that would clear these two at its end, so the test does it.
    ModelTestAccess::importFlag(*model).reset();
    model->setImportState(std::nullopt);
}

TEST_F(SidebarViewTest, AGroupsMenuAndThePlusButtonManageGroups) {
    openLibrary();
    const qint64 finanzen = addGroup("Finanzen");
    model->reloadAll();
    // A copy, taken while "Finanzen" is the one group in the library. The menu is then built for
    // it without any view.
    LibraryFolder folder = model->flatFolders().front();
    QMenu menu;
    SidebarMenus::addFolderEntries(menu, *model, folder);
    EXPECT_EQ(menuTitles(menu), (QStringList{"Neue Untergruppe …", "Umbenennen …", "—", "Löschen …"}));
    for (const QAction* entry : menu.actions()) EXPECT_TRUE(entry->isEnabled());

    menuAction(menu, "Neue Untergruppe …")->trigger();
    EXPECT_TRUE(model->showNewFolderSheet());
    EXPECT_EQ(model->newFolderParentID(), finanzen);
    // Closes the sheet again; otherwise the check after the click on "+" would pass on this
    // leftover value.
    model->setShowNewFolderSheet(false);

    // Answers are queued before the entry is triggered, because the question is asked and answered
    // while trigger() runs.
    panels->promptAnswers.push_back(QString("Geld"));
    menuAction(menu, "Umbenennen …")->trigger();
    EXPECT_EQ(library->folder(finanzen)->name, "Geld");
    // Declining the question has to leave the group in place.
    panels->confirmAnswers.push_back(false);
    menuAction(menu, "Löschen …")->trigger();
    EXPECT_TRUE(library->folder(finanzen).has_value());

    // The "+" in the groups' title asks for a top-level group; a right click on a group opens its menu
    // without choosing it.
    makeView();
    show();
    const QPoint onGroup = centre(indexOf(SidebarItem::folder(finanzen)));
    // In Qt the right click and the request for a context menu are separate events, so the test
    // sends both: the click must not select the group, and the request must open its menu.
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, onGroup);
    QStringList titles;
    onNextMenu([&](QMenu& shown) { titles = menuTitles(shown); });
    QContextMenuEvent request(QContextMenuEvent::Mouse, onGroup, tree().viewport()->mapToGlobal(onGroup));
    QCoreApplication::sendEvent(tree().viewport(), &request);
    EXPECT_EQ(titles, menuTitles(menu));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::inbox());

    const QRect title = tree().visualRect(rows().sectionIndex("Gruppen"));
    // The button is no widget but an area the delegate derives from the title's rectangle. Asking
    // the delegate for it keeps the click on the button if the layout changes.
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {},
                      SidebarRowDelegate::addButtonRect(title).center().toPoint());
    EXPECT_TRUE(model->showNewFolderSheet());
    // No parent means a top-level group, unlike the subgroup entry above, which passed on the
    // group's id.
    EXPECT_EQ(model->newFolderParentID(), std::nullopt);
}

TEST_F(SidebarViewTest, TheImportFolderMenuEndsWithTheLastImport) {
    openLibrary();
    QMenu before;
    SidebarMenus::addImportFolderEntries(before, *model);
    EXPECT_EQ(menuTitles(before),
              (QStringList{"Importordner im Dateimanager öffnen", "Bibliothek im Dateimanager öffnen",
                           "Jetzt nach neuen Dateien suchen", "—"}));

    // The expected text is formatted from the same value by the same function, so it holds in any
    // time zone.
    model->settings()->setLastImportAt(1.7e9);
    QMenu after;
    SidebarMenus::addImportFolderEntries(after, *model);
    // Skips the three entries checked above. The separator that ended the shorter menu is followed
    // by a second one; QMenu by default draws neighbouring separators as one and hides one at the
    // end.
    EXPECT_EQ(menuTitles(after).mid(3),
              (QStringList{"—", "—", "Letzter Import: " + Formatting::dateTime(1.7e9)}));
    for (const QAction* entry : after.actions()) EXPECT_TRUE(entry->isEnabled());

    menuAction(after, "Importordner im Dateimanager öffnen")->trigger();
    menuAction(after, "Bibliothek im Dateimanager öffnen")->trigger();
    // The two entries take different routes: the import folder is opened, the library's folder is
    // revealed.
    EXPECT_EQ(panels->opened, QStringList{model->settings()->importFolderPath()});
    EXPECT_EQ(panels->revealed, QStringList{library->rootURL()});
}

}  // namespace
}  // namespace tessora::test
