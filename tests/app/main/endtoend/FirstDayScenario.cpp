#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenario.h"
#include "app/main/endtoend/ScriptedScenarios.h"
#include "support/OutsideDrop.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/DocumentInfoView.h"
#include "ui/detail/PDFViewer.h"
#include "ui/settings/PathField.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/ImportProgressBar.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/OCRProgressBar.h"
#include "ui/window/SidebarModel.h"
#include "ui/window/SidebarRowDelegate.h"
#include "ui/window/SidebarView.h"
#include "ui/window/StatusOverlay.h"
#include "ui/window/TextLabel.h"
#include "ui/window/ToastView.h"

namespace tessora::ScriptedScenarios {

namespace {

using namespace ScenarioWidgets;

// The files of the first day: the scan and the text PDF dropped onto the window, the file the test puts
// into the import folder, and the later document like the filed invoices.
const QString scanName = QStringLiteral("Stromrechnung");
const QString letterName = QStringLiteral("Hausrat");
const QString importedName = QStringLiteral("Wasserrechnung");
const QString similarName = QStringLiteral("Gasrechnung");
const QString scanWord = QStringLiteral("Grundgebühr");
const QString invoices = QStringLiteral("Rechnungen");
const QString insurances = QStringLiteral("Versicherungen");

// The inspector's edits, and what the second start must find.
const QString editedName = QStringLiteral("Gasrechnung Januar");
const QString editedTags = QStringLiteral("Energie, Stadtwerke");
const QString editedComment = QStringLiteral("Abschlag prüfen – zu hoch?");
const QDate editedDate(2024, 1, 31);

// What the window showed in passing: capsules and toasts come and go faster than a step may look.
struct Seen {
    QStringList importTitles;
    QStringList ocrTitles;
    QStringList toasts;
    bool dragging = false;  // a drag of a document row is under way
};

// Notes in `seen` each new text of the capsule's label while the capsule is on show, whenever the model
// signals a change (after the overlay, which connected first, has followed it).
template <typename Capsule>
void note(ScriptedScenario& s, const std::shared_ptr<Seen>& seen, QStringList Seen::*list,
          void (AppState::*changed)(), Capsule* (StatusOverlay::*capsule)() const, const char* label) {
    QObject::connect(&s.state(), changed, &s, [&s, seen, list, capsule, label] {
        LibraryWindow* window = s.libraryWindow();
        Capsule* shownCapsule = window ? (window->overlay()->*capsule)() : nullptr;
        auto* text = shownCapsule && shownCapsule->isVisible()
                         ? shownCapsule->template findChild<QLabel*>(QLatin1String(label))
                         : nullptr;
        const QString line = text ? oneLine(wholeText(*text)) : QString();
        if (line.isEmpty()) return;
        QStringList& lines = seen.get()->*list;
        if (lines.isEmpty() || lines.last() != line) lines << line;
    });
}

// Scrolls the widget into the inspector's view and clicks it, as a user would.
void clickInInspector(DocumentInfoView& inspector, QWidget* widget) {
    inspector.ensureWidgetVisible(widget);
    click(widget);
}

// The sidebar's row of the group; invalid while it shows none.
QModelIndex groupRow(const ScriptedScenario& s, const QString& name) {
    const SidebarModel& rows = *s.libraryWindow()->sidebar()->rows();
    const QModelIndex groups = rows.sectionIndex(QStringLiteral("Gruppen"));
    for (int row = 0; row < rows.rowCount(groups); ++row) {
        const QModelIndex index = rows.index(row, 0, groups);
        if (rows.row(index).kind == SidebarModel::Kind::folder && rows.row(index).title == name) return index;
    }
    return {};
}

// The count the sidebar shows beside the group.
qint64 groupCount(const ScriptedScenario& s, const QString& name) {
    const QModelIndex row = groupRow(s, name);
    return row.isValid() ? s.libraryWindow()->sidebar()->rows()->row(row).count.value_or(0) : -1;
}

// The document of that name among the listed ones; absent when the list shows none.
std::optional<LibraryDocument> document(const ScriptedScenario& s, const QString& name) {
    for (const LibraryDocument& document : s.state().listedDocuments())
        if (document.name == name) return document;
    return std::nullopt;
}

// The document has left the inbox on show, and the group's count in the sidebar has reached `count`.
bool filedIn(const ScriptedScenario& s, const QString& name, const QString& group, qint64 count) {
    return !listedRow(s, name).isValid() && groupCount(s, group) == count;
}

// The document pane of the named document, once it is on show.
DocumentDetailView* paneOf(const ScriptedScenario& s, const QString& name) {
    DocumentDetailView* pane = shownPane(s);
    return pane && pane->document().name == name ? pane : nullptr;
}

// The inspector of the named document, once it is on show.
DocumentInfoView* inspectorOf(const ScriptedScenario& s, const QString& name) {
    DocumentDetailView* shownPane = paneOf(s, name);
    DocumentInfoView* inspector = shownPane ? shownPane->inspector() : nullptr;
    return inspector && inspector->isVisible() ? inspector : nullptr;
}

// Files dropped from a file manager onto the window at the middle of the widget.
void dropFiles(QWidget* over, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    test::dropFromOutside(*over->window(), over->mapTo(over->window(), over->rect().center()), data);
}

// The pointer moved over the widget with the buttons held, as the window system reports it.
void mouseMove(QWidget* widget, QPoint at, Qt::MouseButtons held) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Types a group's name into the new-group sheet and clicks "Anlegen".
void nameGroup(QDialog& dialog, const QString& name) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("name"));
    QTest::keyClicks(field, name);
    click(dialog.findChild<QAbstractButton*>(QStringLiteral("create")));
}

// Clicks the "+" of the sidebar's groups title.
void clickAddGroup(const ScriptedScenario& s) {
    QTreeView* tree = s.libraryWindow()->sidebar()->treeView();
    const QModelIndex title = s.libraryWindow()->sidebar()->rows()->sectionIndex(QStringLiteral("Gruppen"));
    click(tree->viewport(), SidebarRowDelegate::addButtonRect(tree->visualRect(title)).center().toPoint());
}

// Clicks the group's row in the group picker.
bool pickGroup(const QString& name) {
    QDialog* picker = sheet(QStringLiteral("Gruppe wählen"));
    auto* groups = picker ? picker->findChild<QListView*>(QStringLiteral("groups")) : nullptr;
    if (!groups) return false;
    for (int row = 0; row < groups->model()->rowCount(); ++row) {
        const QModelIndex index = groups->model()->index(row, 0);
        if (!index.data().toString().contains(name)) continue;
        click(groups->viewport(), groups->visualRect(index).center());
        return true;
    }
    return false;
}

bool firstDayAgain(ScriptedScenario& s);

// The sidebar's rows below their sections as drawn: each title, with its count where one is drawn.
QString sidebarRows(const ScriptedScenario& s) {
    const SidebarModel& rows = *s.libraryWindow()->sidebar()->rows();
    QStringList shownRows;
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < rows.rowCount(parent); ++row) {
            const QModelIndex index = rows.index(row, 0, parent);
            if (parent.isValid()) {
                const QString count = SidebarRowDelegate::countText(rows.row(index));
                shownRows << rows.row(index).title + (count.isEmpty() ? QString() : QLatin1Char(' ') + count);
            }
            walk(index);
        }
    };
    walk({});
    return shownRows.join(QStringLiteral(" | "));
}

// Whether the viewer, drawn now, shows a mark: the scan is grey, so only a mark tints it yellow.
bool markDrawn(PDFViewer& viewer) {
    const QImage drawn = viewer.viewport()->grab().toImage();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor colour = drawn.pixelColor(x, y);
            if (colour.red() - colour.blue() > 150 && colour.green() > colour.red() / 2) return true;
        }
    return false;
}

// The steps that create a group from the sidebar's "+".
void addGroupSteps(ScriptedScenario& s, const QString& name) {
    s.addStep(
        "the window for the group " + name,
        [&s] { return active(&s.window()) && !sheet(QStringLiteral("Neue Gruppe")); },
        [&s] { clickAddGroup(s); });
    s.addStep(
        "the new-group sheet", [] { return sheet(QStringLiteral("Neue Gruppe")) != nullptr; },
        [name] { nameGroup(*sheet(QStringLiteral("Neue Gruppe")), name); });
    s.addStep(
        "the group " + name + " in the sidebar",
        [&s, name] { return groupRow(s, name).isValid() && !sheet(QStringLiteral("Neue Gruppe")); },
        [&s, name] { s.say(QStringLiteral("group ") + name); });
}

// The steps that file the listed document through Strg+Umschalt+D and the group picker.
void pickerSteps(ScriptedScenario& s, const QString& name, const QString& group, qint64 count) {
    s.addStep(
        "the row of " + name, [&s, name] { return active(&s.window()) && listedRow(s, name).isValid(); },
        [&s, name] { clickRow(s, name); });
    s.addStep(
        "the pane of " + name, [&s, name] { return paneOf(s, name) != nullptr; },
        [&s] { QTest::keyClick(&s.window(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); });
    s.addStep(
        "the group picker for " + name, [group] { return pickGroup(group); }, [] {});
    s.addStep(
        name + " filed in " + group,
        [&s, name, group, count] {
            return filedIn(s, name, group, count) && !sheet(QStringLiteral("Gruppe wählen"));
        },
        [&s, name, group] {
            s.say(QStringLiteral("picked ") + name + QStringLiteral(" → ") + group + QStringLiteral(" | ") +
                  shownToast(s));
        });
}

}  // namespace

bool firstDay(ScriptedScenario& s, const QString& argument) {
    if (argument == QLatin1String("again")) return firstDayAgain(s);
    const QString& fixtures = argument;
    if (!QDir::isAbsolutePath(fixtures) || !QDir(fixtures).exists()) return false;
    const QDir files(fixtures);
    auto seen = std::make_shared<Seen>();

    // 1. The first start on an empty home: the setup view proposes a folder; "Bibliothek anlegen".
    s.addStep(
        "the setup view",
        [&s] {
            auto* primary = shown<QAbstractButton>(s.window().content()->setupView(), "primaryAction");
            return primary && primary->isEnabled();
        },
        [&s] {
            QWidget* setup = s.window().content()->setupView();
            auto* primary = shown<QAbstractButton>(setup, "primaryAction");
            s.say(QStringLiteral("setup ") + shown<PathField>(setup, "setupPath")->path() +
                  QStringLiteral(" | ") + primary->text());
            click(primary);
        });
    s.addStep(
        "the empty library window",
        [&s] { return s.libraryWindow() && shown(s.libraryWindow(), "onboarding"); },
        [&s, seen] {
            LibraryWindow* window = s.libraryWindow();
            QStringList texts;
            QWidget* onboarding = shown(window, "onboarding");
            for (const QLabel* label : onboarding->findChildren<QLabel*>()) {
                const QString text = wholeText(*label);
                if (label->isVisible() && !text.isEmpty()) texts << oneLine(text);
            }
            for (const QAbstractButton* button : onboarding->findChildren<QAbstractButton*>())
                if (button->isVisible()) texts << button->text();
            s.say(QStringLiteral("onboarding ") + texts.join(QStringLiteral(" | ")));
            // What the overlay shows in passing, read once the overlay has followed the change.
            note(s, seen, &Seen::importTitles, &AppState::importStateChanged, &StatusOverlay::importBar,
                 "importTitle");
            note(s, seen, &Seen::ocrTitles, &AppState::ocrStateChanged, &StatusOverlay::ocrBar,
                 "ocrDocuments");
            note(s, seen, &Seen::toasts, &AppState::toastChanged, &StatusOverlay::toastView, "toastMessage");
            s.say(QStringLiteral("ready ") + s.state().library()->importURL());
            s.window().activateWindow();
        });

    // 2. Two files dropped onto the window, a third one put into the import folder by the test.
    s.addStep(
        "an active window", [&s] { return active(&s.window()); },
        [&s, files] {
            dropFiles(list(s)->viewport(),
                      {files.filePath(scanName + ".pdf"), files.filePath(letterName + ".pdf")});
        });
    s.addStep(
        "the three files in the inbox",
        [&s] {
            const QStringList names = s.listedNames();
            return names.contains(scanName) && names.contains(letterName) && names.contains(importedName);
        },
        [&s, seen] {
            s.say(QStringLiteral("inbox ") + s.listedNames().join(QStringLiteral(" | ")));
            s.say(QStringLiteral("progress ") + seen->importTitles.join(QStringLiteral(" | ")));
            s.say(QStringLiteral("recognising ") + seen->ocrTitles.join(QStringLiteral(" | ")));
        });
    s.addStep(
        "the OCR toast",
        [seen] {
            for (const QString& toast : seen->toasts)
                if (toast.startsWith(QStringLiteral("OCR: "))) return true;
            return false;
        },
        [&s, seen] {
            for (const QString& toast : seen->toasts)
                if (toast.startsWith(QStringLiteral("OCR: "))) s.say(QStringLiteral("toast ") + toast);
            s.window().activateWindow();
        });
    s.addStep(
        "an active window for the search", [&s] { return active(&s.window()); },
        [&s] {
            QTest::keyClick(&s.window(), Qt::Key_F, Qt::ControlModifier);
            type(QApplication::focusWidget(), scanWord);
        });
    s.addStep(
        "the scan as the search hit",
        [&s] {
            return s.state().isSearchActive() && s.state().searchHits().size() == 1 &&
                   s.listedNames() == QStringList{scanName};
        },
        [&s] {
            s.say(QStringLiteral("found ") + s.libraryWindow()->searchField()->text() +
                  QStringLiteral(" → ") + s.listedNames().join(QLatin1Char('|')));
            clickRow(s, scanName);
        });
    s.addStep(
        "the match marked in the scan",
        [&s] {
            DocumentDetailView* scan = paneOf(s, scanName);
            PDFViewer* viewer = scan ? scan->pdfView() : nullptr;
            return viewer && viewer->isVisible() && !viewer->isSearching() &&
                   !viewer->searchMarks().isEmpty();
        },
        [&s] {
            qsizetype marks = 0;
            for (const QList<QRectF>& page : paneOf(s, scanName)->pdfView()->searchMarks())
                marks += page.size();
            s.say(QStringLiteral("marked ") + QString::number(marks) +
                  (markDrawn(*paneOf(s, scanName)->pdfView()) ? QStringLiteral(" drawn") : QString()));
            // The search ends as the user ends it: the field emptied.
            QLineEdit* field = s.libraryWindow()->searchField();
            click(field);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
        });
    s.addStep(
        "the whole inbox again", [&s] { return !s.state().isSearchActive() && s.listedNames().size() == 3; },
        [] {});

    // 3. Two groups from the sidebar; the scan dragged onto one, the letters filed through the picker.
    addGroupSteps(s, invoices);
    addGroupSteps(s, insurances);
    // The new group is chosen now; back to the inbox.
    s.addStep(
        "the sidebar's inbox", [&s] { return active(&s.window()); },
        [&s] {
            QTreeView* tree = s.libraryWindow()->sidebar()->treeView();
            const QModelIndex inbox = s.libraryWindow()->sidebar()->rows()->indexOf(SidebarItem::inbox());
            click(tree->viewport(), tree->visualRect(inbox).center());
        });
    s.addStep(
        "the scan's row to drag", [&s] { return active(&s.window()) && listedRow(s, scanName).isValid(); },
        [&s, seen] {
            QListView* view = list(s);
            const QPoint from = view->visualRect(listedRow(s, scanName)).center();
            QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
            mouseMove(view->viewport(), from + QPoint(4, 4), Qt::LeftButton);
            // The drag begins with the next move and lasts until the drop. It runs from an event of its
            // own, so that the steps' timer, which never fires inside its own timeout, runs the next
            // steps meanwhile.
            QTimer::singleShot(0, view, [view, from, seen] {
                seen->dragging = true;
                mouseMove(view->viewport(), from + QPoint(30, 30), Qt::LeftButton);
                seen->dragging = false;
            });
        });
    s.addStep(
        "the drag of the scan", [seen] { return seen->dragging; },
        [&s] {
            QTreeView* tree = s.libraryWindow()->sidebar()->treeView();
            const QPoint over = tree->visualRect(groupRow(s, invoices)).center();
            mouseMove(tree->viewport(), over - QPoint(0, 2), Qt::LeftButton);
            mouseMove(tree->viewport(), over, Qt::LeftButton);
        });
    s.addStep(
        "the drag over the group", [seen] { return seen->dragging; },
        [&s] {
            QTreeView* tree = s.libraryWindow()->sidebar()->treeView();
            QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                                tree->visualRect(groupRow(s, invoices)).center());
        });
    s.addStep(
        "the scan filed in " + invoices,
        [&s, seen] { return !seen->dragging && filedIn(s, scanName, invoices, 1); },
        [&s, seen] {
            s.say(QStringLiteral("dragged ") + scanName + QStringLiteral(" → ") + invoices);
            s.say(QStringLiteral("toast ") + seen->toasts.last());
        });
    pickerSteps(s, letterName, insurances, 1);
    pickerSteps(s, importedName, invoices, 2);

    // The classifier has learnt the groups: a new invoice gets "Rechnungen" proposed; "Ablegen" files
    // it, the toast's "Rückgängig" puts it back into the inbox.
    s.addStep(
        "the inbox for the new invoice", [&s] { return active(&s.window()) && !s.state().isBuildingModel(); },
        [&s, files] { dropFiles(list(s)->viewport(), {files.filePath(similarName + ".pdf")}); });
    s.addStep(
        "the new invoice in the inbox", [&s] { return listedRow(s, similarName).isValid(); },
        [&s] { clickRow(s, similarName); });
    s.addStep(
        "the suggestion of " + invoices,
        [&s] {
            DocumentDetailView* shownPane = paneOf(s, similarName);
            auto* button = shownPane ? shown<QAbstractButton>(shownPane, "fileIntoSuggestion") : nullptr;
            auto* path = shownPane ? shown<QLabel>(shownPane, "suggestedPath") : nullptr;
            return button && path;
        },
        [&s] {
            DocumentDetailView* shownPane = paneOf(s, similarName);
            s.say(QStringLiteral("suggested ") + shown<TextLabel>(shownPane, "suggestedPath")->fullText());
            click(shown<QAbstractButton>(shownPane, "fileIntoSuggestion"));
        });
    s.addStep(
        "the filing's toast",
        [&s] {
            ToastView* toast = s.libraryWindow()->overlay()->toastView();
            return filedIn(s, similarName, invoices, 3) && toast->isVisible() && s.state().toast() &&
                   s.state().toast()->canUndo;
        },
        [&s, seen] {
            s.say(QStringLiteral("toast ") + seen->toasts.last());
            ToastView* toast = s.libraryWindow()->overlay()->toastView();
            if (QAbstractButton* undo = buttonTitled(toast, QStringLiteral("Rückgängig"))) click(undo);
        });
    s.addStep(
        "the new invoice back in the inbox",
        [&s] { return listedRow(s, similarName).isValid() && groupCount(s, invoices) == 2; },
        [&s, seen] {
            s.say(QStringLiteral("toast ") + seen->toasts.last());
            s.say(QStringLiteral("inbox ") + s.listedNames().join(QStringLiteral(" | ")));
            clickRow(s, similarName);
        });

    // 4. The inspector: the name saved by Return, the tags saved by themselves, the date by its button,
    // the comment typed just before Strg+Q.
    s.addStep(
        "the inspector of the new invoice", [&s] { return inspectorOf(s, similarName) != nullptr; },
        [&s] {
            DocumentInfoView& inspector = *paneOf(s, similarName)->inspector();
            auto* name = inspector.findChild<QLineEdit*>(QStringLiteral("name"));
            clickInInspector(inspector, name);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, editedName);
            QTest::keyClick(name, Qt::Key_Return);
        });
    s.addStep(
        "the new name", [&s] { return paneOf(s, editedName) && listedRow(s, editedName).isValid(); },
        [&s] {
            DocumentInfoView& inspector = *paneOf(s, editedName)->inspector();
            auto* tags = inspector.findChild<QLineEdit*>(QStringLiteral("tags"));
            clickInInspector(inspector, tags);
            QTest::keyClicks(tags, editedTags);
        });
    s.addStep(
        "the tags saved by themselves",
        [&s] {
            const std::optional<LibraryDocument> edited = document(s, editedName);
            return edited && edited->tags == QStringList{"Energie", "Stadtwerke"};
        },
        [&s] {
            s.say(QStringLiteral("sidebar ") + sidebarRows(s));
            DocumentInfoView& inspector = *paneOf(s, editedName)->inspector();
            // The check box's box, at its left end.
            auto* hasDate = inspector.findChild<QCheckBox*>(QStringLiteral("hasDocDate"));
            inspector.ensureWidgetVisible(hasDate);
            click(hasDate, QPoint(8, hasDate->height() / 2));
        });
    s.addStep(
        "the date field",
        [&s] {
            DocumentDetailView* shownPane = paneOf(s, editedName);
            return shownPane && shown<QDateEdit>(shownPane->inspector(), "docDate");
        },
        [&s] {
            DocumentInfoView& inspector = *paneOf(s, editedName)->inspector();
            auto* date = inspector.findChild<QDateEdit*>(QStringLiteral("docDate"));
            // Into the day and on through the sections, which move on by themselves once full.
            inspector.ensureWidgetVisible(date);
            click(date, QPoint(6, date->height() / 2));
            QTest::keyClicks(date, editedDate.toString(QStringLiteral("ddMMyyyy")));
        });
    s.addStep(
        "the typed date",
        [&s] {
            auto* date = shown<QDateEdit>(paneOf(s, editedName)->inspector(), "docDate");
            return date && date->date() == editedDate;
        },
        [&s] {
            DocumentInfoView& inspector = *paneOf(s, editedName)->inspector();
            clickInInspector(inspector,
                             inspector.findChild<QAbstractButton*>(QStringLiteral("saveDocumentData")));
        });
    s.addStep(
        "the date saved",
        [&s] {
            const std::optional<LibraryDocument> edited = document(s, editedName);
            return edited && edited->docDate.has_value();
        },
        [&s] {
            DocumentInfoView& inspector = *paneOf(s, editedName)->inspector();
            auto* comment = inspector.findChild<QPlainTextEdit*>(QStringLiteral("comment"));
            clickInInspector(inspector, comment);
            type(comment, editedComment);
            s.say(QStringLiteral("edited"));
            s.quitByKeyboard();
        });
    return true;
}

namespace {

bool firstDayAgain(ScriptedScenario& s) {
    s.addStep(
        "the library window", [&s] { return s.libraryWindow() && listedRow(s, editedName).isValid(); },
        [&s] { s.window().activateWindow(); });
    s.addStep(
        "the edited document", [&s] { return active(&s.window()); }, [&s] { clickRow(s, editedName); });
    s.addStep(
        "its inspector", [&s] { return inspectorOf(s, editedName) != nullptr; },
        [&s] {
            const DocumentInfoView& inspector = *paneOf(s, editedName)->inspector();
            const auto* date = inspector.findChild<QDateEdit*>(QStringLiteral("docDate"));
            s.say(QStringLiteral("sidebar ") + sidebarRows(s));
            s.say(QStringLiteral("inspector ") +
                  QStringList{inspector.findChild<QLineEdit*>(QStringLiteral("name"))->text(),
                              inspector.findChild<QLineEdit*>(QStringLiteral("tags"))->text(),
                              inspector.findChild<QPlainTextEdit*>(QStringLiteral("comment"))->toPlainText(),
                              date->isEnabled() ? date->text() : QStringLiteral("ohne Datum")}
                      .join(QStringLiteral(" | ")));
            s.quitByKeyboard();
        });
    return true;
}

}  // namespace

}  // namespace tessora::ScriptedScenarios
