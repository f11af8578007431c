#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "model/AppState.h"
#include "storage/DocumentRecords.h"

class QPushButton;

namespace tessora {

class TextLabel;

// The orange strip above the preview of a PDF without a usable text layer (the document pane says for
// which documents, DocumentDetailView::showsScanBanner): whether text recognition
// has not run yet, is running, found no text or failed, with "OCR starten" or "Erneut versuchen". The
// texts follow the document's OCR status exactly as stored ("pending", "failed", "empty"; every other
// value counts as not recognised yet); after "failed" the reason the OCR stored stands in for the
// subtitle. Its button asks the model to queue the document, forced for a retry after "failed" or
// "empty"; while the status is "pending" a spinner stands in for the button.
// A failure that lies in the file itself (beyond the PDF reader's limits for good, locked by a password,
// locked attachments) is shown with the OCR's own reason in place of the subtitle, and without a button,
// as another attempt could not end otherwise; a reader that failed on the file once only leaves the
// retry. A PDF whose text a read did not get, and which waits to be read again, is said to be one (it
// may have a text layer all the same) with "Jetzt lesen", which queues it as "OCR starten" does: the
// queue reads its text first and recognises it only when that text is too little to be searched. That it
// waits is asked of the model off the GUI thread, and until the answer comes the banner speaks of it as of
// any other scan.
// The model must outlive the banner. GUI thread only.
class ScanBanner : public QWidget {
    Q_OBJECT

public:
    ScanBanner(AppState& state, const LibraryDocument& document, QWidget* parent = nullptr);

    // The pane's fresh value of the document (after a reload or a move of the selection).
    void setDocument(const LibraryDocument& document);
    const LibraryDocument& document() const { return document_; }

    static QString title(const QString& ocrStatus);
    static QString subtitle(const QString& ocrStatus);
    // "Erneut versuchen" after "failed" or "empty", "OCR starten" otherwise; empty for "pending".
    static QString buttonTitle(const QString& ocrStatus);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The document's text is to be read again (Library::unreadTextSource()) and no OCR has taken it up,
    // as the model last answered for it (asked off the GUI thread; not unread until the answer comes).
    bool waitsForItsText() const;
    void askWhetherUnread();
    void refresh();
    void startRecognition();

    AppState& state_;
    LibraryDocument document_;
    TextLabel* title_;
    TextLabel* subtitle_;
    QPushButton* button_;
    QWidget* busy_;
    struct UnreadText {
        qint64 documentID;
        bool unread;
    };
    std::optional<UnreadText> unreadText_;
};

}  // namespace tessora
