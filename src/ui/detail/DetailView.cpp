#include "ui/detail/DetailView.h"

#include <QStackedLayout>

#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/MultiSelectionDetail.h"
#include "ui/window/UnavailableView.h"

namespace tessora {

DetailView::DetailView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    emptyState_ = new UnavailableView(this);
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    multiSelection_ = new MultiSelectionDetail(state_, {}, this);
    multiSelection_->setObjectName(QStringLiteral("multiSelection"));

    pages_ = new QStackedLayout(this);
    pages_->addWidget(emptyState_);
    pages_->addWidget(multiSelection_);

    for (auto signal : {&AppState::selectedDocumentIDsChanged, &AppState::documentsChanged,
                        &AppState::searchHitsChanged, &AppState::searchTextChanged, &AppState::countsChanged,
                        &AppState::showInspectorChanged, &AppState::missingFileCountChanged})
        connect(&state_, signal, this, &DetailView::scheduleRefresh);
    refresh();
}

DetailView::~DetailView() = default;

DetailView::Content DetailView::contentFor(const AppState& state) {
    const qsizetype selected = state.selectedDocumentIDs().size();
    if (selected > 1 && state.selectedDocuments().size() > 1) return Content::multiSelection;
    if (selected == 1 && state.selectedDocument()) return Content::document;
    if (state.isSearchActive()) return Content::noHits;
    // Without a search the list shows the scope's documents.
    if (state.counts().all != 0)
        return state.documents().empty() ? Content::emptyScope : Content::noSelection;
    return Content::emptyLibrary;
}

QSize DetailView::sizeHint() const { return {idealWidth, QWidget::sizeHint().height()}; }

void DetailView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, &DetailView::refresh, Qt::QueuedConnection);
}

void DetailView::refresh() {
    refreshPending_ = false;
    setMinimumWidth(state_.showInspector() ? minimumWidthWithInspector : minimumWidthWithoutInspector);
    content_ = contentFor(state_);
    if (content_ == Content::document) {
        const std::optional<LibraryDocument> document = state_.selectedDocument();
        if (documentPane_) {
            documentPane_->setDocument(*document);
        } else {
            documentPane_ = new DocumentDetailView(state_, *document, this);
            pages_->addWidget(documentPane_);
        }
        pages_->setCurrentWidget(documentPane_);
        return;
    }
    // Another case replaces the document pane, view state and all. It is hidden first, so that the
    // inspector in it saves what it holds while the pane is still whole.
    if (documentPane_) documentPane_->hide();
    delete documentPane_;
    switch (content_) {
        case Content::multiSelection:
            multiSelection_->setDocuments(state_.selectedDocuments());
            pages_->setCurrentWidget(multiSelection_);
            return;
        case Content::noHits:
            showEmptyState(
                QStringLiteral("magnifyingglass"), QStringLiteral("Keine Treffer"),
                QStringLiteral("Für „") + state_.searchText() + QStringLiteral("“ wurde nichts gefunden."));
            return;
        case Content::noSelection:
            showEmptyState(QStringLiteral("doc.text"), QStringLiteral("Kein Dokument ausgewählt"),
                           QStringLiteral("Wählen Sie links ein Dokument aus, um es anzusehen."));
            return;
        case Content::emptyScope:
            showEmptyState(QStringLiteral("doc.text"), QStringLiteral("Keine Dokumente in diesem Bereich"),
                           QStringLiteral("In diesem Bereich liegen noch keine Dokumente."));
            return;
        case Content::emptyLibrary:
        case Content::document:
            showEmptyState(QStringLiteral("doc.text"), QStringLiteral("Noch keine Dokumente"),
                           QStringLiteral("Importieren Sie PDFs oder legen Sie sie in den Importordner."));
            return;
    }
}

void DetailView::showEmptyState(const QString& symbol, const QString& title, const QString& description) {
    emptyState_->setContent(symbol, title, description);
    pages_->setCurrentWidget(emptyState_);
}

}  // namespace tessora
