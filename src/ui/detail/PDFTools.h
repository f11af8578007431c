#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "model/AppState.h"

class QMenu;
class QToolButton;

namespace tessora {

class DocumentDetailView;
class PDFReaderSheet;
class PDFViewer;
class PDFZoomControls;

// The row of PDF tools under the document pane's title row: the bookmark menu (set a bookmark on the
// current page, go to one, delete one), the reading mode, marking the selected text and adding a note
// to the current page, and after them the zoom of the pane's viewer (PDFZoomControls). It shows each
// tool with its title and icon where the row fits the width, and with icons only otherwise (the help
// texts stay).
//
// Bookmarks are rows of the library: one is inserted into the open library directly, and then only the
// pane's bookmark list is read again; deleting goes through the model. Highlights and notes are written
// into the stored PDF file only (nothing in the library changes), after which the pane's viewer opens
// the file again to show them, and a toast says so; failures go to the model's error message.
//
// Every action that uses the pane's viewer (its page, its selection) uses it only while it holds the
// current document's stored file: a viewer still showing another file counts as no viewer, so nothing
// is ever placed by another document's page or selection. Highlights and notes are written through the
// model (AppState::writeIntoStoredFile), which keeps them apart from the other writers of the stored file,
// so that also an OCR under way for the document, or its waiting in the queue, keeps none of them from
// being written or drops one. The prompts are the model's modal text prompts; what was current before one
// is checked again after it. GUI thread only.
class PDFTools : public QWidget {
    Q_OBJECT

public:
    PDFTools(AppState& state, DocumentDetailView& pane, QWidget* parent = nullptr);
    ~PDFTools() override;

    // "Lesezeichen auf aktueller Seite setzen …": asks for a label (prefilled "Seite " and the number;
    // blank: that text) and stores a bookmark of the viewer's current page, else its first page. Nothing
    // without a viewer showing the document.
    void addBookmark();
    // Goes to the bookmark's page; nothing without a viewer showing the document or for a page past its
    // end.
    void goToBookmark(const DocumentBookmark& bookmark);
    // Deletes the bookmark through the model and reads the pane's list again.
    void deleteBookmark(const DocumentBookmark& bookmark);
    // Marks the viewer's selection, one highlight per page it touches.
    void addPDFHighlight();
    // Asks for a note and adds it to the viewer's current page, else the first page (where the writer
    // finds none, its failure is said). Without a prompt, a notice says why not: the stored file is
    // missing, the viewer is still opening it, or it shows the file without a page (it cannot be read).
    void addPDFNote();
    // Opens the reader sheet on the stored file at the viewer's current page; nothing while the stored
    // file is missing. While it is open, the same sheet is raised again.
    void showReader();

    // The bookmark menu, filled as it opens.
    QMenu* bookmarkMenu() const { return bookmarkMenu_; }
    // The open reader sheet; null when none is open.
    PDFReaderSheet* readerSheet() const;
    // Whether the titled form is shown (else the icons only).
    bool showsTitles() const;
    PDFZoomControls* zoomControls() const { return zoom_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* makeRow(bool titled);
    void fillBookmarkMenu();
    void arrange();
    // The width the zoom takes beside the tools.
    int zoomRoom() const;

    // The current document's stored file; absent without a library or when it is missing.
    std::optional<QString> storedFile() const;
    // The library's work folder for the temporary file of an annotation write; empty without one.
    QString workFolder() const;
    // The pane's viewer while it holds `url`; else null.
    PDFViewer* viewerOf(const QString& url) const;

    AppState& state_;
    DocumentDetailView& pane_;
    QMenu* bookmarkMenu_;
    QWidget* titled_;
    QWidget* icons_;
    PDFZoomControls* zoom_;
    QPointer<PDFReaderSheet> reader_;
};

}  // namespace tessora
