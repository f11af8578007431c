#pragma once

#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include "model/AppState.h"

namespace tessora {

class DocumentListEmptyState;
class DocumentListFooter;
class DocumentListHeader;
class DocumentListModel;
class DocumentRowDelegate;

// The middle column of the library window: a header with the scope's title and the sort or filter menu,
// the list of AppState::listedDocuments() (one drawn row per document, several selectable with Ctrl and
// Shift, each with its context menu and dragged as its document), an empty state or the first-run panel
// in place of an empty list, and a footer with the count, the missing files and the bulk actions.
//
// It keeps no state of its own: everything it shows comes from the model and follows its change signals,
// and its selection is the model's selectedDocumentIDs in both directions (a change from one side is
// never written back to it). The column is at least 300, ideally 430 and at most 640 pixels wide. It
// takes no drops: the window decides what happens to files dropped onto it. GUI thread only.
class DocumentListView : public QWidget {
    Q_OBJECT

public:
    explicit DocumentListView(AppState& state, QWidget* parent = nullptr);
    ~DocumentListView() override;

    QSize sizeHint() const override;
    // The list of documents, for the window's keyboard focus.
    QListView* listView() const { return list_; }
    // The footer, which the window keeps clear of its status capsules.
    QWidget* footer() const;

private:
    void reloadRows();
    void refresh();
    // Shows the model's selection in the list; `reveal` scrolls the first selected row into view.
    void applySelection(bool reveal);
    // Writes the list's selection into the model.
    void writeSelection();
    void showContextMenu(const QPoint& position);
    void animateRunningOCR();

    AppState& state_;
    DocumentListHeader* header_;
    QStackedWidget* body_;
    QListView* list_;
    DocumentListModel* model_;
    DocumentRowDelegate* delegate_;
    DocumentListEmptyState* empty_;
    DocumentListFooter* footer_;
    QTimer ocrAnimation_;
    bool applyingSelection_ = false;
    bool writingSelection_ = false;
};

}  // namespace tessora
