/*
 * Checks how a document becomes a row of the list: the texts and marks that DocumentRow::of
 * derives from a document and the model, and what the delegate does when it places, measures and
 * shortens them. The row tests start from one plain document, change the fields under test and
 * compare with literal values. Group names come from the fixture's model, so the groups have to be
 * there before a row is built. The layout tests measure with the same font they pass in and
 * therefore depend on no fixed text widths. Further tests cover the text form of a document drag
 * and the menu that offers the groups as paths.
 */
#include "ui/window/DocumentRow.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMenu>
#include <QUrl>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/window/DocumentDrag.h"
#include "ui/window/DocumentRowDelegate.h"
#include "ui/window/FolderMenuItems.h"
#include "ui/window/SuggestionChip.h"
#include "ui/window/TextStyle.h"
#include "ui/window/WindowTestValues.h"

namespace tessora::test {
namespace {

using DocumentRowTest = ModelFixture;

// A pdf with 500 characters lies above the limit of 100 below which the OCR hint appears, so a
// test that wants a marker has to change the status or the character count itself.
LibraryDocument document(DocumentState state, std::optional<qint64> folder = std::nullopt) {
    LibraryDocument d;
    d.id = 7;
    d.name = "Rechnung";
    d.ext = "pdf";
    d.state = state;
    d.folderID = folder;
    d.charCount = 500;
    return d;
}

TEST_F(DocumentRowTest, PlaceDatePagesAndName) {
    LibraryFolder strom;
    strom.id = 3;
    strom.name = "Strom";
    // The model knows group 3 only, which makes 99 below an id that it cannot look up.
    model->setFlatFolders({strom});
    struct Case {
        DocumentState state;
        std::optional<qint64> folder;
        const char* location;
    };
    // The state goes before the group: with group 3 set, an inbox or trashed document still shows
    // the name of that place. A filed document shows its group's name, the general word "Gruppe"
    // for an unknown id, and the inbox when it has no group id.
    for (const Case& c :
         {Case{DocumentState::inbox, 3, "Posteingang"}, Case{DocumentState::trash, 3, "Papierkorb"},
          Case{DocumentState::filed, 3, "Strom"}, Case{DocumentState::filed, 99, "Gruppe"},
          Case{DocumentState::filed, std::nullopt, "Posteingang"}}) {
        const DocumentRow row = DocumentRow::of(document(c.state, c.folder), *model, {}, std::nullopt);
        EXPECT_EQ(row.location, c.location);
        // The flag follows the state, not the shown place: the last case reads "Posteingang" but
        // is filed, so false is expected.
        EXPECT_EQ(row.inInbox, c.state == DocumentState::inbox) << c.location;
    }

    // The page text starts at two pages; 0 and 1 both leave it empty.
    for (const auto& [pages, text] :
         {std::pair<qint64, const char*>{0, ""}, {1, ""}, {2, "2 S."}, {120, "120 S."}}) {
        LibraryDocument d = document(DocumentState::inbox);
        d.pageCount = pages;
        EXPECT_EQ(DocumentRow::of(d, *model, {}, std::nullopt).pages, text) << pages;
    }

    LibraryDocument d = document(DocumentState::inbox);
    // This is 23:30 in local time. In a zone west of UTC a date taken in UTC would already read
    // 10.03.2024, so the row has to format the local day.
    d.addedAt = QDateTime(QDate(2024, 3, 9), QTime(23, 30)).toSecsSinceEpoch();
    d.flagged = true;
    const DocumentRow row = DocumentRow::of(d, *model, "a ⟦b⟧", std::nullopt);
    EXPECT_EQ(row.added, "09.03.2024");
    EXPECT_TRUE(row.flagged);
    EXPECT_EQ(row.name, "Rechnung");
    EXPECT_EQ(row.snippet, "a ⟦b⟧");
}

TEST_F(DocumentRowTest, TheOCRMarkerIsTheFirstMatchingRule) {
    struct Case {
        const char* ext;
        const char* status;
        qint64 characters;
        DocumentRow::Marker marker;
        const char* toolTip;
    };
    // A pending status wins whatever the extension or the text, as the txt with 500 characters
    // shows. A failed one comes next and carries the error. The hint that OCR is possible needs a
    // pdf in either letter case, an empty status and fewer than 100 characters: 99 gives it, 100
    // does not. With "done" or "empty" even a pdf of 0 characters has no marker.
    const Case cases[] = {
        {"pdf", "pending", 0, DocumentRow::Marker::ocrRunning, "OCR läuft"},
        {"txt", "pending", 500, DocumentRow::Marker::ocrRunning, "OCR läuft"},
        {"pdf", "failed", 0, DocumentRow::Marker::ocrFailed, "OCR fehlgeschlagen: Seite 2 unlesbar"},
        {"pdf", "", 99, DocumentRow::Marker::ocrPossible, "Keine Textebene – OCR möglich"},
        {"PDF", "", 0, DocumentRow::Marker::ocrPossible, "Keine Textebene – OCR möglich"},
        {"pdf", "", 100, DocumentRow::Marker::none, ""},
        {"pdf", "done", 0, DocumentRow::Marker::none, ""},
        {"pdf", "empty", 0, DocumentRow::Marker::none, ""},
        {"png", "", 0, DocumentRow::Marker::none, ""},
    };
    for (const Case& c : cases) {
        LibraryDocument d = document(DocumentState::filed);
        d.ext = c.ext;
        d.ocrStatus = c.status;
        // The error is set in each case, so the other tooltips also prove that it is used with the
        // failed status alone.
        d.ocrError = "Seite 2 unlesbar";
        d.charCount = c.characters;
        const DocumentRow row = DocumentRow::of(d, *model, {}, std::nullopt);
        EXPECT_EQ(row.marker, c.marker) << c.ext << " " << c.status << " " << c.characters;
        EXPECT_EQ(row.markerToolTip, c.toolTip) << c.ext << " " << c.status << " " << c.characters;
    }
}

TEST_F(DocumentRowTest, TheChipOnlyForInboxDocumentsAndTheToolTipsWhereTheyAreDrawn) {
    LibraryDocument failed = document(DocumentState::inbox);
    failed.ocrStatus = "failed";
    failed.ocrError = "Seite 2 unlesbar";
    const DocumentRow inbox = DocumentRow::of(failed, *model, {}, suggestion(0.5));
    ASSERT_TRUE(inbox.suggestion);
    EXPECT_EQ(inbox.suggestion->folderName, "Rechnungen");
    // The value is higher than the 0.5 above, so the missing chip is due to the state and not to a
    // weak suggestion.
    for (DocumentState state : {DocumentState::filed, DocumentState::trash})
        EXPECT_FALSE(DocumentRow::of(document(state), *model, {}, suggestion(0.9)).suggestion);

    // The delegate finds the same tooltips where it draws the marker and the chip.
    const DocumentRowDelegate delegate(*model);
    const QRect rect(0, 0, 430, 48);
    const QPalette palette;
    const DocumentRowDelegate::Geometry g = delegate.geometry(inbox, rect, palette);
    ASSERT_FALSE(g.marker.isEmpty());
    ASSERT_FALSE(g.chip.isEmpty());
    // From left to right the order is name, marker, chip, with no overlap.
    EXPECT_LT(g.name.right(), g.marker.left());
    EXPECT_LT(g.marker.right(), g.chip.left());
    // The points come from the geometry itself, so this fails if the tooltip lookup and the layout
    // ever use different places.
    EXPECT_EQ(delegate.toolTipAt(inbox, rect, palette, g.marker.center()),
              "OCR fehlgeschlagen: Seite 2 unlesbar");
    EXPECT_EQ(delegate.toolTipAt(inbox, rect, palette, g.chip.center()),
              "Vorschlag: Finanzen › Rechnungen (50\u00A0%)");
    EXPECT_EQ(delegate.toolTipAt(inbox, rect, palette, g.name.center()), "");
}

TEST(SnippetPartsTest, MatchMarksBecomeEmphasisAndAreLeftOut) {
    using Parts = std::vector<SnippetPart>;
    // Empty text gives no part at all, and an empty pair of marks adds none either. An opening
    // mark without its closing one emphasises everything up to the end.
    const std::pair<QString, Parts> cases[] = {
        {"", {}},
        {"kein Treffer", {{"kein Treffer", false}}},
        {"Die ⟦Rechnung⟧ vom März", {{"Die ", false}, {"Rechnung", true}, {" vom März", false}}},
        {"⟦Strom⟧ und ⟦Gas⟧", {{"Strom", true}, {" und ", false}, {"Gas", true}}},
        {" … ⟦offen bis zum Ende", {{" … ", false}, {"offen bis zum Ende", true}}},
        {"⟦⟧leer", {{"leer", false}}},
    };
    for (const auto& [snippet, parts] : cases)
        EXPECT_EQ(snippetParts(snippet), parts) << snippet.toStdString();
}

TEST_F(DocumentRowTest, ASnippetAddsItsLinesToTheRowUpToTwo) {
    const DocumentRowDelegate delegate(*model);
    const QPalette palette;
    // Width, palette and document stay the same for each call, so a difference in height comes
    // from the snippet.
    const auto height = [&](const QString& snippet) {
        return delegate.rowHeight(
            DocumentRow::of(document(DocumentState::filed), *model, snippet, std::nullopt), 430, palette);
    };
    const int plain = height({});
    const int oneLine = height("kurz ⟦Treffer⟧");
    // Thirty repeats need far more than two lines at a width of 430. Doubling the text again must
    // not add height, which proves the upper limit.
    const QString longText = QString("lange Zeile mit ⟦Treffer⟧ ").repeated(30);
    EXPECT_GT(oneLine, plain);
    EXPECT_GT(height(longText), oneLine);
    EXPECT_EQ(height(longText), height(longText + longText));
}

TEST(DocumentRowLayoutTest, ANarrowDetailsLineShortensItsPartsAndCutsNone) {
    const QFontMetricsF metrics(TextStyle::caption());
    DocumentRow row;
    row.location = "Rechnungen der Stadtwerke Musterstadt";
    row.added = "16.12.2026";
    row.pages = "12 S.";
    const QString tail = "· 16.12.2026 · 12 S.";
    // The 5 is the gap between the place and the tail, so this is the least width at which nothing
    // has to be shortened.
    const qreal whole = metrics.horizontalAdvance(row.location) + 5 + metrics.horizontalAdvance(tail);
    for (const qreal width : {whole + 10, whole - 40, 160.0, 90.0}) {
        SCOPED_TRACE(width);
        const DocumentRowDelegate::DetailsLine line = DocumentRowDelegate::detailsLine(row, metrics, width);
        // Both parts fit beside each other.
        EXPECT_LE(metrics.horizontalAdvance(line.location) + 5 + metrics.horizontalAdvance(line.tail), width + 0.5);
        // Both texts must be whole exactly when they fit: shortening with room to spare fails here
        // just as an uncut text on a narrow line does.
        const bool fits = width >= whole;
        EXPECT_EQ(line.location == row.location && line.tail == tail, fits);
        // A part is whole or ends in "…"; the place keeps a share of a narrow line.
        EXPECT_TRUE(line.location == row.location || line.location.endsWith("…")) << line.location.toStdString();
        EXPECT_TRUE(line.tail == tail || line.tail.endsWith("…")) << line.tail.toStdString();
        // The place is owed 40 % of the width, less the room that cutting at a letter can waste,
        // or its full width if that is smaller. At 160 this is 64 minus the width of "W…".
        EXPECT_GE(metrics.horizontalAdvance(line.location), std::min(width * 0.4 - metrics.horizontalAdvance("W…"),
                                                                     metrics.horizontalAdvance(row.location)));
    }
}

TEST(DocumentRowLayoutTest, ALongSnippetStartsNearItsFirstMatch) {
    const QFont caption = TextStyle::caption();
    const QString before = QString("ohne Bezug zum gesuchten Wort ").repeated(12);
    // The twelve sentences in front push the match far beyond what two lines of 200 can show, so
    // the start has to be cut.
    const std::vector<SnippetPart> shown =
        DocumentRowDelegate::shownSnippetParts(before + "vier fünf sechs ⟦Treffer⟧ danach", caption, 200);
    ASSERT_EQ(shown.size(), 3u);
    // Three words stay in front of the match, and the ellipsis directly before them stands for the
    // removed text.
    EXPECT_EQ(shown[0], (SnippetPart{"…vier fünf sechs ", false}));
    EXPECT_EQ(shown[1], (SnippetPart{"Treffer", true}));
    // A match within the lines, and a snippet without one, stay as they are.
    for (const QString& snippet : {QString("kurz ⟦Treffer⟧ ") + before, before})
        EXPECT_EQ(DocumentRowDelegate::shownSnippetParts(snippet, caption, 200), snippetParts(snippet));
}

TEST(DocumentDragTest, TheDragTextAndWhatAReaderAccepts) {
    EXPECT_EQ(DocumentDrag::text(42), "tessora-doc:42");
    // A sign and leading zeros are accepted. The largest qint64 still parses, while one more
    // overflows and gives no id instead of a wrapped one. Blanks, a line break, a missing number
    // and a prefix in another letter case are refused.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"tessora-doc:42", 42},
        {"tessora-doc:+42", 42},
        {"tessora-doc:-3", -3},
        {"tessora-doc:007", 7},
        {"tessora-doc:9223372036854775807", std::numeric_limits<qint64>::max()},
        {"tessora-doc:9223372036854775808", std::nullopt},
        {"tessora-doc:", std::nullopt},
        {"tessora-doc:+", std::nullopt},
        {"tessora-doc: 42", std::nullopt},
        {"tessora-doc:42\n", std::nullopt},
        {"tessora-doc:4x2", std::nullopt},
        {"Tessora-doc:42", std::nullopt},
        {"42", std::nullopt},
    };
    for (const auto& [text, id] : cases) EXPECT_EQ(DocumentDrag::parse(text), id) << text;

    // No drag takes over the data here, so the test has to delete it.
    const std::unique_ptr<QMimeData> data(DocumentDrag::mimeData(42, QString("/tmp/Bibliothek/Files/a.pdf")));
    EXPECT_EQ(data->text(), "tessora-doc:42");
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/Bibliothek/Files/a.pdf")});
    const std::unique_ptr<QMimeData> withoutFile(DocumentDrag::mimeData(42, std::nullopt));
    EXPECT_FALSE(withoutFile->hasUrls());
}

TEST(DocumentDragTest, ADocumentIsTakenOnlyFromADragOfThisApplication) {
    const std::unique_ptr<QMimeData> data(DocumentDrag::mimeData(42, std::nullopt));
    QWidget ownWidget;
    QObject notAWidget;
    // The same data gives an id only with a widget of this process as its source; a null source or
    // a plain QObject is not enough.
    EXPECT_EQ(DocumentDrag::documentID(data.get(), &ownWidget), 42);
    EXPECT_EQ(DocumentDrag::documentID(data.get(), nullptr), std::nullopt);
    EXPECT_EQ(DocumentDrag::documentID(data.get(), &notAWidget), std::nullopt);
    QMimeData crafted;
    // The source is valid here, so it is the trailing blank that makes the text unreadable.
    crafted.setText("tessora-doc:42 ");
    EXPECT_EQ(DocumentDrag::documentID(&crafted, &ownWidget), std::nullopt);

    // A drop from another program has no source in this process.
    QDropEvent foreign(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(foreign.source(), nullptr);
    EXPECT_EQ(DocumentDrag::documentID(foreign), std::nullopt);
}

TEST_F(DocumentRowTest, FolderMenuItemsListGroupPathsOrOfferANewGroup) {
    QMenu empty;
    // Without groups the menu would be empty, so it offers to create one instead.
    FolderMenuItems::add(empty, *model, [](qint64) {});
    EXPECT_EQ(menuTitles(empty), QStringList{"Neue Gruppe anlegen …"});

    openLibrary();
    const qint64 home = addGroup("Haus");
    const qint64 power = addGroup("Strom", home);
    const qint64 car = addGroup("Auto");
    const qint64 garden = addGroup("Hof & Garten");
    // The menu is filled from the model, which has to read the new groups first.
    model->reloadAll();
    QMenu menu;
    std::vector<qint64> chosen;
    FolderMenuItems::add(menu, *model, [&](qint64 id) { chosen.push_back(id); });
    // A parent, then its children, then its next sibling; an ampersand shows as itself, no mnemonic.
    EXPECT_EQ(menuTitles(menu), (QStringList{"Haus", "Haus › Strom", "Auto", "Hof && Garten"}));
    // Triggering the entries in menu order ties each title above to the id it passes on, including
    // the nested group.
    for (QAction* action : menu.actions()) action->trigger();
    EXPECT_EQ(chosen, (std::vector<qint64>{home, power, car, garden}));
}

}  // namespace
}  // namespace tessora::test
