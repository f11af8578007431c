// The second day with a library: the PDF tools, backup, restore and export, the integrity check and the
// help. Everything happens through the widgets a user touches; a control that opens a modal dialog or a
// menu is pressed from a posted event, so that the dialog's own loop runs while the next steps poll.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenario.h"
#include "app/main/endtoend/ScriptedScenarios.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/PDFTools.h"
#include "ui/detail/PDFViewer.h"
#include "ui/help/HelpTopicView.h"
#include "ui/help/HelpView.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/ShortcutText.h"
#include "ui/window/StatusOverlay.h"
#include "ui/window/ToastView.h"

namespace tessora::ScriptedScenarios {

namespace {

using namespace ScenarioWidgets;

const QString documentName = QStringLiteral("Stromrechnung");
const QString noteText = QStringLiteral("Zählerstand im Januar ablesen");
const QString bookmarkLabel = QStringLiteral("Jahreswerte");
const QString helpQuery = QStringLiteral("Tastenkürzel");
const QString backupCommand = QStringLiteral("Sicherung erstellen");
constexpr int pageKeysLimit = 40;
// The test's pages: A4, the first line's glyphs about 72 to 82 points below the top edge, a note's
// symbol in the middle of the page.
constexpr double pageWidth = 595;
const QRectF firstLine(50, 72, 280, 12);
const QRectF noteSymbol(300, 398, 18, 18);
constexpr double marked = 0.2;  // the share of yellow pixels that makes a mark seen

// What the run found out on its way, for its later steps.
struct SecondDay {
    QString backupFolder;
    QString restoreFolder;
    QString exportFolder;
    QString backupName;           // as the toast named the new backup
    QKeySequence backupShortcut;  // as the help showed it
};

template <typename Window>
Window* shownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

// The pane's viewer once it shows the document's stored file.
PDFViewer* shownPDF(const ScriptedScenario& s) {
    DocumentDetailView* pane = shownPane(s);
    const AppState::LibraryPtr library = s.state().library();
    if (!pane || !library || pane->document().name != documentName) return nullptr;
    PDFViewer* viewer = pane->pdfView();
    const auto stored = library->files().existingFile(pane->document().uuid, pane->document().filename);
    return viewer && stored && viewer->isVisible() && viewer->hasDocument() && viewer->loadedURL() == *stored
               ? viewer
               : nullptr;
}

// The share of the viewer's pixels inside `area` of the first page (in points from its top left corner)
// that show a mark's yellow: neither white paper, black or grey text nor the blue of a selection.
double yellowShare(PDFViewer* viewer, const QRectF& area) {
    const QRectF page = viewer->pageRectInView(0);
    const double scale = page.width() / pageWidth;
    const QRect shown = QRectF(page.topLeft() + area.topLeft() * scale, area.size() * scale).toRect();
    const QImage image = viewer->viewport()->grab(shown).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Red and green well above blue: no grey of the glyphs' edges counts.
            count += qRed(pixel) > 200 && qGreen(pixel) > 150 && qRed(pixel) - qBlue(pixel) > 60 &&
                             qGreen(pixel) - qBlue(pixel) > 40
                         ? 1
                         : 0;
        }
    return image.isNull() ? 0 : double(count) / (double(image.width()) * image.height());
}

QAbstractButton* pdfTool(const ScriptedScenario& s, const char* name) {
    return shown<QAbstractButton>(shownPane(s), QLatin1String(name));
}

// The prompt the panels show for a text: answers it by typing `text` over the proposal and pressing
// the confirming button.
void answerPrompt(ScriptedScenario& s, const QString& message, const QString& proposal, const QString& text,
                  const QString& confirm) {
    s.addStep(
        "the prompt " + message + " with the keyboard in its field",
        [message] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return false;
            // Typed into where the keyboard is, which must be the prompt's field.
            if (QApplication::focusWidget() != dialog->findChild<QLineEdit*>()) return false;
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text() == message) return true;
            return false;
        },
        [&s, proposal, text, confirm] {
            auto* dialog = QApplication::activeModalWidget();
            auto* field = dialog->findChild<QLineEdit*>();
            QAbstractButton* button = buttonTitled(dialog, confirm);
            if (!field || !button) return s.fail("no field or no button " + confirm);
            if (field->text() != proposal) return s.fail("the prompt proposed " + field->text());
            type(field, text);
            click(button);
        });
}

// Waits for the toast, says `line` and what followed the prefix.
void awaitToast(ScriptedScenario& s, const QString& prefix, const QString& line,
                std::function<void(const QString&)> then = {}) {
    s.addStep(
        "the toast " + prefix,
        [&s, prefix] {
            // An error instead ends the run at once, with the error for its report.
            if (const AppState::OptionalText error = s.state().errorMessage()) {
                s.fail("the error " + *error);
                return false;
            }
            return shownToast(s).startsWith(prefix);
        },
        [&s, prefix, line, then = std::move(then)] {
            const QString rest = shownToast(s).mid(prefix.size());
            s.say(rest.isEmpty() ? line : line + QLatin1Char(' ') + rest);
            if (then) then(rest);
        });
}

// Opens the pane's bookmark menu and chooses the entry titled `entry` with the arrow keys and Return.
void chooseBookmarkEntry(ScriptedScenario& s, const QString& entry) {
    s.addStep(
        "the bookmark button", [&s] { return pdfTool(s, "bookmarkButton") != nullptr; },
        [&s] { later(s, [&s] { click(pdfTool(s, "bookmarkButton")); }); });
    s.addStep(
        "the bookmark menu with " + entry,
        [entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || menu->objectName() != u"bookmarkMenu") return false;
            for (const QAction* action : menu->actions())
                if (action->text() == entry) return true;
            return false;
        },
        [&s, entry] {
            QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (qsizetype key = 0; key < menu->actions().size() * 2; ++key) {
                if (menu->activeAction() && menu->activeAction()->text() == entry) {
                    // The entry may open a prompt.
                    later(s, [menu] {
                        if (menu) QTest::keyClick(menu, Qt::Key_Return);
                    });
                    return;
                }
                QTest::keyClick(menu, Qt::Key_Down);
            }
            s.fail("the arrow keys never reached " + entry);
        });
}

// Presses the key on the viewer until the page is the current one.
void scrollToPage(ScriptedScenario& s, int page, Qt::Key key) {
    s.addStep(
        "the PDF for page " + QString::number(page + 1), [&s] { return shownPDF(s) != nullptr; },
        [&s, page, key] {
            PDFViewer* viewer = shownPDF(s);
            for (int press = 0; press < pageKeysLimit && viewer->currentPage() != page; ++press)
                QTest::keyClick(viewer, key);
        });
    s.addStep(
        "the PDF at page " + QString::number(page + 1),
        [&s, page] {
            const PDFViewer* viewer = shownPDF(s);
            return viewer && viewer->currentPage() == page;
        },
        [] {});
}

// The rows of the help page's tables: the keys and what they do, as shown.
QList<std::pair<QString, QString>> tableRows(const HelpTopicView* page) {
    QList<std::pair<QString, QString>> rows;
    if (!page) return rows;
    for (const QWidget* line : page->findChildren<QWidget*>()) {
        const QList<QLabel*> cells = line->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        // A table's row is read out as "keys: what they do".
        if (cells.size() == 2 && cells[0]->isVisible() &&
            line->accessibleName() == cells[0]->text() + QStringLiteral(": ") + cells[1]->text())
            rows.append({cells[0]->text(), cells[1]->text()});
    }
    return rows;
}

// The keys the help's table of shortcuts gives for the command; absent while the page shows no such row.
std::optional<QString> shortcutRow(const HelpTopicView* page, const QString& command) {
    for (const auto& [keys, action] : tableRows(page))
        if (action == command) return keys;
    return std::nullopt;
}

// Every shortcut of the menu bar's items by how the help writes it ("Strg+Umschalt+B").
QHash<QString, QKeySequence> menuShortcuts(const MainWindow& window) {
    QHash<QString, QKeySequence> shortcuts;
    for (const QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (const QAction* entry : menu->menu()->actions())
                for (const QKeySequence& keys : entry->shortcuts())
                    shortcuts.insert(shortcutText(keys), keys);
    return shortcuts;
}

void pressOn(QWidget* window, const QKeySequence& keys) {
    const QKeyCombination combination = keys[0];
    QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
}

// The bookmark's entry chosen in the bookmark menu while the first page is shown; waits for the
// second page.
void followBookmark(ScriptedScenario& s) {
    chooseBookmarkEntry(s, bookmarkLabel + QStringLiteral(" · Seite 2"));
    s.addStep(
        "the bookmarked page",
        [&s] {
            PDFViewer* viewer = shownPDF(s);
            return viewer && viewer->currentPage() == 1;
        },
        [&s] {
            s.say("followed " + bookmarkLabel + " to page 2");
            // Without a window manager nobody gives the keyboard back once the menu has gone, as a
            // click into the window would.
            s.window().activateWindow();
        });
}

void clickSettingsTab(ScriptedScenario& s, const QString& title) {
    QTabBar* tabs = shownWindow<SettingsView>()->tabs()->tabBar();
    for (int tab = 0; tab < tabs->count(); ++tab)
        if (tabs->tabText(tab) == title) return click(tabs, tabs->tabRect(tab).center());
    s.fail("no settings tab " + title);
}

void addPDFSteps(ScriptedScenario& s) {
    s.addStep(
        "the document " + documentName, [&s] { return s.listedNames().contains(documentName); },
        [&s] { s.window().activateWindow(); });
    s.addStep(
        "an active window", [&s] { return active(&s.window()); }, [&s] { clickRow(s, documentName); });
    // The first line of the first page, dragged over with the mouse.
    s.addStep(
        "the PDF shown", [&s] { return shownPDF(s) != nullptr; },
        [&s] {
            PDFViewer* viewer = shownPDF(s);
            if (yellowShare(viewer, firstLine) > 0 || yellowShare(viewer, noteSymbol) > 0)
                return s.fail("yellow before any mark");
            const QRectF page = viewer->pageRectInView(0);
            const double scale = page.width() / pageWidth;
            const QPoint from = (page.topLeft() + QPointF(50, 78) * scale).toPoint();
            const QPoint to = (page.topLeft() + QPointF(420, 78) * scale).toPoint();
            QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(viewer->viewport(), (from + to) / 2);
            QTest::mouseMove(viewer->viewport(), to);
            QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, to);
        });
    s.addStep(
        "the selected text",
        [&s] {
            PDFViewer* viewer = shownPDF(s);
            return viewer && viewer->hasSelection() && pdfTool(s, "highlightButton");
        },
        [&s] {
            s.say("selected " + shownPDF(s)->selectedText());
            click(pdfTool(s, "highlightButton"));
        });
    awaitToast(s, QStringLiteral("Text markiert."), QStringLiteral("highlighted"));
    s.addStep(
        "the highlight drawn",
        [&s] {
            PDFViewer* viewer = shownPDF(s);
            return viewer && !viewer->hasSelection() && yellowShare(viewer, firstLine) > marked;
        },
        [] {});
    s.addStep(
        "the note button", [&s] { return shownPDF(s) && pdfTool(s, "noteButton"); },
        [&s] { later(s, [&s] { click(pdfTool(s, "noteButton")); }); });
    answerPrompt(s, QStringLiteral("Notiz für Seite 1:"), QString(), noteText, QStringLiteral("Hinzufügen"));
    awaitToast(s, QStringLiteral("PDF-Notiz hinzugefügt."), QStringLiteral("noted"));
    s.addStep(
        "the note drawn",
        [&s] {
            PDFViewer* viewer = shownPDF(s);
            return viewer && yellowShare(viewer, noteSymbol) > marked;
        },
        [] {});

    // A bookmark on the second page, then back to the first and along the bookmark to the second.
    scrollToPage(s, 1, Qt::Key_PageDown);
    chooseBookmarkEntry(s, QStringLiteral("Lesezeichen auf aktueller Seite setzen …"));
    answerPrompt(s, QStringLiteral("Bezeichnung für Seite 2:"), QStringLiteral("Seite 2"), bookmarkLabel,
                 QStringLiteral("Speichern"));
    s.addStep(
        "the stored bookmark",
        [&s] {
            DocumentDetailView* pane = shownPane(s);
            if (!pane) return false;
            for (const DocumentBookmark& bookmark : pane->bookmarks())
                if (bookmark.label == bookmarkLabel && bookmark.pageIndex == 1) return true;
            return false;
        },
        [] {});
    scrollToPage(s, 0, Qt::Key_PageUp);
    followBookmark(s);
}

void addHelpSteps(ScriptedScenario& s, const std::shared_ptr<SecondDay>& run) {
    s.addStep(
        "an active main window", [&s] { return active(&s.window()); },
        [&s] { QTest::keyClick(&s.window(), Qt::Key_F1); });
    s.addStep(
        "the help window", [] { return active(shownWindow<HelpView>()); },
        [] { click(shown<QLineEdit>(shownWindow<HelpView>(), "helpSearch")); });
    s.addStep(
        "the help's search field with the keyboard",
        [] {
            const auto* field = shown<QLineEdit>(shownWindow<HelpView>(), "helpSearch");
            return field && QApplication::focusWidget() == field;
        },
        [] { type(QApplication::focusWidget(), helpQuery); });
    s.addStep(
        "the topic " + helpQuery + " listed",
        [] {
            const auto* list = shown<QTreeView>(shownWindow<HelpView>(), "helpTopics");
            return list && !list->model()
                                ->match(list->model()->index(0, 0), Qt::DisplayRole, helpQuery, 1,
                                        Qt::MatchExactly | Qt::MatchRecursive)
                                .isEmpty();
        },
        [] {
            auto* list = shown<QTreeView>(shownWindow<HelpView>(), "helpTopics");
            const QModelIndex row = list->model()
                                        ->match(list->model()->index(0, 0), Qt::DisplayRole, helpQuery, 1,
                                                Qt::MatchExactly | Qt::MatchRecursive)
                                        .front();
            click(list->viewport(), list->visualRect(row).center());
        });
    s.addStep(
        "the shortcut of " + backupCommand,
        [] {
            const auto* page = shown<HelpTopicView>(shownWindow<HelpView>());
            return page && page->topicID() == u"shortcuts" && shortcutRow(page, backupCommand);
        },
        [&s, run] {
            HelpView* help = shownWindow<HelpView>();
            const QString keys = *shortcutRow(shown<HelpTopicView>(help), backupCommand);
            const QHash<QString, QKeySequence> shortcuts = menuShortcuts(s.window());
            run->backupShortcut = shortcuts.value(keys);
            const QAction* item = s.window().commands()->action(QStringLiteral("Sicherung"),
                                                                backupCommand + QStringLiteral(" …"));
            if (run->backupShortcut.isEmpty() || !item || !item->shortcuts().contains(run->backupShortcut))
                return s.fail("the menu item has not the shortcut the help shows: " + keys);
            s.say("help shows " + keys + " for " + backupCommand);
            // And every other shortcut the page lists belongs to an item of the menus, or to the PDF
            // preview's own commands (its zoom), which it keeps for itself while it has the keyboard.
            QSet<QString> known(shortcuts.keyBegin(), shortcuts.keyEnd());
            for (const PDFViewer* viewer : s.window().findChildren<PDFViewer*>())
                for (const QAction* own : viewer->actions())
                    for (const QKeySequence& keys : own->shortcuts()) known.insert(shortcutText(keys));
            const QList<std::pair<QString, QString>> rows = tableRows(shown<HelpTopicView>(help));
            for (const auto& [shown, action] : rows)
                if (!known.contains(shown))
                    return s.fail("no menu item or preview command has the shortcut " + shown +
                                  " the help gives for " + action);
            s.say("help shortcuts in the menus " + QString::number(rows.size()));
            help->close();
            s.window().activateWindow();
        });
}

void addBackupSteps(ScriptedScenario& s, const std::shared_ptr<SecondDay>& run) {
    // The backup by the shortcut the help showed.
    s.addStep(
        "the main window again", [&s] { return active(&s.window()) && !shownWindow<HelpView>(); },
        [&s, run] { later(s, [&s, run] { pressOn(&s.window(), run->backupShortcut); }); });
    chooseFolder(
        s, QStringLiteral("Zielordner für die Sicherung wählen"), [run] { return run->backupFolder; },
        QStringLiteral("Sicherung hier ablegen"));
    awaitToast(s, QStringLiteral("Sicherung erstellt: "), QStringLiteral("backup"),
               [&s, run](const QString& name) {
                   run->backupName = name;
                   s.window().activateWindow();
               });

    // Restore, export and the integrity check from the settings window's tab "Sicherung".
    s.addStep(
        "the main window after the backup", [&s] { return active(&s.window()); },
        [&s] { QTest::keyClick(&s.window(), Qt::Key_Comma, Qt::ControlModifier); });
    s.addStep(
        "the settings window", [] { return active(shownWindow<SettingsView>()); },
        [&s] { clickSettingsTab(s, QStringLiteral("Sicherung")); });
    const auto settingsButton = [](const char* name) {
        return shown<QPushButton>(shownWindow<SettingsView>(), QLatin1String(name));
    };
    s.addStep(
        "the restore button", [settingsButton] { return settingsButton("restoreBackup") != nullptr; },
        [&s, settingsButton] { later(s, [settingsButton] { click(settingsButton("restoreBackup")); }); });
    chooseFolder(
        s, QStringLiteral("Sicherungsordner auswählen"),
        [run] { return run->backupFolder + QLatin1Char('/') + run->backupName; },
        QStringLiteral("Sicherung auswählen"));
    chooseFolder(
        s, QStringLiteral("Zielordner für die Wiederherstellung wählen"),
        [run] { return run->restoreFolder; }, QStringLiteral("Wiederherstellen"));
    awaitToast(s, QStringLiteral("Sicherung wiederhergestellt."), QStringLiteral("restored"));
    s.addStep(
        "the restored library listed",
        [&s] { return s.state().library() && s.listedNames().contains(documentName); },
        [&s] {
            s.say("active " + s.state().library()->rootURL());
            clickSettingsTab(s, QStringLiteral("Allgemein"));
        });
    // The settings show the restored library as the one in use, and its import folder.
    s.addStep(
        "the restored library in the settings",
        [&s] {
            const SettingsView* settings = shownWindow<SettingsView>();
            const auto* library = shown<QLineEdit>(settings, "libraryPath");
            const auto* import = shown<QLineEdit>(settings, "importPath");
            const QString root = s.state().library()->rootURL();
            return library && import && library->toolTip() == root && import->toolTip() == root + "/Import";
        },
        [&s] {
            s.say("settings show " + shown<QLineEdit>(shownWindow<SettingsView>(), "libraryPath")->toolTip());
            clickRow(s, documentName);
        });
    // The restored copy shows the marks and keeps the bookmark.
    s.addStep(
        "the restored PDF with its marks",
        [&s] {
            PDFViewer* viewer = shownPDF(s);
            return viewer && viewer->currentPage() == 0 && yellowShare(viewer, firstLine) > marked &&
                   yellowShare(viewer, noteSymbol) > marked;
        },
        [&s] { s.say("restored marks shown"); });
    followBookmark(s);
    s.addStep(
        "the settings window again", [] { return shownWindow<SettingsView>() != nullptr; },
        [&s] { clickSettingsTab(s, QStringLiteral("Sicherung")); });

    s.addStep(
        "the export button", [settingsButton] { return settingsButton("exportLibrary") != nullptr; },
        [&s, settingsButton] { later(s, [settingsButton] { click(settingsButton("exportLibrary")); }); });
    chooseFolder(
        s, QStringLiteral("Zielordner für den Bibliotheksexport wählen"), [run] { return run->exportFolder; },
        QStringLiteral("Exportieren"));
    awaitToast(s, QStringLiteral("Bibliothek exportiert: "), QStringLiteral("exported"));

    s.addStep(
        "the integrity button", [settingsButton] { return settingsButton("checkIntegrity") != nullptr; },
        [settingsButton] { click(settingsButton("checkIntegrity")); });
    awaitToast(s, QStringLiteral("Integritätsprüfung: ok"), QStringLiteral("integrity ok"),
               [&s](const QString&) {
                   shownWindow<SettingsView>()->close();
                   s.window().activateWindow();
               });
    s.addStep(
        "the main window at the end", [&s] { return active(&s.window()) && !shownWindow<SettingsView>(); },
        [&s] { s.quitByKeyboard(); });
}

}  // namespace

bool secondDay(ScriptedScenario& s, const QString& folders) {
    const QStringList parts = folders.split(QLatin1Char('|'));
    if (parts.size() != 3 || parts.contains(QString())) return false;
    auto run = std::make_shared<SecondDay>();
    run->backupFolder = parts[0];
    run->restoreFolder = parts[1];
    run->exportFolder = parts[2];
    addPDFSteps(s);
    addHelpSteps(s, run);
    addBackupSteps(s, run);
    return true;
}

}  // namespace tessora::ScriptedScenarios
