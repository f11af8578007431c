#pragma once

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QWidget>

class QToolButton;

namespace tessora {

class PDFViewer;

// The zoom of a PDF viewer, as Okular offers it: "Verkleinern", the zoom shown ("125 %") in a box whose
// list offers "Seitenbreite", "Ganze Seite" and the zoom levels, and "Vergrößern". The buttons are the
// viewer's own zoom actions (with their keys in the tooltips). It acts on the viewer given last; without
// one it is disabled. GUI thread only.
class PDFZoomControls : public QWidget {
    Q_OBJECT

public:
    explicit PDFZoomControls(QWidget* parent = nullptr);

    void setViewer(PDFViewer* viewer);
    PDFViewer* viewer() const { return viewer_; }

    QToolButton* zoomOutButton() const { return zoomOut_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QComboBox* zoomBox() const { return box_; }
    // What the box shows: the viewer's zoom as a percentage ("47 %"), or its fit's name while the fit
    // has no pages to come to a zoom with; empty without a viewer.
    QString shownZoom() const;

    // A zoom as the box writes it: "125 %".
    static QString zoomText(double zoom);

private:
    void refresh();
    void chosen(int index);

    // A box that shows the zoom as it is, also where that is none of its entries.
    class ZoomBox : public QComboBox {
    public:
        using QComboBox::QComboBox;
        QString face;

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    QPointer<PDFViewer> viewer_;
    QMetaObject::Connection zoomed_;
    QMetaObject::Connection loaded_;
    QToolButton* zoomOut_;
    ZoomBox* box_;
    QToolButton* zoomIn_;
};

}  // namespace tessora
