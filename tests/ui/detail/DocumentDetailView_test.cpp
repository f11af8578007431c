/*
 * Puts a DocumentDetailView through its paces against a library on disk and checks its header,
 * metadata bar, actions menu, preview, banners, suggestions and bookmarks. The usual path is to
 * write rows through the library, read the document back with document(id), hand it to the pane
 * with setDocument and look up the pane's child widgets by object name. The pane works on the copy
 * it was handed, so a test that changes a row hands the document over again before it checks the
 * display. Bookmarks and list reloads come back later, which is why tests settle background work
 * first, while suggestions are answered by hand through HeldSuggestions.
 */
#include "ui/detail/DocumentDetailView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include "DetailFixture.h"
#include "ViewerMouse.h"
#include "platform/Paths.h"
#include "storage/Formatting.h"
#include "storage/LibraryError.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/ImagePreview.h"
#include "ui/detail/PaneSlot.h"
#include "ui/detail/TextFilePreview.h"
#include "ui/detail/UnsupportedPreview.h"
#include "ui/window/TextLabel.h"
#include "ui/window/UnavailableView.h"

namespace tessora {
namespace {

// Matches the title exactly and skips an entry of that title that has no menu. Returns null when
// nothing matches, so callers assert before they dereference.
QMenu* submenu(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->menu() && action->text() == title) return action->menu();
    return nullptr;
}

// Asks isHidden rather than isVisible, because a child of a window that was not shown is not
// visible even if nobody hid it, and many tests here leave the pane unshown. A widget that does
// not exist counts as not shown.
bool shown(const QWidget* widget) { return widget && !widget->isHidden(); }

// Suggestion requests kept, to be answered when the test says.
struct HeldSuggestions {
    struct Request {
        qint64 documentID;
        DocumentDetailView::SuggestionAnswer answer;
    };
    // Kept in the order asked. An answer stays callable after the pane has moved to another
    // document, which is how a test plays a late one.
    std::vector<Request> requests;

    // The returned function holds a pointer to this object, so the object has to outlive the pane
    // that uses it. Declaring it before the pane is enough, since locals are destroyed in reverse
    // order.
    DocumentDetailView::SuggestionSource source() {
        return
            [this](const LibraryDocument& document, QObject*, DocumentDetailView::SuggestionAnswer answer) {
                requests.push_back({document.id, std::move(answer)});
            };
    }
};

// One suggestion whose folder tells the results apart. The generation is fixed at 3, the one the
// suggestion test has set when it hands out these results.
ClassificationResult resultFor(qint64 folderID) {
    FilingSuggestion suggestion;
    suggestion.folderID = folderID;
    ClassificationResult result;
    result.generation = 3;
    result.suggestions = {suggestion};
    return result;
}

class DocumentDetailViewTest : public test::DetailFixture {
protected:
    void SetUp() override { openLibrary(); }

    // Reads the row at the moment of the call, so whatever a test wants in the first display must
    // be written before it.
    std::unique_ptr<DocumentDetailView> paneFor(qint64 id) {
        return std::make_unique<DocumentDetailView>(*model, document(id));
    }
};

TEST_F(DocumentDetailViewTest, LocationSizeAndPagesInTheHeader) {
    const qint64 finanzen = addGroup("Finanzen");
    const qint64 steuer = addGroup("Steuer", finanzen);
    const qint64 id = addDocument({.name = "Bescheid"});
    setColumn(id, "size", 12);
    model->reloadAll();
    auto pane = paneFor(id);
    EXPECT_EQ(pane->findChild<QLabel*>("documentName")->text(), "Bescheid");

    struct Case {
        DocumentState state;
        std::optional<qint64> folder;
        qint64 pages;
        const char* location;
        const char* pageText;  // nullptr: no page part
    };
    // The trashed case keeps its folder and still reads "Papierkorb", so the state wins over the
    // folder. The counts 0, 1 and 2 cover no page part, the singular and the plural.
    const Case cases[] = {
        {DocumentState::inbox, std::nullopt, 0, "Posteingang", nullptr},
        {DocumentState::filed, steuer, 1, "Finanzen › Steuer", "1 Seite"},
        {DocumentState::trash, steuer, 2, "Papierkorb", "2 Seiten"},
    };
    for (const Case& c : cases) {
        library->move(id, c.folder, c.state);
        setColumn(id, "page_count", c.pages);
        // The same pane goes through the three states, so a part shown for one case also has to
        // disappear or change for the next.
        pane->setDocument(document(id));
        EXPECT_EQ(test::DetailFixture::labelText(*pane, "location"), c.location) << c.location;
        EXPECT_EQ(test::DetailFixture::labelText(*pane, "fileSize"), "12 Byte");
        const auto* pages = pane->findChild<QLabel*>("pageCount");
        EXPECT_EQ(shown(pages), c.pageText != nullptr) << c.location;
        // The text is read just where a page part is expected, since the label may be absent
        // otherwise and shown() accepts a null pointer.
        if (c.pageText) {
            EXPECT_EQ(pages->text(), c.pageText);
        }
        EXPECT_EQ(shown(pane->findChild<QToolButton*>("restoreButton")), c.state == DocumentState::trash)
            << c.location;
    }
}

TEST_F(DocumentDetailViewTest, MetadataBarShowsOnlyWhatTheDocumentHas) {
    const qint64 id = addDocument({.name = "Brief", .addedAt = 1.7e9});
    model->reloadAll();
    auto pane = paneFor(id);
    const auto* bar = pane->findChild<QWidget*>("metadataBar");
    ASSERT_NE(bar, nullptr);
    // The facts as read, the blanks that hold a fact together read as blanks.
    const auto facts = [&] {
        // The label uses no-break blanks inside a fact. Without the replacement the comparisons
        // with ordinary blanks would fail although the text looks the same.
        return test::DetailFixture::labelText(*bar, "facts").replace(QChar::Nbsp, ' ');
    };
    EXPECT_EQ(facts(), "Hinzugefügt " + Formatting::date(1.7e9));
    EXPECT_EQ(test::DetailFixture::labelText(*bar, "source"), "Import");
    EXPECT_FALSE(shown(bar->findChild<QLabel*>("comment")));

    setColumn(id, "doc_date", 1.6e9);
    setColumn(id, "token_count", 3550);
    setColumn(id, "comment", "Bitte bis Freitag bezahlen");
    setColumn(id, "source", "legacy");
    library->setTags(id, {"steuer", "2024"});
    pane->setDocument(document(id));
    EXPECT_EQ(facts(), "Hinzugefügt " + Formatting::date(1.7e9) + " · Dokumentdatum " +
                           Formatting::date(1.6e9) +
                           " · 3.550 Wörter");  // German grouping whatever the system's language
    EXPECT_EQ(test::DetailFixture::labelText(*bar, "comment"), "Bitte bis Freitag bezahlen");
    EXPECT_EQ(test::DetailFixture::labelText(*bar, "source"), "Bisherige App");
    // A count of 1 takes the singular, and clearing the document date has to remove its separator
    // too, leaving two facts with one dot between them.
    setColumn(id, "token_count", 1);
    setColumn(id, "doc_date", SQLValue());
    pane->setDocument(document(id));
    EXPECT_EQ(facts(), "Hinzugefügt " + Formatting::date(1.7e9) + " · 1 Wort");
}

// At the column's least width every fact stays whole: the word count goes onto a line of its own rather
// than being cut short, and no line begins with a separator.
TEST_F(DocumentDetailViewTest, AtItsLeastWidthTheMetadataBarKeepsEveryFactWhole) {
    const qint64 id = addDocument({.name = "Brief", .addedAt = 1.7e9});
    setColumn(id, "doc_date", 1.765e9);
    setColumn(id, "token_count", 123456);
    model->reloadAll();
    model->setShowInspector(false);
    auto pane = paneFor(id);
    pane->resize(pane->minimumSizeHint().width(), 700);
    pane->show();
    // The pane needs its real geometry here, because the widths and heights below mean nothing
    // until the window is up and the layout has run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    QApplication::processEvents();
    const auto* facts = pane->findChild<TextLabel*>("facts");
    ASSERT_NE(facts, nullptr);
    // The two texts differ if the label has shortened what it displays, so equality means that
    // nothing was cut.
    EXPECT_EQ(facts->text(), facts->fullText());
    QStringList lines;
    // The label does not say where it breaks its lines, so the same text is laid out again with
    // the label's font and content width.
    QTextLayout layout(facts->text(), facts->font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, as it decides how
        // much text the line takes. createLine returns an invalid line once the text is used up,
        // which ends the loop.
        line.setLineWidth(facts->contentsRect().width());
        // No-break blanks are replaced after the line is laid out. Replacing them beforehand would
        // allow breaks inside a fact that the label itself does not make.
        lines << facts->text().mid(line.textStart(), line.textLength()).trimmed().replace(QChar::Nbsp, ' ');
    }
    layout.endLayout();
    // More than one line, each fact whole on one of them.
    EXPECT_GE(lines.size(), 2) << lines.join(" | ").toStdString();
    for (const QString& fact :
         {"Hinzugefügt " + Formatting::date(1.7e9), "Dokumentdatum " + Formatting::date(1.765e9),
          QStringLiteral("123.456 Wörter")})
        EXPECT_TRUE(
            std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(fact); }))
            << fact.toStdString() << " in " << lines.join(" | ").toStdString();
    for (const QString& line : lines) EXPECT_FALSE(line.startsWith("·")) << line.toStdString();
    // Whole lines are not enough if the label is too low to show them, so its height must also
    // cover what the wrapped text needs at this width.
    EXPECT_GE(facts->height(), facts->heightForWidth(facts->width()));
    const auto* source = pane->findChild<QLabel*>("source");
    EXPECT_GE(source->width(), source->fontMetrics().horizontalAdvance(source->text()));
}

TEST_F(DocumentDetailViewTest, ActionsMenuFitsStateAndTextLayer) {
    const qint64 id = addDocument({.name = "Scan"});
    model->reloadAll();
    auto pane = paneFor(id);
    // The entries expected in every state, in this order. A submenu is listed with a trailing "›",
    // which is not part of its action's text: the next test finds the same submenu as "Ablegen
    // in".
    const QStringList common = {"Umbenennen …",  "Im Dateimanager zeigen", "Öffnen",
                                "Exportieren …", "Text neu extrahieren",   "—"};
    struct Case {
        DocumentState state;
        const char* ext;
        qint64 characters;
        const char* ocrStatus;
        QStringList before;  // the entries before the common ones
        QStringList after;
    };
    const QStringList filing = {"Vorschlag übernehmen", "Ablegen in ›", "—"};
    // The OCR entry depends on extension, text length and status together. A PDF with 500
    // characters still offers another try after "failed", while one with 10 characters offers
    // nothing after "done". The extension counts in either case of letters, and a text file gets
    // no OCR entry even with 0 characters.
    const Case cases[] = {
        {DocumentState::inbox,
         "pdf",
         0,
         "",
         filing + QStringList{"OCR – durchsuchbar machen", "—"},
         {"In den Papierkorb"}},
        {DocumentState::filed, "PDF", 500, "failed", {"OCR erneut versuchen", "—"}, {"In den Papierkorb"}},
        {DocumentState::filed, "pdf", 10, "empty", {"OCR erneut versuchen", "—"}, {"In den Papierkorb"}},
        {DocumentState::filed, "pdf", 10, "done", {}, {"In den Papierkorb"}},
        {DocumentState::filed, "pdf", 100, "", {}, {"In den Papierkorb"}},
        {DocumentState::trash, "txt", 0, "", {}, {"Wiederherstellen", "Endgültig löschen"}},
    };
    for (const Case& c : cases) {
        library->move(id, std::nullopt, c.state);
        setColumn(id, "ext", c.ext);
        setColumn(id, "char_count", c.characters);
        setColumn(id, "ocr_status", c.ocrStatus);
        pane->setDocument(document(id));
        EXPECT_EQ(entries(*pane->actionsMenu()), c.before + common + c.after)
            << c.ext << " " << c.characters << " " << c.ocrStatus;
    }
}

TEST_F(DocumentDetailViewTest, FilingSubmenuListsTheGroupTreeOrOffersANewGroup) {
    const qint64 id = addDocument({.name = "Rechnung"});
    model->reloadAll();
    auto pane = paneFor(id);
    // Called for its effect on the menu, as the result is dropped. The submenu is looked up after
    // it.
    entries(*pane->actionsMenu());
    QMenu* fileInto = submenu(*pane->actionsMenu(), "Ablegen in");
    ASSERT_NE(fileInto, nullptr);
    EXPECT_EQ(entries(*fileInto), QStringList{"Neue Gruppe anlegen …"});

    const qint64 finanzen = addGroup("Finanzen");
    addGroup("Steuer", finanzen);
    addGroup("Arbeit");
    model->reloadAll();
    entries(*pane->actionsMenu());
    // Looked up again instead of reusing the earlier pointer, since the menu may have been filled
    // anew after the groups changed.
    fileInto = submenu(*pane->actionsMenu(), "Ablegen in");
    ASSERT_NE(fileInto, nullptr);
    // In the tree's order, each group followed by its subgroups.
    EXPECT_EQ(entries(*fileInto), (QStringList{"Finanzen", "Finanzen › Steuer", "Arbeit"}));
}

TEST_F(DocumentDetailViewTest, FlagAndRestoreWriteTheLibraryAndReload) {
    const qint64 group = addGroup("Verträge");
    const qint64 filed = addDocument({.name = "Vertrag", .state = DocumentState::trash, .folder = group});
    // A second document in the trash, so that the selection has somewhere to go once the first is
    // restored.
    const qint64 loose = addDocument({.name = "Notiz", .state = DocumentState::trash, .addedAt = 2000});
    model->selectSidebar(SidebarItem::trash());
    model->reloadAll();
    select({filed});
    DetailView view(*model);
    DocumentDetailView* pane = view.documentPane();
    ASSERT_NE(pane, nullptr);
    const auto* flag = pane->findChild<QToolButton*>("flagButton");
    EXPECT_EQ(flag->accessibleDescription(), "nicht markiert");

    pane->toggleFlag();
    test::settleBackgroundWork();  // the lists that hand the changed document back
    EXPECT_TRUE(document(filed).flagged);
    EXPECT_TRUE(pane->document().flagged);
    EXPECT_EQ(flag->accessibleDescription(), "markiert");
    // Each of two clicks before the lists come back toggles the flag.
    pane->toggleFlag();
    EXPECT_EQ(flag->accessibleDescription(), "nicht markiert");
    // No settling between the two clicks. The second has to start from the state the first left
    // behind: flagged becomes unflagged, then flagged again. If it started from the lists' old
    // copy, both clicks would write "unflagged" and the check below would fail.
    pane->toggleFlag();
    test::settleBackgroundWork();
    EXPECT_TRUE(document(filed).flagged);

    // Restoring files the document into its group again, or returns it to the inbox without one.
    entry(*pane->actionsMenu(), "Wiederherstellen")->trigger();
    // Read from the library without settling first, so the write must be done when trigger()
    // returns.
    EXPECT_EQ(document(filed).state, DocumentState::filed);
    EXPECT_EQ(document(filed).folderID, group);
    test::settleBackgroundWork();
    // The restored document leaves the trash and the remaining one takes its place, in the same
    // pane object. The pointers to the pane taken above therefore stay good.
    ASSERT_EQ(view.documentPane(), pane);
    EXPECT_EQ(pane->document().id, loose);
    pane->restore();
    EXPECT_EQ(document(loose).state, DocumentState::inbox);
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(DocumentDetailViewTest, AFailedRestoreIsReportedAndAFailedFlagIsNot) {
    const qint64 id = addDocument({.name = "Vertrag", .state = DocumentState::trash});
    model->reloadAll();
    auto pane = paneFor(id);
    // Makes updates of the documents table fail while reads go on working. A TEMP trigger belongs
    // to the connection that created it, so it leaves nothing behind in the library file.
    library->db().run(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");

    pane->toggleFlag();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(document(id).flagged);
    pane->restore();
    // SQLite reports RAISE(ABORT) as a constraint error, and a restore that meets one is expected
    // to show the text for duplicate content, not the trigger's own message.
    EXPECT_EQ(model->errorMessage(), LibraryError::duplicateContent().errorDescription());
    EXPECT_EQ(document(id).state, DocumentState::trash);
}

TEST_F(DocumentDetailViewTest, AMissingFileLeavesHeaderAndBarInPlace) {
    const qint64 id = addDocument({.name = "Verloren", .storedFile = false});
    model->reloadAll();
    auto pane = paneFor(id);
    const auto* missing = qobject_cast<UnavailableView*>(pane->preview());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->symbol(), "exclamationmark.triangle");
    EXPECT_EQ(missing->title(), "Datei nicht gefunden");
    EXPECT_EQ(missing->description(),
              "Die Datei fehlt im Bestand. Prüfen Sie den Datenordner oder löschen Sie den Eintrag.");
    EXPECT_EQ(test::DetailFixture::labelText(*pane, "documentName"), "Verloren");
    EXPECT_TRUE(shown(pane->findChild<QWidget*>("metadataBar")));

    // A file that vanishes after it was shown is missed at the next refresh.
    const qint64 kept = addDocument({.name = "Weg", .ext = "txt"});
    pane->setDocument(document(kept));
    EXPECT_NE(qobject_cast<TextFilePreview*>(pane->preview()), nullptr);
    // Removed behind the pane's back. The next call passes the same document, so the pane must
    // look for the file again and not rely on the document being unchanged.
    QFile::remove(*library->files().existingFile(document(kept).uuid, document(kept).filename));
    pane->setDocument(document(kept));
    EXPECT_NE(qobject_cast<UnavailableView*>(pane->preview()), nullptr);
}

// A file missing because the whole library folder was moved away is no entry to delete: the library
// closes, and the setup view says where it went.
TEST_F(DocumentDetailViewTest, AFileMissingWithItsLibraryFolderClosesTheLibrary) {
    const qint64 id = addDocument({.name = "Weg", .ext = "txt"});
    model->reloadAll();
    // Read while the folder is still in place, so that the later setDocument needs no query on a
    // library that has been moved. The name hides the helper shown() in this test.
    const LibraryDocument shown = document(id);
    auto pane = paneFor(id);
    ASSERT_NE(qobject_cast<TextFilePreview*>(pane->preview()), nullptr);
    const QString root = library->rootURL();
    ASSERT_TRUE(QDir().rename(root, root + "-verschoben"));

    pane->setDocument(shown);
    // The library closes some time after setDocument returns, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(test::waitUntil([&] { return !model->libraryReady(); }));
    ASSERT_TRUE(model->setupMessage());
    EXPECT_TRUE(model->setupMessage()->startsWith("Der Bibliotheksordner „" + paths::abbreviatedHome(root) +
                                                  "“ ist nicht mehr da"))
        << model->setupMessage()->toStdString();
    // Closing must not create the folder again at its old place, or an empty library would stand
    // where the moved one was.
    EXPECT_FALSE(paths::existsAt(root));
}

TEST_F(DocumentDetailViewTest, WithoutALibraryTheFileIsMissingAndThereAreNoBookmarks) {
    const qint64 id = addDocument({.name = "Akte"});
    // The bookmark exists in the fixture's library, so an empty list in the pane shows that it was
    // not read from there.
    library->addBookmark(id, 0, "Anfang");
    const LibraryDocument listed = document(id);
    auto closedModel = makeModel(testTimings());
    DocumentDetailView pane(*closedModel, listed);
    EXPECT_NE(qobject_cast<UnavailableView*>(pane.preview()), nullptr);
    EXPECT_TRUE(pane.bookmarks().empty());
    // Both calls must come back quietly when the model has no library to write to, and the
    // fixture's library must stay as it was.
    pane.toggleFlag();
    pane.restore();
    EXPECT_FALSE(document(id).flagged);
}

TEST_F(DocumentDetailViewTest, PreviewByExtensionKeptWhileTheKindStays) {
    const qint64 first = addDocument({.name = "Foto", .ext = "PNG"});
    const qint64 second = addDocument({.name = "Plan", .ext = "png"});
    const qint64 pdf = addDocument({.name = "Scan", .ext = "PDF"});
    const qint64 other = addDocument({.name = "Seite", .ext = "webp"});
    model->reloadAll();
    auto pane = paneFor(first);
    const auto* image = qobject_cast<ImagePreview*>(pane->preview());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pane->pdfView(), nullptr);
    pane->setDocument(document(second));
    // Compares the objects, not just their kind: going from "PNG" to "png" keeps the preview and
    // gives it the new file's URL.
    EXPECT_EQ(pane->preview(), image);
    EXPECT_EQ(image->url(), *library->files().existingFile(document(second).uuid, document(second).filename));

    // Counts from here on, after the change between images. The two signals expected at the end
    // are the viewer appearing for the PDF and going away for the webp file.
    QSignalSpy pdfViews(pane.get(), &DocumentDetailView::pdfViewChanged);
    // Set before a viewer exists, so the new viewer has to pick the term up when it is made. The
    // leading blanks are handed on as typed, whereas the blank-only text below means no term at
    // all.
    model->setSearchText("  Rechnung");
    pane->setDocument(document(pdf));
    ASSERT_NE(pane->pdfView(), nullptr);
    EXPECT_EQ(pane->preview(), pane->pdfView());
    EXPECT_EQ(pane->pdfView()->searchTerm(), "  Rechnung");
    model->setSearchText(" ");
    EXPECT_EQ(pane->pdfView()->searchTerm(), std::nullopt);

    pane->setDocument(document(other));
    EXPECT_NE(qobject_cast<UnsupportedPreview*>(pane->preview()), nullptr);
    EXPECT_EQ(pane->pdfView(), nullptr);
    EXPECT_EQ(pdfViews.size(), 2);
}

TEST_F(DocumentDetailViewTest, BannerPlacesFollowTheDocument) {
    struct Case {
        const char* ext;
        qint64 characters;
        const char* ocrStatus;
        bool scanBanner;
    };
    // The limit lies at 100 characters: a PDF with 99 is taken for a scan, one with 100 is not.
    // "done" takes the banner away even at 5 characters, a status the rule does not know
    // ("anders") leaves it in place, and a PNG gets none.
    const Case cases[] = {
        {"pdf", 99, "", true},       {"pdf", 100, "", false},    {"PDF", 0, "pending", true},
        {"pdf", 99, "failed", true}, {"pdf", 99, "empty", true}, {"pdf", 5, "done", false},
        {"pdf", 0, "anders", true},  {"png", 0, "", false},
    };
    // The two rules need nothing but the document's fields, so a bare document without a library
    // row is enough. The name hides the fixture's document(), which is why the calls further down
    // go through this.
    LibraryDocument document;
    for (const Case& c : cases) {
        document.ext = c.ext;
        document.charCount = c.characters;
        document.ocrStatus = c.ocrStatus;
        EXPECT_EQ(DocumentDetailView::showsScanBanner(document), c.scanBanner)
            << c.ext << " " << c.characters << " " << c.ocrStatus;
    }
    for (DocumentState state : documentState::all()) {
        document.state = state;
        EXPECT_EQ(DocumentDetailView::showsSuggestionBanner(document), state == DocumentState::inbox);
    }

    // The places want their banners by those rules and show them while they do.
    const qint64 id = addDocument({.name = "Scan"});
    model->reloadAll();
    auto pane = paneFor(id);
    EXPECT_TRUE(pane->scanBannerSlot()->isWanted());
    EXPECT_TRUE(pane->suggestionBannerSlot()->isWanted());
    EXPECT_TRUE(pane->pdfToolsSlot()->isWanted());
    EXPECT_FALSE(pane->scanBannerSlot()->isHidden());
    EXPECT_FALSE(pane->suggestionBannerSlot()->isHidden());
    library->move(id, std::nullopt, DocumentState::filed);
    setColumn(id, "ocr_status", "done");
    pane->setDocument(this->document(id));
    EXPECT_FALSE(pane->scanBannerSlot()->isWanted());
    EXPECT_FALSE(pane->suggestionBannerSlot()->isWanted());
    EXPECT_TRUE(pane->suggestionBannerSlot()->isHidden());
    // The scan banner's place stays, blank, while its document is shown.
    EXPECT_FALSE(pane->scanBannerSlot()->isHidden());
    EXPECT_TRUE(pane->scanBannerSlot()->content()->isHidden());
    // 120 characters of text lie above the limit, so this document needs no scan banner and its
    // place can close.
    const qint64 text =
        addDocument({.name = "Brief", .state = DocumentState::filed, .text = QString(120, 'x')});
    model->reloadAll();
    pane->setDocument(this->document(text));
    EXPECT_TRUE(pane->scanBannerSlot()->isHidden());
    pane->setDocument(this->document(id));
    // Back at the first scan, whose OCR is done. Its place was kept blank before because the
    // banner had been there while that document was shown; on a fresh display there is nothing to
    // hold in place.
    EXPECT_TRUE(pane->scanBannerSlot()->isHidden());
}

// An OCR that ends while the scan is shown takes its banner away, but what lies below (the suggestion's
// buttons, the viewer) stays where it is until another document is shown, where the banner comes again
// for a scan that has none.
TEST_F(DocumentDetailViewTest, WhenTheOCREndsNothingBelowTheScanBannerMovesUntilAnotherDocument) {
    const qint64 scan = addDocument({.name = "Scan"});
    const qint64 next = addDocument({.name = "Nächster Scan"});
    setColumn(scan, "ocr_status", "pending");
    model->reloadAll();
    auto pane = paneFor(scan);
    pane->resize(900, 700);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    // Measured from the top of the pane, so the positions can be compared even if a container in
    // between changes.
    const auto top = [&](const char* name) {
        return pane->findChild<QWidget*>(name)->mapTo(pane.get(), QPoint()).y();
    };
    // The reference positions, taken while the scan is pending and its banner is showing.
    const int suggestion = top("suggestionBanner"), content = top("content");
    for (const char* outcome : {"done", "failed"}) {
        SCOPED_TRACE(outcome);
        setColumn(scan, "ocr_status", "pending");
        pane->setDocument(document(scan));
        setColumn(scan, "ocr_status", outcome);
        // By the banner rule, "done" with 480 characters no longer wants the banner, while
        // "failed" with 0 still does. The positions below must be the same in both cases.
        setColumn(scan, "char_count", std::string_view(outcome) == "done" ? 480 : 0);
        pane->setDocument(document(scan));
        QApplication::processEvents();
        EXPECT_EQ(top("suggestionBanner"), suggestion);
        EXPECT_EQ(top("content"), content);
    }
    pane->setDocument(document(next));
    QApplication::processEvents();
    // isVisible can be used here, unlike in shown(), because the pane is really on screen.
    EXPECT_TRUE(pane->scanBannerSlot()->content()->isVisible());
    EXPECT_EQ(top("content"), content);
}

TEST_F(DocumentDetailViewTest, SuggestionAskedOncePerKeyAndLateAnswersDropped) {
    EXPECT_EQ(DocumentDetailView::suggestionKey(42, 3), "42-3");
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B"});
    const qint64 filed = addDocument({.name = "C", .state = DocumentState::filed});
    model->reloadAll();
    HeldSuggestions held;
    auto pane = paneFor(a);
    pane->setSuggestionSource(held.source());
    // Before the first model generation nothing is asked.
    EXPECT_TRUE(held.requests.empty());

    // The source is already set and A is shown, so the first generation alone sets off the
    // request.
    model->setModelGeneration(3);
    ASSERT_EQ(held.requests.size(), 1u);
    EXPECT_EQ(held.requests[0].documentID, a);
    // A refresh with the same key asks nothing again.
    setColumn(a, "name", "A, umbenannt");
    pane->setDocument(document(a));
    EXPECT_EQ(held.requests.size(), 1u);

    // The selection moves on before A's answer arrives: the answer is A's, not B's.
    pane->setDocument(document(b));
    ASSERT_EQ(held.requests.size(), 2u);
    EXPECT_EQ(held.requests[1].documentID, b);
    // A's answer belongs to A's key while the pane now shows B, so it must leave the result empty.
    // Otherwise B would be offered the folder meant for A.
    held.requests[0].answer(resultFor(1));
    EXPECT_FALSE(pane->suggestionResult());
    held.requests[1].answer(resultFor(2));
    ASSERT_TRUE(pane->suggestionResult());
    EXPECT_EQ(pane->suggestionResult()->suggestions.front().folderID, 2);

    // A new generation empties the result and asks again.
    QSignalSpy changes(pane.get(), &DocumentDetailView::suggestionResultChanged);
    model->setModelGeneration(4);
    EXPECT_FALSE(pane->suggestionResult());
    ASSERT_EQ(held.requests.size(), 3u);
    // An answer without a result is allowed. It is announced as well: the two signals counted
    // below are the emptying by the new generation and this answer.
    held.requests[2].answer(std::nullopt);
    EXPECT_FALSE(pane->suggestionResult());
    EXPECT_EQ(changes.size(), 2);

    // A document outside the inbox gets no suggestion.
    pane->setDocument(document(filed));
    model->setModelGeneration(5);
    EXPECT_EQ(held.requests.size(), 3u);
    EXPECT_FALSE(pane->suggestionResult());
}

TEST_F(DocumentDetailViewTest, BookmarksReadAgainOnlyForAnotherDocument) {
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B"});
    library->addBookmark(a, 2, "Anlage");
    // Added after the bookmark on page 2 but expected first, so the list follows the pages and not
    // the order of adding.
    library->addBookmark(a, 0, "Deckblatt");
    model->reloadAll();
    auto pane = paneFor(a);
    // Read off the GUI thread.
    test::settleBackgroundWork();
    ASSERT_EQ(pane->bookmarks().size(), 2u);
    EXPECT_EQ(pane->bookmarks()[0].label, "Deckblatt");

    QSignalSpy reloads(pane.get(), &DocumentDetailView::bookmarksChanged);
    pane->setDocument(document(a));
    test::settleBackgroundWork();
    EXPECT_EQ(reloads.size(), 0);
    pane->setDocument(document(b));
    // Checked before settling: A's bookmarks have to go at once, not when B's list arrives, or
    // they would stand beside the wrong document meanwhile.
    EXPECT_TRUE(pane->bookmarks().empty());
    test::settleBackgroundWork();
    EXPECT_TRUE(pane->bookmarks().empty());
    pane->setDocument(document(a));
    test::settleBackgroundWork();
    EXPECT_EQ(pane->bookmarks().size(), 2u);
    EXPECT_EQ(reloads.size(), 2);
}

// The answer for a document shown before, or read from a library no longer open, never arrives.
TEST_F(DocumentDetailViewTest, BookmarksOfADocumentNoLongerShownAreDropped) {
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B"});
    library->addBookmark(a, 0, "Anlage");
    library->addBookmark(b, 0, "Beilage");
    model->reloadAll();
    auto pane = paneFor(a);
    pane->setDocument(document(b));
    pane->setDocument(document(a));
    // Set up after both switches, so it counts just the answers that arrive. Of the reads started
    // for A, B and A again, one may come through.
    QSignalSpy reloads(pane.get(), &DocumentDetailView::bookmarksChanged);
    test::settleBackgroundWork();
    EXPECT_EQ(reloads.size(), 1);
    ASSERT_EQ(pane->bookmarks().size(), 1u);
    EXPECT_EQ(pane->bookmarks()[0].label, "Anlage");

    library->addBookmark(a, 1, "Nachtrag");
    pane->reloadBookmarks();
    const QString otherRoot = dir.file("Andere");
    // Another library is opened while the reload is still under way. "Nachtrag" must not turn up
    // afterwards, so both the signal count and the list stay at one.
    model->activate(std::make_shared<Library>(otherRoot), otherRoot, false);
    test::settleBackgroundWork();
    EXPECT_EQ(reloads.size(), 1);
    EXPECT_EQ(pane->bookmarks().size(), 1u);
}

// A file whose crop boxes qpdf takes minutes over (its pages' parents form a long chain) while poppler
// reads it at once: they are read in the PDF reader, and what it does there is stopped once the file
// is no longer wanted. Neither the next document nor the window waits for it: not the next PDF, and not
// the pane, which drops its viewer for a text file.
TEST_F(DocumentDetailViewTest, AFileWhoseCropBoxesTakeLongHoldsNeitherTheNextDocumentNorTheWindow) {
    const qint64 slow =
        addDocument({.name = "Lang", .file = test::longParentChainPDF(500, 40000), .pageCount = 500});
    const qint64 next =
        addDocument({.name = "Rechnung", .file = test::textPDF({"Rechnung"}), .pageCount = 1});
    const qint64 note = addDocument({.name = "Notiz", .ext = "txt", .file = "Notiz\n"});
    model->reloadAll();
    auto pane = paneFor(next);
    pane->resize(760, 900);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    // The slow file shown, its first page drawn and its first word pressed on, which wants the crop
    // boxes.
    const auto showSlowFile = [&] {
        pane->setDocument(document(slow));
        PDFViewer& viewer = *pane->pdfView();
        QSignalSpy drawn(&viewer, &PDFViewer::pageRendered);
        // Waits for a drawn page as well as for the document, because the press below has to land
        // on a page that is there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.hasDocument() && !drawn.isEmpty(); }, 10000));
        test::dragInView(viewer, test::pointInView(viewer, 0, {18, 146}),
                         test::pointInView(viewer, 0, {40, 146}));
        // Gives the press time to set off the long read. Without the pause the next document could
        // be asked for before that work began, and the test would pass without having tried
        // anything.
        QTest::qWait(500);
    };

    showSlowFile();
    // Listens on the viewer that shows the slow file, which works because a change from PDF to PDF
    // keeps the viewer.
    QSignalSpy rendered(pane->pdfView(), &PDFViewer::pageRendered);
    pane->setDocument(document(next));
    EXPECT_TRUE(rendered.wait(5000));
    // One page, not 500, tells that the drawn page came from the next document and not from the
    // slow file.
    EXPECT_EQ(pane->pdfView()->pageCount(), 1);

    showSlowFile();
    QElapsedTimer clock;
    clock.start();
    pane->setDocument(document(note));
    // The clock covers setDocument alone. Dropping the viewer must not wait for a read that would
    // go on for minutes, so a second is ample.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(pane->pdfView(), nullptr);
}

}  // namespace
}  // namespace tessora
