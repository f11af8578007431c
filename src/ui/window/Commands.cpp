/*
 * Gathers pointers to the commands that have at least one key into a list that is built on the
 * first call and shared by later ones.
 */
#include "ui/window/Commands.h"

namespace tessora::commands {

const QList<const Command*>& withKeys() {
    // A function-local static is initialised once even when threads call at the same time, and the
    // lambda lets the list be filled in a loop and still be const.
    static const QList<const Command*> all = [] {
        QList<const Command*> keyed;
        // The commands are named by hand, so a new one in the header has to be added here too, at
        // the same place in the order. Those without keys, such as moveToInbox, are named as well
        // and drop out in the loop; giving one a key later needs no change here.
        for (const Command* command : {&importFiles,
                                       &importFolder,
                                       &newGroup,
                                       &quit,
                                       &undo,
                                       &redo,
                                       &cut,
                                       &copy,
                                       &paste,
                                       &selectAll,
                                       &search,
                                       &preferences,
                                       &acceptSuggestion,
                                       &fileInto,
                                       &undoFiling,
                                       &moveToInbox,
                                       &moveToTrash,
                                       &backupMenu,
                                       &createBackup,
                                       &restoreBackup,
                                       &checkIntegrity,
                                       &exportLibrary,
                                       &scanImportFolder,
                                       &revealLibrary,
                                       &legacyImport,
                                       &ocrAllScans,
                                       &ocrSelection,
                                       &openHelp,
                                       &licenses,
                                       &checkForUpdates,
                                       &about,
                                       &zoomIn,
                                       &zoomOut,
                                       &fitWidth})
            if (!command->keys.isEmpty()) keyed << command;
        return keyed;
    }();
    // The entries point to inline constants, one object each across the program, so they can be
    // compared with a command's address and must not be deleted.
    return all;
}

}  // namespace tessora::commands
