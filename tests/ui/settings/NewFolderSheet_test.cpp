/*
 * Drives the new-folder sheet through the model and through key and mouse events, then checks the
 * widgets, the model and the library. A test sets the parent and raises the model's show flag; the
 * presenter puts up a sheet in answer and drops it when the flag goes down. Return and Escape work
 * the other way round: they act in the sheet and end in a cleared flag. The widget lookups go
 * through the presenter's current sheet, so they may be used only while one is open.
 */
#include "ui/settings/NewFolderSheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/settings/SheetPresenter.h"

namespace tessora::test {
namespace {

struct NewFolderSheetTest : ModelFixture {
    QWidget window;
    // Declared after window because members are initialised in order and the presenter is given
    // the window's address. The model comes from the base class and is dereferenced here, so it
    // has to exist by then.
    SheetPresenter* presenter = NewFolderSheet::presentWhileShown(*model, &window);

    NewFolderSheetTest() {
        window.resize(800, 600);
        window.show();
        openLibrary();
    }

    // The parent goes in before the flag, so it is in place when the flag brings up the sheet.
    // Calling this without an argument clears the parent, so one from an earlier call does not
    // carry over.
    QDialog* present(AppState::OptionalID parent = std::nullopt) {
        model->setNewFolderParentID(parent);
        model->setShowNewFolderSheet(true);
        QApplication::processEvents();
        return presenter->sheet();
    }
    QLineEdit* name() const { return presenter->sheet()->findChild<QLineEdit*>("name"); }
    QPushButton* create() const { return presenter->sheet()->findChild<QPushButton*>("create"); }
    // Asks the library and not the model, so a name appears here only if the group was really
    // created.
    QStringList groupNames() {
        QStringList names;
        for (const LibraryFolder& folder : library->allFolders()) names << folder.name;
        return names;
    }
};

TEST_F(NewFolderSheetTest, AnlegenIsTheDefaultButtonAndWaitsForANameThatIsNotBlank) {
    QDialog* sheet = present();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 400);
    EXPECT_EQ(name()->placeholderText(), "Name der Gruppe");
    QStringList defaults;
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->isDefault()) defaults << button->text();
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and such a button
        // takes over Return when it has the focus.
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
    }
    EXPECT_EQ(defaults, QStringList{"Anlegen"});

    struct Case {
        const char* typed;
        bool enabled;
    };
    // White space alone counts as no name: three blanks or a tab between blanks keep the button
    // off, while " Steuer " turns it on despite the blanks around it.
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{" \t ", false}, Case{" Steuer ", true}}) {
        name()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(create()->isEnabled(), c.enabled) << '"' << c.typed << '"';
    }
    // Return with a blank name creates nothing and leaves the sheet open.
    name()->setText(QStringLiteral("  "));
    QTest::keyClick(name(), Qt::Key_Return);
    EXPECT_EQ(presenter->sheet(), sheet);
    EXPECT_TRUE(model->showNewFolderSheet());
    EXPECT_TRUE(groupNames().isEmpty());

    // With a name, Return in the field presses "Anlegen" once (the field's own Return must not create a
    // second time).
    name()->setText(QStringLiteral("Steuer"));
    // The spy is attached before the key press because the button must be looked up while the
    // sheet is still open.
    QSignalSpy pressed(create(), &QPushButton::clicked);
    QTest::keyClick(name(), Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(NewFolderSheetTest, NamesTheParentByItsPathAndOnlyForASubgroup) {
    const qint64 finance = addGroup(QStringLiteral("Finanzen"));
    const qint64 taxes = addGroup(QStringLiteral("Steuer"), finance);
    model->reloadAll();
    present(taxes);
    auto* subtitle = presenter->sheet()->findChild<QLabel*>("parentPath");
    ASSERT_TRUE(subtitle);
    // The path is built from the root down: taxes lies in finance, hence "Finanzen › Steuer".
    EXPECT_EQ(subtitle->text(), "Untergruppe von „Finanzen › Steuer“");
    model->setShowNewFolderSheet(false);

    present();
    EXPECT_FALSE(presenter->sheet()->findChild<QLabel*>("parentPath"));
}

TEST_F(NewFolderSheetTest, EscapeClosesAndTheNextPresentationStartsFromTheProposedName) {
    present();
    QTest::keyClicks(name(), "Versicherungen");
    QTest::keyClick(name(), Qt::Key_Escape);
    EXPECT_FALSE(model->showNewFolderSheet());
    EXPECT_FALSE(presenter->sheet());
    EXPECT_TRUE(groupNames().isEmpty());

    present();
    // "Versicherungen", typed before Escape, must not come back in the next sheet.
    EXPECT_TRUE(name()->text().isEmpty());
    model->setShowNewFolderSheet(false);
    model->setNewFolderDefaultName(QStringLiteral("Neue Gruppe"));
    present();
    EXPECT_EQ(name()->text(), "Neue Gruppe");
    QTest::mouseClick(presenter->sheet()->findChild<QPushButton*>("cancel"), Qt::LeftButton);
    EXPECT_FALSE(model->showNewFolderSheet());
}

TEST_F(NewFolderSheetTest, ReturnCreatesTheTrimmedNameUnderTheParentOnce) {
    const qint64 finance = addGroup(QStringLiteral("Finanzen"));
    model->reloadAll();
    present(finance);
    QTest::keyClicks(name(), "  Belege  ");
    QTest::keyClick(name(), Qt::Key_Return);
    EXPECT_FALSE(model->showNewFolderSheet());
    EXPECT_FALSE(presenter->sheet());
    const std::vector<LibraryFolder> folders = library->allFolders();
    // One group was there before and one was added; three would mean that Return had created
    // twice.
    ASSERT_EQ(folders.size(), 2u);
    const auto created = std::find_if(folders.begin(), folders.end(),
                                      [](const LibraryFolder& folder) { return folder.name == "Belege"; });
    // Stops the test here, since the end iterator must not be dereferenced below.
    ASSERT_NE(created, folders.end());
    EXPECT_EQ(created->parentID, finance);
    EXPECT_FALSE(model->errorMessage());

    // A name taken at that level, differing in case: the model says so and the sheet stays open.
    QDialog* sheet = present(finance);
    QTest::keyClicks(name(), "belege");
    QTest::keyClick(name(), Qt::Key_Return);
    // The message quotes the name as typed, "belege", not the stored "Belege".
    EXPECT_EQ(model->errorMessage(), "Eine Gruppe namens „belege“ existiert an dieser Stelle bereits.");
    EXPECT_EQ(presenter->sheet(), sheet);
    EXPECT_EQ(name()->text(), "belege");
}

}  // namespace
}  // namespace tessora::test
