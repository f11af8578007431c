/*
 * Checks the banner that proposes a group for a document: its note, path, badge, reasons, group
 * menu and the filing its buttons trigger. One fixture builds the banner alone and hands it
 * results, so a state needs no real classification. The other takes the banner out of a document
 * pane, where results come from the model, from a source the test installs or from the test
 * directly. What stands in the banner depends on both the result and the model's rebuild flag, so
 * the tests vary the two together. After a click that folds or unfolds the reasons, the tests wait
 * for the row to finish before they judge its visibility or the layout.
 */
#include "ui/detail/SuggestionBanner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "model/support/FilingFixture.h"
#include "support/Printers.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/window/TextLabel.h"
#include "ui/detail/PaneSlot.h"
#include "ui/window/SymbolView.h"
#include "ui/window/ConfidenceBadge.h"

namespace tessora::test {
namespace {

// The values are fixed so that expected texts can be spelled out. No group with ID 77 is added for
// it, so such a suggestion serves for display only; the tests that file a document use groups the
// library really has.
FilingSuggestion suggestion(qint64 documentCount = 5, std::vector<SuggestionReason> reasons = {}) {
    FilingSuggestion top;
    top.folderID = 77;
    top.folderName = QStringLiteral("Steuer");
    top.folderPath = QStringLiteral("Finanzen › Steuer");
    top.confidence = 0.82;
    top.documentCount = documentCount;
    top.reasons = std::move(reasons);
    return top;
}

// An empty vector gives a result that exists but proposes nothing. That is a different input from
// std::nullopt, where no result has come yet, and the tests pass both.
ClassificationResult resultWith(std::vector<FilingSuggestion> suggestions) {
    ClassificationResult result;
    result.generation = 1;
    result.suggestions = std::move(suggestions);
    return result;
}

// A banner on a model with a library, shown with the results the test hands it.
struct SuggestionBannerTest : ModelFixture {
    // Declared in the derived fixture, so it is destroyed before the model in the base, to which
    // it was given a reference.
    std::unique_ptr<SuggestionBanner> banner;

    SuggestionBannerTest() {
        openLibrary();
        // The activation's own rebuild is over before the test sets the model's state by hand.
        rebuildAndWait();
    }

    // Built in memory only and never stored, which is enough for drawing the banner. The state
    // keeps its default.
    static LibraryDocument inboxDocument(qint64 id) {
        LibraryDocument document;
        document.id = id;
        document.name = QStringLiteral("Bescheid");
        return document;
    }

    // Each call replaces the banner, so pointers got from part() before it dangle afterwards. The
    // result is set before the size is taken, because the height comes from the size hint of the
    // filled banner.
    SuggestionBanner& bannerShowing(const std::optional<ClassificationResult>& result) {
        banner = std::make_unique<SuggestionBanner>(*model, inboxDocument(1));
        banner->setResult(result);
        banner->resize(640, banner->sizeHint().height());
        banner->show();
        return *banner;
    }

    template <typename T>
    T* part(const char* name) const {
        // A missing part is reported by name but does not end the test, since a helper that
        // returns a value cannot use ASSERT. The null goes on to the caller: shows() takes it as
        // hidden, a direct dereference does not survive it.
        T* found = banner->findChild<T*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Visibility is asked relative to the banner, so the answer depends on what the banner hides
    // or shows itself, not on whether its window is on screen.
    bool shows(QWidget* widget) const { return widget && widget->isVisibleTo(banner.get()); }
    // The note shown in place of a suggestion; empty while there is none.
    QString status() const {
        // Several labels may carry this name, so the first one shown counts, not the first one
        // found.
        for (QLabel* label : banner->findChildren<QLabel*>("suggestionStatus"))
            if (shows(label)) return label->text();
        return {};
    }
    // QWIDGETSIZE_MAX is Qt's default maximum height, meaning no limit. The row counts as finished
    // once its height is no longer capped, which holds for folding as well as for unfolding.
    bool reasonsFinished() const {
        return waitUntil([&] { return part<QWidget>("reasons")->maximumHeight() == QWIDGETSIZE_MAX; });
    }
    // The texts come in the order findChildren returns the labels, so comparing the list checks
    // the order of the reasons too.
    QStringList reasonTexts() const {
        QStringList texts;
        for (QLabel* label : part<QWidget>("reasons")->findChildren<QLabel*>("reason"))
            texts << label->text();
        return texts;
    }
};

TEST_F(SuggestionBannerTest, EachStateOfTheResultShowsItsHeadlineAndButtons) {
    const QString learning = QStringLiteral("Modell wird gelernt …");
    const QString noSuggestion =
        QStringLiteral("Noch kein Vorschlag – legen Sie das Dokument ab, tessora lernt daraus.");
    const SuggestionReason reason{QStringLiteral("Stichwort „Steuerbescheid“"), SuggestionReasonKind::keyword,
                                  1};
    // The flag and the result vary independently: a missing and an empty result must look alike,
    // and the flag alone picks between the two notes.
    struct Case {
        const char* name;
        std::optional<ClassificationResult> result;
        bool building;
        QString status;  // empty: the top group's path and badge stand there
        bool toggle;
    };
    // The last case has the rebuild running as well: a suggestion that is there wins over the note
    // about learning.
    const Case cases[] = {
        {"no result while learning", std::nullopt, true, learning, false},
        {"no result", std::nullopt, false, noSuggestion, false},
        {"no suggestions while learning", resultWith({}), true, learning, false},
        {"no suggestions", resultWith({}), false, noSuggestion, false},
        {"a suggestion without reasons", resultWith({suggestion()}), false, {}, false},
        {"a suggestion with reasons", resultWith({suggestion(5, {reason})}), true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the banner is built, so this loop checks the state a new banner starts with.
        // The change under a standing banner is checked after the loop.
        model->setIsBuildingModel(c.building);
        bannerShowing(c.result);
        // An empty expected note stands for a suggestion, and from it follow path, badge and the
        // filing button; otherwise the button for picking a group takes their place.
        const bool suggested = c.status.isEmpty();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(shows(part<QWidget>("suggestedPath")), suggested);
        EXPECT_EQ(shows(banner->findChild<ConfidenceBadge*>()), suggested);
        EXPECT_EQ(shows(part<QPushButton>("fileIntoSuggestion")), suggested);
        EXPECT_EQ(shows(part<QPushButton>("pickGroup")), !suggested);
        EXPECT_TRUE(shows(part<QToolButton>("otherGroup")));
        EXPECT_EQ(shows(part<QPushButton>("reasonsToggle")), c.toggle);
        // Reasons start folded, even where the toggle is offered.
        EXPECT_FALSE(shows(part<QWidget>("reasons")));
    }

    // The note follows the rebuild state while the banner stands.
    model->setIsBuildingModel(false);
    bannerShowing(std::nullopt);
    // The banner is not touched here: only the flag changes, and the note has to change from the
    // one about no suggestion to the one about learning.
    model->setIsBuildingModel(true);
    EXPECT_EQ(status(), learning);
}

TEST_F(SuggestionBannerTest, TheTopSuggestionShowsItsPathBadgeAndGroupName) {
    struct Case {
        qint64 documentCount;
        double confidence;
        const char* word;
    };
    model->settings()->setAutoFileThreshold(0.8);
    // With the threshold at 0.8, a confidence of 0.9 reads "sicher" for a group of 2 documents but
    // "wenig Training" for a group of 1, so the small group outweighs the high confidence. With 2
    // documents, 0.7 lies below the threshold and reads "unsicher".
    for (const Case& c : {Case{1, 0.9, "wenig Training"}, Case{2, 0.9, "sicher"}, Case{2, 0.7, "unsicher"}}) {
        FilingSuggestion top = suggestion(c.documentCount);
        top.confidence = c.confidence;
        // A second suggestion with another path shows that the banner takes the first of the list.
        FilingSuggestion second = suggestion();
        second.folderPath = QStringLiteral("Zweite");
        bannerShowing(resultWith({top, second}));
        EXPECT_EQ(part<TextLabel>("suggestedPath")->fullText(), "Finanzen › Steuer");
        EXPECT_TRUE(
            banner->findChild<ConfidenceBadge*>()->accessibleName().endsWith(QString::fromUtf8(c.word)))
            << c.word;
        // The group's own name, not its path; the shortcut belongs to the menu command.
        EXPECT_EQ(part<QPushButton>("fileIntoSuggestion")->toolTip(), "In „Steuer“ ablegen (Strg+Return)");
        EXPECT_TRUE(part<QPushButton>("fileIntoSuggestion")->shortcut().isEmpty());
    }
    // A new threshold is drawn at once.
    model->settings()->setAutoFileThreshold(0.95);
    EXPECT_TRUE(banner->findChild<ConfidenceBadge*>()->accessibleName().endsWith("unsicher"));
}

TEST_F(SuggestionBannerTest, ReasonsUnfoldInOrderAndStayUnfoldedForTheNextResult) {
    const std::vector<SuggestionReason> reasons = {
        {QStringLiteral("Regel: Finanzamt"), SuggestionReasonKind::rule, 3},
        {QStringLiteral("Stichwort „Bescheid“"), SuggestionReasonKind::keyword, 2},
        {QStringLiteral("Ähnlich wie „Bescheid 2023“"), SuggestionReasonKind::similar, 1},
        {QStringLiteral("Gruppenname „Steuer“"), SuggestionReasonKind::folderName, 0.5},
    };
    bannerShowing(resultWith({suggestion(5, reasons)}));
    // This pointer is used to the end of the test, which works because setDocument and setResult
    // are called on the same banner and no new one is built.
    auto* toggle = part<QPushButton>("reasonsToggle");
    EXPECT_EQ(toggle->text(), "Warum?");
    EXPECT_EQ(toggle->accessibleName(), "Warum dieser Vorschlag?");
    EXPECT_EQ(toggle->accessibleDescription(), "geschlossen");

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(banner->reasonsShown());
    EXPECT_EQ(toggle->text(), "Weniger");
    EXPECT_EQ(toggle->accessibleDescription(), "offen");
    ASSERT_TRUE(reasonsFinished());
    EXPECT_TRUE(shows(part<QWidget>("reasons")));
    EXPECT_EQ(reasonTexts(), (QStringList{"Regel: Finanzamt", "Stichwort „Bescheid“",
                                          "Ähnlich wie „Bescheid 2023“", "Gruppenname „Steuer“"}));
    // One symbol per kind, in the order of the reasons: rule, keyword, similar, folder name.
    QStringList symbols;
    for (SymbolView* symbol : part<QWidget>("reasons")->findChildren<SymbolView*>())
        symbols << symbol->symbol();
    EXPECT_EQ(symbols, (QStringList{"text.badge.checkmark", "text.magnifyingglass", "doc.on.doc", "folder"}));

    // Another document with another result: still unfolded, with the new reasons.
    banner->setDocument(inboxDocument(2));
    banner->setResult(resultWith({suggestion(5, {reasons[1]})}));
    EXPECT_TRUE(banner->reasonsShown());
    EXPECT_EQ(toggle->text(), "Weniger");
    EXPECT_TRUE(shows(part<QWidget>("reasons")));
    EXPECT_EQ(reasonTexts(), QStringList{"Stichwort „Bescheid“"});

    // While there is nothing to explain the row and the toggle are hidden, and come back unfolded.
    banner->setResult(std::nullopt);
    EXPECT_FALSE(shows(part<QWidget>("reasons")));
    EXPECT_FALSE(shows(toggle));
    banner->setResult(resultWith({suggestion(5, reasons)}));
    EXPECT_TRUE(shows(part<QWidget>("reasons")));

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(banner->reasonsShown());
    // The row may still be closing right after the click, so its being hidden is checked only
    // after the wait.
    ASSERT_TRUE(reasonsFinished());
    EXPECT_FALSE(shows(part<QWidget>("reasons")));
    EXPECT_EQ(toggle->text(), "Warum?");
}

TEST_F(SuggestionBannerTest, TheOtherGroupMenuListsTheGroupsWhenItOpens) {
    bannerShowing(resultWith({suggestion()}));
    QMenu* menu = part<QToolButton>("otherGroup")->menu();
    ASSERT_TRUE(menu);
    const auto entries = [&] {
        // Emitting the signal by hand fills the menu as an opening would, without a popup that
        // takes over the input. The entries are read anew on each call, so groups added in between
        // have to appear.
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        return texts;
    };
    // Without any group the menu offers to create one; once groups exist, the list expected below
    // no longer has that entry.
    EXPECT_EQ(entries(), QStringList{"Neue Gruppe anlegen …"});

    const qint64 finance = addGroup(QStringLiteral("Finanzen"));
    addGroup(QStringLiteral("Steuer"), finance);
    addGroup(QStringLiteral("Haus & Garten"));
    // The groups were added to the library directly, so the model has to load them before the menu
    // can list them.
    model->reloadAll();
    // Depth first; an ampersand in a name is no mnemonic.
    EXPECT_EQ(entries(), (QStringList{"Finanzen", "Finanzen › Steuer", "Haus && Garten"}));
}

// The banner in its document pane, which asks the model for the suggestions; filing through the model.
struct SuggestionBannerInPaneTest : FilingFixture {
    QStringList toasts;
    qint64 letter = 0;
    std::unique_ptr<DocumentDetailView> pane;
    // Owned by the pane and valid only as long as it is; a test must not replace the pane and go
    // on using this.
    SuggestionBanner* banner = nullptr;

    void SetUp() override {
        openFilingLibrary();
        letter = addInbox(QStringLiteral("Steuerbescheid"), taxTerms());
        // The letter is stored and the rebuild finished before the pane exists, so that the pane's
        // first request meets a model that has learned from the filed documents.
        rebuildAndWait();
        model->reloadAll();
        recordToasts(toasts);
        pane = std::make_unique<DocumentDetailView>(*model, *stored(letter));
        pane->resize(700, 600);
        pane->show();
        banner = qobject_cast<SuggestionBanner*>(pane->suggestionBannerSlot()->content());
        ASSERT_TRUE(banner);
    }
};

TEST_F(SuggestionBannerInPaneTest, AblegenFilesIntoTheTopGroupWithAnUndo) {
    // The pane's answer does not have to be there when SetUp ends, so the test waits for it before
    // it clicks.
    ASSERT_TRUE(waitUntil([&] { return banner->result().has_value(); }));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->findChild<TextLabel*>("suggestedPath")->fullText(), "Steuern");
    QTest::mouseClick(banner->findChild<QPushButton*>("fileIntoSuggestion"), Qt::LeftButton);
    EXPECT_EQ(stored(letter)->state, DocumentState::filed);
    EXPECT_EQ(stored(letter)->folderID, taxes);
    EXPECT_EQ(toasts, QStringList{"„Steuerbescheid“ → Steuern"});
    EXPECT_TRUE(model->toast()->canUndo);
    // The filed document leaves the inbox, and its pane shows no banner.
    pane->setDocument(*stored(letter));
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(SuggestionBannerInPaneTest, AnotherGroupFromTheMenuFilesThere) {
    // No wait for a suggestion here: the menu works from the groups alone.
    QMenu* menu = banner->findChild<QToolButton*>("otherGroup")->menu();
    Q_EMIT menu->aboutToShow();
    const QList<QAction*> entries = menu->actions();
    const auto found =
        std::find_if(entries.begin(), entries.end(), [](QAction* a) { return a->text() == "Haus"; });
    ASSERT_NE(found, entries.end());
    (*found)->trigger();
    EXPECT_EQ(stored(letter)->state, DocumentState::filed);
    EXPECT_EQ(stored(letter)->folderID, home);
}

TEST_F(SuggestionBannerInPaneTest, ShowsThePanesResultAndKeepsItsReasonsOpenForTheNextDocument) {
    const qint64 rent = addInbox(QStringLiteral("Mietvertrag"), homeTerms());
    model->reloadAll();
    // Keeps the callbacks instead of answering them, so the test decides when an answer comes and
    // in which order. Installing the source asks for the current document at once, hence one entry
    // right away.
    std::vector<DocumentDetailView::SuggestionAnswer> held;
    pane->setSuggestionSource([&](const LibraryDocument&, QObject*,
                                  DocumentDetailView::SuggestionAnswer answer) { held.push_back(answer); });
    ASSERT_EQ(held.size(), 1u);
    FilingSuggestion top =
        suggestion(5, {{QStringLiteral("Stichwort „Steuer“"), SuggestionReasonKind::keyword, 1}});
    held[0](resultWith({top}));
    ASSERT_TRUE(banner->result());
    QTest::mouseClick(banner->findChild<QPushButton*>("reasonsToggle"), Qt::LeftButton);
    EXPECT_TRUE(banner->reasonsShown());

    // The selection moves on: no result until the new one comes, and a late answer for the letter is
    // not shown for the rent contract.
    pane->setDocument(*stored(rent));
    EXPECT_EQ(banner->document().id, rent);
    EXPECT_FALSE(banner->result());
    ASSERT_EQ(held.size(), 2u);
    // The first callback is called a second time, now that the pane shows another document; the
    // pane has to drop the answer.
    held[0](resultWith({top}));
    EXPECT_FALSE(banner->result());
    // A different path tells the answer for the new document from the late one.
    top.folderPath = QStringLiteral("Haus");
    held[1](resultWith({top}));
    ASSERT_TRUE(banner->result());
    EXPECT_EQ(banner->findChild<TextLabel*>("suggestedPath")->fullText(), "Haus");
    EXPECT_TRUE(banner->reasonsShown());
    EXPECT_EQ(banner->findChild<QPushButton*>("reasonsToggle")->text(), "Weniger");
}

// A rebuild that starts, ends without a suggestion or brings one moves nothing under the pointer: at every
// width of the pane the banner is as tall in each of its states, with its note whole, and "Andere Gruppe"
// stays where it is; unfolded reasons keep their room while a rebuild takes the suggestion away for a
// moment, until another document is shown.
TEST_F(SuggestionBannerInPaneTest, NothingBelowOrBesideItsButtonsMovesWhileItsStateChanges) {
    // The test hands the banner its results.
    pane->setSuggestionSource([](const LibraryDocument&, QObject*, DocumentDetailView::SuggestionAnswer) {});
    const qint64 rent = addInbox(QStringLiteral("Mietvertrag"), homeTerms());
    model->reloadAll();
    // Pending events are handled first, so that a layout still due has been applied before the
    // position is read, in the pane's coordinates.
    const auto top = [&](const char* name) {
        QApplication::processEvents();
        return pane->findChild<QWidget*>(name)->mapTo(pane.get(), QPoint()).y();
    };
    // Handles no events itself, so it is to be called after top(), as the loop does.
    const auto otherGroupLeft = [&] {
        return banner->findChild<QWidget*>("otherGroup")->mapTo(pane.get(), QPoint()).x();
    };
    const std::vector<SuggestionReason> reasons = {
        {QStringLiteral("Stichwort „Steuer“"), SuggestionReasonKind::keyword, 2},
        {QStringLiteral("Ähnlich wie „Bescheid 2023“"), SuggestionReasonKind::similar, 1},
    };
    struct State {
        const char* name;
        bool building;
        std::optional<ClassificationResult> result;
    };
    // Notes and suggestions alternate, so that most steps swap the whole headline and not only its
    // text.
    const State states[] = {
        {"no result while learning", true, std::nullopt},
        {"no result", false, std::nullopt},
        {"a suggestion", false, resultWith({suggestion()})},
        {"no suggestions while learning", true, resultWith({})},
        {"a suggestion with reasons", false, resultWith({suggestion(5, reasons)})},
        {"no suggestions", false, resultWith({})},
    };
    const int least = DocumentDetailView::documentColumnMinimumWidth + DocumentDetailView::inspectorWidth + 1;
    for (const int width : {least, 900, 1600}) {
        SCOPED_TRACE(width);
        pane->resize(width, 600);
        // Reset for each width: the first state sets the reference and the others are compared
        // with it, since positions may well differ between widths.
        std::optional<int> content, otherGroup;
        for (const State& state : states) {
            SCOPED_TRACE(state.name);
            model->setIsBuildingModel(state.building);
            banner->setResult(state.result);
            const int now = top("content");
            if (!content) {
                content = now;
                otherGroup = otherGroupLeft();
            }
            EXPECT_EQ(now, *content);
            EXPECT_EQ(otherGroupLeft(), *otherGroup);
            // Equal height alone could be reached by cutting off a long note, so the visible one
            // must also have the height its text needs at its width.
            for (TextLabel* note : banner->findChildren<TextLabel*>("suggestionStatus"))
                if (note->isVisible()) {
                    EXPECT_GE(note->height(), note->heightForWidth(note->width()))
                        << note->fullText().toStdString();
                }
        }
    }

    model->setIsBuildingModel(false);
    banner->setResult(resultWith({suggestion(5, reasons)}));
    const int folded = top("content");
    QTest::mouseClick(banner->findChild<QPushButton*>("reasonsToggle"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return banner->findChild<QWidget*>("reasons")->maximumHeight() == QWIDGETSIZE_MAX; }));
    const int unfolded = top("content");
    EXPECT_GT(unfolded, folded);
    model->setIsBuildingModel(true);
    // The suggestion is gone and its labels with it, yet the content below stays at the unfolded
    // position: the room is kept, not the texts.
    banner->setResult(std::nullopt);
    EXPECT_EQ(top("content"), unfolded);
    EXPECT_TRUE(banner->findChild<QWidget*>("reasons")->findChildren<QLabel*>("reason").empty());
    model->setIsBuildingModel(false);
    // One reason instead of two needs less room, but the content must not move up for it either.
    banner->setResult(resultWith({suggestion(5, {reasons[0]})}));
    EXPECT_EQ(top("content"), unfolded);
    banner->setResult(std::nullopt);
    // Another document has no reasons shown until its suggestion comes.
    pane->setDocument(*stored(rent));
    // The kept room is given up with the change of document, while the choice to have reasons open
    // survives it.
    EXPECT_EQ(top("content"), folded);
    EXPECT_TRUE(banner->reasonsShown());
}

}  // namespace
}  // namespace tessora::test
