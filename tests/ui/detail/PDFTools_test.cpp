#include "ui/detail/PDFTools.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "AnnotationReadBack.h"
#include "DetailFixture.h"
#include "ViewerMouse.h"
#include "import/ImportService.h"
#include "model/support/FakeRecognition.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/PDFReaderSheet.h"
#include "ui/detail/PDFViewer.h"
#include "ui/detail/PDFZoomControls.h"
#include "ui/detail/PaneSlot.h"
#include "ui/window/Symbols.h"

namespace tessora {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A prompt as asked: message, detail, confirming button, prefilled text, the field's size and the
// window's title.
QStringList promptOf(const PlatformPanels::TextPrompt& prompt) {
    return {prompt.message,
            prompt.informativeText,
            prompt.confirmButton,
            prompt.text,
            QStringLiteral("%1 × %2").arg(prompt.fieldSize.width()).arg(prompt.fieldSize.height()),
            prompt.title};
}

class PDFToolsTest : public test::DetailFixture {
protected:
    // The icons as the application shows them, so that the icons-only form is narrower.
    static void SetUpTestSuite() { Symbols::installIconTheme(); }
    void SetUp() override { openLibrary(); }

    // A PDF document of three text pages in the inbox.
    qint64 addPDF(const QString& name = QStringLiteral("Rechnung")) {
        return addDocument({.name = name,
                            .file = test::textPDF({"Rechnung Nummer eins", "Seite zwei", "Seite drei"}),
                            .pageCount = 3});
    }

    QString storedPath(qint64 id) {
        const LibraryDocument d = document(id);
        return *library->files().existingFile(d.uuid, d.filename);
    }

    // The pane of the document, shown, with its viewer.
    void openPane(qint64 id) {
        model->reloadAll();
        pane = std::make_unique<DocumentDetailView>(*model, document(id));
        pane->resize(760, 900);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        ASSERT_NE(pane->pdfView(), nullptr);
    }

    // The pane of the document, shown, with its viewer's file open.
    void show(qint64 id) {
        ASSERT_NO_FATAL_FAILURE(openPane(id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer().hasDocument(); }, 10000));
        // Its bookmarks are read off the GUI thread.
        test::settleBackgroundWork();
    }

    PDFTools& tools() { return *qobject_cast<PDFTools*>(pane->pdfToolsSlot()->content()); }
    PDFViewer& viewer() { return *pane->pdfView(); }

    // Clicks the control in the form the row shows.
    void click(const char* name) {
        for (QAbstractButton* button : tools().findChildren<QAbstractButton*>(QLatin1String(name)))
            if (button->isVisible()) return button->click();
        ADD_FAILURE() << "no visible " << name;
    }

    // Selects the first line of page 0 with the mouse ("Rechnung Nummer eins").
    void selectFirstLine(const QString& path) {
        const auto words = PDFText::open(path)->page(0)->textList();
        ASSERT_GE(words.size(), 3u);
        const QRectF first = words[0]->boundingBox(), last = words[2]->boundingBox();
        test::dragInView(viewer(), test::pointInView(viewer(), 0, {first.left() - 2, first.center().y()}),
                         test::pointInView(viewer(), 0, {last.right() + 1, last.center().y()}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer().hasSelection(); }, 10000));
    }

    void answerPrompt(std::optional<QString> answer) { panels->promptAnswers.push_back(std::move(answer)); }

    QStringList toasts;
    std::unique_ptr<DocumentDetailView> pane;
};

TEST_F(PDFToolsTest, BookmarksSetListedAndDeleted) {
    const qint64 id = addPDF();
    show(id);
    QMenu& menu = *tools().bookmarkMenu();
    EXPECT_EQ(entries(menu), QStringList{"Lesezeichen auf aktueller Seite setzen …"});

    // The label is trimmed; a blank one becomes the page's name; cancelling stores nothing.
    ASSERT_TRUE(viewer().goToPage(2));
    answerPrompt("  Zahlung & Frist \n");
    entry(menu, "Lesezeichen auf aktueller Seite setzen …")->trigger();
    ASSERT_EQ(panels->promptRequests.size(), 1u);
    EXPECT_EQ(promptOf(panels->promptRequests[0]),
              (QStringList{"Lesezeichen", "Bezeichnung für Seite 3:", "Speichern", "Seite 3", "300 × 24",
                           "Lesezeichen hinzufügen"}));
    ASSERT_TRUE(viewer().goToPage(0));
    answerPrompt("   ");
    tools().addBookmark();
    answerPrompt(std::nullopt);
    tools().addBookmark();
    test::settleBackgroundWork();

    const std::vector<DocumentBookmark> stored = library->bookmarks(id);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].pageIndex, 0);
    EXPECT_EQ(stored[0].label, "Seite 1");
    EXPECT_EQ(stored[1].pageIndex, 2);
    EXPECT_EQ(stored[1].label, "Zahlung & Frist");
    // Only the pane's list was read again; the model's lists were left alone.
    EXPECT_EQ(pane->bookmarks().size(), 2u);
    EXPECT_EQ(entries(menu),
              (QStringList{"Lesezeichen auf aktueller Seite setzen …", "—", "Seite 1 · Seite 1",
                           "Zahlung && Frist · Seite 3", "—", "Lesezeichen „Seite 1“ löschen",
                           "Lesezeichen „Zahlung && Frist“ löschen"}));

    QSignalSpy reloaded(pane.get(), &DocumentDetailView::bookmarksChanged);
    entry(menu, "Lesezeichen „Seite 1“ löschen")->trigger();
    test::settleBackgroundWork();
    EXPECT_EQ(reloaded.size(), 1);
    EXPECT_EQ(pane->bookmarks().size(), library->bookmarks(id).size());
    ASSERT_EQ(pane->bookmarks().size(), 1u);
    EXPECT_EQ(pane->bookmarks()[0].label, "Zahlung & Frist");
}

TEST_F(PDFToolsTest, FollowingABookmarkGoesToItsPageOnlyInTheDocumentsOwnViewer) {
    const qint64 id = addPDF();
    library->addBookmark(id, 1, "Zweite");
    library->addBookmark(id, 7, "Dahinter");
    show(id);
    QMenu& menu = *tools().bookmarkMenu();
    entry(menu, "Zweite · Seite 2")->trigger();
    EXPECT_EQ(viewer().currentPage(), 1);
    // A page past the end does nothing.
    entry(menu, "Dahinter · Seite 8")->trigger();
    EXPECT_EQ(viewer().currentPage(), 1);

    // A viewer that holds another file is no viewer of this document: nothing goes to a page of it, and
    // no bookmark is placed by its page.
    const QString other = dir.write("anderes.pdf", test::textPDF({"A", "B", "C"}));
    QSignalSpy loaded(&viewer(), &PDFViewer::loadFinished);
    viewer().showFile(other);
    ASSERT_TRUE(loaded.wait(10000));
    entry(menu, "Zweite · Seite 2")->trigger();
    EXPECT_EQ(viewer().currentPage(), 0);
    tools().addBookmark();
    EXPECT_TRUE(panels->promptRequests.empty());
    EXPECT_EQ(library->bookmarks(id).size(), 2u);
}

TEST_F(PDFToolsTest, HighlightAndNoteWrittenIntoTheStoredFileOnly) {
    recordToasts(toasts);
    const qint64 id = addPDF();
    const QString path = storedPath(id);
    show(id);
    const LibraryDocument before = document(id);

    // Without a selection nothing is written.
    const QByteArray original = readAll(path);
    click("highlightButton");
    EXPECT_EQ(model->errorMessage(), "Markieren Sie zuerst Text im PDF.");
    EXPECT_TRUE(model->errorIsNotice());  // a hint, no error
    EXPECT_EQ(readAll(path), original);
    model->clearError();

    selectFirstLine(path);
    click("highlightButton");
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(toasts, QStringList{"Text markiert."});
    const auto highlights = test::annotationsOf(path, 0);
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_EQ(highlights[0].type, Poppler::Annotation::AHighlight);
    // The viewer opened the file again, which drops the selection.
    EXPECT_FALSE(viewer().hasSelection());

    // The note goes to the current page with its blanks; cancelled and blank notes write nothing.
    ASSERT_TRUE(viewer().goToPage(1));
    answerPrompt(std::nullopt);
    click("noteButton");
    answerPrompt(" \n ");
    click("noteButton");
    answerPrompt("  Bis Freitag zahlen  ");
    click("noteButton");
    ASSERT_EQ(panels->promptRequests.size(), 3u);
    EXPECT_EQ(promptOf(panels->promptRequests[0]),
              (QStringList{"PDF-Notiz", "Notiz für Seite 2:", "Hinzufügen", "", "320 × 24",
                           "PDF-Notiz hinzufügen"}));
    const auto notes = test::annotationsOf(path, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].type, Poppler::Annotation::AText);
    EXPECT_EQ(notes[0].contents, "  Bis Freitag zahlen  ");
    EXPECT_EQ(toasts, (QStringList{"Text markiert.", "PDF-Notiz hinzugefügt."}));
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    // The library knows nothing of either.
    const LibraryDocument after = document(id);
    EXPECT_EQ(after.modifiedAt, before.modifiedAt);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.contentHash, before.contentHash);
}

TEST_F(PDFToolsTest, AStaleViewerNeitherMarksNorPlacesANote) {
    const qint64 id = addPDF();
    const QString path = storedPath(id);
    show(id);
    const QByteArray original = readAll(path);
    // The pane's viewer shows another file, with text selected in it.
    const QString other = dir.write("anderes.pdf", test::textPDF({"Rechnung Nummer zwei", "Zwei", "Drei"}));
    QSignalSpy loaded(&viewer(), &PDFViewer::loadFinished);
    viewer().showFile(other);
    ASSERT_TRUE(loaded.wait(10000));
    const QByteArray otherBytes = readAll(other);
    selectFirstLine(other);
    ASSERT_TRUE(viewer().goToPage(2));

    click("highlightButton");
    EXPECT_EQ(model->errorMessage(), "Markieren Sie zuerst Text im PDF.");
    // The note goes into the document's own file, on its first page, not by the other file's page.
    answerPrompt("Notiz");
    click("noteButton");
    EXPECT_EQ(panels->promptRequests.at(0).informativeText, "Notiz für Seite 1:");
    EXPECT_EQ(readAll(other), otherBytes);
    EXPECT_EQ(test::annotationsOf(path, 0).size(), 1u);
    EXPECT_NE(readAll(path), original);
}

// A signed PDF is never written anew: a highlight and a note leave it byte for byte and say why.
TEST_F(PDFToolsTest, HighlightAndNoteLeaveASignedPDFAndSayWhy) {
    recordToasts(toasts);
    const QByteArray signedFile =
        test::signedPDF(test::textPDF({"Rechnung Nummer eins", "Seite zwei", "Seite drei"}), true, 3);
    const qint64 id = addDocument({.name = QStringLiteral("Signiert"), .file = signedFile, .pageCount = 3});
    const QString path = storedPath(id);
    show(id);
    const QString why = QStringLiteral(
        "Das PDF ist digital signiert. Eine Markierung oder Notiz würde die Signatur ungültig machen, "
        "deshalb bleibt es unverändert.");

    selectFirstLine(path);
    click("highlightButton");
    EXPECT_EQ(model->errorMessage(), why);
    EXPECT_EQ(readAll(path), signedFile);
    model->clearError();

    answerPrompt("Bis Freitag zahlen");
    click("noteButton");
    ASSERT_EQ(panels->promptRequests.size(), 1u);
    EXPECT_EQ(model->errorMessage(), why);
    EXPECT_EQ(readAll(path), signedFile);
    EXPECT_TRUE(toasts.isEmpty());
}

// "PDF-Notiz" always asks for the note or says why it cannot: for a document whose pages were never
// counted and that the viewer does not show, the note goes onto its first page; a viewer still opening the
// file, a file the viewer cannot show and a stored file gone are each named.
TEST_F(PDFToolsTest, TheNoteIsAskedForOrWhyNotIsSaid) {
    recordToasts(toasts);
    const QString opening =
        "Das PDF wird noch geöffnet. Bitte fügen Sie die Notiz hinzu, sobald es angezeigt wird.";
    const struct {
        const char* what;
        QByteArray file;
        std::function<void(DetailFixture&, PDFViewer&, const QString& stored)> before;
        QString said;  // empty: asked for, and written on page 1
    } cases[] = {
        {"pages never counted, the viewer on another file",
         test::textPDF({"Eins", "Zwei"}),
         [](DetailFixture& t, PDFViewer& viewer, const QString&) {
             QSignalSpy loaded(&viewer, &PDFViewer::loadFinished);
             viewer.showFile(t.dir.write("anderes.pdf", test::textPDF({"Andere Datei"})));
             ASSERT_TRUE(loaded.wait(10000));
         },
         {}},
        {"the viewer still opening the file", test::textPDF({"Eins"}),
         [](DetailFixture& t, PDFViewer& viewer, const QString& stored) {
             viewer.showFile(t.dir.write("anderes.pdf", test::textPDF({"Andere Datei"})));
             viewer.showFile(stored);  // opened again, and the click comes before the answer
             ASSERT_TRUE(viewer.isOpening());
         },
         opening},
        {"a file the viewer cannot show", "%PDF-1.4 kaputt",
         [](DetailFixture&, PDFViewer& viewer, const QString&) {
             ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isOpening(); }, 10000));
         },
         "Die PDF-Notiz kann nicht hinzugefügt werden: Diese Datei kann nicht als PDF angezeigt werden."},
        {"the stored file gone", test::textPDF({"Eins"}),
         [](DetailFixture&, PDFViewer&, const QString& stored) { ASSERT_TRUE(QFile::remove(stored)); },
         "Die PDF-Notiz kann nicht hinzugefügt werden: Die Datei des Dokuments fehlt im Bestand."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = addDocument({.name = c.what, .file = c.file, .pageCount = 0});
        const QString path = storedPath(id);
        ASSERT_NO_FATAL_FAILURE(openPane(id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer().isOpening(); }, 10000));
        c.before(*this, viewer(), path);
        model->clearError();
        toasts.clear();
        panels->promptRequests.clear();
        answerPrompt("Rückruf");
        click("noteButton");
        if (c.said.isEmpty()) {
            ASSERT_EQ(panels->promptRequests.size(), 1u);
            EXPECT_EQ(panels->promptRequests[0].informativeText, "Notiz für Seite 1:");
            ASSERT_EQ(test::annotationsOf(path, 0).size(), 1u);
            EXPECT_EQ(toasts, QStringList{"PDF-Notiz hinzugefügt."});
        } else {
            EXPECT_TRUE(panels->promptRequests.empty());
            EXPECT_EQ(model->errorMessage(), c.said);
            panels->promptAnswers.clear();
        }
    }
}

// A note written into a copy whose source goes on growing is the user's: the source's new content, which
// lacks it, does not replace the copy; the watch ends with a word, and the source stays where it was,
// though the import asked for it to go to the trash.
TEST_F(PDFToolsTest, ANoteKeepsItsCopyFromBeingReplacedByTheGrownSource) {
    const QString source = dir.write("Import/Brief.pdf", test::textPDF({"Rechnung Nummer eins"}));
    ImportService service(library, model->importFollowUp(), *fakeClock);
    const ImportFileResult imported = service.importOne(source, ImportMetadata(), true, true);
    ASSERT_EQ(imported.kind, ImportFileResult::Kind::imported);
    const qint64 id = imported.documentID;
    const LibraryDocument before = document(id);
    show(id);
    answerPrompt("Bis Freitag zahlen");
    click("noteButton");
    ASSERT_EQ(test::annotationsOf(storedPath(id), 0).size(), 1u);
    QFile grown(source);
    ASSERT_TRUE(grown.open(QIODevice::WriteOnly | QIODevice::Truncate));
    grown.write(test::textPDF({"Rechnung Nummer eins", "Seite zwei"}));
    grown.close();

    recordToasts(toasts);
    model->startFollowUpChecks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 10000));
    EXPECT_EQ(toasts,
              QStringList{"„Brief.pdf“ wurde nach dem Import weiter geschrieben. Das Dokument behält die "
                          "importierte Fassung, weil es inzwischen Markierungen oder Notizen hat; die "
                          "vollständige Datei bleibt an ihrem Ort."});
    const auto notes = test::annotationsOf(storedPath(id), 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].contents, "Bis Freitag zahlen");
    EXPECT_EQ(document(id).pageCount, before.pageCount);
    EXPECT_EQ(document(id).contentHash, before.contentHash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->followUpTask(); }, 10000));
    EXPECT_TRUE(QFile::exists(source));
}

// The model's OCR queue reading the scans with the fake recogniser.
class PDFToolsOCRTest : public PDFToolsTest {
protected:
    PDFToolsOCRTest() {
        model = makeModel(testTimings(),
                          [&](AppState::Dependencies& d) { d.recognizePage = recognition.recognizer(); });
    }
    ~PDFToolsOCRTest() override { recognition.release(); }

    // A page whose three words are too few to count as text: the OCR recognises it. They stand at the
    // page's foot, below the line the fake recogniser reads, since recognised words that lie on the
    // page's own text are left out of the layer.
    qint64 addShortPDF(const QString& name) {
        test::TextPage page;
        page.lines = QStringList{"Kurz notiert hier"};
        page.start = QPointF(20, 20);
        return addDocument({.name = name, .file = test::textPagesPDF({page}), .pageCount = 1});
    }

    test::FakeRecognition recognition;
};

// Highlights and notes are written whatever the OCR does with the document: into a document under
// recognition, whose OCR then recognises it again from the written file, and into one waiting in the
// queue, whose OCR reads them with the file. Either way the file ends with both and its text layer.
TEST_F(PDFToolsOCRTest, HighlightAndNoteWrittenWhileTheDocumentIsRecognisedOrWaitsStayWithItsTextLayer) {
    recordToasts(toasts);
    const qint64 recognised = addShortPDF("Erster");
    const qint64 waiting = addShortPDF("Zweiter");
    recognition.hold();
    model->enqueueOCR({recognised, waiting}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));
    ASSERT_EQ(model->ocrCurrentDocumentID(), recognised);
    ASSERT_EQ(document(waiting).ocrStatus, "pending");
    for (const qint64 id : {recognised, waiting}) {
        show(id);
        selectFirstLine(storedPath(id));
        click("highlightButton");
        answerPrompt("Bis Freitag zahlen");
        click("noteButton");
        EXPECT_EQ(model->errorMessage(), std::nullopt) << id;
    }
    EXPECT_EQ(toasts, (QStringList{"Text markiert.", "PDF-Notiz hinzugefügt.", "Text markiert.",
                                   "PDF-Notiz hinzugefügt."}));

    recognition.release();
    ASSERT_TRUE(test::waitUntil([&] { return !model->ocrState(); }, std::chrono::seconds(30)));
    EXPECT_EQ(toasts.last(), "OCR: 2 Dokumente durchsuchbar gemacht");
    for (const qint64 id : {recognised, waiting}) {
        const QString path = storedPath(id);
        std::vector<Poppler::Annotation::SubType> kinds;
        for (const test::ReadAnnotation& annotation : test::annotationsOf(path, 0))
            kinds.push_back(annotation.type);
        EXPECT_EQ(kinds, (std::vector{Poppler::Annotation::AHighlight, Poppler::Annotation::AText})) << id;
        const auto pdf = PDFText::open(path);
        ASSERT_TRUE(pdf) << id;
        EXPECT_TRUE(PDFText::pageText(*pdf->page(0)).contains(test::FakeRecognition::words)) << id;
        EXPECT_EQ(document(id).ocrStatus, "done") << id;
    }
}

TEST_F(PDFToolsTest, ReaderSheetOpensOnTheCurrentPageAndCloses) {
    const qint64 id = addPDF();
    model->setSearchText("Rechnung");
    show(id);
    ASSERT_TRUE(viewer().goToPage(2));
    click("readerButton");
    PDFReaderSheet* sheet = tools().readerSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->url(), storedPath(id));
    EXPECT_GE(sheet->width(), 800);
    EXPECT_GE(sheet->height(), 900);
    ASSERT_NE(sheet->viewer(), &viewer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->viewer()->currentPage() == 2; }, 10000));
    // A viewer of its own, without the search's marks, and with a zoom of its own.
    EXPECT_EQ(sheet->viewer()->searchTerm(), std::nullopt);
    EXPECT_EQ(tools().zoomControls()->viewer(), &viewer());
    ASSERT_EQ(sheet->zoomControls()->viewer(), sheet->viewer());
    sheet->zoomControls()->zoomInButton()->click();
    EXPECT_EQ(sheet->viewer()->fit(), PDFViewer::Fit::none);
    EXPECT_EQ(viewer().fit(), PDFViewer::Fit::width);

    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools().readerSheet() == nullptr; }, 5000));
    EXPECT_EQ(viewer().currentPage(), 2);
    tools().showReader();
    ASSERT_NE(tools().readerSheet(), nullptr);
    tools().readerSheet()->closeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools().readerSheet() == nullptr; }, 5000));

    // Without the stored file there is nothing to read.
    QFile::remove(storedPath(id));
    tools().showReader();
    EXPECT_EQ(tools().readerSheet(), nullptr);
}

TEST_F(PDFToolsTest, TitlesOnlyWhereTheRowFits) {
    const qint64 id = addPDF();
    show(id);
    PDFTools& row = tools();
    // The zoom of the pane's viewer stands beside the tools in either form.
    const QWidget* zoom = row.zoomControls();
    row.resize(row.sizeHint());
    EXPECT_TRUE(row.showsTitles());
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_LE(zoom->geometry().right(), row.width());
    row.resize(row.sizeHint().width() - 1, row.height());
    EXPECT_FALSE(row.showsTitles());
    EXPECT_LE(zoom->geometry().right(), row.width());
    EXPECT_GT(zoom->geometry().left(), row.findChild<QWidget*>("iconTools")->geometry().right());
    EXPECT_LT(row.minimumSizeHint().width(), row.sizeHint().width());
    // The icons keep the help texts.
    for (const char* name : {"bookmarkButton", "readerButton", "highlightButton", "noteButton"}) {
        const auto* icon = row.findChild<QWidget*>("iconTools")->findChild<QAbstractButton*>(name);
        const auto* titled = row.findChild<QWidget*>("titledTools")->findChild<QAbstractButton*>(name);
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_FALSE(icon->icon().isNull()) << name;
        EXPECT_TRUE(icon->text().isEmpty()) << name;
        EXPECT_FALSE(titled->text().isEmpty()) << name;
        EXPECT_EQ(icon->toolTip(), titled->toolTip());
        EXPECT_FALSE(icon->toolTip().isEmpty());
    }
}

}  // namespace
}  // namespace tessora
