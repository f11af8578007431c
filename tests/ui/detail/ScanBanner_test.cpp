#include "ui/detail/ScanBanner.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "model/InterruptedOCR.h"
#include "model/support/ModelFixture.h"
#include "ocr/OCRError.h"
#include "support/Printers.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/PaneSlot.h"
#include "ui/window/TextLabel.h"

namespace tessora::test {
namespace {

struct ScanBannerTest : ModelFixture {
    QStringList toasts;
    qint64 group = 0;

    ScanBannerTest() {
        openLibrary();
        group = addGroup(QStringLiteral("Ablage"));
        recordToasts(toasts);
    }

    // A stored PDF without text, with the OCR status as given.
    LibraryDocument scan(DocumentState state, const QString& status) {
        Document draft;
        draft.name = QStringLiteral("Scan");
        draft.state = state;
        if (state != DocumentState::inbox) draft.folder = group;
        const qint64 id = addDocument(draft);
        if (!status.isEmpty()) library->setOCRStatusBatch({id}, status);
        return *library->document(id);
    }
};

TEST_F(ScanBannerTest, TextsAndControlFollowTheStatus) {
    struct Case {
        const char* status;
        const char* title;
        const char* subtitle;
        const char* button;  // empty: the spinner stands there
    };
    const Case cases[] = {
        {"pending", "OCR läuft …", "Der Text wird erkannt und das PDF durchsuchbar gemacht.", ""},
        {"failed", "OCR ist fehlgeschlagen", "Die Texterkennung ist fehlgeschlagen. Bitte erneut versuchen.",
         "Erneut versuchen"},
        {"empty", "Es wurde kein Text erkannt",
         "Der Scan ist möglicherweise leer oder zu schlecht aufgelöst.", "Erneut versuchen"},
        {"", "Dieser Scan hat noch keine Textebene",
         "tessora kann den Text erkennen und das PDF durchsuchbar machen.", "OCR starten"},
        {"Failed", "Dieser Scan hat noch keine Textebene",
         "tessora kann den Text erkennen und das PDF durchsuchbar machen.", "OCR starten"},
    };
    LibraryDocument document;
    document.ext = QStringLiteral("pdf");
    ScanBanner banner(*model, document);
    banner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        document.ocrStatus = QString::fromUtf8(c.status);
        banner.setDocument(document);
        EXPECT_EQ(banner.findChild<TextLabel*>("scanTitle")->fullText(), QString::fromUtf8(c.title));
        EXPECT_EQ(banner.findChild<TextLabel*>("scanSubtitle")->fullText(), QString::fromUtf8(c.subtitle));
        auto* button = banner.findChild<QPushButton*>("startOCR");
        const bool offered = *c.button != 0;
        EXPECT_EQ(button->isVisibleTo(&banner), offered);
        if (offered) {
            EXPECT_EQ(button->text(), QString::fromUtf8(c.button));
        }
        EXPECT_EQ(banner.findChild<QWidget*>("ocrRunning")->isVisibleTo(&banner), !offered);
    }
}

// A failure is said as the OCR stored it; one that lies in the file itself comes without a retry that
// could not end otherwise, every other failure offers one.
TEST_F(ScanBannerTest, AFailureInTheFileItselfIsSaidWithoutARetry) {
    struct Case {
        QString reason;
        bool forGood;
    };
    const Case cases[] = {
        {OCRError::beyondLimits().errorDescription(), true},
        // The reader failed once only: another attempt may go through.
        {OCRError::beyondLimitsForNow().errorDescription(), false},
        {OCRError::attachmentsLocked().errorDescription(), true},
        {OCRError::passwordProtected().errorDescription(), true},
        {OCRError::unreadablePDF().errorDescription(), false},
        {OCRError::writeFailed().errorDescription(), false},
        {InterruptedOCR::reason(), false},
    };
    LibraryDocument document;
    document.ext = QStringLiteral("pdf");
    document.ocrStatus = QStringLiteral("failed");
    ScanBanner banner(*model, document);
    banner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        document.ocrError = c.reason;
        banner.setDocument(document);
        EXPECT_EQ(banner.findChild<TextLabel*>("scanTitle")->fullText(), "OCR ist fehlgeschlagen");
        EXPECT_EQ(banner.findChild<TextLabel*>("scanSubtitle")->fullText(), c.reason);
        EXPECT_EQ(banner.findChild<QPushButton*>("startOCR")->isVisibleTo(&banner), !c.forGood);
        EXPECT_FALSE(banner.findChild<QWidget*>("ocrRunning")->isVisibleTo(&banner));
    }
}

TEST_F(ScanBannerTest, TheButtonQueuesTheScanAndForcesOnlyARetry) {
    struct Case {
        const char* name;
        DocumentState state;
        const char* status;
        bool admitted;
    };
    // A scan in the trash is refused unless it is a retry, which skips the test for the trash.
    const Case cases[] = {
        {"neu", DocumentState::inbox, "", true},
        {"abgelegt", DocumentState::filed, "", true},
        {"Papierkorb", DocumentState::trash, "", false},
        {"Papierkorb, fehlgeschlagen", DocumentState::trash, "failed", true},
        {"Papierkorb, ohne Text", DocumentState::trash, "empty", true},
        {"ohne Text", DocumentState::inbox, "empty", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->cancelOCR();
        settleBackgroundWork();
        toasts.clear();
        const LibraryDocument document = scan(c.state, QString::fromUtf8(c.status));
        ScanBanner banner(*model, document);
        banner.show();
        QTest::mouseClick(banner.findChild<QPushButton*>("startOCR"), Qt::LeftButton);
        const QString status = library->document(document.id)->ocrStatus;
        EXPECT_EQ(status, c.admitted ? QStringLiteral("pending") : QString::fromUtf8(c.status));
        EXPECT_EQ(toasts, c.admitted ? QStringList{} : QStringList{"Keine Scans ohne Textebene gefunden."});
    }
}

TEST_F(ScanBannerTest, InThePaneItFollowsTheDocumentsStatus) {
    const LibraryDocument document = scan(DocumentState::inbox, QString());
    DocumentDetailView pane(*model, document);
    pane.resize(700, 500);
    pane.show();
    auto* banner = qobject_cast<ScanBanner*>(pane.scanBannerSlot()->content());
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->findChild<QLabel*>("scanTitle")->text(), "Dieser Scan hat noch keine Textebene");
    library->setOCRStatusBatch({document.id}, QStringLiteral("pending"));
    pane.setDocument(*library->document(document.id));
    EXPECT_EQ(banner->findChild<QLabel*>("scanTitle")->text(), "OCR läuft …");
    library->setOCRStatusBatch({document.id}, QStringLiteral("done"));
    pane.setDocument(*library->document(document.id));
    EXPECT_FALSE(banner->isVisible());
}

}  // namespace
}  // namespace tessora::test
