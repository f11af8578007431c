/*
 * Builds the duplicates sheet on a test library and checks what it lists, what its buttons do and
 * how they look. A test adds documents whose content letters decide which count as identical, then
 * show() has the model gather the groups before the sheet is made. Clicks and key presses go to
 * the sheet's own widgets, and the outcome is read back from the library, the recorded toasts and
 * the groups still listed. The rule for which document to keep is also checked directly on groups
 * built by hand.
 */
#include "ui/settings/DuplicateSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QPushButton>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/window/UnavailableView.h"
#include "ui/window/ProminentButton.h"
#include "ui/window/WindowTestValues.h"

using namespace tessora;

namespace {

// The sheet is built on the base fixture's model. As a member of the derived struct it is
// destroyed before that model.
struct DuplicateSheetTest : test::ModelFixture {
    std::unique_ptr<DuplicateSheet> sheet;
    QStringList toasts;

    DuplicateSheetTest() {
        // This runs before any test body, so it is in force before a library opens or a document
        // is added.
        model->settings()->setAutoOCREnabled(false);
        recordToasts(toasts);
    }

    // Repeats one character 64 times, so two documents share a hash exactly when they were added
    // with the same letter.
    static QString hash(char digit) { return QString(64, QLatin1Char(digit)); }
    // The content letter decides the group and addedAt the order inside it. A document lands in
    // the inbox unless a state is given.
    qint64 add(const QString& name, char content, double addedAt,
               DocumentState state = DocumentState::inbox) {
        return addDocument({.name = name, .state = state, .addedAt = addedAt, .contentHash = hash(content)});
    }
    // The model gathers the groups first, because the sheet shows what the model holds. Calling
    // this again after adding documents replaces the sheet with a new one. The events are
    // processed so that the widgets are shown and laid out before a test reads them.
    DuplicateSheet& show() {
        model->showDuplicateGroups();
        sheet = std::make_unique<DuplicateSheet>(*model);
        sheet->show();
        QApplication::processEvents();
        return *sheet;
    }
    // Each listed group: its headline and its documents' names.
    QStringList listed() const {
        // One string per group, as "headline: name, name", lets a single comparison check the
        // wording, the order of the groups and the order within them.
        QStringList rows;
        for (const DuplicateGroup& group : sheet->groups().groups()) {
            QStringList names;
            for (const LibraryDocument& document : group.documents) names << document.name;
            rows << DuplicateGroupsModel::headline(group) + ": " + names.join(", ");
        }
        return rows;
    }
    void clickKeepOldest(int row) {
        // Pending events run first so that a list that has just changed has its buttons in place,
        // and again after the click so that its effects can be read. The assertion leaves only
        // this helper, not the calling test.
        QApplication::processEvents();
        QPushButton* button = sheet->keepOldestButton(row);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Reads the state from the library rather than from the sheet, so it shows what was really
    // stored. The id must belong to an existing document.
    DocumentState stateOf(qint64 id) { return library->document(id)->state; }
};

}  // namespace

TEST_F(DuplicateSheetTest, GroupsWithMoreCopiesComeFirstAndListTheirDocumentsOldestFirst) {
    openLibrary();
    // Added in the order 300, 100, 200, so the expected order 100, 200, 300 can't come from the
    // order of insertion.
    add("Rechnung spät", 'a', 300);
    add("Rechnung früh", 'a', 100);
    add("Rechnung mittel", 'a', 200);
    // Both contracts are older than any of the three invoices, yet their group comes second: the
    // number of copies counts before the age.
    add("Vertrag", 'b', 50);
    add("Vertrag Kopie", 'b', 60);
    add("Einzeln", 'c', 10);
    // Two documents share 'd', but the one in the trash doesn't count, which leaves a single copy
    // and therefore no group.
    add("Im Papierkorb", 'd', 10, DocumentState::trash);
    add("Außerhalb", 'd', 20);
    show();
    EXPECT_EQ(
        listed(),
        (QStringList{"3 Dokumente mit identischem Inhalt: Rechnung früh, Rechnung mittel, Rechnung spät",
                     "2 Dokumente mit identischem Inhalt: Vertrag, Vertrag Kopie"}));
    EXPECT_TRUE(sheet->list()->isVisible());
    EXPECT_FALSE(sheet->emptyState()->isVisible());
    EXPECT_EQ(sheet->size(), QSize(560, 440));
    EXPECT_EQ(sheet->closeButton()->text(), "Schließen");
}

TEST_F(DuplicateSheetTest, TheButtonKeepsTheOldestAndTheSheetShowsWhatIsLeft) {
    openLibrary();
    const qint64 late = add("Spät", 'a', 300);
    const qint64 early = add("Früh", 'a', 100);
    const qint64 middle = add("Mittel", 'a', 200);
    const qint64 filedGroup = addGroup("Verträge");
    const qint64 contract = add("Vertrag", 'b', 50);
    // The younger contract is filed in a group of its own, so the test covers duplicates spread
    // over the inbox and a filed group.
    const qint64 copy = addDocument({.name = "Vertrag Kopie",
                                     .state = DocumentState::filed,
                                     .folder = filedGroup,
                                     .addedAt = 60,
                                     .contentHash = hash('b')});
    show();

    // Row 0 is the group of three. Once it is resolved, the contracts move up, so the second click
    // goes to row 0 as well.
    clickKeepOldest(0);
    EXPECT_EQ(stateOf(early), DocumentState::inbox);
    EXPECT_EQ(stateOf(middle), DocumentState::trash);
    EXPECT_EQ(stateOf(late), DocumentState::trash);
    EXPECT_EQ(toasts, QStringList{"Duplikate in den Papierkorb verschoben."});
    EXPECT_EQ(listed(), QStringList{"2 Dokumente mit identischem Inhalt: Vertrag, Vertrag Kopie"});
    EXPECT_TRUE(sheet->isVisible());

    clickKeepOldest(0);
    EXPECT_EQ(stateOf(contract), DocumentState::inbox);
    // The trash keeps the group, for a restore.
    EXPECT_EQ(stateOf(copy), DocumentState::trash);
    EXPECT_EQ(library->document(copy)->folderID, filedGroup);
    // With the last group gone the sheet stays open and changes to its empty state.
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(sheet->emptyState()->isVisible());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(DuplicateSheetTest, EachGroupHasAButtonOfItsOwnAndReturnClosesNothing) {
    openLibrary();
    const qint64 early = add("Früh", 'a', 100);
    const qint64 late = add("Spät", 'a', 200);
    add("Vertrag", 'b', 50);
    add("Vertrag Kopie", 'b', 60);
    show();
    sheet->activateWindow();
    // Keyboard focus is only dependable in an active window, and the key presses below go to the
    // widget that has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    for (int row = 0; row < 2; ++row) {
        QPushButton* button = sheet->keepOldestButton(row);
        ASSERT_NE(button, nullptr) << row;
        EXPECT_EQ(button->text(), DuplicateSheet::keepOldestTitle);
        EXPECT_TRUE(button->isVisible()) << row;
        // Masked, because a policy that also accepts clicks contains the Tab bit among others.
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << row;
        // Inside its own row, below the group's lines.
        const QRect row_ = sheet->list()->visualRect(sheet->groups().index(row));
        // geometry() is relative to the button's parent, so the parent's position is added to
        // compare it with the row's rectangle.
        EXPECT_TRUE(row_.contains(button->geometry().translated(button->parentWidget()->pos())))
            << row;
    }
    // Two groups make rows 0 and 1; a row past the end gives null.
    EXPECT_EQ(sheet->keepOldestButton(2), nullptr);

    // Return with the focus on the sheet's first button, then on a group's button: nothing acts.
    sheet->closeButton()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), sheet->closeButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet->keepOldestButton(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    // The later copy would be in the trash had Return pressed the button.
    EXPECT_EQ(stateOf(late), DocumentState::inbox);

    // Space on the focused button keeps the oldest.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(stateOf(early), DocumentState::inbox);
    EXPECT_EQ(stateOf(late), DocumentState::trash);
    // Only the 'a' group was resolved; the contracts remain.
    EXPECT_EQ(sheet->groups().groups().size(), 1u);
}

// Switched from light to dark and back, each group's button is filled with the accent of the palette
// in use, not with the one it was made with.
TEST_F(DuplicateSheetTest, TheGroupsButtonsFollowASwitchOfThePalette) {
    openLibrary();
    add("Früh", 'a', 100);
    add("Spät", 'a', 200);
    show();
    QPalette red;
    red.setColor(QPalette::Highlight, QColor(190, 40, 30));
    red.setColor(QPalette::HighlightedText, Qt::white);
    const std::pair<const char*, QPalette> palettes[] = {{"light", red}, {"dark", test::darkPalette()}};
    for (const auto& [name, palette] : palettes) {
        sheet->setPalette(palette);
        QApplication::processEvents();
        QPushButton* button = sheet->keepOldestButton(0);
        ASSERT_NE(button, nullptr) << name;
        // The fill may differ from the highlight in lightness or saturation, so only the hue is
        // compared with the palette. The drawn pixel is then compared with the fill itself.
        const QColor fill = ProminentButton::fillColour(sheet->palette());
        EXPECT_NEAR(fill.hslHueF(), palette.color(QPalette::Highlight).hslHueF(), 0.02) << name;
        // Beside the title, inside the rounded edge (up to the smoothing of the edge).
        const QImage image = button->grab().toImage();
        const QColor drawn = image.pixelColor(2, image.height() / 2);
        EXPECT_LE(std::max({std::abs(drawn.red() - fill.red()), std::abs(drawn.green() - fill.green()),
                            std::abs(drawn.blue() - fill.blue())}),
                  3)
            << name << " " << drawn.name().toStdString() << " for " << fill.name().toStdString();
    }
}

TEST_F(DuplicateSheetTest, WithoutDuplicatesOrLibraryTheSheetSaysSo) {
    // No library is open yet. The second half opens one with two documents of different content,
    // and both lead to the same empty state.
    show();
    EXPECT_TRUE(sheet->emptyState()->isVisible());
    EXPECT_FALSE(sheet->list()->isVisible());
    EXPECT_EQ(sheet->emptyState()->symbol(), "doc.on.doc");
    EXPECT_EQ(sheet->emptyState()->title(), "Keine Duplikate");
    EXPECT_EQ(sheet->emptyState()->description(), "Alle Dokumente haben unterschiedliche Inhalte.");

    openLibrary();
    add("Eins", 'a', 10);
    add("Zwei", 'b', 10);
    show();
    EXPECT_TRUE(sheet->emptyState()->isVisible());
}

// Needs neither sheet nor library. In the tie {200, 100, 100}, ids 2 and 3 are equally old and 2
// is kept because it comes first. An empty group yields no id.
TEST_F(DuplicateSheetTest, TheKeptDocumentIsTheFirstOfThoseAddedEarliest) {
    struct Case {
        const char* name;
        std::vector<double> added;
        std::optional<qint64> kept;  // ids are 1, 2, 3 … in order
    };
    const Case cases[] = {
        {"oldest first", {100, 200}, 1},
        {"oldest later", {300, 200, 100}, 3},
        {"a tie keeps the first", {200, 100, 100}, 2},
        {"no documents", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        DuplicateGroup group{hash('a'), {}};
        for (size_t i = 0; i < c.added.size(); ++i) {
            LibraryDocument document;
            document.id = qint64(i + 1);
            document.addedAt = c.added[i];
            group.documents.push_back(document);
        }
        EXPECT_EQ(DuplicateSheet::documentToKeep(group), c.kept) << c.name;
    }
}
