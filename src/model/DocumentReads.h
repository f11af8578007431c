#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "model/AppState.h"

namespace tessora {

// What a document's pane reads of its document, read on a pool so that the pane never waits for the
// database while a run of the library's holds it. `done` gets the answer on the GUI thread while
// `context` lives; an answer read from a library that is no longer the model's open one is dropped
// (`done` is not called); without a library nothing is read. GUI thread only.

// Whether the document's text is to be read again (Library::hasUnreadText()).
void readUnreadTextAnswer(AppState& model, qint64 documentID, QObject* context,
                          std::function<void(bool)> done);

// The document's bookmarks by page (Library::bookmarks()).
void readBookmarks(AppState& model, qint64 documentID, QObject* context,
                   std::function<void(std::vector<DocumentBookmark>)> done);

}  // namespace tessora
