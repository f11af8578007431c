#pragma once

#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <optional>

// The drag of a document row: the plain text "tessora-doc:" followed by the document's id, and the stored
// file's URL for file managers. A drop target of this application takes a document only from a drag
// that began in this application: Qt names a drag's source object only for drags of its own process, so
// another program cannot hand over a crafted text to file an arbitrary id. GUI thread only.
namespace tessora::DocumentDrag {

// "tessora-doc:" and the id in decimal digits, nothing else.
QString text(qint64 documentID);

// The id of a drag text: it begins with "tessora-doc:" and the whole rest, an optional sign and decimal
// digits, is a 64-bit integer. Absent for any other text.
std::optional<qint64> parse(const QString& text);

// The drag data of a document: its drag text as plain text and, when given, the stored file's path as a
// file URL (text/uri-list). The caller owns the result.
QMimeData* mimeData(qint64 documentID, const std::optional<QString>& storedFile);

// Whether a dragged document comes from a widget of this application.
bool fromThisApplication(const QObject* source);

// The document id of the drag data when it carries a document drag text and its source is a widget of
// this application; absent for any other drag.
std::optional<qint64> documentID(const QMimeData* data, const QObject* source);

// The same for the drag of a drop, drag-enter or drag-move event: what a drop target asks before it
// accepts a dragged document, and what a target for files asks to leave document drags alone.
std::optional<qint64> documentID(const QDropEvent& event);

// The local files and folders a drag offers a target for files, in its order: none for a drag of a
// document of this application (whatever else it carries) and for one without file URLs.
QStringList droppedFiles(const QMimeData* data, const QObject* source);

}  // namespace tessora::DocumentDrag
