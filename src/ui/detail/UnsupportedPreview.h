#pragma once

#include <QWidget>

#include "model/AppState.h"

class QPushButton;

namespace tessora {

class DocumentIcon;

// What the pane shows for a file it has no preview for: the document's badge, the note that there is no
// preview for this kind of file, and a button that opens the stored file in its default application
// through the model (which does nothing when the file has gone). GUI thread only.
class UnsupportedPreview : public QWidget {
    Q_OBJECT

public:
    UnsupportedPreview(AppState& state, const LibraryDocument& document, QWidget* parent = nullptr);
    void setDocument(const LibraryDocument& document);
    const LibraryDocument& document() const { return document_; }
    QPushButton* openButton() const { return open_; }

private:
    AppState& state_;
    LibraryDocument document_;
    DocumentIcon* icon_;
    QPushButton* open_;
};

}  // namespace tessora
