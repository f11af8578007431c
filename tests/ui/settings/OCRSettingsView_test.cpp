/*
 * Tests the OCR settings tab in two respects: its controls write settings and follow them, and its
 * button queues the scans that wait for recognition. The fixture swaps in a model whose page
 * recognition is a fake that can be held, so a test can look at a running queue before letting it
 * finish. Stored values are checked twice, on the live settings and on a second settings object
 * read from the store.
 */
#include "ui/settings/OCRSettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "SettingsTabFixture.h"
#include "model/support/FakeRecognition.h"
#include "model/support/ModelFixture.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"

using namespace tessora;

namespace {

struct OCRSettingsViewTest : test::SettingsTabFixture<test::ModelFixture, OCRSettingsView> {
    test::FakeRecognition recognition;

    OCRSettingsViewTest() {
        // Replaces the model made by the base class, because the recogniser is handed over as a
        // dependency on creation. This has to come before show(), which builds the tab on the
        // current model and its settings.
        model = makeModel(testTimings(),
                          [&](AppState::Dependencies& d) { d.recognizePage = recognition.recognizer(); });
    }
    // A test that stops at a failed assertion may leave recognition on hold; releasing it here
    // keeps held work from blocking the teardown.
    ~OCRSettingsViewTest() override { recognition.release(); }

    // Each call destroys the earlier tab, so a reference obtained from child() is valid only until
    // the next call.
    OCRSettingsView& show(const QStringList& installed = {"de-DE", "en-US"}) {
        return SettingsTabFixture::show(std::make_unique<OCRSettingsView>(*model, settings(), installed));
    }
    QStringList entries() const {
        QStringList titles;
        const auto& picker = child<QComboBox>("ocrLanguages");
        for (int i = 0; i < picker.count(); ++i) titles << picker.itemText(i);
        return titles;
    }
    // The text is left unset although the page shows the name as a scan, which is what makes the
    // document a candidate for recognition.
    qint64 addScan(const QString& name, DocumentState state = DocumentState::inbox) {
        Document document;
        document.name = name;
        document.state = state;
        document.file = test::scannedPDF({test::ScanPage{QSizeF(200, 80), {name}, 20, 0, 72}});
        return addDocument(document);
    }
};

}  // namespace

TEST_F(OCRSettingsViewTest, EachToggleWritesItsSettingAtOnce) {
    show();
    expectTogglesWriteAtOnce({
        {"autoOCREnabled", &AppSettings::autoOCREnabled, &AppSettings::setAutoOCREnabled},
        {"ocrOnLaunch", &AppSettings::ocrOnLaunch, &AppSettings::setOcrOnLaunch},
        {"keepOCROriginal", &AppSettings::keepOCROriginal, &AppSettings::setKeepOCROriginal},
    });
}

TEST_F(OCRSettingsViewTest, TheLanguageIsStoredAsItsValueAndAnUnknownOneChoosesNothing) {
    show();
    auto& picker = child<QComboBox>("ocrLanguages");
    EXPECT_EQ(entries(), (QStringList{"Deutsch + Englisch", "Nur Deutsch", "Nur Englisch"}));
    EXPECT_EQ(picker.currentText(), "Deutsch + Englisch");
    struct Case {
        int entry;
        QString stored;
        QStringList codes;
    };
    // Starts with entry 2 because entry 0 is already chosen; this way each step really changes the
    // index.
    const Case cases[] = {{2, "en", {"en-US"}}, {1, "de", {"de-DE"}}, {0, "de-en", {"de-DE", "en-US"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        picker.setFocus();
        picker.setCurrentIndex(c.entry);
        // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is emitted by hand.
        emit picker.activated(c.entry);
        EXPECT_EQ(settings().ocrLanguageSetting(), c.stored);
        EXPECT_EQ(restarted()->ocrLanguageSetting(), c.stored);
        EXPECT_EQ(restarted()->ocrLanguageCodes(), c.codes);
    }
    // A value without an entry clears the choice instead of falling back to the first one. The
    // known value after it selects an entry again in the same picker.
    settings().setOcrLanguageSetting("fr");
    EXPECT_EQ(picker.currentIndex(), -1);
    settings().setOcrLanguageSetting("de");
    EXPECT_EQ(picker.currentText(), "Nur Deutsch");
}

TEST_F(OCRSettingsViewTest, TheLanguagesOfferedAreThoseWhoseDataAreInstalled) {
    struct Case {
        QStringList installed;
        QStringList offered;
    };
    // The combined entry needs both languages. "fr-FR" has no entry and adds nothing, and an empty
    // list offers all three as if both were installed.
    const Case cases[] = {
        {{"de-DE", "en-US"}, {"Deutsch + Englisch", "Nur Deutsch", "Nur Englisch"}},
        {{"de-DE"}, {"Nur Deutsch"}},
        {{"en-US", "fr-FR"}, {"Nur Englisch"}},
        {{}, {"Deutsch + Englisch", "Nur Deutsch", "Nur Englisch"}},
    };
    for (const Case& c : cases) {
        show(c.installed);
        EXPECT_EQ(entries(), c.offered) << c.installed.join(",").toStdString();
    }
}

TEST_F(OCRSettingsViewTest, AllScansQueuesExactlyTheWaitingScans) {
    // With automatic recognition off, the scans added below stay waiting until the button is
    // clicked.
    settings().setAutoOCREnabled(false);
    openLibrary();
    show();
    EXPECT_EQ(child<QLabel>("ocrCandidates").text(), "0");
    EXPECT_FALSE(child<QPushButton>("enqueueAllScans").isEnabled());

    const qint64 first = addScan("Scan eins");
    const qint64 second = addScan("Scan zwei", DocumentState::filed);
    addScan("Im Papierkorb", DocumentState::trash);
    const qint64 failed = addScan("Fehlgeschlagen");
    // Written straight into the database, past the model, so the count is right only after
    // reloadAll().
    library->db().run("UPDATE documents SET ocr_status = 'failed' WHERE id = ?", {failed});
    addDocument({.name = "Mit Text", .text = QString(120, QLatin1Char('x'))});
    model->reloadAll();
    // Of five documents two count, the inbox scan and the filed one. The one in the trash, the
    // failed one and the one that already has text are left out.
    EXPECT_EQ(child<QLabel>("ocrCandidates").text(), "2");
    EXPECT_FALSE(shown("ocrRunning"));
    EXPECT_FALSE(shown("ocrRunningText"));

    // Held before the click, or the run could be over before its state is examined.
    recognition.hold();
    QTest::mouseClick(&child<QPushButton>("enqueueAllScans"), Qt::LeftButton);
    ASSERT_TRUE(model->ocrState());
    EXPECT_EQ(model->ocrState()->totalDocs, 2);
    // The document being read may no longer be in the queue, so it is added back: a queue of
    // {second} with first as current gives {first, second}. Sorting makes the check independent of
    // the processing order.
    std::vector<qint64> queued = model->ocrQueue();
    if (model->ocrCurrentDocumentID()) queued.push_back(*model->ocrCurrentDocumentID());
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<qint64>{first, second}));
    // While the queue runs the button waits, whatever the count says.
    EXPECT_FALSE(child<QPushButton>("enqueueAllScans").isEnabled());
    EXPECT_TRUE(shown("ocrRunning"));
    EXPECT_TRUE(shown("ocrRunningText"));
    EXPECT_EQ(child<QLabel>("ocrRunningText").text(), "OCR läuft …");

    recognition.release();
    ASSERT_TRUE(test::waitUntil([&] { return !model->ocrState(); }));
    EXPECT_EQ(library->document(first)->ocrStatus, "done");
    EXPECT_EQ(library->document(second)->ocrStatus, "done");
    EXPECT_EQ(child<QLabel>("ocrCandidates").text(), "0");
    // The run is over, so it is now the count of 0 that keeps the button off.
    EXPECT_FALSE(child<QPushButton>("enqueueAllScans").isEnabled());
    EXPECT_FALSE(shown("ocrRunning"));
}

// The note under "Qualität" says at which resolution the pages are read: a page that is one scanned
// image at the image's own, every other at the one it is drawn at.
TEST_F(OCRSettingsViewTest, TheNoteSaysAtWhichResolutionPagesAreRead) {
    show();
    // Collecting every label that mentions dpi also proves that there is just one such note.
    QStringList notes;
    for (const QLabel* label : view->findChildren<QLabel*>())
        if (label->text().contains("dpi")) notes << label->text();
    EXPECT_EQ(notes,
              QStringList{"Tesseract, vollständig auf dem Rechner. Eine Seite, die nur ein gescanntes "
                          "Bild zeigt, wird in der Auflösung des Bildes gelesen, wenn sie mindestens "
                          "200 dpi beträgt; jede andere Seite mit 300 dpi. Gedruckter Text wird sehr "
                          "zuverlässig erkannt; Handschrift und sehr kleine Schrift sind schwieriger."});
}
