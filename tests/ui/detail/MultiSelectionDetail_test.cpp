#include "ui/detail/MultiSelectionDetail.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/detail/ElidedLabel.h"

namespace tessora::test {
namespace {

struct MultiSelectionDetailTest : ModelFixture {
    MultiSelectionDetailTest() { openLibrary(); }

    LibraryDocument named(const QString& name) {
        LibraryDocument document;
        document.name = name;
        return document;
    }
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
    auto* example = pane.findChild<ElidedLabel*>("selectionExample");
    EXPECT_EQ(example->text(), "z. B. „Erster“");

    const QString longName = QStringLiteral("Rechnung der Stadtwerke über den Abschlag ").repeated(6);
    pane.setDocuments({named(longName), named(QStringLiteral("Zweiter")), named(QStringLiteral("Dritter"))});
    QApplication::processEvents();
    EXPECT_EQ(pane.findChild<QLabel*>("selectionCount")->text(), "3 Dokumente ausgewählt");
    EXPECT_EQ(example->fullText(), "z. B. „" + longName + "“");
    EXPECT_TRUE(example->isElided());
    EXPECT_LE(example->width(), pane.width());
    EXPECT_EQ(example->height(), example->sizeHint().height());
    EXPECT_LT(example->height(), 2 * QFontMetrics(example->font()).lineSpacing());

    pane.setDocuments({});
    EXPECT_FALSE(example->isVisibleTo(&pane));
}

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

}  // namespace
}  // namespace tessora::test
