#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace tessora {

class Library;

// The export of a library into a folder that needs no application. Any thread.
namespace LibraryExport {

// Writes the new folder `folder` (which must not exist): `write` fills a hidden folder
// ".tessora-export-…" beside it, which takes the export's name only once `write` has returned, so a
// partial export never carries that name; what `write` throws is thrown and the hidden folder goes.
// What exports cut short left beside it goes first. Throws FileSystemError (the folder cannot be made,
// or its name was taken meanwhile). Once `stopWanted` says yes when `write` has thrown, the hidden folder
// is left to the next start's sweep (WorkFolder::leave) rather than removed, which would take as long as
// the copies did.
void make(const QString& folder, const std::function<void(const QString& into)>& write,
          const std::function<bool()>& stopWanted = {});

// Copies the stored file of every document outside the trash, newest first, into the folder of its
// group's path (from `folderPaths`; "Posteingang" without one) inside `into`, then writes the table
// "metadaten.csv" there, one row a document; its last column names the copy's path inside the export,
// or says that the library has no file for it. Answers the names of those documents, whose rows are
// all the export holds of them. Throws the first failure; a library folder that is gone before or
// while it is exported (Library::folderIsThere) throws Library::goneText() as a UserError. Once
// `stopWanted` says yes (asked before each document and between pieces of a few megabytes of a copy) it
// ends with a FileSystemError of code ECANCELED, without the table.
QStringList writeInto(Library& library, const QHash<qint64, QString>& folderPaths, const QString& into,
                      const std::function<bool()>& stopWanted = {});

}  // namespace LibraryExport

}  // namespace tessora
