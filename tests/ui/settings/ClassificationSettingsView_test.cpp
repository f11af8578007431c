/*
 * Tests the classification settings against a real model and library: the model's figures, the
 * learned words per group, the editor and list of fixed rules, and the maintenance buttons. Tests
 * change the library directly or through the view's widgets, then compare what the view shows with
 * what library and model hold. Changes written straight to the library reach the view after
 * model->reloadAll(), and new learned words after a finished rebuild. Groups are addressed by id
 * and their row is looked up anew, because rows can shift when groups are added.
 */
#include "ui/settings/ClassificationSettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "SettingsTabFixture.h"
#include "model/support/FilingFixture.h"
#include "support/Printers.h"
#include "ui/settings/LearnedKeywordsView.h"
#include "ui/settings/RuleEditorView.h"
#include "ui/settings/RuleListView.h"
#include "ui/window/TextLabel.h"

using namespace tessora;

namespace {

struct ClassificationSettingsViewTest
    : test::SettingsTabFixture<test::FilingFixture, ClassificationSettingsView> {
    // The base must be named in the call: this show() hides the inherited one, and an unqualified
    // call would find just this function.
    ClassificationSettingsView& show() {
        return SettingsTabFixture::show(std::make_unique<ClassificationSettingsView>(*model), 1400);
    }

    LearnedKeywordsView& keywords() const { return view->learnedKeywords(); }
    // The row of the group in the learned words, -1 when it is not listed.
    int rowOf(qint64 group) const {
        const auto& items = keywords().rows().items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == group) return int(i);
        return -1;
    }
    // An empty string means that the row has no words label, as is the case for a row that was not
    // opened.
    QString wordsShown(qint64 group) const {
        const TextLabel* label = keywords().wordsLabel(rowOf(group));
        return label ? label->text() : QString();
    }
    // Asks the classifier itself, so the view is compared with the current model and not with
    // fixed words. It needs a model that already has a classifier, because the pointer is used
    // unchecked.
    QString expectedWords(qint64 group) const {
        return model->classifier()->learnedKeywords(group, 12).join(QStringLiteral(" · "));
    }

    RuleEditorView& editor() const { return view->ruleEditor(); }
    // The picker stores group ids as item data. For a group it does not list, findData() gives -1,
    // which leaves the picker without a current entry.
    void chooseGroup(qint64 group) { editor().picker()->setCurrentIndex(editor().picker()->findData(group)); }
    // A group has to be chosen first: without one the button stays disabled and the click has no
    // effect.
    void addRule(const QString& keywords) {
        editor().keywordsField()->setText(keywords);
        QTest::mouseClick(editor().addButton(), Qt::LeftButton);
    }
    RuleListView& rules() const { return view->ruleList(); }
    QStringList listedRules() const {
        QStringList rows;
        const RuleListModel& list = rules().rules();
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex index = list.index(row);
            rows << index.data().toString() + " | " + index.data(RuleListModel::keywordsRole).toString();
        }
        return rows;
    }
    void clickTrash(int row) {
        // The list may just have changed; pending layout work must finish before trashRect() gives
        // the position where the symbol really is.
        QApplication::processEvents();
        QTest::mouseClick(rules().viewport(), Qt::LeftButton, {}, rules().trashRect(row).center());
    }
};

}  // namespace

TEST_F(ClassificationSettingsViewTest, FiguresFollowTheModelAndOnlyTheTermsGroupTheirDigits) {
    // Shown before a library is open, so the zeros are the view's starting state and the later
    // figures must arrive by updates.
    show();
    for (const char* name : {"modelDocuments", "modelFolders", "modelTerms", "modelGeneration"})
        EXPECT_EQ(text(name), "0") << name;
    EXPECT_FALSE(shown("modelBuilding"));

    openFilingLibrary();
    QTest::mouseClick(&child<QPushButton>("rebuildModel"), Qt::LeftButton);
    // Read right after the click, without processing events in between, so the notice has to
    // appear as soon as the rebuild starts.
    EXPECT_TRUE(shown("modelBuilding"));
    rebuildAndWait();
    EXPECT_FALSE(shown("modelBuilding"));
    EXPECT_EQ(text("modelDocuments"), "8");
    EXPECT_EQ(text("modelFolders"), "3");
    // Plain digits match the label as long as there are fewer than 1000 terms; from there on it
    // groups them.
    EXPECT_EQ(text("modelTerms"), QString::number(model->modelStats().terms));
    EXPECT_EQ(text("modelGeneration"), QString::number(model->modelGeneration()));

    // German grouping whatever the system's language.
    model->setModelStats({1234, 1000, 11388, 2048, false});
    // 1234 stays ungrouped here, while 11388 terms become "11.388" below.
    EXPECT_EQ(text("modelDocuments"), "1234");
    EXPECT_EQ(text("modelFolders"), "1000");
    EXPECT_EQ(text("modelTerms"), "11.388");
    EXPECT_EQ(text("modelGeneration"), "2048");
}

TEST_F(ClassificationSettingsViewTest, OpenRowsShowTheirLearnedWordsAndFollowEachRebuild) {
    openFilingLibrary();
    const qint64 empty = addGroup("Leer");
    model->reloadAll();
    rebuildAndWait();
    show();
    // The three groups of the filing library plus the empty one just added.
    ASSERT_EQ(keywords().rows().rowCount(), 4);
    EXPECT_EQ(keywords().rows().data(keywords().rows().groupIndex(rowOf(taxes))).toString(), "Steuern");

    // Nothing is read for a row that stays closed.
    keywords().setOpen(rowOf(taxes), true);
    EXPECT_EQ(wordsShown(taxes), expectedWords(taxes));
    EXPECT_TRUE(wordsShown(taxes).contains(" · "));
    EXPECT_TRUE(wordsShown(taxes).contains("steuer"));
    EXPECT_TRUE(keywords().rows().words(rowOf(home)).isEmpty());
    EXPECT_FALSE(keywords().wordsLabel(rowOf(home)));
    keywords().setOpen(rowOf(empty), true);
    // An open row without words shows this hint in the same label, so "nothing learned" differs
    // from "not opened".
    EXPECT_EQ(wordsShown(empty), "Noch keine gelernten Stichwörter.");

    // An open row takes the words of the next model without being opened again; a closed one keeps
    // what it had until it is opened.
    keywords().setOpen(rowOf(home), true);
    const QString homeBefore = wordsShown(home);
    // Closed before the next rebuild, so this row must keep its old words while the open one for
    // taxes is refreshed.
    keywords().setOpen(rowOf(home), false);
    addDocument({.name = "Grundsteuer",
                 .state = DocumentState::filed,
                 .folder = taxes,
                 .terms = {{"grundsteuer", 40}, {"b:grund steuer", 30}}});
    addDocument(
        {.name = "Garten", .state = DocumentState::filed, .folder = home, .terms = {{"gartenzaun", 40}}});
    rebuildAndWait();
    EXPECT_EQ(wordsShown(taxes), expectedWords(taxes));
    EXPECT_TRUE(wordsShown(taxes).contains("grundsteuer")) << wordsShown(taxes).toStdString();
    EXPECT_TRUE(wordsShown(taxes).contains("grund steuer")) << wordsShown(taxes).toStdString();
    // Read from the rows' model because the row is closed now; homeBefore was taken from its label
    // while it was open.
    EXPECT_EQ(keywords().rows().wordsText(rowOf(home)), homeBefore);
    // Makes the check after reopening meaningful: the word cannot have been there before the
    // rebuild.
    EXPECT_FALSE(homeBefore.contains("gartenzaun"));
    keywords().setOpen(rowOf(home), true);
    EXPECT_TRUE(wordsShown(home).contains("gartenzaun")) << wordsShown(home).toStdString();

    // Rows stay open by group when the group list changes.
    addGroup("Neu");
    model->reloadAll();
    EXPECT_EQ(keywords().rows().rowCount(), 5);
    // The open state belongs to the group and not to the row number, so it survives the insertion
    // of another group.
    EXPECT_TRUE(keywords().isOpen(rowOf(taxes)));
    EXPECT_EQ(wordsShown(taxes), expectedWords(taxes));
    EXPECT_FALSE(keywords().isOpen(rowOf(car)));
}

TEST_F(ClassificationSettingsViewTest, ALibraryWithoutGroupsOrRules) {
    keepQuiet();
    openLibrary();
    show();
    EXPECT_TRUE(shown("noGroups"));
    EXPECT_EQ(text("noGroups"), "Noch keine Gruppen vorhanden.");
    EXPECT_FALSE(shown(keywords()));
    // The prompt "Gruppe wählen" is an entry of its own, so the count is one more than the number
    // of groups: 1 for none, 2 after adding one.
    ASSERT_EQ(editor().picker()->count(), 1);
    EXPECT_EQ(editor().picker()->itemText(0), "Gruppe wählen");
    QTest::keyClicks(editor().keywordsField(), "Strom");
    // A keyword is typed but no group is chosen; the button needs both.
    EXPECT_FALSE(editor().addButton()->isEnabled());
    EXPECT_TRUE(shown("noRules"));
    EXPECT_EQ(text("noRules"), "Keine festen Regeln. Regeln haben Vorrang vor dem gelernten Modell.");
    EXPECT_FALSE(shown(rules()));

    addGroup("Strom");
    model->reloadAll();
    // The view is not shown again: reloading the model alone swaps the hint for the list.
    EXPECT_FALSE(shown("noGroups"));
    EXPECT_TRUE(shown(keywords()));
    EXPECT_EQ(editor().picker()->count(), 2);
}

TEST_F(ClassificationSettingsViewTest, AddingRulesEmptiesTheFieldAndKeepsTheGroup) {
    openFilingLibrary();
    const qint64 garden = addGroup("Garten", home);
    model->reloadAll();
    rebuildAndWait();
    show();
    QStringList paths;
    for (int i = 0; i < editor().picker()->count(); ++i) paths << editor().picker()->itemText(i);
    // A subgroup follows its parent and carries the full path, so "Haus › Garten" stands before
    // "Auto" although it was added later.
    EXPECT_EQ(paths, (QStringList{"Gruppe wählen", "Steuern", "Haus", "Haus › Garten", "Auto"}));

    struct Case {
        const char* typed;
        bool enabled;
        QStringList stored;  // the rules of the group afterwards
    };
    // The cases build on one another, so stored grows. Blanks alone leave the button disabled. "
    // ,; ," enables it but contains no keyword, so the field is emptied and no rule is stored.
    // "Strom, Abschlag;Zähler stand " is split at comma and semicolon and trimmed to three
    // keywords; the blank inside "Zähler stand" stays.
    const Case cases[] = {
        {"  \t ", false, {}},
        {" ,; ,", true, {}},
        {"Strom, Abschlag;Zähler stand ", true, {"Strom, Abschlag, Zähler stand"}},
        {"Gießkanne", true, {"Strom, Abschlag, Zähler stand", "Gießkanne"}},
    };
    // Chosen once before the loop; the check of folderID() in each round shows that adding a rule
    // does not reset the picker.
    chooseGroup(garden);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit& field = *editor().keywordsField();
        field.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(editor().addButton()->isEnabled(), c.enabled);
        if (c.enabled) QTest::mouseClick(editor().addButton(), Qt::LeftButton);
        QStringList stored;
        for (const FilingRule& rule : library->rules())
            if (rule.folderID == garden) stored << rule.keywords.join(", ");
        EXPECT_EQ(stored, c.stored);
        if (c.enabled) {
            EXPECT_TRUE(field.text().isEmpty());
        }
        EXPECT_EQ(editor().folderID(), garden);
        EXPECT_FALSE(model->errorMessage());
    }
    // Adding a rule started a rebuild, and nothing here has waited for it.
    EXPECT_TRUE(model->isBuildingModel());
    EXPECT_FALSE(shown("noRules"));

    // Listed by group id, labelled by path.
    chooseGroup(taxes);
    // Added last but expected first, which tells the order by group from the order of creation.
    addRule("Finanzamt");
    EXPECT_EQ(listedRules(),
              (QStringList{"Steuern | Finanzamt", "Haus › Garten | Strom, Abschlag, Zähler stand",
                           "Haus › Garten | Gießkanne"}));
}

TEST_F(ClassificationSettingsViewTest, DeletingRulesReadsTheListAgainAndRebuilds) {
    openFilingLibrary();
    // Written straight to the library and with the later group first, so the list has to sort and
    // does not just repeat the order of insertion.
    library->addRule(car, {"Reifen"});
    library->addRule(taxes, {"Finanzamt", "Bescheid"});
    model->reloadAll();
    rebuildAndWait();
    show();
    ASSERT_EQ(listedRules(), (QStringList{"Steuern | Finanzamt, Bescheid", "Auto | Reifen"}));
    QApplication::processEvents();
    const QPoint trash = rules().trashRect(0).center();
    // Sent by hand in place of a resting mouse pointer; the event needs the spot both in viewport
    // and in screen coordinates.
    QHelpEvent help(QEvent::ToolTip, trash, rules().viewport()->mapToGlobal(trash));
    QApplication::sendEvent(rules().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "Regel löschen");

    clickTrash(0);
    EXPECT_EQ(listedRules(), QStringList{"Auto | Reifen"});
    // Checked in the library as well, since a row could vanish from the list while its rule is
    // still stored.
    EXPECT_EQ(library->rules().size(), 1u);
    EXPECT_TRUE(model->isBuildingModel());
    EXPECT_FALSE(shown("noRules"));
    rebuildAndWait();

    // The Delete key deletes the current rule as its trash symbol does.
    rules().setFocus();
    // The key acts on the current row, so one is set explicitly after the list was read again.
    rules().setCurrentIndex(rules().rules().index(0));
    QTest::keyClick(&rules(), Qt::Key_Delete);
    EXPECT_TRUE(listedRules().isEmpty());
    EXPECT_TRUE(library->rules().empty());
    EXPECT_TRUE(shown("noRules"));
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(ClassificationSettingsViewTest, AFailedDeletionIsReportedAndTheListIsReadAnyway) {
    openFilingLibrary();
    library->addRule(taxes, {"Finanzamt"});
    model->reloadAll();
    show();
    // The row is still listed from the earlier read, so it can be clicked, but both the deletion
    // and the reading that follows now fail.
    library->db().exec("DROP TABLE rules;");
    clickTrash(0);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(
        model->errorMessage()->startsWith("Die Datenbank der Bibliothek meldet einen unerwarteten Fehler"))
        << model->errorMessage()->toStdString();
    // The list does not keep the stale row: with the table gone, the new reading yields nothing.
    EXPECT_TRUE(listedRules().isEmpty());
    EXPECT_TRUE(model->isBuildingModel());

    // Without a library nothing happens.
    model->clearError();
    model->closeLibrary();
    // Called directly, because with the library closed there may be no row left to click.
    view->deleteRule(1);
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(ClassificationSettingsViewTest, TheMaintenanceButtonsCallTheModel) {
    keepQuiet();
    openLibrary();
    show();
    QTest::mouseClick(&child<QPushButton>("showDuplicates"), Qt::LeftButton);
    EXPECT_TRUE(model->showDuplicates());
    // The duplicates view opens even though the empty library has nothing to list.
    EXPECT_TRUE(model->duplicateGroups().empty());

    QStringList toasts;
    // Recording starts just before the click, so the list compared below holds nothing from
    // opening the library.
    recordToasts(toasts);
    QTest::mouseClick(&child<QPushButton>("rebuildTextIndex"), Qt::LeftButton);
    // With no documents to index, the button answers with a message instead of doing nothing
    // visible.
    EXPECT_EQ(toasts, QStringList{"Es gibt noch keine Dokumente."});
}
