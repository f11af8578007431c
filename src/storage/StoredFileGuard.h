#pragma once

#include <QtGlobal>
#include <functional>

namespace tessora {

// Runs `replace`, the whole of a replacement of the document's stored file, while no other writer of that
// file is at work; or leaves it out when the file holds a write of the user's (a highlight, a note) that
// the new file lacks. The model gives one from its DocumentClaims (Library::replaceStoredFile).
using StoredFileGuard = std::function<void(qint64 documentID, const std::function<void()>& replace)>;

}  // namespace tessora
