#include "ui/detail/ScanBanner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "model/InterruptedOCR.h"
#include "model/support/FakeRecognition.h"
#include "model/support/ModelFixture.h"
#include "model/support/StandInReader.h"
#include "ocr/OCRError.h"
#include "storage/FileStore.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "text/PDFVerdicts.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/PaneSlot.h"
#include "ui/window/TextLabel.h"

namespace tessora::test {
namespace {

struct ScanBannerTest : ModelFixture {
    QStringList toasts;
    qint64 group = 0;
    FakeRecognition recognition;

    ScanBannerTest() {
        model = makeModel(testTimings(),
                          [&](AppState::Dependencies& d) { d.recognizePage = recognition.recognizer(); });
        openLibrary();
        group = addGroup(QStringLiteral("Ablage"));
        recordToasts(toasts);
    }
    ~ScanBannerTest() override { recognition.release(); }

    // A stored scan without text, with the OCR status as given.
    LibraryDocument scan(DocumentState state, const QString& status) {
        Document draft;
        draft.name = QStringLiteral("Scan");
        draft.state = state;
        if (state != DocumentState::inbox) draft.folder = group;
        draft.file = scannedPDF({ScanPage{QSizeF(200, 80), {QStringLiteral("Scan")}, 20, 0, 72}});
        const qint64 id = addDocument(draft);
        if (!status.isEmpty()) library->setOCRStatusBatch({id}, status);
        return *library->document(id);
    }

    // Clicks the banner's button; the document's OCR status right after, read while an OCR the click
    // started waits at the scan's page, so that it cannot have ended yet.
    QString statusAfterClick(ScanBanner& banner, qint64 id) {
        recognition.hold();
        QTest::mouseClick(banner.findChild<QPushButton*>("startOCR"), Qt::LeftButton);
        const QString status = library->document(id)->ocrStatus;
        recognition.release();
        return status;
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
        // The file may come back.
        {OCRError::unreadablePDF().errorDescription(), false},
        // An HTML page under a .pdf name, a damaged file.
        {OCRError::damagedPDF().errorDescription(), true},
        // Any rewrite would invalidate the signature.
        {OCRError::signedPDF().errorDescription(), true},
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
        const QString status = statusAfterClick(banner, document.id);
        EXPECT_EQ(status, c.admitted ? QStringLiteral("pending") : QString::fromUtf8(c.status));
        EXPECT_EQ(toasts, c.admitted ? QStringList{} : QStringList{"Keine Scans ohne Textebene gefunden."});
    }
}

// A PDF whose text a read did not get may well have a text layer: the banner says that the text is still
// to be read and offers to read it now, as the OCR does; once the OCR has it, or a read went through,
// the banner says what it says of every other PDF.
TEST_F(ScanBannerTest, APDFWhoseTextWasNotReadYetSaysSoAndReadsItNow) {
    const QString unread = QStringLiteral("Der Text wurde noch nicht gelesen");
    const QString again = QStringLiteral("tessora liest ihn beim nächsten Öffnen der Bibliothek erneut.");
    struct Case {
        const char* name;
        DocumentState state;
        const char* status;
        QString title;
        QString subtitle;
        const char* button;  // empty: none
    };
    const Case cases[] = {
        {"neu", DocumentState::inbox, "", unread, again, "Jetzt lesen"},
        {"abgelegt", DocumentState::filed, "", unread, again, "Jetzt lesen"},
        // Not read again there, and a request could only be refused.
        {"Papierkorb", DocumentState::trash, "", unread,
         QStringLiteral("Im Papierkorb wird er nicht erneut gelesen."), ""},
        {"OCR läuft", DocumentState::inbox, "pending", QStringLiteral("OCR läuft …"),
         QStringLiteral("Der Text wird erkannt und das PDF durchsuchbar gemacht."), ""},
        {"ohne Text", DocumentState::inbox, "empty", QStringLiteral("Es wurde kein Text erkannt"),
         QStringLiteral("Der Scan ist möglicherweise leer oder zu schlecht aufgelöst."), "Erneut versuchen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->cancelOCR();
        settleBackgroundWork();
        toasts.clear();
        const qint64 id = scan(c.state, QString::fromUtf8(c.status)).id;
        library->db().run(QStringLiteral("UPDATE documents SET text_source = ? WHERE id = ?"),
                          {Library::unreadTextSource(), id});
        ScanBanner banner(*model, *library->document(id));
        banner.show();
        // Asked off the GUI thread.
        settleBackgroundWork();
        EXPECT_EQ(banner.findChild<TextLabel*>("scanTitle")->fullText(), c.title);
        EXPECT_EQ(banner.findChild<TextLabel*>("scanSubtitle")->fullText(), c.subtitle);
        auto* button = banner.findChild<QPushButton*>("startOCR");
        ASSERT_EQ(button->isVisibleTo(&banner), *c.button != 0);
        if (*c.button == 0) continue;
        EXPECT_EQ(button->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(statusAfterClick(banner, id), "pending");
        EXPECT_EQ(toasts, QStringList{});
    }

    // A read that went through, with too little text to make the PDF searchable.
    const qint64 read = scan(DocumentState::inbox, QString()).id;
    library->db().run(QStringLiteral("UPDATE documents SET text_source = ? WHERE id = ?"),
                      {Library::unreadTextSource(), read});
    ScanBanner banner(*model, *library->document(read));
    settleBackgroundWork();
    ASSERT_EQ(banner.findChild<TextLabel*>("scanTitle")->fullText(), unread);
    library->db().run(QStringLiteral("UPDATE documents SET text_source = 'pdf' WHERE id = ?"), {read});
    banner.setDocument(*library->document(read));
    settleBackgroundWork();
    EXPECT_EQ(banner.findChild<TextLabel*>("scanTitle")->fullText(), "Dieser Scan hat noch keine Textebene");
    EXPECT_EQ(banner.findChild<QPushButton*>("startOCR")->text(), "OCR starten");
}

// The import's reader dies on a letter with a text layer of its own and a scanned page: the letter is not
// queued for the OCR, and its banner says that its text is still to be read, with "Jetzt lesen". That
// reads the text before anything is recognised, and a letter with text enough is no scan: its file stays
// as it was, and it has no banner any more.
TEST_F(ScanBannerTest, AnImportedPDFWhoseReadFailedIsReadNowAndNotRecognised) {
    model->settings()->setAutoOCREnabled(true);
    const QByteArray letter =
        joinedPDF({textPagesPDF({letterPage({"Heizölrechnung Nummer 2022-0415 vom 3. April 2022",
                                             "Lieferung von 2000 Litern Heizöl an die Musterstraße 5",
                                             "Bitte überweisen Sie den Betrag bis zum 30. April 2022."})}),
                   scannedPDF({ScanPage{QSizeF(200, 80), {QStringLiteral("Scan")}, 20, 0, 72}})});
    const QString source = dir.write(QStringLiteral("Quellen/Heizöl.pdf"), letter);
    const QString hash = FileStore::hash(source);
    const std::shared_ptr<void> forget(nullptr, [&](void*) { PDFVerdicts::forget(hash); });
    {
        const QString tickets = dir.file(QStringLiteral("Leser"));
        QDir().mkpath(tickets);
        const StandInReader dying(dir, StandInReader::numberedStarts(tickets, 1));
        model->importFiles({source}, std::nullopt, DocumentState::inbox);
        ASSERT_TRUE(waitUntil([&] { return !model->importState(); }));
        settleBackgroundWork();
    }
    const std::vector<LibraryDocument> imported =
        library->documents(LibraryScope::all(), DocumentSort::nameAsc, 10);
    ASSERT_EQ(imported.size(), 1u);
    const LibraryDocument document = imported.front();
    EXPECT_FALSE(model->ocrState());
    EXPECT_EQ(document.ocrStatus, "");
    ScanBanner banner(*model, document);
    banner.show();
    // Asked off the GUI thread.
    settleBackgroundWork();
    EXPECT_EQ(banner.findChild<TextLabel*>("scanTitle")->fullText(), "Der Text wurde noch nicht gelesen");
    auto* button = banner.findChild<QPushButton*>("startOCR");
    ASSERT_TRUE(button->isVisibleTo(&banner));
    EXPECT_EQ(button->text(), "Jetzt lesen");

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    settleBackgroundWork();
    const LibraryDocument read = *library->document(document.id);
    EXPECT_EQ(read.ocrStatus, "");
    EXPECT_GE(read.charCount, 100);
    EXPECT_FALSE(DocumentDetailView::showsScanBanner(read));
    EXPECT_FALSE(library->hasUnreadText(document.id));
    EXPECT_EQ(FileStore::hash(storedPath(document.id)), hash);
    EXPECT_EQ(toasts, QStringList{"1 importiert"});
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

// A run in the background that turns the banner from one state to another (an OCR that starts, fails or
// finds nothing, a read that took place) moves nothing below it, at every width of the pane.
TEST_F(ScanBannerTest, InThePaneEveryStateIsAsTall) {
    const qint64 id = scan(DocumentState::inbox, QString()).id;
    DocumentDetailView pane(*model, *library->document(id));
    pane.show();
    const auto below = [&] {
        QApplication::processEvents();
        return pane.findChild<QWidget*>("suggestionBanner")->mapTo(&pane, QPoint()).y();
    };
    struct State {
        const char* name;
        const char* status;
        QString error;
        const char* textSource;
    };
    const State states[] = {
        {"no OCR yet", "", {}, "pdf"},
        {"text not read yet", "", {}, "unread"},
        {"OCR running", "pending", {}, "unread"},
        {"failed once", "failed", OCRError::beyondLimitsForNow().errorDescription(), "unread"},
        {"failed for good", "failed", OCRError::passwordProtected().errorDescription(), "pdf"},
        {"no text found", "empty", {}, "pdf"},
        {"failed", "failed", {}, "pdf"},
    };
    const int least = DocumentDetailView::documentColumnMinimumWidth + DocumentDetailView::inspectorWidth + 1;
    for (const int width : {least, 900, 1600}) {
        SCOPED_TRACE(width);
        pane.resize(width, 600);
        std::optional<int> first;
        for (const State& state : states) {
            SCOPED_TRACE(state.name);
            library->db().run(
                QStringLiteral(
                    "UPDATE documents SET ocr_status = ?, ocr_error = ?, text_source = ? WHERE id = ?"),
                {QString::fromUtf8(state.status), state.error, QString::fromUtf8(state.textSource), id});
            pane.setDocument(*library->document(id));
            ASSERT_TRUE(pane.scanBannerSlot()->content()->isVisible());
            const int now = below();
            if (!first) first = now;
            EXPECT_EQ(now, *first);
        }
    }
}

}  // namespace
}  // namespace tessora::test
