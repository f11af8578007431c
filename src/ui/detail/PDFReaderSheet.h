#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QPushButton;

namespace tessora {

class PDFViewer;
class PDFZoomControls;

// The reading mode: a stored PDF file in a large dialog of its own, under the header row "Lesemodus"
// with the viewer's zoom (PDFZoomControls) and "Schließen" (and the Escape key) to close it. Its viewer is
// its own, independent of the document pane's: no search marks, nothing handed over, and closing the dialog
// changes nothing in the pane. It is at least 800 × 600; the PDF tools open it window-modal over the window,
// as large as the window. GUI thread only.
class PDFReaderSheet : public QDialog {
    Q_OBJECT

public:
    // Shows `url`, at the top of the page `startPage` (from 0) once the file is open; a page the file
    // does not have leaves the view at the first page.
    PDFReaderSheet(const QString& url, int startPage, QWidget* parent = nullptr);
    ~PDFReaderSheet() override;

    const QString& url() const { return url_; }
    PDFViewer* viewer() const { return viewer_; }
    PDFZoomControls* zoomControls() const { return zoom_; }
    QPushButton* closeButton() const { return close_; }

    static constexpr QSize minimumSheetSize{800, 600};

private:
    QString url_;
    PDFViewer* viewer_;
    PDFZoomControls* zoom_;
    QPushButton* close_;
};

}  // namespace tessora
