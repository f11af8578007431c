/*
 * Checks the pane shown when several documents are selected: its texts, its filing menu and its
 * trash button. Tests of the texts pass in unsaved documents and look up the labels by object
 * name. Tests of the actions store real documents, reload the model, select some and then use the
 * menu or button. The moves run in the background, so settleBackgroundWork() has to come before
 * the library is checked. The last test goes through DetailView, which puts up the pane itself.
 */
#include "ui/detail/MultiSelectionDetail.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/window/TextLabel.h"

namespace tessora::test {
namespace {

struct MultiSelectionDetailTest : ModelFixture {
    MultiSelectionDetailTest() { openLibrary(); }

    LibraryDocument named(const QString& name) {
        LibraryDocument document;
        document.name = name;
        return document;
    }
    // The menu is filled on aboutToShow, so emitting the signal by hand yields the entries without
    // opening a popup. Calling it again must replace the entries and not append to them, as the
    // filing menu test expects.
    static QStringList openedEntries(QMenu& menu) {
        Q_EMIT menu.aboutToShow();
        QStringList texts;
        for (QAction* action : menu.actions()) texts << action->text();
        return texts;
    }
};

TEST_F(MultiSelectionDetailTest, CountsTheSelectionAndNamesTheFirstOnOneLine) {
    MultiSelectionDetail pane(*model, {named(QStringLiteral("Erster")), named(QStringLiteral("Zweiter"))});
    pane.resize(500, 400);
    pane.show();
    EXPECT_EQ(pane.findChild<QLabel*>("selectionCount")->text(), "2 Dokumente ausgewählt");
    auto* example = pane.findChild<TextLabel*>("selectionExample");
    EXPECT_EQ(example->text(), "z. B. „Erster“");

    // 42 characters six times over make 252, far too many for a pane 500 wide. text() may then be
    // the shortened form, so the whole example is read with fullText().
    const QString longName = QStringLiteral("Rechnung der Stadtwerke über den Abschlag ").repeated(6);
    pane.setDocuments({named(longName), named(QStringLiteral("Zweiter")), named(QStringLiteral("Dritter"))});
    QApplication::processEvents();
    EXPECT_EQ(pane.findChild<QLabel*>("selectionCount")->text(), "3 Dokumente ausgewählt");
    EXPECT_EQ(example->fullText(), "z. B. „" + longName + "“");
    EXPECT_TRUE(example->isShortened());
    EXPECT_LE(example->width(), pane.width());
    EXPECT_EQ(example->height(), example->sizeHint().height());
    // Less than two line spacings high means the long name was shortened and not wrapped.
    EXPECT_LT(example->height(), 2 * QFontMetrics(example->font()).lineSpacing());

    pane.setDocuments({});
    EXPECT_FALSE(example->isVisibleTo(&pane));
}

// Ctrl+A in a list cut at its limit: the pane says the selection is only what is listed.
TEST_F(MultiSelectionDetailTest, TheWholeOfACutListIsNamedAsOnlyTheListedDocuments) {
    const std::vector<LibraryDocument> listed = {named("A"), named("B"), named("C")};
    model->setDocuments(listed);
    model->setDocumentTotal(5);
    MultiSelectionDetail pane(*model, listed);
    const auto* cut = pane.findChild<TextLabel*>("selectionCut");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->isVisibleTo(&pane));
    EXPECT_EQ(cut->fullText(), "Nur die angezeigten 3 von 5 Dokumenten");
    // Two of the three listed documents are not the whole list, so the note goes although the list
    // is still cut at 3 of 5.
    pane.setDocuments({named("A"), named("B")});
    EXPECT_FALSE(cut->isVisibleTo(&pane));
    // Now the total equals the three listed documents: all are selected, but nothing is cut, so
    // again there is no note.
    model->setDocumentTotal(3);
    pane.setDocuments(listed);
    EXPECT_FALSE(cut->isVisibleTo(&pane));
}

// A pane with room to spare shows the whole example, also once a longer name replaces a shorter one.
TEST_F(MultiSelectionDetailTest, AnExampleThatFitsIsShownWhole) {
    MultiSelectionDetail pane(*model,
                              {named(QStringLiteral("Stromrechnung Dezember")), named(QStringLiteral("B"))});
    pane.resize(670, 800);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto* example = pane.findChild<TextLabel*>("selectionExample");
    EXPECT_FALSE(example->isShortened()) << example->text().toStdString();

    pane.setDocuments(
        {named(QStringLiteral("Kfz-Versicherung Beitragsrechnung 2024")), named(QStringLiteral("B"))});
    // Lets the layout run with the longer name. A label that kept the width of the shorter one
    // would still be shortened here.
    QApplication::processEvents();
    EXPECT_FALSE(example->isShortened()) << example->text().toStdString();
}

// The entry for a new group stands in only while there are no groups; once there are some, it
// gives way to them. A nested group is listed with its parent's name in front, and reloadAll() has
// to come first so that the model knows the new groups.
TEST_F(MultiSelectionDetailTest, TheFilingMenuOffersTheGroupsOrANewGroup) {
    MultiSelectionDetail pane(*model, {named(QStringLiteral("A")), named(QStringLiteral("B"))});
    QMenu* menu = pane.findChild<QPushButton*>("fileSelection")->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(openedEntries(*menu), QStringList{"Neue Gruppe anlegen …"});
    const qint64 finance = addGroup(QStringLiteral("Finanzen"));
    addGroup(QStringLiteral("Steuer"), finance);
    model->reloadAll();
    EXPECT_EQ(openedEntries(*menu), (QStringList{"Finanzen", "Finanzen › Steuer"}));
}

TEST_F(MultiSelectionDetailTest, FilingFilesTheSelectionAndCountsWhatMovedWithoutUndo) {
    const qint64 taxes = addGroup(QStringLiteral("Steuer"));
    const qint64 first = addDocument({.name = QStringLiteral("Erster")});
    const qint64 second = addDocument({.name = QStringLiteral("Zweiter")});
    const qint64 third = addDocument({.name = QStringLiteral("Dritter")});
    model->reloadAll();
    QStringList toasts;
    recordToasts(toasts);
    model->setSelectedDocumentIDs({first, second});
    MultiSelectionDetail pane(*model, model->selectedDocuments());
    QMenu* menu = pane.findChild<QPushButton*>("fileSelection")->menu();
    Q_EMIT menu->aboutToShow();
    // The single group makes a single entry, so front() below is sure to be "Steuer".
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().front()->trigger();
    settleBackgroundWork();  // the moves run on a pool
    EXPECT_EQ(library->document(first)->folderID, taxes);
    EXPECT_EQ(library->document(second)->state, DocumentState::filed);
    EXPECT_EQ(library->document(third)->state, DocumentState::inbox);
    // One toast covers the whole selection and gives the number moved, not one toast for each
    // document.
    EXPECT_EQ(toasts, QStringList{"2 Dokumente → Steuer"});
    EXPECT_FALSE(model->toast()->canUndo);
}

// The newest document comes first in the list, so the addedAt values give the order Erster,
// Zweiter, Dritter. With the last two in the trash, Erster is what remains to be selected.
TEST_F(MultiSelectionDetailTest, TheTrashTakesTheSelectionAndSelectsTheFirstListedDocument) {
    const qint64 first = addDocument({.name = QStringLiteral("Erster"), .addedAt = 3000});
    const qint64 second = addDocument({.name = QStringLiteral("Zweiter"), .addedAt = 2000});
    const qint64 third = addDocument({.name = QStringLiteral("Dritter"), .addedAt = 1000});
    model->reloadAll();
    // The pane was made for other documents: what counts is the selection at the click.
    MultiSelectionDetail pane(*model, {named(QStringLiteral("A")), named(QStringLiteral("B"))});
    model->setSelectedDocumentIDs({second, third});
    QTest::mouseClick(pane.findChild<QPushButton*>("trashSelection"), Qt::LeftButton);
    settleBackgroundWork();  // the lists, and the selection made in them
    EXPECT_EQ(library->document(second)->state, DocumentState::trash);
    EXPECT_EQ(library->document(third)->state, DocumentState::trash);
    EXPECT_EQ(library->document(first)->state, DocumentState::inbox);
    EXPECT_EQ(model->selectedDocumentIDs(), AppState::DocumentIDs{first});
}

TEST_F(MultiSelectionDetailTest, TheColumnShowsItForTheSelectedDocumentsInListOrder) {
    const qint64 older = addDocument({.name = QStringLiteral("Älter"), .addedAt = 1000});
    const qint64 newer = addDocument({.name = QStringLiteral("Neuer"), .addedAt = 2000});
    model->reloadAll();
    DetailView column(*model);
    // The older document is named first here, yet the example must be "Neuer": the pane follows
    // the order of the list, newest first, and not the order of selection.
    model->setSelectedDocumentIDs({older, newer});
    // The column changes its content through a posted event, so that has to be delivered before
    // content() is asked.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(column.content(), DetailView::Content::multiSelection);
    MultiSelectionDetail* pane = column.multiSelectionPane();
    EXPECT_EQ(pane->findChild<QLabel*>("selectionCount")->text(), "2 Dokumente ausgewählt");
    EXPECT_EQ(pane->findChild<TextLabel*>("selectionExample")->fullText(), "z. B. „Neuer“");
}

}  // namespace
}  // namespace tessora::test
