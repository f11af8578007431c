#pragma once

#include <QPointer>
#include <QWidget>

#include "model/AppState.h"

class QStackedLayout;

namespace tessora {

class DocumentDetailView;
class MultiSelectionDetail;
class UnavailableView;

// The library window's third column: what is selected, from the model's selection and lists. The first
// case that holds wins:
//   multiSelection: more than one listed document is selected: the MultiSelectionDetail of them;
//   document: exactly one id is selected and listed: its DocumentDetailView;
//   noHits: a search is active: "Keine Treffer";
//   noSelection: the library holds documents outside the trash and the list is not empty;
//   emptyScope: it holds such documents, but the list is empty;
//   emptyLibrary: it holds none (also when all of them lie in the trash).
// The column follows the model by itself; changes that arrive together are shown once, on the next
// turn of the event loop. While the selection moves from one single document to another the document
// pane stays (and keeps its view state); a change of case replaces the content. Its minimum width is
// 641 while the model shows the inspector and 360 without it; its ideal width is 700. It changes nothing
// in the model. GUI thread only.
class DetailView : public QWidget {
    Q_OBJECT

public:
    enum class Content { multiSelection, document, noHits, noSelection, emptyScope, emptyLibrary };

    explicit DetailView(AppState& state, QWidget* parent = nullptr);
    ~DetailView() override;

    static Content contentFor(const AppState& state);
    Content content() const { return content_; }

    // The pane of the one selected document; null in every other case.
    DocumentDetailView* documentPane() const { return documentPane_; }
    // The pane for several selected documents, shown in that case.
    MultiSelectionDetail* multiSelectionPane() const { return multiSelection_; }
    // The view of the four empty cases.
    UnavailableView* emptyState() const { return emptyState_; }

    QSize sizeHint() const override;

    static constexpr int minimumWidthWithInspector = 641;
    static constexpr int minimumWidthWithoutInspector = 360;
    static constexpr int idealWidth = 700;

public slots:
    // Shows the case of the model's state now (what the queued refresh does).
    void refresh();

private:
    void scheduleRefresh();
    void showEmptyState(const QString& symbol, const QString& title, const QString& description);

    AppState& state_;
    Content content_ = Content::emptyLibrary;
    bool refreshPending_ = false;
    QStackedLayout* pages_;
    UnavailableView* emptyState_;
    MultiSelectionDetail* multiSelection_;
    QPointer<DocumentDetailView> documentPane_;
};

}  // namespace tessora
