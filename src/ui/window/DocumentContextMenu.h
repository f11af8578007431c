#pragma once

#include <QMenu>

#include "model/AppState.h"

// The context menu of one row of the document list. It acts on that row's document alone, whatever else
// is selected, and none of its entries is ever disabled: an entry shows only where it applies. GUI
// thread only.
namespace tessora::DocumentContextMenu {

// Adds the document's entries to the menu, in this order where they apply: accepting the suggestion and
// "Ablegen in" for an inbox document; one OCR entry for a PDF ("OCR erneut versuchen" after a failed or
// empty recognition, else "OCR – durchsuchbar machen" for a scan without a text layer); renaming,
// showing in the file manager, opening and exporting; then restoring and deleting for a document in the
// trash, else moving it to the trash. Accepting the suggestion runs once the menu has closed.
void add(QMenu& menu, AppState& state, const LibraryDocument& document);

// Takes the document out of the trash (into its group again, or into the inbox when it has none) while
// a library is open; a failure ends in errorMessage. Every list is reloaded afterwards in any case.
void restore(AppState& state, qint64 documentID);

}  // namespace tessora::DocumentContextMenu
