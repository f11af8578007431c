/*
 * Builds the dialog once, in its constructor: a header row above a viewer that loads the file
 * itself. The zoom controls act on that viewer, and the close button ends in the same reject() as
 * Escape. The child widgets belong to the dialog and go with it.
 */
#include "ui/detail/PDFReaderSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/detail/PDFViewer.h"
#include "ui/detail/PDFZoomControls.h"
#include "ui/detail/PaneSlot.h"
#include "ui/window/TextStyle.h"

namespace tessora {

PDFReaderSheet::PDFReaderSheet(const QString& url, int startPage, QWidget* parent)
    : QDialog(parent), url_(url) {
    setObjectName(QStringLiteral("readerSheet"));
    setWindowTitle(QStringLiteral("Lesemodus"));
    setMinimumSize(minimumSheetSize);

    auto* title = new QLabel(QStringLiteral("Lesemodus"), this);
    title->setFont(TextStyle::headline());
    // The dialog's own Escape handling is the cancel action; the button does the same.
    close_ = new QPushButton(QStringLiteral("Schließen"), this);
    close_->setObjectName(QStringLiteral("closeButton"));
    // Buttons in a QDialog are auto-default otherwise, and Enter could then close the sheet.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    viewer_ = new PDFViewer(this);
    zoom_ = new PDFZoomControls(this);
    zoom_->setViewer(viewer_);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(zoom_);
    header->addSpacing(12);
    header->addWidget(close_);

    // Connected before showFile, so that a load finishing early is not missed. The connection ends
    // with the first result, even a failed one, so a later load does not jump again. Page 0 needs
    // no jump.
    if (startPage > 0) {
        connect(
            viewer_, &PDFViewer::loadFinished, this,
            [this, startPage](bool ok) {
                if (ok) viewer_->goToPage(startPage);
            },
            Qt::SingleShotConnection);
    }
    viewer_->showFile(url_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(new PaneDivider(Qt::Horizontal, this));
    layout->addWidget(viewer_, 1);
}

PDFReaderSheet::~PDFReaderSheet() = default;

}  // namespace tessora
