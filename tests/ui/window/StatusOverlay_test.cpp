/*
 * Drives the capsules that StatusOverlay lays over a host window: the import bar, the OCR bar and
 * the toast. Two plain tests check the texts and the fraction the bars derive from a state, and
 * one checks how the toast breaks its message. The fixture tests build the overlay on a real
 * model, change the model's import state, OCR state or toast, and read the result from the child
 * widgets, found by object name or button title. Clicks go the other way, from a capsule's button
 * back into the model. Positions and departures are checked only after settled() has seen the
 * capsule's animation end.
 */
#include "ui/window/StatusOverlay.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "model/support/ModelFixture.h"
#include "model/support/ModelTestAccess.h"
#include "support/Printers.h"
#include "ui/window/Color.h"
#include "ui/window/ImportProgressBar.h"
#include "ui/window/OCRProgressBar.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"
#include "ui/window/ToastView.h"

namespace tessora::test {
namespace {

// The name must belong to a QLabel somewhere below the capsule, as the result of findChild is used
// unchecked.
QString text(const QWidget& capsule, const char* name) { return capsule.findChild<QLabel*>(name)->text(); }
// Asks relative to the capsule, so a part counts as shown unless it, or a parent below the
// capsule, is hidden, even while the capsule itself is not on screen.
bool shown(const QWidget& capsule, const char* name) {
    return capsule.findChild<QWidget*>(name)->isVisibleTo(&capsule);
}
// Finds a button by its exact visible title, hidden buttons included; null when none carries it.
QPushButton* button(const QWidget& capsule, const QString& title) {
    for (QPushButton* b : capsule.findChildren<QPushButton*>())
        if (b->text() == title) return b;
    return nullptr;
}

struct StatusOverlayTest : ModelFixture {
    // The toast's symbols come from the program's icon theme, as in the running program.
    static void SetUpTestSuite() { Symbols::installIconTheme(); }

    // Declared before the overlay, so it is destroyed after it: members go in reverse order, and
    // the overlay was built on a reference to this widget.
    QWidget host;
    std::unique_ptr<StatusOverlay> overlay;

    // Fixes the host at 900 by 600, the size the expected positions are computed from, and returns
    // once the window is exposed. The host has to be shown because isVisible() on a capsule is
    // false while its window is hidden.
    StatusOverlay& makeOverlay() {
        host.resize(900, 600);
        overlay = std::make_unique<StatusOverlay>(*model, host);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        return *overlay;
    }
    // Waits for the capsule's arrival or departure to end.
    static bool settled(const OverlayCapsule& capsule) {
        // Which end to wait for is decided anew at each poll: a present capsule has settled when
        // its presence reaches 1, a leaving one when it is hidden.
        return waitUntil([&] { return capsule.isPresent() ? capsule.presence() == 1 : capsule.isHidden(); });
    }
};

TEST(ImportProgressBarTest, TheCounterShowsOnceTheTotalIsKnown) {
    // A total of 0 means the number of files is not known yet, so the counter stays empty instead
    // of reading "0/0".
    EXPECT_EQ(ImportProgressBar::counterText({"Importiere 1 Datei", 0, 0, ""}), "");
    EXPECT_EQ(ImportProgressBar::counterText({"Importiere 12 Dateien", 3, 12, ""}), "3/12");
    EXPECT_EQ(ImportProgressBar::counterText({"Texte neu einlesen", 0, 1, ""}), "0/1");
}

// The share done, the document under way and the page part.
TEST(OCRProgressBarTest, TheShareTheDocumentAndThePageUnderWay) {
    // The fraction counts whole documents plus the share of the current one: with 3 of 6 pages and
    // 1 of 4 documents done it is (1 + 3/6) / 4 = 0.375. The document and page shown are one past
    // those done, but not past the total, so 4 of 4 stays "Dokument 4 von 4". Without a page count
    // the page part is left out, and so it is when the last field is true.
    const struct {
        OCRState state;
        double fraction;
        QString documents;
        QString detail;
    } cases[] = {
        {{"Scan.pdf", 0, 0, 0, 4, false}, 0, "Texterkennung · Dokument 1 von 4", "Scan.pdf"},
        {{"Scan.pdf", 3, 6, 1, 4, false},
         0.375,
         "Texterkennung · Dokument 2 von 4",
         "Scan.pdf · Seite 4 von 6"},
        {{"Scan.pdf", 6, 6, 0, 1, false}, 1, "Texterkennung · Dokument 1 von 1", "Scan.pdf · Seite 6 von 6"},
        {{"Fertig", 0, 0, 4, 4, false}, 1, "Texterkennung · Dokument 4 von 4", "Fertig"},
        {{"Wird abgebrochen", 2, 6, 1, 3, true},
         (2.0 / 6 + 1) / 3,
         "Texterkennung · Dokument 2 von 3",
         "Wird abgebrochen"},
        {{"", 0, 0, 0, 0, false}, 0, "Texterkennung · Dokument 1 von 0", ""},
    };
    for (const auto& c : cases) {
        // The documents' text only labels a failure, to tell which row it came from.
        EXPECT_DOUBLE_EQ(OCRProgressBar::fraction(c.state), c.fraction) << c.documents.toStdString();
        EXPECT_EQ(OCRProgressBar::documentLine(c.state), c.documents);
        EXPECT_EQ(OCRProgressBar::detailLine(c.state), c.detail);
    }
}

TEST(ToastViewTest, AMessageIsCutAfterItsSecondLine) {
    const QFont font = TextStyle::callout();
    EXPECT_EQ(ToastView::lines("„Rechnung“ → Strom", font, ToastView::messageWidth, 2),
              QStringList{"„Rechnung“ → Strom"});
    // Twelve repetitions are far more than two lines hold, so the cut is certain to happen.
    const QString longText = QString("Ein sehr langer Hinweis ").repeated(12);
    const QStringList lines = ToastView::lines(longText, font, ToastView::messageWidth, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith("…"));
    // The ellipsis has to fit within the width too, not be added beyond it.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(lines[1]), ToastView::messageWidth);
    // Only the last line is altered; the first must be an unchanged beginning of the message.
    EXPECT_TRUE(longText.startsWith(lines[0]));
}

TEST_F(StatusOverlayTest, TheCapsulesFollowTheModelAndStackImportOverOCROverTheToast) {
    StatusOverlay& shownOverlay = makeOverlay();
    ImportProgressBar& import = *shownOverlay.importBar();
    OCRProgressBar& ocr = *shownOverlay.ocrBar();
    ToastView& toast = *shownOverlay.toastView();
    EXPECT_TRUE(import.isHidden() && ocr.isHidden() && toast.isHidden());

    // With no detail and a total of 0, both the detail and the counter are hidden, while the title
    // already shows.
    model->setImportState(ImportState{"Importiere 12 Dateien", 0, 0, ""});
    EXPECT_TRUE(import.isVisible());
    EXPECT_EQ(text(import, "importTitle"), "Importiere 12 Dateien");
    EXPECT_FALSE(shown(import, "importDetail"));
    EXPECT_FALSE(shown(import, "importCounter"));
    model->updateImportState([](ImportState& state) {
        state.completed = 3;
        state.total = 12;
        state.detail = "Rechnung.pdf";
    });
    EXPECT_EQ(text(import, "importCounter"), "3/12");
    EXPECT_EQ(text(import, "importDetail"), "Rechnung.pdf");
    EXPECT_TRUE(shown(import, "importDetail"));

    model->setOcrState(OCRState{"Scan.pdf", 3, 6, 1, 4, false});
    // The bar holds whole percent: 0.375 is 37.5 percent and rounds up to 38.
    EXPECT_EQ(ocr.findChild<QProgressBar*>("ocrFraction")->value(), 38);
    EXPECT_EQ(ocr.findChild<QProgressBar*>("ocrFraction")->text(), "38 Prozent");
    EXPECT_EQ(text(ocr, "ocrDocuments"), "Texterkennung · Dokument 2 von 4");
    EXPECT_EQ(text(ocr, "ocrDetail"), "Scan.pdf · Seite 4 von 6");
    model->showToast("„Rechnung“ → Strom", false);
    EXPECT_EQ(text(toast, "toastMessage"), "„Rechnung“ → Strom");

    // All three must have arrived before their positions are compared.
    for (OverlayCapsule* capsule : {static_cast<OverlayCapsule*>(&import), static_cast<OverlayCapsule*>(&ocr),
                                    static_cast<OverlayCapsule*>(&toast)})
        ASSERT_TRUE(settled(*capsule));
    // A capsule's widget is larger than its visible pill by the margins kept for the shadow, so
    // these are taken off before measuring gaps.
    const auto pillTop = [](const OverlayCapsule& capsule) {
        return capsule.y() + capsule.shadowMargins().top();
    };
    // QRect::bottom() is the last row inside the rectangle, hence the 1 added to get the edge
    // below it.
    const auto pillBottom = [](const OverlayCapsule& capsule) {
        return capsule.geometry().bottom() + 1 - capsule.shadowMargins().bottom();
    };
    // The toast stands lowest, and each capsule above is measured from the one beneath it.
    EXPECT_EQ(pillBottom(toast), host.height() - StatusOverlay::bottomInset);
    EXPECT_EQ(pillTop(toast) - pillBottom(ocr), StatusOverlay::spacing);
    EXPECT_EQ(pillTop(ocr) - pillBottom(import), StatusOverlay::spacing);
    // Whole-pixel centres can be off by one when a width is even.
    EXPECT_NEAR(ocr.geometry().center().x(), host.width() / 2, 1);

    // A capsule leaves once the model ends its run; the others close up.
    model->setImportState(std::nullopt);
    ASSERT_TRUE(settled(import));
    EXPECT_TRUE(import.isHidden());
    EXPECT_TRUE(ocr.isVisible());
}

// The document list's footer with its links lies under the middle of the window: the capsules stand
// above it, and above it only while they would cover it.
TEST_F(StatusOverlayTest, TheCapsulesKeepClearOfTheBarsTheyWouldCover) {
    // Made before makeOverlay() shows the host, so they appear with it; a child added to a visible
    // parent would stay hidden until shown itself.
    QWidget under(&host), aside(&host);
    under.setGeometry(300, 560, 300, 40);
    aside.setGeometry(0, 500, 100, 100);  // beside the capsules: no reason to move
    StatusOverlay& shownOverlay = makeOverlay();
    shownOverlay.keepClearOf(under);
    shownOverlay.keepClearOf(aside);
    ToastView& toast = *shownOverlay.toastView();
    model->showToast("200 Dokumente → Belege", false);
    ASSERT_TRUE(settled(toast));
    const auto pillBottom = [&] { return toast.geometry().bottom() + 1 - toast.shadowMargins().bottom(); };
    // The gap is the larger of the usual spacing and the shadow's bottom margin, so that a deep
    // shadow does not reach onto the bar.
    const int clearance = std::max(StatusOverlay::spacing, toast.shadowMargins().bottom());
    EXPECT_EQ(pillBottom(), 560 - clearance);
    EXPECT_FALSE(toast.geometry().intersects(under.geometry()));  // nor does its shadow

    // From here on there is no wait between a change and its check: the toast has to follow the
    // bar's resizing, hiding and moving at once.
    under.setGeometry(300, 520, 300, 80);  // a taller bar
    EXPECT_EQ(pillBottom(), 520 - clearance);
    under.hide();
    // A hidden bar covers nothing, so the toast returns to its normal distance from the host's
    // lower edge.
    EXPECT_EQ(pillBottom(), host.height() - StatusOverlay::bottomInset);
    under.show();
    under.setGeometry(700, 520, 200, 80);  // moved out from under the capsule
    EXPECT_EQ(pillBottom(), host.height() - StatusOverlay::bottomInset);
}

TEST_F(StatusOverlayTest, TheToastLeavesWithTheModelsTimerOrItsCloseButton) {
    ToastView& toast = *makeOverlay().toastView();
    model->showToast("Import abgeschlossen", false);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_FALSE(button(toast, "Rückgängig")->isVisibleTo(&toast));
    // Nothing is clicked here; the model's own timer has to clear the toast before the capsule can
    // leave.
    ASSERT_TRUE(waitUntil([&] { return !model->toast(); }));
    ASSERT_TRUE(settled(toast));
    EXPECT_TRUE(toast.isHidden());

    model->showToast("Noch ein Hinweis", false);
    EXPECT_TRUE(toast.isVisible());
    toast.findChild<QToolButton*>("toastClose")->click();
    // The close button clears the toast in the model, and the capsule then leaves as it does after
    // the timer.
    EXPECT_EQ(model->toast(), std::nullopt);
    ASSERT_TRUE(settled(toast));
    EXPECT_TRUE(toast.isHidden());
}

// A toast that reports failures wears the orange warning sign, any other the green check mark; the same
// capsule changes its icon with the next toast.
TEST_F(StatusOverlayTest, TheToastsIconSaysWhetherSomethingFailed) {
    ToastView& toast = *makeOverlay().toastView();
    // Both expected images are rendered at the toast's own pixel ratio, because they are compared
    // with its icon pixel by pixel.
    const qreal ratio = toast.devicePixelRatioF();
    const QImage check = Symbols::icon("checkmark.circle.fill").pixmap(QSize(16, 16), ratio).toImage();
    const QImage warning =
        Symbols::tinted("exclamationmark.triangle.fill", 16, Color::brakkaOrange(toast.palette()), ratio)
            .toImage();
    // Two null images compare equal, so without these checks a missing icon could pass unnoticed
    // below.
    ASSERT_FALSE(check.isNull());
    ASSERT_FALSE(warning.isNull());
    ASSERT_NE(check, warning);
    // The outcome decides the icon, not the wording. The rows run from success to failure and
    // back, so the icon has to change in both directions.
    const struct {
        const char* message;
        Toast::Outcome outcome;
        const QImage& icon;
    } cases[] = {
        {"3 importiert", Toast::Outcome::succeeded, check},
        {"1 fehlgeschlagen", Toast::Outcome::failures, warning},
        {"OCR: 0 Dokumente durchsuchbar gemacht · 1 ohne Text/Fehler", Toast::Outcome::failures, warning},
        {"Text markiert.", Toast::Outcome::succeeded, check},
    };
    for (const auto& c : cases) {
        model->showToast(c.message, false, c.outcome);
        EXPECT_EQ(toast.findChild<QLabel*>("toastIcon")->pixmap().toImage(), c.icon) << c.message;
    }
}

TEST_F(StatusOverlayTest, UndoInTheToastPutsTheFiledDocumentBack) {
    openLibrary();
    const qint64 document = addDocument({.name = "Rechnung"});
    const qint64 group = addGroup("Strom");
    model->reloadAll();
    ToastView& toast = *makeOverlay().toastView();

    model->file(document, group);
    // Tests that there is a toast before reading canUndo from it.
    ASSERT_TRUE(model->toast() && model->toast()->canUndo);
    // The same button is looked at again after the click: it is hidden when the next toast cannot
    // be undone.
    QPushButton* undo = button(toast, "Rückgängig");
    ASSERT_TRUE(undo->isVisibleTo(&toast));
    undo->click();
    EXPECT_EQ(library->document(document)->state, DocumentState::inbox);
    EXPECT_EQ(text(toast, "toastMessage"), "Ablegen rückgängig gemacht.");
    EXPECT_FALSE(undo->isVisibleTo(&toast));
}

TEST_F(StatusOverlayTest, CancellingTheOCRKeepsItsCapsuleWithTheModelsTexts) {
    OCRProgressBar& ocr = *makeOverlay().ocrBar();
    // The model's own fields stand in for a running queue.
    ModelTestAccess::ocrTask(*model) = TaskHandle();
    ModelTestAccess::ocrFlag(*model) = std::make_shared<CancellationFlag>();
    // One page of three is done, so the detail has a page part before cancelling that must be gone
    // afterwards.
    model->setOcrState(OCRState{"Scan.pdf", 1, 3, 0, 2, false});
    QPushButton* cancel = button(ocr, "Abbrechen");
    EXPECT_EQ(cancel->accessibleName(), "Texterkennung abbrechen");
    ASSERT_TRUE(cancel->isEnabled());

    cancel->click();
    EXPECT_TRUE(ModelTestAccess::ocrFlag(*model)->cancelled());
    // Cancelling only asks the run to stop; the capsule stays until the model's OCR state is
    // cleared, and its button is disabled meanwhile.
    EXPECT_TRUE(ocr.isPresent());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(text(ocr, "ocrDetail"), model->ocrState()->detail);
    EXPECT_FALSE(text(ocr, "ocrDetail").contains(" · Seite "));
    ModelTestAccess::ocrTask(*model).reset();
    ModelTestAccess::ocrFlag(*model).reset();
    model->setOcrState(std::nullopt);
}

TEST_F(StatusOverlayTest, CancellingTheImportAsksTheRunToStop) {
    ImportProgressBar& import = *makeOverlay().importBar();
    // A reference to the model's own field: assigning to it starts the pretended run and reset()
    // below ends it.
    CancellationFlagPtr& flag = ModelTestAccess::importFlag(*model);
    const ImportState running{"Importiere 2 Dateien", 0, 2, ""};
    flag = std::make_shared<CancellationFlag>();
    model->setImportState(running);
    button(import, "Abbrechen")->click();
    EXPECT_TRUE(flag->cancelled());
    EXPECT_TRUE(import.isPresent());
    // The running state had an empty detail, so this text can only come from the cancelling.
    EXPECT_EQ(text(import, "importDetail"), "Wird abgebrochen …");
    flag.reset();
    model->setImportState(std::nullopt);
}

}  // namespace
}  // namespace tessora::test
