#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace tessora {

class Library;

// The export of a library into a folder that needs no application. Any thread.
namespace LibraryExport {

// Writes the new folder `folder` (which must not exist): `write` fills a hidden folder
// ".tessora-export-…" beside it, which takes the export's name only once `write` has returned, so a
// partial export never carries that name; what `write` throws is thrown and the hidden folder goes.
// What exports cut short left beside it goes first. Throws FileSystemError (the folder cannot be made,
// or its name was taken meanwhile).
void make(const QString& folder, const std::function<void(const QString& into)>& write);

// Copies the stored file of every document outside the trash, newest first, into the folder of its
// group's path (from `folderPaths`; "Posteingang" without one) inside `into`, then writes the table
// "metadaten.csv" there. Throws the first failure.
void writeInto(Library& library, const QHash<qint64, QString>& folderPaths, const QString& into);

}  // namespace LibraryExport

}  // namespace tessora
