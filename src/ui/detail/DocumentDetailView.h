#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "model/AppState.h"
#include "ui/detail/PDFViewer.h"
#include "ui/detail/PreviewKind.h"

class QLabel;
class QMenu;
class QStackedLayout;
class QToolButton;

namespace tessora {

class DocumentIcon;
class DocumentInfoView;
class PaneSlot;
class ScanBanner;
class SuggestionBanner;
class TextLabel;
class TagChips;
class UnavailableView;

// The pane of the one selected document. Top to bottom: the header (badge, name, location with size
// and pages, the restore button in the trash, the flag, the menu of further actions, and for PDFs the
// place of the PDF tools), a divider, the places of the scan banner and of the suggestion banner, the
// preview of the stored file, a divider and the metadata bar (tags, dates, words, source, comment).
// Beside it, while the model's showInspector is true, stands the inspector (DocumentInfoView) behind a
// divider; it is given every document value the pane is given.
//
// The pane keeps its view state while the selection moves from one document to another: the detail
// column hands it each new document value through setDocument(). It computes the suggestion of an
// inbox document again only when its key, the document id and the model generation joined by "-",
// changes (never on a mere refresh); an answer that comes after the key changed is dropped. It reads
// the bookmarks again only when the document id changes. A preview stays while the next document has
// the same kind of preview and takes the new file; another kind replaces it. The stored file's
// existence is tested at every refresh. A PDF viewer the pane makes starts at the fit or zoom the user
// chose last in any pane (the model's previewZoom), so that a choice holds until the program ends.
//
// The pane writes to the open library itself only to set the flag and to restore from the trash, and
// then asks the model to reload everything; every other action is one call of the model, except those
// of the PDF tools (PDFTools, put into pdfToolsSlot() by the pane), which add bookmarks and write
// annotations themselves, and of the inspector beside the document column. The scan banner and the
// suggestion banner stand in their places while showsScanBanner() and showsSuggestionBanner() say so;
// the pane hands them each new document value and the suggestion result, and keeps what the other parts
// need (bookmarks(), pdfView()). GUI thread only.
class DocumentDetailView : public QWidget {
    Q_OBJECT

public:
    using SuggestionAnswer = std::function<void(std::optional<ClassificationResult>)>;
    // Asks for a document's suggestion; answers through the callback on the GUI thread, never once
    // `context` is gone. The model's suggestionResult() unless a test puts another in.
    using SuggestionSource = std::function<void(const LibraryDocument&, QObject* context, SuggestionAnswer)>;

    DocumentDetailView(AppState& state, const LibraryDocument& document, QWidget* parent = nullptr);
    ~DocumentDetailView() override;

    // The document as the model lists it now; refreshes everything shown.
    void setDocument(const LibraryDocument& document);
    const LibraryDocument& document() const { return document_; }

    // A PDF (extension in any case) with at most 99 characters of text whose OCR status is not "done".
    static bool showsScanBanner(const LibraryDocument& document);
    // A document in the inbox.
    static bool showsSuggestionBanner(const LibraryDocument& document);
    // "42-3" for document 42 under generation 3.
    static QString suggestionKey(qint64 documentID, qint64 generation);

    // The suggestion for the current key: absent while it is computed, for a document outside the inbox,
    // before the first model generation and when there is none.
    const std::optional<ClassificationResult>& suggestionResult() const { return suggestionResult_; }
    // The document's bookmarks by page, as read at the last reload; empty without a library, and for
    // another document than the last one's until its first reload answers.
    const std::vector<DocumentBookmark>& bookmarks() const { return bookmarks_; }
    // Reads them again off the GUI thread; bookmarksChanged() comes with the answer (at once without a
    // library). Only the answer to the last call is taken.
    void reloadBookmarks();
    // The PDF viewer of the preview; null while the preview is no PDF viewer.
    PDFViewer* pdfView() const { return pdfView_; }
    // The preview shown: the PDF viewer, an ImagePreview, a TextFilePreview, an UnsupportedPreview, or
    // the view for a missing file.
    QWidget* preview() const;

    PaneSlot* pdfToolsSlot() const { return pdfTools_; }
    PaneSlot* scanBannerSlot() const { return scanBanner_; }
    PaneSlot* suggestionBannerSlot() const { return suggestionBanner_; }
    PaneSlot* inspectorSlot() const { return inspector_; }
    DocumentInfoView* inspector() const { return inspectorView_; }
    QMenu* actionsMenu() const { return actionsMenu_; }

    // The flag button: the stored flag turned over (a failure ignored), then a reload.
    void toggleFlag();
    // The restore button and menu entry: back into the group, or the inbox; a failure becomes the
    // model's error message; then a reload.
    void restore();

    void setSuggestionSource(SuggestionSource source);

    static constexpr int documentColumnMinimumWidth = 360;
    static constexpr int inspectorWidth = 280;

signals:
    void suggestionResultChanged();
    void bookmarksChanged();
    void pdfViewChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeMetadataBar();
    void refreshHeader();
    void refreshFlag();
    void refreshMetadata();
    void refreshContent();
    void dropPreview();
    void refreshInspector();
    void refreshSearchTerm();
    std::optional<QString> searchTerm() const;
    void restartSuggestionOnNewKey();

    AppState& state_;
    LibraryDocument document_;
    SuggestionSource suggestionSource_;
    std::optional<ClassificationResult> suggestionResult_;
    QString suggestionKey_;  // the key of the running or finished computation
    int suggestionRequest_ = 0;
    std::vector<DocumentBookmark> bookmarks_;
    qint64 bookmarksDocumentID_ = 0;  // the document of the last reload
    int bookmarksRequest_ = 0;
    QPointer<PDFViewer> pdfView_;

    // Header.
    DocumentIcon* icon_ = nullptr;
    TextLabel* name_ = nullptr;
    QLabel* locationSymbol_ = nullptr;
    TextLabel* location_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* pagesDot_ = nullptr;
    QLabel* pages_ = nullptr;
    QToolButton* restore_ = nullptr;
    QToolButton* flag_ = nullptr;
    QToolButton* actions_ = nullptr;
    QMenu* actionsMenu_ = nullptr;
    PaneSlot* pdfTools_ = nullptr;

    PaneSlot* scanBanner_ = nullptr;
    PaneSlot* suggestionBanner_ = nullptr;
    ScanBanner* scanBannerView_ = nullptr;
    SuggestionBanner* suggestionBannerView_ = nullptr;
    PaneSlot* inspector_ = nullptr;
    DocumentInfoView* inspectorView_ = nullptr;  // in the inspector's place, which owns it

    // Content.
    QStackedLayout* content_ = nullptr;
    UnavailableView* missing_ = nullptr;
    QPointer<QWidget> preview_;
    std::optional<PreviewKind> previewKind_;

    // Metadata bar.
    TagChips* tags_ = nullptr;
    TextLabel* facts_ = nullptr;
    QLabel* source_ = nullptr;
    TextLabel* comment_ = nullptr;
};

}  // namespace tessora
