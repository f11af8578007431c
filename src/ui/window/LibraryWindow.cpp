// The search task is one single-shot timer: restarting it is the cancellation of the wait before, so a
// superseded text never searches, and a text of blanks restores the scope's list without waiting.
#include "ui/window/LibraryWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListView>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/window/ClosingKeys.h"
#include "ui/window/DocumentDrag.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/ErrorAlert.h"
#include "ui/window/ShortcutText.h"
#include "ui/window/SidebarView.h"
#include "ui/window/StatusOverlay.h"
#include "ui/window/Symbols.h"

namespace tessora {

namespace {

constexpr int searchFieldWidth = 260;

}  // namespace

LibraryWindow::LibraryWindow(AppState& state, const WindowParts& parts, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("libraryWindow"));
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The columns do not exist yet at this point. The toolbar's Esc handler therefore captures the
    // window and reads documentList_ when the key is pressed, not while the toolbar is built.
    buildToolBar(parts);
    layout->addWidget(toolBar_);

    // The overlay lies over the columns, so its host holds nothing else.
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    columns_ = new QSplitter(Qt::Horizontal, body);
    columns_->setObjectName(QStringLiteral("columns"));
    // Dragging a divider stops at a column's minimum width instead of folding the column away.
    columns_->setChildrenCollapsible(false);
    // Thin dividers: the narrowest columns must fit the window's least width together.
    columns_->setHandleWidth(1);
    sidebar_ = new SidebarView(state_, columns_);
    documentList_ = new DocumentListView(state_, columns_);
    detail_ = parts.makeDetailColumn(state_, columns_);
    columns_->addWidget(sidebar_);
    columns_->addWidget(documentList_);
    columns_->addWidget(detail_);
    // When the window is resized, the detail column takes the change; sidebar and list keep their
    // widths as long as there is room.
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 0);
    columns_->setStretchFactor(2, 1);
    // The hints are starting weights: where their sum differs from the splitter's real width,
    // QSplitter shares out the difference in proportion.
    columns_->setSizes(
        {sidebar_->sizeHint().width(), documentList_->sizeHint().width(), detail_->sizeHint().width()});
    bodyLayout->addWidget(columns_);
    layout->addWidget(body, 1);
    overlay_ = new StatusOverlay(state_, *body);
    // A toast must not hide the footer's links ("Sichere Vorschläge ablegen").
    overlay_->keepClearOf(*documentList_->footer());

    // A drop on a sidebar row that is no group falls to the window, as it does everywhere else.
    sidebar_->treeView()->viewport()->installEventFilter(this);

    searchWait_.setSingleShot(true);
    connect(&searchWait_, &QTimer::timeout, &state_, &AppState::performSearch);
    connect(&state_, &AppState::searchTextChanged, this, [this] {
        // A text typed by the user comes back here equal to the field's own, and setting it again
        // would move the cursor to the end and drop the undo history. Only a text that differs,
        // such as one the model set itself, is written to the field.
        if (search_->text() != state_.searchText()) search_->setText(state_.searchText());
        restartSearch();
    });
    connect(&state_, &AppState::searchFocusRequestChanged, this, [this] {
        // The window is activated first because a widget in an inactive window is given the focus
        // but receives no keys until its window is active.
        activateWindow();
        search_->setFocus(Qt::ShortcutFocusReason);
    });

    // No pointer is kept: the modifier makes itself a child of the window and is deleted with it.
    new ErrorAlertModifier(state_, *this);
    parts.presentSheets(state_, *this);
}

LibraryWindow::~LibraryWindow() = default;

void LibraryWindow::buildToolBar(const WindowParts& parts) {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("libraryToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    AppState* model = &state_;
    // QToolButton::setMenu() does not take ownership, so the menu gets the window as its parent.
    importMenu_ = new QMenu(this);
    importMenu_->addAction(QStringLiteral("Dateien importieren …"), model, &AppState::chooseFiles);
    importMenu_->addAction(QStringLiteral("Ordner importieren …"), model, &AppState::chooseFolderToImport);
    importMenu_->addSeparator();
    importMenu_->addAction(QStringLiteral("Importordner jetzt prüfen"), model,
                           [model] { model->scanImportFolder(false); });
    importMenu_->addAction(QStringLiteral("Bibliothek im Dateimanager zeigen"), model,
                           &AppState::revealLibraryFolder);
    importMenu_->addSeparator();
    importMenu_->addAction(QStringLiteral("Datenübernahme aus bisheriger App …"), model,
                           &AppState::prepareLegacyImport);

    auto* import = new QToolButton(toolBar_);
    import->setObjectName(QStringLiteral("importButton"));
    import->setText(QStringLiteral("Importieren"));
    import->setIcon(Symbols::icon(QStringLiteral("square.and.arrow.down")));
    import->setToolTip(QStringLiteral("Dokumente oder Ordner importieren"));
    import->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    import->setPopupMode(QToolButton::InstantPopup);
    import->setMenu(importMenu_);
    toolBar_->addWidget(import);

    QAction* newGroup =
        toolBar_->addAction(Symbols::icon(QStringLiteral("folder.badge.plus")), QStringLiteral("Neue Gruppe"),
                            model, [model] { model->beginNewFolder(std::nullopt); });
    newGroup->setToolTip(QStringLiteral("Neue Gruppe anlegen"));

    inspector_ = toolBar_->addAction(Symbols::icon(QStringLiteral("sidebar.trailing")),
                                     QStringLiteral("Informationen"));
    inspector_->setToolTip(QStringLiteral("Informationen ein-/ausblenden"));
    inspector_->setCheckable(true);
    inspector_->setChecked(state_.showInspector());
    // The model holds the value and the check mark follows it. A click flips the mark and then the
    // model; the model's signal sets the mark once more, which changes nothing if both agree.
    // Connecting to triggered() matters here: setChecked() does not emit it, so a change made by
    // the model does not come back as another flip.
    connect(inspector_, &QAction::triggered, model,
            [model] { model->setShowInspector(!model->showInspector()); });
    connect(model, &AppState::showInspectorChanged, inspector_,
            [this] { inspector_->setChecked(state_.showInspector()); });

    QAction* help = toolBar_->addAction(Symbols::icon(QStringLiteral("questionmark.circle")),
                                        QStringLiteral("Hilfe"), this, parts.openHelp);
    help->setToolTip(QStringLiteral("Hilfe öffnen (") + shortcutText(QKeySequence(Qt::Key_F1)) +
                     QLatin1Char(')'));

    // The empty expanding widget takes the free width and so pushes the search field to the right
    // end of the toolbar.
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);

    search_ = new QLineEdit(state_.searchText(), toolBar_);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(searchPrompt);
    search_->setClearButtonEnabled(true);
    search_->addAction(Symbols::icon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    search_->setFixedWidth(searchFieldWidth);
    // Drops on the field are the window's: files are imported, a document is refused.
    search_->setAcceptDrops(false);
    // textEdited() is emitted for the user's edits but not for setText(), so a text copied from
    // the model into the field is not written back to the model.
    connect(search_, &QLineEdit::textEdited, model, &AppState::setSearchText);
    // Esc empties the field, and in the empty field gives the keyboard to the list.
    clearWithEscape(*search_, [this] { documentList_->listView()->setFocus(Qt::OtherFocusReason); });
    toolBar_->addWidget(search_);
}

// Runs for each change of the search text and once after the first showing. Typing "a" and then
// "ab" within the debounce leads to one search, started when the wait after "ab" ends. Blanks are
// trimmed for the emptiness test only; the model's text stays as typed.
void LibraryWindow::restartSearch() {
    // Stopped before the branch, since the blank case starts no new wait: a search still pending
    // from the earlier text would otherwise run after the list has been restored.
    searchWait_.stop();
    if (state_.searchText().trimmed().isEmpty()) {
        // The hits are emptied before the reload, so that it does not start with those of the
        // previous text still set.
        state_.setSearchHits({});
        state_.reloadDocuments();
    } else {
        searchWait_.start(state_.timings().searchDebounce);
    }
}

void LibraryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They neither count as the first showing nor move the focus, and a later showing by
    // the program leaves focus and search as they are.
    if (shownOnce_ || event->spontaneous()) return;
    shownOnce_ = true;
    documentList_->listView()->setFocus(Qt::OtherFocusReason);
    // On the next turn of the event loop: the window is often shown from inside the activation of a
    // library, whose own work would otherwise wait on this reload, and the reload reads the new lists.
    QMetaObject::invokeMethod(this, &LibraryWindow::restartSearch, Qt::QueuedConnection);
}

// Answers drag enter, drag move and drop by the same test, so what is accepted while hovering is
// what the drop takes. With `drop` false nothing is imported. An empty file list refuses the event
// and returns false.
bool LibraryWindow::takeDrop(QDropEvent& event, bool drop) {
    const QStringList files = DocumentDrag::droppedFiles(event.mimeData(), event.source());
    if (files.isEmpty()) {
        event.ignore();
        return false;
    }
    // Copy is forced because a source that is told "move" may delete its files after the drop.
    // accept() keeps this action, whereas acceptProposedAction() would put the proposed one back.
    event.setDropAction(Qt::CopyAction);
    event.accept();
    if (drop) state_.importFiles(files, std::nullopt, DocumentState::inbox);
    return true;
}

// Qt sends the moves and the drop only to a widget that has accepted the enter event.
void LibraryWindow::dragEnterEvent(QDragEnterEvent* event) { takeDrop(*event, false); }

void LibraryWindow::dragMoveEvent(QDragMoveEvent* event) { takeDrop(*event, false); }

void LibraryWindow::dropEvent(QDropEvent* event) { takeDrop(*event, true); }

bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The type test also makes the cast below valid: QDragMoveEvent derives from QDropEvent, so
    // both kinds can be read as one.
    if (watched == sidebar_->treeView()->viewport() && (type == QEvent::DragMove || type == QEvent::Drop)) {
        auto& drag = static_cast<QDropEvent&>(*event);
        // The event was sent to the viewport, so its position is already in the coordinates
        // indexAt() expects. Below the last row the index is invalid.
        const QModelIndex row = sidebar_->treeView()->indexAt(drag.position().toPoint());
        // A row that accepts the drag leaves the event to the tree. Otherwise the window tries it:
        // true means files were taken and the tree never sees the event, false lets it go on to
        // the tree.
        if (!sidebar_->acceptsDrop(row, drag.mimeData(), drag.source()))
            return takeDrop(drag, type == QEvent::Drop);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tessora
