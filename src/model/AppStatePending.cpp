// Operations whose subjects are not built yet. Each is a placeholder that does nothing (and answers an
// empty result); it moves into the file of its subject, with its real body, when that is built.
#include "model/AppState.h"

namespace tessora {



// Text index rebuild, backup and restore, export, migration.
void AppState::rebuildTextIndex() {}                         // extracts every document's text again
void AppState::createBackup() {}                             // copies the library into a chosen folder
void AppState::restoreBackup() {}                            // opens a copy of a chosen backup
void AppState::exportLibrary() {}                            // group folders and the metadata table
QString AppState::csvRow(const QStringList&) { return {}; }  // one quoted line of the metadata table

// Folder and document commands.
void AppState::beginNewFolder(OptionalID) {}                    // opens the new-group sheet
void AppState::createFolder(const QString&, OptionalID) {}      // creates the group and selects it
void AppState::promptRenameFolder(const LibraryFolder&) {}      // renames a group after a prompt
void AppState::confirmDeleteFolder(const LibraryFolder&) {}     // deletes a group after a confirmation
void AppState::promptRenameDocument(const LibraryDocument&) {}  // renames a document after a prompt
void AppState::deleteBookmark(const DocumentBookmark&) {}       // deletes one bookmark
void AppState::updateComment(const LibraryDocument&, const QString&) {
}  // stores the comment, patches the list
void AppState::trash(const LibraryDocument&) {}              // moves one document to the trash
void AppState::trashSelection() {}                           // moves the selection to the trash
void AppState::deletePermanently(const LibraryDocument&) {}  // deletes row and file after a confirmation
void AppState::revealInFinder(const LibraryDocument&) {}     // shows the stored file in the file manager
void AppState::openExternally(const LibraryDocument&) {}     // opens it with the default application
void AppState::exportDocument(const LibraryDocument&) {}     // copies it to a place picked in a panel
QString AppState::documentText(const LibraryDocument&) { return {}; }  // the stored full text
void AppState::reextractText(const LibraryDocument&) {}                // extracts the text again
void AppState::chooseAnotherLibrary() {}  // switches to a library picked in a panel

}  // namespace tessora
