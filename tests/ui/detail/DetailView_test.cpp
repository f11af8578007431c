#include "ui/detail/DetailView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <functional>

#include "DetailFixture.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/PDFViewer.h"
#include "ui/window/UnavailableView.h"

namespace tessora {
namespace {

using Content = DetailView::Content;

struct Shown {
    Content content;
    QString symbol;
    QString title;
    QString description;
};

class DetailViewTest : public test::DetailFixture {
protected:
    Shown shown(const DetailView& view) {
        settle();
        const UnavailableView& empty = *view.emptyState();
        return {view.content(), empty.symbol(), empty.title(), empty.description()};
    }
};

TEST_F(DetailViewTest, EveryCaseOfSelectionSearchAndLibrary) {
    DetailView view(*model);
    // No library: nothing in it.
    Shown now = shown(view);
    EXPECT_EQ(now.content, Content::emptyLibrary);
    EXPECT_EQ(now.symbol, "doc.text");
    EXPECT_EQ(now.title, "Noch keine Dokumente");
    EXPECT_EQ(now.description, "Importieren Sie PDFs oder legen Sie sie in den Importordner.");

    openLibrary();
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B", .addedAt = 2000});
    const qint64 empty = addGroup("Leer");
    model->reloadAll();

    select({a});
    EXPECT_EQ(shown(view).content, Content::document);
    EXPECT_EQ(view.documentPane()->document().id, a);
    select({a, b});
    EXPECT_EQ(shown(view).content, Content::multiSelection);
    EXPECT_EQ(view.documentPane(), nullptr);
    select({b});
    EXPECT_EQ(shown(view).content, Content::document);
    EXPECT_EQ(view.documentPane()->document().id, b);
    // An id that is not listed selects nothing.
    select({b + 100});
    now = shown(view);
    EXPECT_EQ(now.content, Content::noSelection);
    EXPECT_EQ(now.title, "Kein Dokument ausgewählt");
    EXPECT_EQ(now.description, "Wählen Sie links ein Dokument aus, um es anzusehen.");

    model->selectSidebar(SidebarItem::folder(empty));
    now = shown(view);
    EXPECT_EQ(now.content, Content::emptyScope);
    EXPECT_EQ(now.title, "Keine Dokumente in diesem Bereich");
    EXPECT_EQ(now.description, "In diesem Bereich liegen noch keine Dokumente.");

    // A search with hits listed still shows no hit while none is selected; the text stands as typed.
    model->selectSidebar(SidebarItem::inbox());
    model->setSearchText("  Rechnung ");
    model->setSearchHits({SearchHit{document(a), {}}});
    select({});
    now = shown(view);
    EXPECT_EQ(now.content, Content::noHits);
    EXPECT_EQ(now.symbol, "magnifyingglass");
    EXPECT_EQ(now.title, "Keine Treffer");
    EXPECT_EQ(now.description, "Für „  Rechnung “ wurde nichts gefunden.");
    select({a});
    EXPECT_EQ(shown(view).content, Content::document);

    // Everything in the trash: no documents, in every scope, the trash included.
    model->setSearchText({});
    library->trash(a);
    library->trash(b);
    model->reloadAll();
    model->selectSidebar(SidebarItem::trash());
    select({});
    EXPECT_EQ(shown(view).content, Content::emptyLibrary);
}

TEST_F(DetailViewTest, ChangesArrivingTogetherKeepThePaneOfTheSameDocument) {
    openLibrary();
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B", .addedAt = 2000});
    model->reloadAll();
    select({a});
    DetailView view(*model);
    const DocumentDetailView* pane = view.documentPane();
    ASSERT_NE(pane, nullptr);

    // A reload announces lists and selection one after the other; the pane stays throughout.
    model->reloadAll();
    select({b});
    EXPECT_EQ(view.documentPane(), pane);
    EXPECT_EQ(pane->document().id, b);
    // Trashing the shown document and selecting the next one in one go keeps the pane, too.
    library->trash(b);
    model->reloadAll();
    settle();
    EXPECT_EQ(view.documentPane(), pane);
    EXPECT_EQ(pane->document().id, a);
}

TEST_F(DetailViewTest, ColumnWidthsFollowTheInspector) {
    openLibrary();
    const qint64 a = addDocument({.name = "A"});
    model->reloadAll();
    select({a});
    DetailView view(*model);
    EXPECT_EQ(view.sizeHint().width(), 700);
    EXPECT_EQ(view.minimumWidth(), 641);
    view.resize(view.minimumWidth(), 500);
    view.show();
    settle();
    const QWidget* column = view.findChild<QWidget*>("documentColumn");
    const QWidget* inspector = view.documentPane()->findChild<QWidget*>("inspector");
    ASSERT_TRUE(column && inspector);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(column->width(), 360);
    EXPECT_EQ(inspector->width(), 281);  // its divider and the inspector's 280

    model->setShowInspector(false);
    settle();
    EXPECT_EQ(view.minimumWidth(), 360);
    EXPECT_EQ(view.sizeHint().width(), 700);
    EXPECT_FALSE(inspector->isVisible());
    model->setShowInspector(true);
    settle();
    EXPECT_EQ(view.minimumWidth(), 641);
}

// The fit or zoom the user chose holds for every PDF shown after it: in another document, in the pane
// made anew for a hit after a search without hits took the pane away, and after a preview of another
// kind in between.
TEST_F(DetailViewTest, TheChosenZoomHoldsInEveryPaneAfterIt) {
    openLibrary();
    const qint64 letter = addDocument({.name = "Brief", .file = test::textPDF({"Brief"}), .pageCount = 1});
    const qint64 bill = addDocument(
        {.name = "Rechnung", .addedAt = 2000, .file = test::textPDF({"Rechnung"}), .pageCount = 1});
    const qint64 photo = addDocument({.name = "Foto", .ext = "png"});
    model->reloadAll();
    DetailView view(*model);
    view.resize(900, 700);
    view.show();
    const auto viewer = [&]() -> PDFViewer* {
        return view.documentPane() ? view.documentPane()->pdfView() : nullptr;
    };

    using Fit = PDFViewer::Fit;
    struct Choice {
        const char* name;
        std::function<void(PDFViewer&)> choose;
        Fit fit;
        double zoom;  // while the fit is none
    };
    const Choice choices[] = {
        {"150 %", [](PDFViewer& v) { v.setZoom(1.5); }, Fit::none, 1.5},
        // A step from the zoom that held.
        {"Verkleinern", [](PDFViewer& v) { v.zoomOutAction()->trigger(); }, Fit::none, 1.25},
        {"Ganze Seite", [](PDFViewer& v) { v.setFit(Fit::page); }, Fit::page, 0},
        {"Seitenbreite", [](PDFViewer& v) { v.fitWidthAction()->trigger(); }, Fit::width, 0},
    };
    select({letter});
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(viewer());
        c.choose(*viewer());
        const auto expectChosen = [&](const char* where) {
            SCOPED_TRACE(where);
            ASSERT_TRUE(viewer());
            EXPECT_EQ(viewer()->fit(), c.fit);
            if (c.fit == Fit::none) {
                EXPECT_DOUBLE_EQ(viewer()->zoom(), c.zoom);
            }
        };
        select({bill});
        expectChosen("another document");

        model->setSearchText(QStringLiteral("Rechnungen"));
        model->setSearchHits({});
        select({});
        ASSERT_EQ(view.documentPane(), nullptr);
        model->setSearchText(QStringLiteral("Rechnung"));
        model->setSearchHits({SearchHit{document(bill), {}}});
        select({bill});
        expectChosen("a pane made anew");

        model->setSearchText({});
        select({photo});
        ASSERT_FALSE(viewer());
        select({letter});
        expectChosen("after an image");
    }
}

}  // namespace
}  // namespace tessora
