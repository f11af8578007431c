// Operations whose subjects are not built yet. Each is a placeholder that does nothing (and answers an
// empty result); it moves into the file of its subject, with its real body, when that is built.
#include "model/AppState.h"

namespace tessora {

// Start-up, activation and shutdown.
void AppState::start() {}                              // termination handler, old library, folder choice
void AppState::openLibrary(const QString&, bool) {}    // checks for the database, opens and activates
void AppState::createLibrary(const QString&, bool) {}  // checks the folder, creates, opens and activates
void AppState::startImportWatcher() {}                 // watches the import folder of the library
void AppState::enqueueStaleScans() {}                  // queues up to 5000 waiting scans for OCR
void AppState::closeLibrary() {}                       // stops the watcher and follow-ups, closes

// Library setup and adoption.
LibraryLocationCheck AppState::setupCheck() { return {}; }  // checks setupSelectedPath, cached per path
void AppState::chooseSetupFolder() {}                       // proposes a folder picked in a panel
void AppState::createLibraryAtSetupPath() {}                // creates (or opens) the proposed library
void AppState::openLibraryAtSetupPath() {}                  // opens the proposed library
void AppState::chooseExistingLibrary() {}                   // opens a library picked in a panel
void AppState::adoptLegacyLibraryAtSetupPath() {}           // copies the old library here and opens it
void AppState::copyLegacyLibrary(const QString&, const QString&) {}  // the copy and its check

// Classifier model, suggestions and auto-filing.
void AppState::rebuildModel() {}  // debounced rebuild in the background
// Answers the cached or newly computed suggestions of an inbox document.
void AppState::suggestionResult(const LibraryDocument&, QObject*,
                                std::function<void(std::optional<ClassificationResult>)>) {}
void AppState::autoFile(const IDList&) {}  // files confident inbox documents

// Filing and undo.
void AppState::file(qint64, qint64) {}                            // files one document, offers the undo
void AppState::acceptSuggestion(const LibraryDocument&) {}        // files into the best suggestion
void AppState::fileSelection(qint64) {}                           // files every selected document
void AppState::fileAllConfidentInbox() {}                         // files the confident inbox documents
void AppState::undoLastFiling() {}                                // puts the last filed document back
void AppState::presentFolderPicker(FolderPickerHandler) {}        // shows the group picker
void AppState::addRule(qint64, const QString&) {}                 // stores a fixed keyword rule
void AppState::showDuplicateGroups() {}                           // shows the duplicate groups
void AppState::trashDuplicates(const DuplicateGroup&, qint64) {}  // trashes all copies but one

// File import runs.
void AppState::scanImportFolder(bool) {}  // imports the new files of the import folder
void AppState::chooseFiles() {}           // imports files picked in a panel
void AppState::importFiles(const QStringList&, OptionalID, DocumentState) {
}  // folders as trees, files as a batch
void AppState::chooseFolderToImport() {}            // imports a folder tree picked in a panel
void AppState::importFolderTree(const QString&) {}  // the folder-tree run
void AppState::cancelImport() {}                    // stops the import-like run
void AppState::runFileImport(const QStringList&, OptionalID, DocumentState, const QString&, bool) {
}  // the run
void AppState::scheduleDeferredRescan() {}  // scans again after deferredRescan

// Import follow-up control.
void AppState::startFollowUpChecks() {}                  // polls the follow-up list
void AppState::apply(const ImportFollowUp::Outcome&) {}  // reloads, OCR, rebuild and toast of a check
void AppState::stopFollowUpChecks() {}                   // stops polling, empties the list

// OCR queue.
void AppState::enqueueOCR(const IDList&, bool, bool) {}          // admits documents and starts the queue
void AppState::enqueueOCRForImportedDocuments(const IDList&) {}  // queues new scans when automatic OCR is on
void AppState::enqueueAllScans() {}                              // queues every waiting scan
void AppState::startOCRQueue() {}                                // the queue loop
void AppState::cancelOCR() {}                                    // stops after the running page
bool AppState::needsOCR(const LibraryDocument&) const {
    return false;
}  // admission test of ordinary requests

// Migration.
void AppState::chooseLegacySourceApp() {}       // picks the previous application
void AppState::prepareLegacyImport() {}         // opens the migration sheet
void AppState::startLegacyImport() {}           // runs the migration
void AppState::apply(const MigrationPhase&) {}  // shows one migration phase
void AppState::undoLastMigration() {}           // trashes what the last migration brought

}  // namespace tessora
