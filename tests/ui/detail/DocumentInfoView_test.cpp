/*
 * Drives the document inspector with key presses, clicks and real timer waits, and compares what
 * its fields show with what the library has stored. An edit passes from a field into the
 * inspector's copies, from there through a button, Return, the autosave or letting go of the
 * document into the database, and comes back as a fresh document after the model reloads. The
 * fixture closes that loop by hand, so a test that expects a field or button to reflect a save has
 * to let the background work settle first. Writes made past the inspector, by SQL or by the
 * library's own calls, stand in for other parts of the program.
 */
#include "ui/detail/DocumentInfoView.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "DetailFixture.h"
#include "ui/detail/DetailControls.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/DocumentFacts.h"
#include "ui/window/FieldValueGuard.h"
#include "ui/window/TagChips.h"

using namespace tessora;
using namespace tessora::test;

namespace {

// 14:37:12 and a fraction of a second, local time.
double afternoonOf(const QDate& day) {
    // The seconds are whole numbers, so the fraction is added afterwards. A save that cut the
    // stored date to a day, a minute or a second would miss the expected value in the
    // EXPECT_DOUBLE_EQ checks. Since the time is local, the result for another day is the same
    // wall-clock time there, which is what picking another day has to keep.
    return double(QDateTime(day, QTime(14, 37, 12)).toSecsSinceEpoch()) + 0.345678;
}

// The inspector in a window of its own, on a model with a real library. Like the detail pane, the
// window hands the inspector the fresh value of its document after every change of the model's list.
struct InspectorTest : DetailFixture {
    // The window owns its layout and the inspector as child widgets, and the column owns its
    // panes. The plain pointer owns nothing: it points into whichever of the two was built last
    // and dangles once that one is gone.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DetailView> column;
    DocumentInfoView* inspector = nullptr;

    void SetUp() override { openLibrary(); }
    void TearDown() override {
        // The views hold a reference to the fixture's model, so they have to go while the model
        // still exists.
        window.reset();
        column.reset();
    }

    // Stores the document and reloads the model's lists, so that the new row is known to the model
    // before a test selects or shows it.
    qint64 add(Document document) {
        const qint64 id = addDocument(document);
        model->reloadAll();
        return id;
    }

    // A document with every field the inspector edits, its date at a time of day.
    qint64 addComplete(const QString& name = QStringLiteral("Rechnung")) {
        Document document;
        document.name = name;
        document.tags = {QStringLiteral("steuer"), QStringLiteral("2024")};
        const qint64 id = addDocument(document);
        // The line break is deliberately a carriage return with a line feed. A QPlainTextEdit
        // hands its text back with plain line feeds, so an inspector that simply compared the
        // field with the stored text would take this untouched comment for an edit.
        setColumn(id, "comment", QStringLiteral("erste Zeile\r\nzweite Zeile"));
        setColumn(id, "correspondent", QStringLiteral("Stadtwerke"));
        setColumn(id, "document_type", QStringLiteral("Rechnung"));
        setColumn(id, "doc_date", afternoonOf(QDate(2024, 6, 3)));
        model->reloadAll();
        return id;
    }

    // Builds a new window for the document and drops the one of an earlier call, so a test may
    // call it in a loop. Widgets looked up before such a call are gone afterwards, while a later
    // setDocument() keeps them.
    DocumentInfoView& show(qint64 id) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        inspector = new DocumentInfoView(*model, document(id), window.get());
        layout->addWidget(inspector);
        // The inspector is the connection's context object, so the handler goes away with it. It
        // asks for the id the inspector shows at that moment, not the one it started with, and so
        // still works after setDocument() has moved on. Without a library it does nothing, which
        // matters once a test has released the library but keeps the window.
        QObject::connect(model.get(), &AppState::documentsChanged, inspector, [this] {
            if (!library) return;
            if (const auto fresh = library->document(inspector->document().id))
                inspector->setDocument(*fresh);
        });
        window->resize(DocumentInfoView::columnWidth, 900);
        window->show();
        return *inspector;
    }

    // The selection in a detail column at its least width; the inspector is its document pane's (null
    // without one).
    DetailView& showColumn() {
        column = std::make_unique<DetailView>(*model);
        column->resize(column->minimumWidth(), 800);
        column->show();
        // The column may need the event loop to build its pane, so the inspector is looked up
        // after settling. A test has to select its documents before this call to find an inspector
        // here.
        settle();
        inspector = column->documentPane() ? column->documentPane()->inspector() : nullptr;
        return *column;
    }

    // Finds a control by its object name at any depth below the inspector. A missing one fails the
    // test but does not stop it, so the null pointer still reaches the caller. The plain QWidget
    // type is enough for sending keys or asking for visibility; reading a value needs the real
    // class.
    template <typename Widget = QWidget>
    Widget* child(const char* name) const {
        auto* found = inspector->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // Visibility is asked relative to the inspector, so the answer depends on the control and the
    // parents between them and holds even while the window is hidden.
    bool shows(const char* name) const { return child(name)->isVisibleTo(inspector); }
    // A save button shows in a row of its own.
    bool offers(const char* saveButton) const {
        return button(saveButton)->parentWidget()->isVisibleTo(inspector);
    }

    // Replaces the text the way a user does, as a deletion followed by one key press per
    // character. Calling setText() would not emit textEdited(), and would make one change out of
    // many. With an empty text the deletion alone is the edit, and on a field that is already
    // empty nothing changes.
    void retype(const char* field, const QString& text) {
        auto* edit = child<QLineEdit>(field);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Counts the updates of document rows from now on.
    void countUpdates() {
        // A temporary trigger belongs to its database connection, so this counts the updates made
        // through the library's own connection. It fires for a row even when the new values equal
        // the old ones, which is how a needless second save is noticed. One statement that sets
        // several columns counts once. A second call keeps the earlier counts.
        library->db().exec(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS updates(id INTEGER);"
                           "CREATE TEMP TRIGGER IF NOT EXISTS counted AFTER UPDATE ON documents BEGIN "
                           "INSERT INTO updates VALUES(NEW.id); END;"));
    }
    qint64 updates(qint64 id) {
        // The fallback of -1 keeps a query without a result apart from a true count of zero.
        return library->db()
            .scalarInt(QStringLiteral("SELECT count(*) FROM temp.updates WHERE id = ?"), {id})
            .value_or(-1);
    }

    // Three autosave delays: long enough for any autosave still pending to have run.
    void waitPastAutosave() { QTest::qWait(int(3 * model->timings().inspectorAutosave.count())); }
};

}  // namespace

TEST_F(InspectorTest, AnUntouchedDocumentOffersNoSaveAndEachCopyOffersItsOwnWhileItDiffers) {
    show(addComplete());
    EXPECT_EQ(inspector->width(), DocumentInfoView::columnWidth);
    EXPECT_EQ(child<QLineEdit>("name")->text(), QStringLiteral("Rechnung"));
    EXPECT_EQ(child<QLineEdit>("tags")->text(), QStringLiteral("steuer, 2024"));
    EXPECT_TRUE(child<QCheckBox>("hasDocDate")->isChecked());
    EXPECT_EQ(child<QDateEdit>("docDate")->date(), QDate(2024, 6, 3));
    for (const char* save : {"saveName", "saveTags", "saveComment", "saveDocumentData"})
        EXPECT_FALSE(offers(save)) << save;

    // Five fields share four buttons: sender and type are saved together with the date, so an edit
    // in either brings up the same button.
    const struct {
        const char* field;
        const char* save;
    } copies[] = {{"name", "saveName"},
                  {"tags", "saveTags"},
                  {"comment", "saveComment"},
                  {"correspondent", "saveDocumentData"},
                  {"documentType", "saveDocumentData"}};
    for (const auto& copy : copies) {
        QWidget* field = child(copy.field);
        // The key goes in at the field's cursor, wherever that is, and Backspace takes exactly
        // this character away again. The text is then what it was, so the offer has to depend on
        // comparing texts and not on a flag that an edit once set.
        QTest::keyClick(field, Qt::Key_X);
        EXPECT_TRUE(offers(copy.save)) << copy.field;
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_FALSE(offers(copy.save)) << copy.field;
    }
    // The reverted copies needed nothing to be written.
    waitPastAutosave();
    // The whole documents are compared, so a write that changed any compared field, such as the
    // modification time, would show here as well.
    EXPECT_EQ(document(inspector->document().id), inspector->document());
}

TEST_F(InspectorTest, TheNameIsSavedTrimmedByButtonOrReturnAndAnEmptyNameIsRefused) {
    const qint64 id = add({.name = QStringLiteral("Alt")});
    show(id);
    retype("name", QStringLiteral(" Neu "));
    ASSERT_TRUE(offers("saveName"));
    button("saveName")->click();
    settleBackgroundWork();  // the lists that hand the saved document back
    EXPECT_EQ(document(id).name, QStringLiteral("Neu"));
    // The copy keeps what was typed, so its button stays until it reads as stored.
    EXPECT_EQ(child<QLineEdit>("name")->text(), QStringLiteral(" Neu "));
    // The button depends on the text as typed: \" Neu \" differs from the stored \"Neu\" although
    // saving it again would store the same name.
    EXPECT_TRUE(offers("saveName"));

    // Return writes also an unchanged name again.
    retype("name", QStringLiteral("Neu"));
    EXPECT_FALSE(offers("saveName"));
    // Puts the modification time far into the past. The name stays the same, so a newer time is
    // the sign that Return really wrote it.
    setColumn(id, "modified_at", 1000.0);
    QTest::keyClick(child("name"), Qt::Key_Return);
    EXPECT_GT(document(id).modifiedAt, 1000.0);

    retype("name", QStringLiteral(" \t"));
    // A name of blanks differs from the stored one, yet no button appears, since there is nothing
    // it could save. Return is the way to ask for the save all the same, and it answers with the
    // message below.
    EXPECT_FALSE(offers("saveName"));
    QTest::keyClick(child("name"), Qt::Key_Return);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Der Name darf nicht leer sein."));
    EXPECT_EQ(document(id).name, QStringLiteral("Neu"));
}

TEST_F(InspectorTest, TagsAreSavedOnceAfterTheLastKeystrokeAndTheCopyKeepsItsText) {
    const qint64 id = add({.tags = {QStringLiteral("alt")}});
    show(id);
    countUpdates();
    // Deleting the old text and typing these 14 characters makes 15 edits within the autosave's
    // delay. The empty parts between and after the commas are dropped, so the stored list has two
    // tags.
    retype("tags", QStringLiteral("steuer,, 2024,"));
    // Keystrokes in a row write nothing yet.
    EXPECT_EQ(document(id).tags, QStringList{QStringLiteral("alt")});
    ASSERT_TRUE(waitUntil([&] { return updates(id) > 0; }));
    // Waiting goes on after the first write, because a timer left running by one of the earlier
    // keystrokes would write a second time only now.
    waitPastAutosave();
    EXPECT_EQ(updates(id), 1);
    EXPECT_EQ(document(id).tags, (QStringList{QStringLiteral("steuer"), QStringLiteral("2024")}));
    // The chips show the stored tags; the field keeps the text as typed, with its button.
    EXPECT_EQ(child<TagChips>("tagChips")->tags(), document(id).tags);
    EXPECT_EQ(child<QLineEdit>("tags")->text(), QStringLiteral("steuer,, 2024,"));
    EXPECT_TRUE(offers("saveTags"));
    // This is how the stored tags read when joined with a comma and a blank, so the field counts
    // as unchanged.
    retype("tags", QStringLiteral("steuer, 2024"));
    EXPECT_FALSE(offers("saveTags"));
}

TEST_F(InspectorTest, ReturnSavesTheTagsAndAnEmptyListRemovesThemAll) {
    const qint64 id = add({.tags = {QStringLiteral("alt")}});
    show(id);
    // The expected list comes from the parser itself, so what is checked is that Return stores its
    // result at once, not how it splits. The texts run one after another on the same document:
    // blanks and commas alone clear the tag before them, and the empty text clears the two tags of
    // the third round.
    for (const QString& text :
         {QStringLiteral("neu"), QStringLiteral(" , ,"), QStringLiteral("b, a"), QString()}) {
        retype("tags", text);
        QTest::keyClick(child("tags"), Qt::Key_Return);
        EXPECT_EQ(document(id).tags, FieldCopies::parsedTags(text)) << text.toStdString();
    }
}

TEST_F(InspectorTest, HidingSavesPendingTagsAtOnceAndNothingLater) {
    const qint64 id = add({});
    show(id);
    countUpdates();
    retype("tags", QStringLiteral("eilig"));
    window->hide();
    // There is no waiting between hiding and reading, so the save has to happen inside the hide
    // itself. The count after the wait then shows that the autosave started by typing does not
    // write the same tags again.
    EXPECT_EQ(document(id).tags, QStringList{QStringLiteral("eilig")});
    waitPastAutosave();
    EXPECT_EQ(updates(id), 1);
}

TEST_F(InspectorTest, AnotherDocumentGetsItsOwnCopiesAfterThePreviousTagsAreSaved) {
    const qint64 first = add({.name = QStringLiteral("Erstes")});
    const qint64 second = add({.name = QStringLiteral("Zweites"), .tags = {QStringLiteral("b")}});
    show(first);
    countUpdates();
    retype("tags", QStringLiteral("a"));
    retype("name", QStringLiteral("Umbenannt"));
    // The edits belong to the first document but sit in fields that are about to show the second.
    // They have to be stored under the first id before the fields are filled, or they would be
    // lost or land in the wrong document.
    inspector->setDocument(document(second));
    EXPECT_EQ(document(first).tags, QStringList{QStringLiteral("a")});
    // The typed name goes with the tags, then the new document's values replace the copies.
    EXPECT_EQ(document(first).name, QStringLiteral("Umbenannt"));
    EXPECT_EQ(child<QLineEdit>("name")->text(), QStringLiteral("Zweites"));
    EXPECT_EQ(child<QLineEdit>("tags")->text(), QStringLiteral("b"));
    waitPastAutosave();
    // Tags and name are two separate writes, hence two updates of the first document. The second
    // has none, because filling the fields with its values is not an edit.
    EXPECT_EQ(updates(first), 2);
    EXPECT_EQ(updates(second), 0);

    // A fresh value of the same document leaves the copies as they are.
    retype("name", QStringLiteral("Getippt"));
    // The rename goes past the inspector and the reload brings it back through the handler of
    // show(). The document held by the inspector follows, while the field keeps the user's text
    // because it differed from the stored name already.
    library->rename(second, QStringLiteral("Anderswo umbenannt"));
    model->reloadAll();
    EXPECT_EQ(inspector->document().name, QStringLiteral("Anderswo umbenannt"));
    EXPECT_EQ(child<QLineEdit>("name")->text(), QStringLiteral("Getippt"));
}

// A value stored meanwhile by another road (the menu's rename, a second window) shows in a field the user
// has not touched, so that letting go of the document never writes back the value it held before; a
// field the user has changed keeps what was typed and saves it.
TEST_F(InspectorTest, AnUntouchedFieldShowsTheValueStoredMeanwhileAndNeverWritesTheOldOneBack) {
    const double july = afternoonOf(QDate(2024, 7, 1));
    // Each case changes one stored value behind the inspector's back and then checks that this
    // value outlives the save made on leaving the document. The date has two cases, one for
    // another day and one for a date removed.
    const struct {
        const char* field;
        std::function<void(Library&, qint64)> storeElsewhere;
        std::function<void(const LibraryDocument&)> expectStored;
    } cases[] = {
        {"name", [](Library& l, qint64 id) { l.rename(id, QStringLiteral("Anderswo umbenannt")); },
         [](const LibraryDocument& d) { EXPECT_EQ(d.name, QStringLiteral("Anderswo umbenannt")); }},
        {"tags", [](Library& l, qint64 id) { l.setTags(id, {QStringLiteral("neu")}); },
         [](const LibraryDocument& d) { EXPECT_EQ(d.tags, QStringList{QStringLiteral("neu")}); }},
        {"comment", [](Library& l, qint64 id) { l.setComment(id, QStringLiteral("von anderswo")); },
         [](const LibraryDocument& d) { EXPECT_EQ(d.comment, QStringLiteral("von anderswo")); }},
        {"correspondent",
         [](Library& l, qint64 id) {
             l.db().run("UPDATE documents SET correspondent = 'Finanzamt' WHERE id = ?", {id});
         },
         [](const LibraryDocument& d) { EXPECT_EQ(d.correspondent, QStringLiteral("Finanzamt")); }},
        {"docDate",
         [july](Library& l, qint64 id) { l.db().run("UPDATE documents SET doc_date = ? WHERE id = ?", {july, id}); },
         [july](const LibraryDocument& d) {
             ASSERT_TRUE(d.docDate);
             EXPECT_DOUBLE_EQ(*d.docDate, july);
         }},
        {"no docDate",
         [](Library& l, qint64 id) { l.db().run("UPDATE documents SET doc_date = NULL WHERE id = ?", {id}); },
         [](const LibraryDocument& d) { EXPECT_EQ(d.docDate, std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const qint64 id = addComplete();
        const qint64 other = add({.name = QStringLiteral("Anderes")});
        show(id);
        // The user edits another field of the same section meanwhile, which is saved too.
        retype("documentType", QStringLiteral("Bescheid"));
        // By now the type has been edited, so its section has to be saved on leaving. Sender and
        // date share that section: if the save took the values the inspector first read,
        // \"Stadtwerke\" would overwrite the \"Finanzamt\" stored here, although the user touched
        // neither.
        c.storeElsewhere(*library, id);
        model->reloadAll();
        const LibraryDocument now = document(id);
        EXPECT_EQ(child<QLineEdit>("name")->text(), now.name);
        EXPECT_EQ(child<QLineEdit>("tags")->text(), now.tags.join(QStringLiteral(", ")));
        // The comment is compared through the copies, not the text field, because the field would
        // return the stored line break in another form.
        EXPECT_EQ(inspector->copies().comment, now.comment);
        EXPECT_EQ(child<QLineEdit>("correspondent")->text(), now.correspondent);
        EXPECT_EQ(child<QCheckBox>("hasDocDate")->isChecked(), now.docDate.has_value());
        EXPECT_EQ(inspector->copies().chosenDate(), now.docDate);
        // The button for the document data is left out of these checks, as the edited type rightly
        // keeps it on offer.
        EXPECT_FALSE(offers("saveName"));
        EXPECT_FALSE(offers("saveTags"));
        EXPECT_FALSE(offers("saveComment"));

        // Moving to another document saves what is pending. The wait after it gives a late
        // autosave the chance to write an old value back, so the checks below cover both.
        inspector->setDocument(document(other));
        waitPastAutosave();
        const LibraryDocument stored = document(id);
        c.expectStored(stored);
        EXPECT_EQ(stored.documentType, QStringLiteral("Bescheid"));
        EXPECT_EQ(model->errorMessage(), std::nullopt);
    }
}

// Every edit of name and document data is written for its document at each moment the inspector lets
// go of it: another document, the inspector hidden, the library closing.
TEST_F(InspectorTest, PendingNameAndDocumentDataAreSavedWhenTheInspectorLetsGoOfTheDocument) {
    // The closing of the library is played by its signal alone. The library itself stays open, so
    // the result can be read back in the same way for all three moments.
    const struct {
        const char* moment;
        std::function<void(InspectorTest&, qint64 other)> letGo;
    } moments[] = {
        {"another document",
         [](InspectorTest& t, qint64 other) { t.inspector->setDocument(t.document(other)); }},
        {"hidden", [](InspectorTest& t, qint64) { t.window->hide(); }},
        {"library closing", [](InspectorTest& t, qint64) { emit t.model->libraryWillClose(); }},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.moment);
        const qint64 id = addComplete(QStringLiteral("Vorher"));
        const qint64 other = add({.name = QStringLiteral("Anderes")});
        show(id);
        retype("name", QStringLiteral("Nachher"));
        retype("correspondent", QStringLiteral("Finanzamt"));
        retype("documentType", QStringLiteral("Bescheid"));
        child<QDateEdit>("docDate")->setDate(QDate(2024, 7, 1));
        moment.letGo(*this, other);

        const LibraryDocument saved = document(id);
        EXPECT_EQ(saved.name, QStringLiteral("Nachher"));
        EXPECT_EQ(saved.correspondent, QStringLiteral("Finanzamt"));
        EXPECT_EQ(saved.documentType, QStringLiteral("Bescheid"));
        ASSERT_TRUE(saved.docDate);
        // The stored date was the third of June at 14:37:12 and a fraction. The picker supplies
        // just the day, so the result is the first of July at that same time.
        EXPECT_DOUBLE_EQ(*saved.docDate, afternoonOf(QDate(2024, 7, 1)));
        // The other document is checked too, since the pending values must not be carried over to
        // the one shown next.
        EXPECT_EQ(document(other).name, QStringLiteral("Anderes"));
        EXPECT_EQ(document(other).correspondent, QString());
    }

    // A date switched off goes as well; a blank name is never saved, and asks nothing.
    const qint64 dated = addComplete(QStringLiteral("Datiert"));
    const qint64 other = add({.name = QStringLiteral("Anderes")});
    show(dated);
    child<QCheckBox>("hasDocDate")->click();
    retype("name", QStringLiteral(" \t"));
    // Leaving a document differs from pressing Return here: a blank name is dropped silently and
    // the old one stays, because a message about a document no longer shown would help nobody. The
    // date switched off in the same visit is stored nonetheless.
    inspector->setDocument(document(other));
    EXPECT_EQ(document(dated).docDate, std::nullopt);
    EXPECT_EQ(document(dated).name, QStringLiteral("Datiert"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(InspectorTest, ReturnInSenderOrTypeSavesTheDocumentDataAndTheAutosaveLeavesThemToIt) {
    const qint64 id = addComplete();
    show(id);
    // The tags' autosave writes the tags only: name and document data wait for their save.
    retype("name", QStringLiteral("Getippt"));
    retype("correspondent", QStringLiteral("Versorger"));
    retype("tags", QStringLiteral("neu"));
    // The stored tags tell that the autosave has run. Name and sender were typed before it, so if
    // it wrote more than the tags, their new values would be in the database now.
    ASSERT_TRUE(waitUntil([&] { return document(id).tags == QStringList{QStringLiteral("neu")}; }));
    EXPECT_EQ(document(id).name, QStringLiteral("Rechnung"));
    EXPECT_EQ(document(id).correspondent, QStringLiteral("Stadtwerke"));

    QTest::keyClick(child("correspondent"), Qt::Key_Return);
    settleBackgroundWork();
    EXPECT_EQ(document(id).correspondent, QStringLiteral("Versorger"));
    EXPECT_FALSE(offers("saveDocumentData"));
    retype("documentType", QStringLiteral("Abschlag"));
    QTest::keyClick(child("documentType"), Qt::Key_Return);
    EXPECT_EQ(document(id).documentType, QStringLiteral("Abschlag"));
    // The name typed at the start is still unsaved after two saves of the document data, so Return
    // in that section writes its own fields and leaves the name alone.
    EXPECT_EQ(document(id).name, QStringLiteral("Rechnung"));
}

TEST_F(InspectorTest, TheCommentIsSavedByButtonAutomaticallyAndForThePreviousDocument) {
    const qint64 first = add({.name = QStringLiteral("Erstes")});
    const qint64 second = add({.name = QStringLiteral("Zweites")});
    setColumn(second, "comment", QStringLiteral("bleibt"));
    show(first);
    QTest::keyClicks(child("comment"), QStringLiteral("Notiz"));
    button("saveComment")->click();
    EXPECT_EQ(document(first).comment, QStringLiteral("Notiz"));

    // The text goes on where the cursor stood after \"Notiz\". A save that filled the field again
    // could move the cursor, and the words would then end up in front.
    QTest::keyClicks(child("comment"), QStringLiteral(" mehr"));
    ASSERT_TRUE(waitUntil([&] { return document(first).comment == QLatin1String("Notiz mehr"); }));

    QTest::keyClicks(child("comment"), QStringLiteral("!"));
    inspector->setDocument(document(second));
    EXPECT_EQ(document(first).comment, QStringLiteral("Notiz mehr!"));
    EXPECT_EQ(child<QPlainTextEdit>("comment")->toPlainText(), QStringLiteral("bleibt"));
    // The exclamation mark had started an autosave just before the change of document. Were it
    // still running, it would write into the document shown now.
    waitPastAutosave();
    EXPECT_EQ(document(second).comment, QStringLiteral("bleibt"));
}

TEST_F(InspectorTest, TheDateToggleProposesTheAddedDayAndSavingStoresTheChoice) {
    const double added = afternoonOf(QDate(2023, 11, 20));
    const qint64 undated = add({.addedAt = added});
    show(undated);
    auto* toggle = child<QCheckBox>("hasDocDate");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(shows("docDate"));
    toggle->click();
    EXPECT_TRUE(shows("docDate"));
    EXPECT_EQ(child<QDateEdit>("docDate")->date(), QDate(2023, 11, 20));
    ASSERT_TRUE(offers("saveDocumentData"));
    button("saveDocumentData")->click();
    // The comparison is exact: switching the date on takes over the whole time of adding,
    // including the time of day, although the picker shows just its day.
    EXPECT_EQ(document(undated).docDate, added);

    const qint64 dated = addComplete();
    // The controls are kept when another document is set, so the toggle fetched above is still
    // valid and now shows the state of the new document.
    inspector->setDocument(document(dated));
    ASSERT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(shows("docDate"));
    button("saveDocumentData")->click();
    EXPECT_EQ(document(dated).docDate, std::nullopt);
    EXPECT_EQ(document(dated).correspondent, QStringLiteral("Stadtwerke"));
}

TEST_F(InspectorTest, AnotherDayKeepsTheStoredTimeOfDayAndTheTextsAreStoredAsTyped) {
    const qint64 id = addComplete();
    show(id);
    auto* picker = child<QDateEdit>("docDate");
    picker->setDate(QDate(2024, 6, 10));
    EXPECT_TRUE(offers("saveDocumentData"));
    // Back on the stored day there is nothing to save. The picker knows no time of day, so this
    // works because the comparison does not take the missing time for a change.
    picker->setDate(QDate(2024, 6, 3));
    EXPECT_FALSE(offers("saveDocumentData"));

    picker->setDate(QDate(2024, 6, 10));
    // Two blanks are stored as they are. Sender and type are not trimmed, unlike the name.
    retype("correspondent", QStringLiteral("  "));
    button("saveDocumentData")->click();
    settleBackgroundWork();
    const LibraryDocument saved = document(id);
    ASSERT_TRUE(saved.docDate);
    EXPECT_DOUBLE_EQ(*saved.docDate, afternoonOf(QDate(2024, 6, 10)));
    EXPECT_EQ(saved.correspondent, QStringLiteral("  "));
    EXPECT_EQ(saved.documentType, QStringLiteral("Rechnung"));
    EXPECT_FALSE(offers("saveDocumentData"));
}

// A click on the date field's frame, which Qt takes for its up button, and the wheel over it while it
// lacks the keyboard leave the day alone; its arrow opens the calendar and the arrow keys step the day.
// (The program's main window keeps the guard for the whole run.)
TEST_F(InspectorTest, AClickOrTheWheelOnTheDateFieldNeverChangesTheDay) {
    const FieldValueGuard guard;
    const qint64 id = addComplete();
    show(id);
    window->activateWindow();
    // The checks on focus and on the wheel need an active window, since a widget in an inactive
    // one does not have the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* picker = child<QDateEdit>("docDate");
    const int w = picker->width(), h = picker->height();
    const auto day = [&] { return picker->date().toString(Qt::ISODate); };
    // The points lie on the frame and just inside it, worked out from the real size of the field,
    // with one in the text for comparison. The long press is there because a spin box goes on
    // stepping while its button is held down.
    const struct {
        const char* name;
        QPoint at;
        int heldMs;
    } presses[] = {
        {"top edge", {w / 2, 0}, 0},        {"second row from the top", {w / 3, 1}, 0},
        {"bottom edge", {w / 2, h - 1}, 0}, {"second row from the bottom", {w / 3, h - 2}, 0},
        {"left edge", {0, h / 2}, 0},       {"top edge, held", {w / 2, 1}, 700},
        {"in the text", {w / 4, h / 2}, 0},
    };
    for (const auto& press : presses) {
        QTest::mousePress(picker, Qt::LeftButton, {}, press.at);
        if (press.heldMs > 0) QTest::qWait(press.heldMs);
        QTest::mouseRelease(picker, Qt::LeftButton, {}, press.at);
        // A quick second click reaches a widget as a double click, which is a separate event, so
        // it has to leave the day alone as well.
        QTest::mouseDClick(picker, Qt::LeftButton, {}, press.at);
        EXPECT_EQ(day(), "2024-06-03") << press.name;
        EXPECT_FALSE(offers("saveDocumentData")) << press.name;
    }
    EXPECT_TRUE(picker->hasFocus());
    // A click on the frame at the text's start selects the day, which typing replaces.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(1, h / 2));
    QTest::keyClicks(picker, "21");
    EXPECT_EQ(day(), "2024-06-21");
    // Puts the stored day back, so that the wheel and key checks start from an unchanged field.
    picker->setDate(QDate(2024, 6, 3));

    // The wheel steps the day only while the field has the keyboard.
    const auto wheel = [&] {
        const QPoint middle(w / 4, h / 2);
        // One notch of the wheel upwards, sent straight to the field with empty pixel delta and no
        // button held. Sending it directly makes the result independent of where the real pointer
        // is.
        QWheelEvent event(middle, picker->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &event);
    };
    // Moves the keyboard away from the date field, which still had it from the clicks and the
    // typing.
    child<QLineEdit>("name")->setFocus();
    wheel();
    EXPECT_EQ(day(), "2024-06-03");
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    // Any change of the date will do here, because the part that the key steps depends on where
    // the cursor stands in the text.
    EXPECT_NE(day(), "2024-06-03");
    EXPECT_TRUE(offers("saveDocumentData"));

    // The arrow still opens the calendar.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(w - 6, h / 2));
    // The calendar is a popup window. It is closed again so that it does not catch the input of
    // later tests.
    ASSERT_TRUE(QApplication::activePopupWidget());
    QApplication::activePopupWidget()->close();
}

// What appears while the user types or saves (a save button, the first tag's chip, the date field) has
// its room already, so that nothing below it moves under the pointer.
TEST_F(InspectorTest, NothingMovesWhileTheUserTypesTicksOrSaves) {
    const qint64 id = add({.name = "Brief"});
    show(id);
    // Where each control lies in the inspector's content.
    const auto places = [&] {
        QStringList lines;
        for (const char* name : {"name", "tags", "comment", "rating", "correspondent", "documentType",
                                 "hasDocDate", "showText", "reextractText", "reveal"})
            lines << QStringLiteral("%1 %2").arg(name).arg(
                child(name)->mapTo(inspector->widget(), QPoint()).y());
        return lines;
    };
    settleBackgroundWork();
    const QStringList before = places();
    // The steps build on each other and their order matters: the chip appears through the autosave
    // of the tag typed before it, and the two saves at the end need the edits made above. Those
    // last steps name nothing that appears, since they make a button go away.
    const struct {
        const char* name;
        std::function<void()> act;
        const char* shown;  // what came, or empty
    } steps[] = {
        {"typing a name", [&] { QTest::keyClicks(child<QLineEdit>("name"), "X"); }, "saveName"},
        {"typing a tag", [&] { QTest::keyClicks(child<QLineEdit>("tags"), "Amt"); }, "saveTags"},
        {"the tag saved by itself", [&] { waitPastAutosave(); }, "tagChips"},
        {"typing a comment", [&] { QTest::keyClicks(child<QPlainTextEdit>("comment"), "Kurz"); },
         "saveComment"},
        {"typing a sender", [&] { QTest::keyClicks(child<QLineEdit>("correspondent"), "Amt"); },
         "saveDocumentData"},
        {"ticking the date", [&] { child<QCheckBox>("hasDocDate")->click(); }, "docDate"},
        {"saving the name", [&] { button("saveName")->click(); }, ""},
        {"saving the document data", [&] { button("saveDocumentData")->click(); }, ""},
    };
    for (const auto& step : steps) {
        step.act();
        settleBackgroundWork();
        if (*step.shown) {
            EXPECT_TRUE(shows(step.shown)) << step.name;
        }
        // The comparison is with the places at the start and not with the previous step, so small
        // shifts cannot add up unnoticed.
        EXPECT_EQ(places(), before) << step.name;
    }
    EXPECT_EQ(document(id).tags, QStringList{"Amt"});
}

// An OCR that ends while its document is shown brings the quality section into room it had already; the
// sections below stay, also when the OCR fails, until another document is shown.
TEST_F(InspectorTest, TheSectionsBelowTheOCRQualityStayWhenTheOCREnds) {
    const qint64 scan = add({.name = "Scan"});
    const qint64 other = add({.name = "Brief"});
    setColumn(scan, "ocr_status", QStringLiteral("pending"));
    show(scan);
    settle();
    const auto places = [&] {
        QStringList lines;
        for (const char* name : {"showText", "reextractText", "reveal"})
            lines << QStringLiteral("%1 %2").arg(name).arg(
                child(name)->mapTo(inspector->widget(), QPoint()).y());
        return lines;
    };
    // The places are taken while the OCR is still pending, so the room for the quality has to be
    // there before there is any quality to show.
    const QStringList before = places();
    const struct {
        const char* status;
        SQLValue confidence;
        bool quality;
    } outcomes[] = {{"done", 0.93, true}, {"failed", SQLValue(), false}};
    for (const auto& outcome : outcomes) {
        SCOPED_TRACE(outcome.status);
        // Starts each round from a pending OCR again and hands the document over directly, without
        // a reload. The second round thus begins with the same document as the first, and its
        // failed outcome comes with no confidence, so the section stays hidden while its room
        // remains.
        setColumn(scan, "ocr_status", QStringLiteral("pending"));
        inspector->setDocument(document(scan));
        setColumn(scan, "ocr_status", QString::fromLatin1(outcome.status));
        setColumn(scan, "ocr_confidence", outcome.confidence);
        setColumn(scan, "char_count", 480);
        inspector->setDocument(document(scan));
        settle();
        EXPECT_EQ(shows("ocrConfidence"), outcome.quality);
        EXPECT_EQ(places(), before);
    }
    // Another document has no room for a quality it does not get.
    setColumn(other, "char_count", 480);
    inspector->setDocument(document(other));
    settle();
    EXPECT_FALSE(child("ocrConfidence")->isVisibleTo(inspector));
    // The last line of the list has the form \"reveal 640\", and the part after the blank is its
    // height. Without the reserved room the same button lies higher up in the other document.
    EXPECT_LT(child("reveal")->mapTo(inspector->widget(), QPoint()).y(),
              before.last().section(' ', 1).toInt());
}

TEST_F(InspectorTest, PendingTagsAreWrittenBeforeTheLibraryClosesAndNeverIntoTheNextOne) {
    const qint64 id = add({});
    show(id);
    retype("tags", QStringLiteral("vor dem Schließen"));
    // The path has to be read now, as the library is released two lines below.
    const QString root = library->rootURL();
    model->closeLibrary();
    // Gives up the fixture's own hold on the library, so that the check opens it afresh from disk
    // and sees what was really written before closing. From here on the handler of show() finds no
    // library and leaves the inspector as it is.
    library.reset();
    {
        Library reopened(root);
        EXPECT_EQ(reopened.document(id)->tags, QStringList{QStringLiteral("vor dem Schließen")});
    }

    // Shown again while another library is open, whose document has the same id: the copies of the
    // closed library's document go nowhere.
    window->hide();
    const QString other = makeClosedLibrary(dir.file(QStringLiteral("Andere")));
    // Opening runs on its own, so the test waits for its end before asking for the library.
    model->openLibrary(other, false);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->library());
    window->show();
    // The inspector still holds the document of the closed library, and its id exists in the open
    // one too. The id alone therefore cannot decide where to save; the tags typed here must not
    // reach the document that happens to share it.
    retype("tags", QStringLiteral("fremd"));
    window->hide();
    EXPECT_EQ(model->library()->document(id)->tags, QStringList());
}

TEST_F(InspectorTest, FailedSavesReachTheErrorMessageAndFailedQuickActionsAreDropped) {
    const qint64 id = add({.tags = {QStringLiteral("alt")}});
    show(id);
    // The trigger makes every update of a document row on this connection fail, whatever column it
    // sets. Reading still works, so the stored values can be compared afterwards.
    library->db().exec(
        QStringLiteral("CREATE TEMP TRIGGER locked BEFORE UPDATE ON documents "
                       "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    const struct {
        const char* what;
        std::function<void()> save;
    } saves[] = {
        {"name",
         [&] {
             retype("name", QStringLiteral("Neu"));
             QTest::keyClick(child("name"), Qt::Key_Return);
         }},
        {"tags",
         [&] {
             retype("tags", QStringLiteral("neu"));
             button("saveTags")->click();
         }},
        {"document data",
         [&] {
             retype("documentType", QStringLiteral("Vertrag"));
             button("saveDocumentData")->click();
         }},
    };
    for (const auto& save : saves) {
        // The message is cleared before each save, as one left from the round before would pass
        // for the new failure.
        model->clearError();
        save.save();
        ASSERT_TRUE(model->errorMessage()) << save.what;
        EXPECT_TRUE(model->errorMessage()->contains(QStringLiteral(
            "Die Änderung passt nicht zum Inhalt der Datenbank der Bibliothek und wurde nicht gespeichert.")))
            << save.what << " " << model->errorMessage()->toStdString();
    }
    // The failed tag save was rolled back whole; the copies keep what was typed.
    EXPECT_EQ(document(id).tags, QStringList{QStringLiteral("alt")});
    EXPECT_TRUE(offers("saveTags"));

    model->clearError();
    child<RatingStars>("rating")->star(4)->click();
    // The signal is sent by hand so that the menu fills in its entries without being opened on the
    // screen. The first entry moves the document to the inbox, which fails at the trigger just as
    // the rating does, but without a message.
    Q_EMIT child<QMenu>("placementMenu")->aboutToShow();
    child<QMenu>("placementMenu")->actions().first()->trigger();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(document(id).rating, 0);
}

TEST_F(InspectorTest, ThePlacementShowsWhereTheDocumentLiesAndFilesItOrMovesItToTheInbox) {
    const qint64 taxes = addGroup(QStringLiteral("Steuer"));
    const qint64 year = addGroup(QStringLiteral("2024"), taxes);
    // The symbol follows the state, the path follows the folder. A document in the trash shows the
    // folder it came from, and one without a folder reads as the inbox but keeps the folder
    // symbol.
    const struct {
        DocumentState state;
        std::optional<qint64> folder;
        QString symbol;
        QString path;
    } cases[] = {
        {DocumentState::inbox, std::nullopt, "tray", "Posteingang"},
        {DocumentState::filed, year, "folder", "Steuer › 2024"},
        {DocumentState::trash, taxes, "folder", "Steuer"},
        {DocumentState::trash, std::nullopt, "folder", "Posteingang"},
    };
    // The ids run parallel to the cases, so the same index gives a document and what is expected
    // of it.
    std::vector<qint64> ids;
    for (const auto& c : cases) ids.push_back(add({.state = c.state, .folder = c.folder}));
    show(ids.front());
    auto* placement = child<PlacementButton>("placement");
    for (size_t i = 0; i < ids.size(); ++i) {
        inspector->setDocument(document(ids[i]));
        EXPECT_EQ(placement->symbol(), cases[i].symbol);
        EXPECT_EQ(placement->path(), cases[i].path);
    }

    auto* menu = child<QMenu>("placementMenu");
    Q_EMIT menu->aboutToShow();
    QStringList entries;
    // A separator has no text of its own worth comparing, so a dash stands for it in the list.
    for (const QAction* action : menu->actions()) entries << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(entries, (QStringList{"Posteingang", "—", "Steuer", "Steuer › 2024"}));
    // A group's entry files the document through the model.
    menu->actions().last()->trigger();
    // The document shown last lies in the trash without a folder, so choosing a group here also
    // takes it out of the trash.
    EXPECT_EQ(document(ids.back()).state, DocumentState::filed);
    EXPECT_EQ(document(ids.back()).folderID, year);

    // Moving to the inbox, also for a document that lies there already.
    for (const qint64 id : {ids[1], ids[0]}) {
        inspector->setDocument(document(id));
        setColumn(id, "modified_at", 1000.0);
        Q_EMIT menu->aboutToShow();
        menu->actions().first()->trigger();
        settleBackgroundWork();
        EXPECT_EQ(document(id).state, DocumentState::inbox);
        EXPECT_EQ(document(id).folderID, std::nullopt);
        EXPECT_GT(document(id).modifiedAt, 1000.0);
        EXPECT_EQ(placement->path(), QStringLiteral("Posteingang"));
    }
}

TEST_F(InspectorTest, WithoutGroupsThePlacementMenuOffersANewGroup) {
    show(add({}));
    auto* menu = child<QMenu>("placementMenu");
    Q_EMIT menu->aboutToShow();
    QStringList entries;
    for (const QAction* action : menu->actions()) entries << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(entries, (QStringList{"Posteingang", "—", "Neue Gruppe anlegen …"}));
}

TEST_F(InspectorTest, AStarSetsTheRatingAndTheStarOfTheRatingClearsIt) {
    const qint64 id = add({});
    show(id);
    auto* rating = child<RatingStars>("rating");
    EXPECT_EQ(rating->summary()->text(), QStringLiteral("0 von 5 Sternen"));
    // The pairs are the star clicked and the rating expected, in this order on one document. The
    // second click on star 3 clears it to 0. Going from 5 to 1 shows that a lower star sets its
    // own value and does not clear.
    for (const auto& [star, expected] :
         {std::pair{3, 3}, std::pair{3, 0}, std::pair{5, 5}, std::pair{1, 1}}) {
        rating->star(star)->click();
        settleBackgroundWork();
        EXPECT_EQ(document(id).rating, expected);
        EXPECT_EQ(rating->summary()->text(), QStringLiteral("%1 von 5 Sternen").arg(expected));
        for (int n = 1; n <= 5; ++n) {
            // Just the star of the rating itself is checked, not those below it: with a rating of
            // 3 the stars 1 and 2 are off. With a rating of 0 no star matches, so all five are
            // off.
            EXPECT_EQ(rating->star(n)->isChecked(), n == expected);
            EXPECT_EQ(rating->star(n)->accessibleDescription(),
                      n == expected ? QStringLiteral("ausgewählt") : QStringLiteral("nicht ausgewählt"));
        }
    }
    EXPECT_EQ(rating->star(2)->accessibleName(), QStringLiteral("Bewertung 2 von 5 Sternen"));
    // Two clicks before the lists come back: the second acts on what the first stored.
    rating->star(4)->click();
    EXPECT_EQ(rating->summary()->text(), QStringLiteral("4 von 5 Sternen"));
    rating->star(4)->click();
    settleBackgroundWork();
    EXPECT_EQ(document(id).rating, 0);
}

TEST_F(InspectorTest, TheStoredFactsFollowEveryReload) {
    const qint64 id = add({.text = QStringLiteral("x")});
    show(id);
    EXPECT_FALSE(shows("ocrConfidence"));
    EXPECT_FALSE(child<QLabel>("ocrCharacters")->isVisibleTo(inspector));
    setColumn(id, "ocr_status", QStringLiteral("done"));
    setColumn(id, "ocr_confidence", 0.873);
    model->reloadAll();
    EXPECT_TRUE(shows("ocrConfidence"));
    // The bar counts in thousandths, so 0.873 becomes 873, while the label rounds to whole percent
    // and joins number and sign with a no-break space. The single character counted below comes
    // from the text \"x\".
    EXPECT_EQ(child<QProgressBar>("ocrConfidence")->value(), 873);
    EXPECT_EQ(child<QLabel>("ocrPercent")->text(), QStringLiteral("87\u00A0%"));
    EXPECT_EQ(child<QLabel>("ocrCharacters")->text(), QStringLiteral("1 Zeichen erkannt"));
    // The status remains done but the confidence is now null. The bar gives way to the note, so
    // the quality section depends on the value and not on the status alone.
    setColumn(id, "ocr_confidence", SQLValue());
    model->reloadAll();
    EXPECT_FALSE(shows("ocrConfidence"));
    EXPECT_TRUE(shows("ocrNote"));

    QStringList titles;
    // The search also returns labels that are hidden, so the list covers the sections whether or
    // not they show for this document.
    for (const QLabel* title : inspector->findChildren<QLabel*>(QStringLiteral("sectionTitle")))
        titles << title->text();
    EXPECT_EQ(titles, (QStringList{"ABLAGE", "NAME", "STICHWÖRTER", "KOMMENTAR", "BEWERTUNG", "DOKUMENTDATEN",
                                   "METADATEN", "OCR-QUALITÄT", "TEXT", "AKTIONEN"}));
}

TEST_F(InspectorTest, TheExtractedTextIsReadWhenSwitchedOnAndCutToItsLimit) {
    const qint64 plain = add({.text = QStringLiteral("Hallo Welt")});
    const qint64 empty = add({});
    // The word and its blank make five characters, and the extra repetition takes the text past
    // the limit whatever the remainder. Were the limit 1000, it would be 201 times 5, or 1005
    // characters.
    const QString words = QStringLiteral("Wort ").repeated(DocumentFacts::displayedTextLimit / 5 + 1);
    const qint64 longText = add({.text = words});
    show(plain);
    auto* toggle = child<QCheckBox>("showText");
    auto* display = child<FullTextView>("fullText");
    const struct {
        qint64 id;
        qsizetype length;
        QString shown;
    } cases[] = {
        {plain, 10, QStringLiteral("Hallo Welt")},
        {empty, 0, QStringLiteral("Für dieses Dokument wurde kein Text extrahiert.")},
        {longText, DocumentFacts::displayedTextLimit, words.left(DocumentFacts::displayedTextLimit)},
    };
    for (const auto& c : cases) {
        inspector->setDocument(document(c.id));
        // Another document switches the text off.
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_TRUE(inspector->fullText().isEmpty());
        toggle->click();
        // The text is read after the click and not with the document, so the display appears some
        // time later and has to be waited for.
        ASSERT_TRUE(waitUntil([&] { return display->isVisibleTo(inspector); }));
        // The text held and the text displayed are checked apart, because for a document without
        // text the first stays empty while the second shows a sentence saying so.
        EXPECT_EQ(inspector->fullText().size(), c.length);
        // The texts are compared inside EXPECT_TRUE so that a failure prints the first 60
        // characters and not the whole long text.
        EXPECT_TRUE(display->text() == c.shown) << display->text().left(60).toStdString();
    }
    toggle->click();
    EXPECT_FALSE(display->isVisibleTo(inspector));
}

TEST_F(InspectorTest, BesideTheDocumentPaneTheInspectorSavesWhenTheSelectionMovesOrItGoes) {
    const qint64 a = add({.name = QStringLiteral("A")});
    const qint64 b = add({.name = QStringLiteral("B")});
    // The selection comes before the column is built, because the inspector looked up there
    // belongs to the pane of a single selected document.
    select({a});
    DetailView& view = showColumn();
    ASSERT_TRUE(inspector && inspector->isVisible());
    EXPECT_EQ(inspector->width(), DocumentInfoView::columnWidth);

    // Another single document: the same inspector, the previous document's tags saved first.
    retype("tags", QStringLiteral("fuer A"));
    select({b});
    // The inspector is kept across the change of selection, so saving cannot be left to its
    // destruction. The pointer stays valid for the checks that follow.
    EXPECT_EQ(view.documentPane()->inspector(), inspector);
    EXPECT_EQ(document(a).tags, QStringList{QStringLiteral("fuer A")});
    EXPECT_EQ(child<QLineEdit>("name")->text(), QStringLiteral("B"));

    // Switched off, and the pane replaced by the one for several documents.
    retype("tags", QStringLiteral("fuer B"));
    model->setShowInspector(false);
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_EQ(document(b).tags, QStringList{QStringLiteral("fuer B")});
    model->setShowInspector(true);
    settle();
    retype("tags", QStringLiteral("noch einmal"));
    // The pane for one document gives way here, and the inspector with it. The checks after this
    // line therefore go through the library and the column, not through the old pointer.
    select({a, b});
    EXPECT_EQ(view.content(), DetailView::Content::multiSelection);
    EXPECT_EQ(document(b).tags, QStringList{QStringLiteral("noch einmal")});
}

TEST_F(InspectorTest, ACommentWrittenOnASearchHitIsSavedAndDeletedAgain) {
    const qint64 id = add({.name = QStringLiteral("Strom"), .text = QStringLiteral("Stromrechnung Juni")});
    model->setSearchText(QStringLiteral("Stromrechnung"));
    model->performSearch();
    // The search runs in the background, so the document is selected once its hit has arrived.
    ASSERT_TRUE(waitUntil([&] { return model->searchHits().size() == 1; }));
    select({id});
    DetailView& view = showColumn();
    ASSERT_TRUE(inspector);
    auto* comment = child<QPlainTextEdit>("comment");

    QTest::keyClicks(comment, QStringLiteral("bezahlt"));
    ASSERT_TRUE(waitUntil([&] { return document(id).comment == QLatin1String("bezahlt"); }));
    // After the write the reload still has to reach both the inspector and the pane. Then the save
    // button is gone and the pane's own label shows the new comment.
    settle();
    EXPECT_FALSE(offers("saveComment"));
    EXPECT_EQ(labelText(*view.documentPane(), "comment"), QStringLiteral("bezahlt"));

    comment->selectAll();
    QTest::keyClick(comment, Qt::Key_Delete);
    // The deletion has no button or Return behind it, so the empty comment has to be stored by the
    // autosave. An empty text counts as an edit like any other.
    waitPastAutosave();
    settle();
    EXPECT_EQ(document(id).comment, QString());
    EXPECT_FALSE(offers("saveComment"));
    EXPECT_EQ(labelText(*view.documentPane(), "comment"), QString());
}
