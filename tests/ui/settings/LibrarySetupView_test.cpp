/*
 * Checks the page on which the user chooses, creates, opens or adopts a library. The tests set a
 * folder, a message or an old library on the model and read what the view makes of it: errors, a
 * single note, the caption of the main button and which buttons are usable. Clicks go back through
 * the model, whose opening and copying finish later, so those tests wait until the library is
 * ready. Folder questions are answered from a queue that a test fills beforehand.
 */
#include "ui/settings/LibrarySetupView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/PermissionsHold.h"
#include "support/Printers.h"
#include "ui/settings/PathField.h"
#include "ui/settings/SymbolLabel.h"

using namespace tessora;

namespace {

// This text appears in the error list, while the one for foreign files appears as a note. Either
// way the main button is disabled.
const QString cloudError =
    "Cloud-Ordner (iCloud, Dropbox, OneDrive, Google Drive) sind für die Datenbank nicht geeignet. Bitte "
    "wählen Sie einen lokalen Ordner.";
const QString foreignWarning =
    "Der Ordner enthält bereits Dateien aus einer früheren oder unvollständigen Bibliothek. Bitte einen "
    "leeren Ordner wählen oder die Datenbank reparieren.";

// The view is built on the base fixture's model and, as a member of the derived struct, is
// destroyed before it.
struct LibrarySetupViewTest : test::ModelFixture {
    std::unique_ptr<LibrarySetupView> view;

    // A fixed size keeps button positions and the shortening of long paths comparable. The model
    // may be prepared before this call or changed after it, as the view follows both.
    LibrarySetupView& show() {
        view = std::make_unique<LibrarySetupView>(*model);
        view->resize(760, 640);
        view->show();
        QApplication::processEvents();
        return *view;
    }
    // Looks a button up by object name, so its caption can be part of what is tested. The name
    // must exist in the view.
    QPushButton& button(const char* name) const {
        auto* found = view->findChild<QPushButton*>(name);
        EXPECT_TRUE(found) << name;
        return *found;
    }
    void click(const char* name) const { QTest::mouseClick(&button(name), Qt::LeftButton); }
    QPushButton& primary() const { return button("primaryAction"); }

    // The texts of the error list, top to bottom.
    QStringList errors() const {
        QStringList texts;
        // A hidden list counts as no errors, whatever labels it may still hold. Only direct
        // children are entries. Symbol and tone are checked in passing, so every test that reads
        // visible errors covers them too.
        const auto* list = view->findChild<QWidget*>("setupErrors");
        if (!list->isVisible()) return texts;
        for (const auto* label : list->findChildren<SymbolLabel*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_EQ(label->symbol(), "exclamationmark.triangle.fill");
            EXPECT_EQ(label->tone(), SymbolLabel::Tone::warning);
            texts << label->text();
        }
        return texts;
    }
    // The one note, absent when none is shown.
    std::optional<QString> note() const {
        // A hidden label gives no value rather than an empty text, so a test can tell "no note"
        // from "a note without words".
        const auto* label = view->findChild<SymbolLabel*>("setupNote");
        if (!label->isVisible()) return std::nullopt;
        EXPECT_EQ(label->symbol(), "info.circle");
        return label->text();
    }
    bool legacyBoxShown() const { return view->findChild<QWidget*>("legacyBox")->isVisible(); }
};

}  // namespace

TEST_F(LibrarySetupViewTest, EachCheckResultShowsItsTextsAndButtons) {
    const QString library = makeClosedLibrary(dir.file("Bibliothek"));
    // A folder with a file but no library in it, which makes it foreign.
    dir.write("Fremd/brief.txt", "Hallo");
    struct Case {
        const char* name;
        QString folder;
        QString primary;
        bool primaryEnabled;
        QStringList errors;
        std::optional<QString> note;
    };
    const Case cases[] = {
        {"new folder", dir.file("Neu"), "Bibliothek anlegen", true, {}, {}},
        {"existing library", library, "Bibliothek öffnen", true, {}, {}},
        {"foreign files", dir.file("Fremd"), "Bibliothek anlegen", false, {}, foreignWarning},
        {"system folder",
         "/usr",
         "Bibliothek anlegen",
         false,
         {"Bitte wählen Sie keinen System- oder Programmordner."},
         {}},
        {"cloud folder", dir.file("Dropbox/tessora"), "Bibliothek anlegen", false, {cloudError}, {}},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One view goes through all the cases, so an error or note left over from the case before
        // would show up here.
        model->setSetupSelectedPath(c.folder);
        // An ordinary user may not write into "/usr" either, which is listed after the first error.
        EXPECT_EQ(errors().mid(0, qMax(1, int(c.errors.size()))), c.errors);
        EXPECT_EQ(note(), c.note);
        EXPECT_EQ(primary().text(), c.primary);
        EXPECT_EQ(primary().isEnabled(), c.primaryEnabled);
        // Errors disable this button, a mere warning doesn't: it stays usable for the folder with
        // foreign files.
        EXPECT_EQ(button("defaultFolder").isEnabled(), c.errors.isEmpty());
        // Choosing another folder is possible whatever the check found.
        EXPECT_TRUE(button("chooseSetupFolder").isEnabled());
        EXPECT_TRUE(button("chooseExistingLibrary").isEnabled());
    }
}

TEST_F(LibrarySetupViewTest, ALibraryWithoutWriteAccessIsListedButCannotBeOpened) {
    const QString library = makeClosedLibrary(dir.file("Gesperrt"));
    // Reading and entering stay allowed, so the library can still be recognised and only writing
    // fails.
    ASSERT_TRUE(QFile::setPermissions(library, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const test::PermissionsHold permissions;
    // Some accounts, such as root, may write regardless of the permissions, and then there would
    // be no error to show.
    if (!permissions.holds()) GTEST_SKIP() << "file permissions do not hold here";
    model->setSetupSelectedPath(library);
    show();
    EXPECT_EQ(errors(), QStringList{"Im Ordner „" + library + "“ fehlt die Schreibberechtigung."});
    // The caption follows what was found in the folder, not whether it can be used: the library is
    // recognised, so it says "open" even while disabled.
    EXPECT_EQ(primary().text(), "Bibliothek öffnen");
    EXPECT_FALSE(primary().isEnabled());
    EXPECT_FALSE(button("defaultFolder").isEnabled());
    // Without write permission the folder's contents could not be deleted when the test cleans up.
    QFile::setPermissions(library, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(LibrarySetupViewTest, ErrorsHideTheMessageAndTheMessageHidesTheWarnings) {
    dir.write("Fremd/brief.txt", "Hallo");
    // This folder causes a warning. The message set next takes its place in the single note, and
    // the warning returns once the message is cleared.
    model->setSetupSelectedPath(dir.file("Fremd"));
    model->setSetupMessage(QStringLiteral("Eine Nachricht"));
    show();
    EXPECT_EQ(note(), "Eine Nachricht");
    model->setSetupMessage(std::nullopt);
    EXPECT_EQ(note(), foreignWarning);

    model->setSetupMessage(QStringLiteral("Eine Nachricht"));
    // Now the folder causes an error, which is shown in the list and leaves the note empty.
    model->setSetupSelectedPath(dir.file("Dropbox/tessora"));
    EXPECT_EQ(errors(), QStringList{cloudError});
    EXPECT_EQ(note(), std::nullopt);
}

// A note or an error list that comes while the user works (files dropped before a library exists,
// another folder) pushes none of the buttons away from the pointer.
TEST_F(LibrarySetupViewTest, MessagesThatComeMoveNoButton) {
    dir.write("Fremd/brief.txt", "Hallo");
    model->setSetupSelectedPath(dir.file("Neu"));
    show();
    // Collects the vertical positions of the four buttons in one string. They are measured within
    // the scrolled content, so a scroll position doesn't affect them.
    const auto buttons = [&] {
        QStringList places;
        for (const char* name :
             {"chooseSetupFolder", "defaultFolder", "chooseExistingLibrary", "primaryAction"})
            places << QString::number(button(name).mapTo(view->widget(), QPoint()).y());
        return places.join(' ');
    };
    const QString before = buttons();
    ASSERT_EQ(note(), std::nullopt);
    model->setSetupMessage(
        QStringLiteral("2 Dateien vorgemerkt: Der Import beginnt, sobald eine Bibliothek "
                       "geöffnet ist."));
    // The layout has to settle first, or the old positions would be measured.
    QApplication::processEvents();
    // Makes sure the note is really there; otherwise unchanged positions would prove nothing.
    ASSERT_TRUE(note());
    EXPECT_EQ(buttons(), before) << "a note";
    model->setSetupMessage(std::nullopt);
    model->setSetupSelectedPath(dir.file("Dropbox/tessora"));
    QApplication::processEvents();
    ASSERT_FALSE(errors().isEmpty());
    EXPECT_EQ(buttons(), before) << "the errors";
}

TEST_F(LibrarySetupViewTest, PathsAreShownWithTheHomeFolderAsTildeAndTheImportFolderBelow) {
    const QString home = QDir::homePath();
    // The home folder becomes a tilde and the slash at the end is dropped. The root folder keeps
    // its slash, as nothing would be left without it.
    EXPECT_EQ(LibrarySetupView::displayedPath(home + "/Dokumente/tessora/"), "~/Dokumente/tessora");
    EXPECT_EQ(LibrarySetupView::displayedPath("/srv/tessora"), "/srv/tessora");
    EXPECT_EQ(LibrarySetupView::displayedPath("/"), "/");

    model->setSetupSelectedPath(home + "/Archiv/");
    show();
    EXPECT_EQ(view->findChild<PathField*>("setupPath")->path(), "~/Archiv");
    // Fetched once and read again after the folder changes, so the line has to be updated in
    // place.
    const auto* importLine = view->findChild<QLabel*>("setupImportFolder");
    EXPECT_EQ(importLine->text(), "Der Importordner liegt immer innerhalb der Bibliothek: ~/Archiv/Import");
    EXPECT_TRUE(importLine->textInteractionFlags() & Qt::TextSelectableByMouse);
    model->setSetupSelectedPath("/srv/tessora");
    EXPECT_EQ(importLine->text(),
              "Der Importordner liegt immer innerhalb der Bibliothek: /srv/tessora/Import");
}

TEST_F(LibrarySetupViewTest, TheOfferToAdoptShowsOnlyWithALibraryAtTheOldLocation) {
    model->setSetupSelectedPath(dir.file("Neu"));
    show();
    EXPECT_FALSE(legacyBoxShown());

    // The model's value alone brings up the box, also while the view is open. The test puts no
    // library at that path.
    model->setLegacyLibraryURL(QDir::homePath() + "/.local/share/tessora");
    EXPECT_TRUE(legacyBoxShown());
    // The texts are searched among all labels of the box, so their order and nesting don't matter.
    QStringList texts;
    for (const auto* label : view->findChild<QWidget*>("legacyBox")->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(
        texts.contains("Unter ~/.local/share/tessora liegen bereits Daten. Sie können sie in den "
                       "gewählten Ordner übernehmen; das Original bleibt erhalten."))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Bestehende Bibliothek gefunden"));
    EXPECT_EQ(button("adoptLegacyLibrary").text(), "Bestehende Bibliothek übernehmen …");
}

TEST_F(LibrarySetupViewTest, AdoptingCopiesTheOldLibraryIntoTheProposedFolder) {
    const QString legacy = makeLegacyLibrary(2);
    model->setLegacyLibraryURL(legacy);
    const QString target = dir.file("Ziel");
    model->setSetupSelectedPath(target);
    show();
    click("adoptLegacyLibrary");
    // Read straight after the click, while the copying is still under way. Waiting first would
    // miss this note.
    EXPECT_EQ(note(), "Die bestehende Bibliothek wird übernommen …");
    ASSERT_TRUE(test::waitUntil([&] { return model->libraryReady(); }));
    // The library now open is the copy in the chosen folder, not the old one, and it has both
    // documents.
    EXPECT_EQ(model->library()->rootURL(), target);
    EXPECT_EQ(model->documents().size(), 2u);
}

TEST_F(LibrarySetupViewTest, CreatingAndOpeningFromTheView) {
    // The folder doesn't exist yet, so the main button creates a library there.
    const QString folder = dir.file("Neu");
    model->setSetupSelectedPath(folder);
    show();
    click("primaryAction");
    ASSERT_TRUE(test::waitUntil([&] { return model->libraryReady(); }));
    EXPECT_TRUE(QFileInfo::exists(folder + "/tessora.sqlite"));
    // The folder is also saved as the library's place, not just opened.
    EXPECT_EQ(model->settings()->libraryRootPath(), folder);
    // Closed so that the same view can go on to open an existing library.
    model->closeLibrary();

    const QString library = makeClosedLibrary(dir.file("Bibliothek"), 3);
    model->setSetupSelectedPath(library);
    // The caption changes with the new folder, though the view was made while there was nothing to
    // open.
    EXPECT_EQ(primary().text(), "Bibliothek öffnen");
    click("primaryAction");
    ASSERT_TRUE(test::waitUntil([&] { return model->libraryReady(); }));
    EXPECT_EQ(model->library()->rootURL(), library);
    EXPECT_EQ(model->documents().size(), 3u);
}

TEST_F(LibrarySetupViewTest, TheFolderButtonsAskThroughTheModelsPanels) {
    // Starts with a folder that causes an error, so the choice below also has to clear it.
    const QString cloud = dir.file("Dropbox/tessora");
    model->setSetupSelectedPath(cloud);
    show();
    const QString chosen = dir.file("Gewählt");
    QDir().mkpath(chosen);
    // The answer must be queued before the click, because the question is asked and answered
    // during it.
    panels->openAnswers.push_back({chosen});
    click("chooseSetupFolder");
    EXPECT_EQ(panels->openRequests.back().message, "Ordner für die tessora-Bibliothek wählen");
    EXPECT_EQ(view->findChild<PathField*>("setupPath")->path(), chosen);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(primary().isEnabled());

    // The same folder again, but now as the answer to a search for an existing library. It is
    // empty, so the note says that none was found.
    panels->openAnswers.push_back({chosen});
    click("chooseExistingLibrary");
    EXPECT_EQ(panels->openRequests.back().message, "Bestehende tessora-Bibliothek suchen");
    EXPECT_EQ(note(), "Im Ordner „" + chosen + "“ wurde keine tessora-Bibliothek gefunden.");
    // Both queued answers were used, so each click really asked for a folder.
    EXPECT_TRUE(panels->allAnswered());
}

TEST_F(LibrarySetupViewTest, TheDefaultFolderIsProposedAndExaminedAfresh) {
    const QString defaultFolder = LibraryLocation::defaultURL();
    model->setSetupSelectedPath(dir.file("Anderswo"));
    model->setSetupMessage(QStringLiteral("Eine Nachricht"));
    show();
    click("defaultFolder");
    // Proposing the default folder replaces the selected one and also clears the message.
    EXPECT_EQ(model->setupSelectedPath(), defaultFolder);
    EXPECT_EQ(note(), std::nullopt);
    EXPECT_TRUE(primary().isEnabled());

    // Files that arrive in the proposed folder are found once it is proposed again, not before.
    QDir().mkpath(defaultFolder);
    QFile stray(defaultFolder + "/brief.txt");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Setting and clearing a message makes the view update without looking at the folder again, so
    // the new file goes unnoticed and the button stays enabled. Clicking the button for the
    // default folder examines it, though the path is the same.
    model->setSetupMessage(QStringLiteral("Eine Nachricht"));
    model->setSetupMessage(std::nullopt);
    EXPECT_TRUE(primary().isEnabled());
    click("defaultFolder");
    EXPECT_FALSE(primary().isEnabled());
    EXPECT_EQ(note(), foreignWarning);
    // Another test creates a library at this location, so the folder must not stay behind.
    QDir(defaultFolder).removeRecursively();
}

// A library closed because its folder went (here the default folder) is offered for opening again, never
// for a new library in its place: the button looks at the folder afresh each time, keeps the account of
// what became of it while the folder is still gone, and opens the library once the folder is back. Only
// once the user proposes a folder himself ("Standardordner", also for the same place) is a new library
// offered there.
TEST_F(LibrarySetupViewTest, AFolderGoneIsOfferedForOpeningAgainAndNeverForANewLibrary) {
    const QString root = LibraryLocation::defaultURL();
    library = std::make_shared<Library>(root);
    model->activate(library, root, true);
    // The fixture gives up its own share of the library and leaves it to the model.
    library.reset();
    show();
    // The first pass brings the folder back and opens the library again. The second shows that the
    // same happens after a reopening, and stops with the folder still gone for the checks after
    // the loop.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(QDir().rename(root, root + "-weg"));
        // The reload makes the model notice that the folder is missing. The library closes some
        // time later, hence the wait.
        model->reloadAll();
        ASSERT_TRUE(test::waitUntil([&] { return !model->libraryReady(); }));
        EXPECT_EQ(primary().text(), "Bibliothek öffnen");
        EXPECT_TRUE(primary().isEnabled());
        EXPECT_TRUE(primary().isDefault());
        ASSERT_TRUE(note());
        // Kept because the next click puts a sentence in front of this account instead of
        // replacing it.
        const QString gone = *note();
        EXPECT_TRUE(gone.startsWith("Der Bibliotheksordner „")) << gone.toStdString();

        click("primaryAction");
        EXPECT_EQ(note(), "Im gewählten Ordner wurde keine tessora-Bibliothek gefunden. " + gone);
        EXPECT_EQ(primary().text(), "Bibliothek öffnen");
        // The click must not have made a folder at the old place, which could pass for the library
        // that is missing.
        EXPECT_FALSE(QFileInfo::exists(root));
        if (pass == 1) break;

        ASSERT_TRUE(QDir().rename(root + "-weg", root));
        click("primaryAction");
        ASSERT_TRUE(openingEnds());
        ASSERT_TRUE(model->libraryReady());
        EXPECT_EQ(model->library()->rootURL(), root);
    }
    // The path stays the same and the folder is still gone. What changes the offer from opening to
    // creating is that the user has now proposed it himself.
    click("defaultFolder");
    EXPECT_EQ(model->setupSelectedPath(), root);
    EXPECT_EQ(primary().text(), "Bibliothek anlegen");
    EXPECT_EQ(note(), std::nullopt);
    // The library still lies under the name it was moved to, as the second pass didn't move it
    // back.
    QDir(root + "-weg").removeRecursively();
}

TEST_F(LibrarySetupViewTest, ALongPathIsShortenedInTheMiddleButSelectedWhole) {
    // 200 characters in the middle make the path wider than the field, while both ends stay
    // recognisable.
    const QString folder = "/srv/" + QString(200, 'x') + "/Bibliothek";
    model->setSetupSelectedPath(folder);
    show();
    auto* field = view->findChild<PathField*>("setupPath");
    // path() gives the whole path, text() what is displayed: the beginning and the end with an
    // ellipsis between them, narrow enough for the field.
    EXPECT_EQ(field->path(), folder);
    EXPECT_TRUE(field->text().startsWith("/srv/"));
    EXPECT_TRUE(field->text().endsWith("/Bibliothek"));
    EXPECT_TRUE(field->text().contains(QChar(0x2026)));
    EXPECT_LT(field->fontMetrics().horizontalAdvance(field->text()), field->width());

    QTest::mouseClick(field, Qt::LeftButton);
    // With the focus the field holds the whole path, so selecting everything yields the real
    // folder and not the ellipsis. Losing the focus shortens it again.
    ASSERT_TRUE(field->hasFocus());
    field->selectAll();
    EXPECT_EQ(field->selectedText(), folder);
    field->clearFocus();
    EXPECT_TRUE(field->text().contains(QChar(0x2026)));
}
