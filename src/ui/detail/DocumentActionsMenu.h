#pragma once

#include <QMenu>
#include <functional>

#include "model/AppState.h"

namespace tessora {

// Fills `menu` (emptied first) with the further actions of one document, as the document pane offers
// them for the document's current values: filing (inbox only), OCR (PDFs whose text layer is missing
// or whose recognition found nothing or failed), renaming, showing in the file manager, opening,
// exporting, extracting the text again, and restoring and deleting (in the trash) or moving to the
// trash. Every entry calls one operation of the model with `document`, except "Wiederherstellen",
// which calls `restore`. GUI thread only.
void fillDocumentActions(QMenu& menu, AppState& state, const LibraryDocument& document,
                         const std::function<void()>& restore);

}  // namespace tessora
