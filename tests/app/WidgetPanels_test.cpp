/*
 * Opens the real file panels, confirmations, prompts and progress notice and checks what they show
 * and what they return. A modal panel blocks its caller, so a test first arms whenShown(), whose
 * timer runs in the dialog's own event loop, and then calls the panel. For the desktop, a handler
 * object takes the opened addresses, and a private D-Bus daemon or a connection without a bus
 * takes the place of the session bus. Placement is compared with PanelPlacement::frame, computed
 * from the size the dialog really got, so the tests do not depend on a platform's decorations.
 */
#include "app/WidgetPanels.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <chrono>

#include "model/PanelPlacement.h"
#include "support/LogCapture.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "ui/window/PanelPlacementRun.h"

// GoogleTest finds PrintTo through the namespace of its argument, and QRect lives in the global
// one, so this function has to stay outside tessora.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ')';
}

namespace tessora::test {

// Stands in for the desktop's handler of file: addresses and for the file manager on a private bus.
class Desktop : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Both lists grow with each call, so a test has to clear them before a step whose calls it
    // wants to see alone.
    QList<QUrl> opened;
    QStringList shown;

public slots:
    // QDesktopServices calls this by its name through the meta-object, so it has to remain a slot
    // named "open" that takes one QUrl.
    void open(const QUrl& url) { opened << url; }
    // The name and the two parameters form the D-Bus method that callers use, so they cannot be
    // changed freely. The second text is the startup id, which these tests do not need.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

namespace {

using namespace std::chrono_literals;

// How long after showing a panel its place is set again. Tests that look at the final place wait
// three times as long, 90 ms.
constexpr auto replacementDelay = 30ms;

// Once a modal dialog of the type is shown (and `after` has passed), hands it to `act` and then closes
// it, unless `act` did.
template <typename Dialog>
void whenShown(std::function<void(Dialog&)> act, std::chrono::milliseconds after = 0ms) {
    // Has to be called before the blocking panel, since nothing after that call runs until the
    // panel closes. The application owns the timer in case no such dialog ever appears.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act, after] {
        // The cast also accepts derived classes, so whenShown<QDialog> catches prompts and file
        // dialogs alike. A modal widget of another type is passed over, and the polling goes on.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // deleteLater() takes effect only later, so the timer is stopped as well: `act` may run
        // the event loop itself, and a further tick would handle the same dialog twice.
        poll->deleteLater();
        poll->stop();
        // The dialog is the context of the call, so nothing runs on it should it be destroyed
        // before the delay is over.
        QTimer::singleShot(after, dialog, [dialog, act] {
            act(*dialog);
            // Ends the dialog's event loop even when an ASSERT has left `act` early; the panel
            // then returns without an answer and the test fails instead of hanging.
            if (dialog->isVisible()) dialog->reject();
        });
    });
    poll->start(5);
}

// A connection that was never made: no bus at all.
WidgetPanels panelsWithoutBus() {
    // QDBusConnection given a name under which nothing was connected yields an unconnected object,
    // so no call can leave the process.
    return WidgetPanels({replacementDelay, QDBusConnection(QStringLiteral("tessora-test-no-bus"))});
}

TEST(WidgetPanelsTest, FilePanelsAreCentredOnTheWorkingWindowInsideItsScreen) {
    struct Case {
        const char* name;
        std::optional<QRect> window;  // the main window's frame; absent: no window
    };
    // The second window ends at x = 560 + 240 - 1 = 799, the last column of a screen 800 wide. On
    // other screens the check for the edge at the end of the loop does not apply, while the
    // general comparison still does.
    const Case cases[] = {{"window inside the screen", QRect(100, 80, 400, 300)},
                          {"window at the right edge", QRect(560, 100, 240, 200)},
                          {"no window", std::nullopt}};
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMainWindow> window;
        if (c.window) {
            window = std::make_unique<QMainWindow>();
            window->setGeometry(*c.window);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        QRect placed;
        QWidget* parent = nullptr;
        // Measured only after 90 ms, when the repeated placement is over. `placed` and `parent`
        // are filled while runOpenPanel() blocks further down.
        whenShown<QFileDialog>(
            [&](QFileDialog& dialog) {
                placed = dialog.frameGeometry();
                parent = dialog.parentWidget();
            },
            3 * replacementDelay);
        WidgetPanels panels = panelsWithoutBus();
        // whenShown() rejects the dialog after looking at it, and a cancelled panel answers with
        // an empty list.
        EXPECT_TRUE(panels.runOpenPanel({}).isEmpty());

        EXPECT_EQ(parent, window.get());
        EXPECT_TRUE(available.contains(placed));
        // The anchor is the window with its decorations or, without a window, the usable part of
        // the screen.
        const QRectF anchor = c.window ? QRectF(window->frameGeometry()) : QRectF(available);
        // The expected place is worked out from the size the dialog has, so the test makes no
        // assumption about how large Qt builds it.
        EXPECT_EQ(placed, PanelPlacement::frame(placed.size(), anchor, available).toRect());
        if (c.window && c.window->right() >= available.right()) {
            EXPECT_EQ(placed.right(), available.right());  // touches the edge instead of leaving it
        }
    }
}

TEST(WidgetPanelsTest, RunPlacesAnyDialogAndPlacesItAgainOnceShown) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow window;
    // The window's middle lies about 120 and 95 pixels from the screen's corner. A panel of 300 x
    // 200 centred there would start at -30 and -5, so it has to be pushed back into the corner on
    // both axes.
    window.setGeometry(available.left() + 20, available.top() + 20, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // At the screen's corner next to the window, not over the middle of the screen; a panel too large
    // for the screen is cut to it, decorations included.
    for (const bool tooLarge : {false, true}) {
        SCOPED_TRACE(tooLarge);
        QDialog dialog;  // no parent: the working window is found all the same
        dialog.resize(tooLarge ? available.size() + QSize(200, 100) : QSize(300, 200));
        QRect shown;
        // No delay is given, so this sees the dialog almost at once, as the first placement left
        // it.
        whenShown<QDialog>([&](QDialog& d) { shown = d.frameGeometry(); });
        PanelPlacement::run(dialog, replacementDelay);
        EXPECT_EQ(shown.topLeft(), available.topLeft());
        if (tooLarge) {
            EXPECT_EQ(shown, available);
        }
    }

    // A panel that grows after it was shown is centred again.
    QDialog dialog;
    dialog.resize(100, 80);
    QRect placed;
    whenShown<QDialog>([&](QDialog& d) {
        // resize() keeps the top left corner and so moves the middle. The wait runs the event
        // loop, in which the repeated placement brings the larger panel back over the window.
        d.resize(160, 120);
        QTest::qWait(int(3 * replacementDelay.count()));
        placed = d.frameGeometry();
    });
    PanelPlacement::run(dialog, replacementDelay);
    EXPECT_GE(placed.width(), 160);  // the frame, with whatever decorations the platform draws
    EXPECT_EQ(placed,
              PanelPlacement::frame(placed.size(), QRectF(window.frameGeometry()), available).toRect());
}

TEST(WidgetPanelsTest, WindowsOpenCentredOverTheAnchorAndNeverLargerThanTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A main window whose content asks for more than the screen has.
    QMainWindow big;
    auto* content = new QWidget;
    // A layout does not let a window shrink below its content's minimum, so resizing the window
    // alone would not be enough. The minimum itself has to come down, which the comparisons with
    // `content` check.
    content->setMinimumSize(available.size() + QSize(300, 200));
    big.setCentralWidget(content);
    big.resize(available.size() + QSize(400, 300));
    PanelPlacement::showWindow(big, nullptr, false, std::chrono::milliseconds(20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&big));
    // Four times the 20 ms passed above, so that the second placement has taken place before the
    // frame is measured.
    QTest::qWait(80);
    EXPECT_TRUE(available.contains(big.frameGeometry()));
    EXPECT_LE(content->minimumWidth(), available.width());
    EXPECT_LE(content->minimumHeight(), available.height());

    EXPECT_EQ(PanelPlacement::libraryWindow(), &big);

    // A window shown as a dialog of another one: over it, and above it for the window system.
    QWidget anchor;
    // Half the screen leaves room around its middle for a window of 200 x 100, so keeping it on
    // the screen does not shift it and the two middles can be compared directly.
    anchor.setGeometry(QRect(available.topLeft() + QPoint(10, 10), available.size() / 2));
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    QWidget window;
    window.resize(200, 100);
    PanelPlacement::showWindow(window, &anchor, /*transient=*/true, std::chrono::milliseconds(20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(80);
    // One pixel of tolerance, since sizes that are odd in one frame and even in the other have no
    // common middle pixel.
    EXPECT_NEAR(window.frameGeometry().center().x(), anchor.frameGeometry().center().x(), 1);
    EXPECT_NEAR(window.frameGeometry().center().y(), anchor.frameGeometry().center().y(), 1);
    // Window handles exist only once the native windows have been created, which waiting for
    // exposure has ensured for both.
    EXPECT_EQ(window.windowHandle()->transientParent(), anchor.windowHandle());
}

TEST(WidgetPanelsTest, OpenPanelsChooseWhatTheyAreAskedFor) {
    TempDir dir;
    const QString file = dir.write("Brief.pdf", "%PDF-1.4\n%%EOF\n");
    const QString folder = QFileInfo(dir.write("Archiv/alt.txt", "alt")).path();
    struct Case {
        const char* name;
        PlatformPanels::OpenPanel panel;
        QFileDialog::FileMode mode;
        QString choice;
    };
    // The flags of a panel say in this order whether files, whether folders and whether several
    // entries may be chosen; the expected file mode follows from them.
    const Case cases[] = {
        {"files",
         {true, false, true, "Dokumente importieren", "Importieren", dir.path(), {}},
         QFileDialog::ExistingFiles,
         file},
        {"one file",
         {true, false, false, "App wählen", "Auswählen", dir.path(), {"Programme (*.desktop)"}},
         QFileDialog::ExistingFile,
         file},
        {"a folder",
         {false, true, false, "Ordner wählen", "Übernehmen", dir.path(), {}},
         QFileDialog::Directory,
         folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.fileMode(), c.mode);
            EXPECT_EQ(dialog.testOption(QFileDialog::ShowDirsOnly), c.mode == QFileDialog::Directory);
            EXPECT_EQ(dialog.windowTitle(), c.panel.message);
            EXPECT_EQ(dialog.labelText(QFileDialog::Accept), c.panel.prompt);
            EXPECT_EQ(dialog.labelText(QFileDialog::Reject), "Abbrechen");
            // Both sides are made canonical because the temporary folder may be reached through a
            // symbolic link, and the dialog may name it differently.
            EXPECT_EQ(QFileInfo(dialog.directory().path()).canonicalFilePath(),
                      QFileInfo(dir.path()).canonicalFilePath());
            if (!c.panel.nameFilters.isEmpty()) {
                EXPECT_EQ(dialog.nameFilters(), c.panel.nameFilters);
            }
            // As a user does it: into the folder, then the name typed.
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            // "fileNameEdit" is a child of Qt's own dialog, so this also requires that no native
            // dialog is used. A failed ASSERT leaves only the lambda; the panel then returns
            // nothing and the size check below fails.
            ASSERT_TRUE(name);
            const bool folderMode = c.mode == QFileDialog::Directory;
            // For a folder the dialog goes into the chosen folder itself and the name stays empty,
            // so accepting answers the current folder. For a file it goes to the parent and gets
            // the name.
            dialog.setDirectory(folderMode ? c.choice : QFileInfo(c.choice).path());
            name->setText(folderMode ? QString() : QFileInfo(c.choice).fileName());
            // QFileDialog declares accept() protected, QDialog declares it public; through the
            // base class the call is allowed, and being virtual it still reaches the override.
            static_cast<QDialog&>(dialog).accept();  // the file dialog's own checks run
        });
        WidgetPanels panels = panelsWithoutBus();
        const QStringList chosen = panels.runOpenPanel(c.panel);
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(QFileInfo(chosen.front()).canonicalFilePath(), QFileInfo(c.choice).canonicalFilePath());
    }
}

TEST(WidgetPanelsTest, SavePanelProposesTheNameAndAnswersThePath) {
    TempDir dir;
    for (const bool canCreateFolders : {true, false}) {
        SCOPED_TRACE(canCreateFolders);
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog.windowTitle(), "Dokument exportieren");
            // Qt's read-only option is what takes away the creation of folders, so it has to be
            // the exact opposite of the flag.
            EXPECT_EQ(dialog.testOption(QFileDialog::ReadOnly), !canCreateFolders);
            const auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            // Checked before selectFile() below, which would put the same name there and hide a
            // proposal that was never made.
            EXPECT_EQ(name->text(), "Rechnung 2024.pdf");
            dialog.setDirectory(dir.path());
            dialog.selectFile(dir.file("Rechnung 2024.pdf"));
            static_cast<QDialog&>(dialog).accept();  // the file dialog's own checks run
        });
        WidgetPanels panels = panelsWithoutBus();
        const auto chosen =
            panels.runSavePanel({"Dokument exportieren", "Rechnung 2024.pdf", canCreateFolders});
        ASSERT_TRUE(chosen);
        EXPECT_EQ(QFileInfo(*chosen).fileName(), "Rechnung 2024.pdf");
        EXPECT_EQ(QFileInfo(QFileInfo(*chosen).path()).canonicalFilePath(),
                  QFileInfo(dir.path()).canonicalFilePath());
    }
    // A cancelled save panel answers with no path at all, as opposed to an empty one.
    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    WidgetPanels panels = panelsWithoutBus();
    EXPECT_FALSE(panels.runSavePanel({"Dokument exportieren", "x.pdf", true}));
}

// Qt's texts of the file dialogs are German, and its columns write sizes and dates as the program does
// everywhere else. The suite runs this under LANG=C and LANG=en_US.UTF-8 too, where the system's locale
// writes "1.43 MiB" and "5 Mar 2024 14:30:00" or "3/5/24 2:30 PM".
TEST(WidgetPanelsTest, FileDialogsSpeakGermanAndWriteSizesAndDatesAsTheProgramDoes) {
    TempDir dir;
    const QDateTime changed(QDate(2024, 3, 5), QTime(14, 30));
    QFile file(dir.write("Brief.pdf", "%PDF-1.4\n"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 1,500,000 bytes are 1,5 MB in units of a thousand and about 1.43 in units of 1024, so the
    // column shows which units are used. The size is set before the time because changing it would
    // renew the modification time.
    ASSERT_TRUE(file.resize(1'500'000));
    ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
    file.close();
    const QString folder = dir.file("Archiv");
    ASSERT_TRUE(QDir().mkdir(folder));
    // A folder cannot be opened as a QFile to set its time, hence the system call. The two entries
    // are the access and the modification time, and only the second is shown.
    const timespec times[2] = {{changed.toSecsSinceEpoch(), 0}, {changed.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);

    struct Case {
        const char* name;
        std::function<void(WidgetPanels&)> run;
        // The name of the row to read, since the panel may list the file and the folder side by
        // side.
        const char* entry;
        // The entry's row, with the headers, and the labels of name and type.
        QStringList shown;
    };
    const QStringList fileRow{"Name: Brief.pdf", "Größe: 1,5 MB", "Typ: PDF-Dokument",
                              "Änderungsdatum: 05.03.2024, 14:30", "Datei&name: Alle Dateien (*)"};
    const Case cases[] = {
        {"files",
         [&](WidgetPanels& p) {
             p.runOpenPanel({true, false, true, "Importieren", "Importieren", dir.path(), {}});
         },
         "Brief.pdf", fileRow},
        {"save",
         [](WidgetPanels& p) {
             p.runSavePanel({"Dokument exportieren", "Rechnung.pdf", true});
         },
         "Brief.pdf", fileRow},
        {"folder",
         [&](WidgetPanels& p) {
             p.runOpenPanel({false, true, false, "Ordner wählen", "Wählen", dir.path(), {}});
         },
         "Archiv",
         {"Name: Archiv", "Größe: ", "Typ: Verzeichnis", "Änderungsdatum: 05.03.2024, 14:30",
          "Verzeichnis: Verzeichnisse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            dialog.setDirectory(dir.path());
            const auto* view = dialog.findChild<QTreeView*>("treeView");
            const auto* nameLabel = dialog.findChild<QLabel*>("fileNameLabel");
            const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
            ASSERT_TRUE(view && nameLabel && types);
            // The entry's row as the view shows it, once the model has read the folder.
            const auto row = [&] {
                // The file system model reads folders in the background, so the row is searched
                // anew at each call; an empty list means that it has not arrived yet.
                const QAbstractItemModel* model = view->model();
                for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                    const QModelIndex name = model->index(r, 0, view->rootIndex());
                    if (name.data() != c.entry) continue;
                    QStringList texts;
                    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                        // Each cell is written as "header: value", so one comparison covers the
                        // translated header, the format of the value and the order of the columns.
                        texts << model->headerData(column, Qt::Horizontal).toString() + ": " +
                                     name.siblingAtColumn(column).data().toString();
                    }
                    return texts;
                }
                return QStringList();
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return !row().isEmpty(); }));
            // Appends the two labels as a last entry. The "&" in the expected "Datei&name:" marks
            // the shortcut letter and is part of the label's text.
            shown = row() << nameLabel->text() + " " + types->currentText();
            // Size, type and date are shown whole, headers included, in the dialog as it opens.
            const QAbstractItemModel* model = view->model();
            // Begins behind the name column, which may be cut short. For the others the column has
            // to be wider than the text, since a cell also needs some margin.
            for (int column = 1; column < model->columnCount(view->rootIndex()); ++column) {
                EXPECT_GE(view->columnWidth(column), view->header()->sectionSizeHint(column)) << column;
                for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                    const QString text = model->index(r, column, view->rootIndex()).data().toString();
                    EXPECT_LT(view->fontMetrics().horizontalAdvance(text), view->columnWidth(column))
                        << text.toStdString();
                }
            }
        });
        WidgetPanels panels = panelsWithoutBus();
        c.run(panels);
        // Compared out here as well so that a dialog that never came up, or whose row never
        // arrived, fails with an empty list.
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(WidgetPanelsTest, ConfirmationsAnswerTrueOnlyForTheConfirmingButton) {
    // Two choices and two looks make four runs, which shows that the look of a destructive
    // question does not alter what its buttons answer.
    for (const bool destructive : {false, true}) {
        for (const bool confirming : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "destructive " << destructive << ", confirming " << confirming);
            whenShown<QMessageBox>([&](QMessageBox& box) {
                // The markup in the name has to appear as typed. Document names are free text, and
                // a label that guessed rich text would show "Brief" in bold and lose the tags.
                EXPECT_EQ(box.text(), "„<b>Brief</b>“ endgültig löschen?");
                EXPECT_EQ(box.informativeText(),
                          "Das Dokument und seine Datei werden unwiderruflich entfernt.");
                // Labels without text are left out because the icon sits in a label, too, whose
                // text format does not matter.
                for (const QLabel* label : box.findChildren<QLabel*>())
                    if (!label->text().isEmpty()) {
                        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                    }
                EXPECT_EQ(box.icon(), destructive ? QMessageBox::Warning : QMessageBox::Question);
                const QList<QAbstractButton*> buttons = box.buttons();
                ASSERT_EQ(buttons.size(), 2);
                // The confirming button is the default even for destructive questions, so Enter
                // confirms; Escape is tied to "Abbrechen" below.
                QAbstractButton* confirm = box.defaultButton();
                ASSERT_TRUE(confirm);
                EXPECT_EQ(confirm->text(), "Endgültig löschen");
                EXPECT_EQ(box.buttonRole(confirm),
                          destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
                ASSERT_TRUE(box.escapeButton());
                EXPECT_EQ(box.escapeButton()->text(), "Abbrechen");
                (confirming ? confirm : box.escapeButton())->click();
            });
            WidgetPanels panels = panelsWithoutBus();
            EXPECT_EQ(panels.confirm({"„<b>Brief</b>“ endgültig löschen?",
                                      "Das Dokument und seine Datei werden unwiderruflich entfernt.",
                                      "Endgültig löschen", destructive}),
                      confirming);
        }
    }
}

TEST(WidgetPanelsTest, APromptIsTitledByItsOwnTitleOrElseItsMessage) {
    // The last text of a prompt is its window title. The first prompt has one that differs from
    // its message, the second leaves it empty and falls back to the message.
    const struct {
        PlatformPanels::TextPrompt prompt;
        const char* title;
    } cases[] = {
        {{"PDF-Notiz", "Notiz für Seite 2:", "Hinzufügen", "", QSize(320, 24), "PDF-Notiz hinzufügen"},
         "PDF-Notiz hinzufügen"},
        {{"Dokument umbenennen", "", "Umbenennen", "Brief", QSize(296, 24), ""}, "Dokument umbenennen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QString shown;
        whenShown<QDialog>([&](QDialog& dialog) {
            shown = dialog.windowTitle();
            dialog.reject();
        });
        WidgetPanels panels = panelsWithoutBus();
        // Rejected from within the lambda, so there must be no answer, although the second prompt
        // was prefilled with "Brief".
        EXPECT_FALSE(panels.prompt(c.prompt));
        EXPECT_EQ(shown, c.title);
    }
}

TEST(WidgetPanelsTest, ThePromptAnswersTheTypedTextOnlyWhenConfirmed) {
    for (const bool confirming : {true, false}) {
        SCOPED_TRACE(confirming);
        whenShown<QDialog>([&](QDialog& dialog) {
            QStringList texts;
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                texts << label->text();
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
            // The list has to match completely, so a further label would fail here. Children come
            // in the order of their creation, message first.
            EXPECT_EQ(texts, (QStringList{"Gruppe umbenennen", "Neuer Name für „Steuern“:"}));
            auto* field = dialog.findChild<QLineEdit*>();
            ASSERT_TRUE(field);
            EXPECT_EQ(field->size(), QSize(260, 24));
            EXPECT_EQ(field->text(), "Steuern");
            // The old name is selected from the start, so the first key replaces it instead of
            // adding to it.
            EXPECT_EQ(field->selectedText(), "Steuern");
            // Asks the dialog for its own focus child, which also works when the window system has
            // not made the dialog active.
            EXPECT_EQ(dialog.focusWidget(), field);
            QTest::keyClicks(field, " Steuern 2024 ");
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_TRUE(buttons);
            // Found by role and not by position, because the order of the buttons depends on the
            // platform's style.
            QPushButton* confirm = nullptr;
            QPushButton* cancel = nullptr;
            for (QAbstractButton* button : buttons->buttons()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    confirm = qobject_cast<QPushButton*>(button);
                if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole)
                    cancel = qobject_cast<QPushButton*>(button);
            }
            ASSERT_TRUE(confirm && cancel);
            EXPECT_EQ(confirm->text(), "Umbenennen");
            EXPECT_TRUE(confirm->isDefault());
            EXPECT_EQ(cancel->text(), "Abbrechen");
            (confirming ? confirm : cancel)->click();
        });
        WidgetPanels panels = panelsWithoutBus();
        const auto answer = panels.prompt(
            {"Gruppe umbenennen", "Neuer Name für „Steuern“:", "Umbenennen", "Steuern", QSize(260, 24), ""});
        // The same text was typed in both runs, so only the button decides: confirming gives it
        // back with its blanks, cancelling gives no value.
        if (confirming)
            EXPECT_EQ(answer,
                      std::optional<QString>(" Steuern 2024 "));  // replaced the selection, not trimmed
        else
            EXPECT_FALSE(answer);
    }
}

// A bus of the test's own, with nothing on it but what the test puts there.
struct PrivateBus {
    // Holds the daemon's configuration and its socket, so it has to exist for as long as the
    // daemon runs. The destructor stops the daemon before the members go.
    TempDir dir;
    QProcess daemon;
    QString address;

    PrivateBus() {
        // The rules let every client own names and send to others, which the test's file manager
        // needs. No folder with service files is named, so the daemon cannot start a real file
        // manager on demand.
        const QString config =
            dir.write("bus.conf",
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:tmpdir=" +
                          dir.path().toUtf8() +
                          "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                          "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                          "<allow own=\"*\"/></policy></busconfig>\n");
        // --nofork keeps the daemon as a direct child that can be ended later, and --print-address
        // writes the address to connect to on standard output.
        daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        // The address stays empty if nothing is printed within ten seconds; the tests assert on
        // that before they connect.
        if (daemon.waitForReadyRead(10000)) address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Waiting after the request lets the process end properly before QProcess is destroyed,
        // which would otherwise kill it.
        daemon.terminate();
        daemon.waitForFinished();
    }
};

TEST(WidgetPanelsTest, RevealAsksTheFileManagerAndOpensTheFolderWhenNoneAnswers) {
    TempDir dir;
    const QString file = dir.write("Akten/Brief vom Amt.pdf", "%PDF-1.4\n%%EOF\n");
    const QUrl folder = QUrl::fromLocalFile(dir.file("Akten"));
    Desktop desktop;
    // From here on the "file" scheme goes to `desktop`, for the whole process. It has to be unset
    // before the object leaves its scope at the end.
    QDesktopServices::setUrlHandler("file", &desktop, "open");

    // No bus at all.
    panelsWithoutBus().revealInFileManager(file);
    // Without a bus there is no answer to wait for, so the folder opens within the call. The
    // folder is opened, not the file, which would start its application.
    EXPECT_EQ(desktop.opened, QList<QUrl>{folder});

    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // The name is registered for the whole process and stays until disconnectFromBus(), so each
    // connection here has its own and is removed at the end.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "tessora-test-client");
    ASSERT_TRUE(client.isConnected());
    WidgetPanels panels({replacementDelay, client});

    // A bus without a file manager.
    desktop.opened.clear();
    panels.revealInFileManager(file);
    // The bus has to say first that no such service exists. That answer comes through the event
    // loop, and only then is the folder opened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, 10000));
    EXPECT_EQ(desktop.opened, QList<QUrl>{folder});

    // A file manager shows the file itself.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "tessora-test-file-manager");
    // The object is registered before the name is taken, so no call can find the service without
    // its object. Exporting the slots offers ShowItems under the interface named in the class
    // info.
    ASSERT_TRUE(
        service.registerObject("/org/freedesktop/FileManager1", &desktop, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    desktop.opened.clear();
    panels.revealInFileManager(file);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop.shown.isEmpty(); }, 10000));
    // The file manager gets a list of file: addresses, not plain paths.
    EXPECT_EQ(desktop.shown, QStringList{QUrl::fromLocalFile(file).toString()});
    // Leaves time for a late fallback: when the file manager has answered, the folder must not be
    // opened in addition.
    QTest::qWait(50);
    EXPECT_TRUE(desktop.opened.isEmpty());

    // The default application gets the file.
    panels.openWithDefaultApplication(file);
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(file)});

    // Handler and connection names outlive this function unless they are removed, and would affect
    // the tests that run after it.
    QDesktopServices::unsetUrlHandler("file");
    QDBusConnection::disconnectFromBus("tessora-test-client");
    QDBusConnection::disconnectFromBus("tessora-test-file-manager");
}

TEST(WidgetPanelsTest, WhatNothingCanOpenOrShowIsReportedWithTheReason) {
    TempDir dir;
    const QString file = dir.write("Akten/Brief vom Amt.pdf", "%PDF-1.4\n%%EOF\n");
    const QString folder = dir.file("Akten");
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "tessora-test-lonely-client");
    ASSERT_TRUE(client.isConnected());
    const QDBusConnection noBus(QStringLiteral("tessora-test-no-bus"));

    struct Case {
        const char* name;
        // Either the unconnected bus or the client on the private one. Nobody offers a file
        // manager on the latter, so both lead to opening the folder, the first directly and the
        // second after an error from the bus.
        QDBusConnection bus;
        bool opens;  // whether the desktop has a program for every address
        std::function<void(WidgetPanels&)> act;
        QString reported;  // the start of the one report; empty: none
    };
    const Case cases[] = {
        {"open a file", noBus, false, [&](WidgetPanels& p) { p.openWithDefaultApplication(file); },
         "Die Datei konnte nicht geöffnet werden: Auf diesem System ist kein Programm dafür eingerichtet."},
        {"open a folder", noBus, false, [&](WidgetPanels& p) { p.openWithDefaultApplication(folder); },
         "Der Ordner konnte nicht geöffnet werden: "},
        {"open, taken", noBus, true, [&](WidgetPanels& p) { p.openWithDefaultApplication(file); }, ""},
        {"reveal without a bus", noBus, false, [&](WidgetPanels& p) { p.revealInFileManager(file); },
         "Die Datei konnte nicht im Dateimanager gezeigt werden: Es ist kein Dateimanager erreichbar"},
        {"reveal, no file manager on the bus", client, false,
         [&](WidgetPanels& p) { p.revealInFileManager(file); },
         "Die Datei konnte nicht im Dateimanager gezeigt werden: Kein Dateimanager hat geantwortet, und kein "
         "Programm kann den Ordner öffnen."},
        {"reveal, the folder opened instead", client, true,
         [&](WidgetPanels& p) { p.revealInFileManager(file); }, ""},
    };
    for (const Case& c : cases) {
        QStringList reports;
        int opened = 0;
        // What the bus answered is English: it goes to the log, the user reads German words.
        const LogCapture log("tessora.desktop");
        // The third setting replaces the desktop's opening of addresses: it counts the attempts
        // and answers whether a program took the address, which decides between a report and
        // silence.
        WidgetPanels panels({replacementDelay, c.bus, [&](const QUrl&) {
                                 ++opened;
                                 return c.opens;
                             }});
        // Set before `act`, because without a bus the attempt and its report may be over when
        // `act` returns.
        panels.setFailureReport([&](const QString& message) { reports << message; });
        c.act(panels);
        // Each tries the desktop once, at once or when the bus has answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened > 0; }, 10000)) << c.name;
        // The wait ends with the attempt to open, which can come before its report. Handling what
        // is still queued also brings out a second report, if there were one.
        QCoreApplication::processEvents();
        if (c.reported.isEmpty()) {
            EXPECT_EQ(reports, QStringList()) << c.name;
        } else {
            ASSERT_EQ(reports.size(), 1) << c.name;
            EXPECT_TRUE(reports.front().startsWith(c.reported))
                << c.name << ": " << reports.front().toStdString();
            // The technical name of the service belongs in the log and not in the text for the
            // user.
            EXPECT_FALSE(reports.front().contains("freedesktop")) << reports.front().toStdString();
        }
        // Only a connected bus gives an error to log, and only a failed opening leads to a report;
        // the other cases have nothing to look for here.
        if (c.bus.isConnected() && !c.opens) {
            EXPECT_TRUE(log.joined().contains("org.freedesktop"))
                << c.name << ": " << log.joined().toStdString();
        }
    }
    QDBusConnection::disconnectFromBus("tessora-test-lonely-client");
}

TEST(WidgetPanelsTest, BlockingProgressIsABusyNoticeOverTheWindowWhileTheWaitRuns) {
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Turns null by itself when the dialog is destroyed, so it can be tested after the call
    // without touching a deleted object.
    QPointer<QProgressDialog> seen;
    bool ran = false;
    // The call returns only when the function passed to it has returned, so the lambda may use the
    // locals by reference, and `ran` is settled right after it.
    panelsWithoutBus().showBlockingProgress("Bibliothek wird exportiert …", [&] {
        ran = true;
        // The wait runs the event loop itself; the notice is up before it.
        QCoreApplication::processEvents();
        // Looked up among the window's children: the notice has to belong to the main window,
        // since its modality blocks just the window it belongs to.
        seen = window.findChild<QProgressDialog*>();
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->isVisible());
        EXPECT_EQ(seen->windowModality(), Qt::WindowModal);
        EXPECT_EQ(seen->labelText(), "Bibliothek wird exportiert …");
        // The wait cannot be broken off, so no button may suggest that it could.
        EXPECT_TRUE(seen->findChildren<QPushButton*>().isEmpty()) << "no cancel button";
        const QProgressBar* bar = seen->findChild<QProgressBar*>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 0);  // busy
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(seen) << "the notice is gone once the wait returned";
}

}  // namespace
}  // namespace tessora::test

#include "WidgetPanels_test.moc"
