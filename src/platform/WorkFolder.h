#pragma once

#include <QString>
#include <functional>

#include "platform/Leftovers.h"

namespace tessora {

// The hidden folder in which one run of an operation writes what is to appear under a name only once
// it is complete ("<parent>/<prefix><UUID>", mode 0700; the kinds and their prefixes are those of
// leftovers::Shape::folder in platform/Leftovers.h). The run holds an exclusive lock on it for as long
// as the object lives, so a later run can tell a folder that was abandoned (its process died) from one
// that is in use: making a folder first removes the abandoned ones of its prefix in `parent`
// (removeAbandoned). The folder holds the marker file leftovers::markerName from its first moment to its
// last, so that it can be told for the program's own wherever it lies; what is to take a final name is
// written into the folder `contents()` inside it, which moveTo takes out, so that the final name never
// carries the marker. It is removed with everything in it when the object goes, unless its contents were
// moved to their final name or it was left to the next start. From before the folder is made until it
// is gone it is also noted in the user's own list of working folders (a symbolic link to it in
// registryFolder()), so that the next start of the program finds a folder that a killed run left
// wherever it lies (removeAbandonedListed).
class WorkFolder {
public:
    // Throws FileSystemError::folderNotCreated naming `parent` when the folder cannot be made.
    WorkFolder(const QString& parent, const leftovers::Kind& kind);
    WorkFolder(const QString& parent, const QString& prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The working folder itself, which holds the marker.
    const QString& path() const { return path_; }
    // The folder inside it that a run fills with what is to take a final name (mode 0700 when made).
    const QString& contents() const { return contents_; }
    // Renames contents() to `target`, never over anything there, and then removes the working folder,
    // which is empty but for its marker; 0, or the errno value of the failure (everything then stays as
    // it was). A kill at any point leaves either the complete folder under `target`, without marker, or a
    // marked working folder, which the sweeps remove. Afterwards the folder is no longer removed (the lock
    // stays until the object goes).
    int moveTo(const QString& target);
    // Leaves the folder with what it holds, and its note, to the next start's sweep
    // (removeAbandonedListed) instead of removing it when the object goes: for a run stopped by the
    // program's end, whose removal would take as long as what it wrote.
    void leave() { left_ = true; }

    // What removeAbandoned removes: folders of this class, or TemporaryFile files.
    enum class Kind { folders, files };
    // Removes every entry of `parent` of that kind named `prefix`, a UUID and possibly a suffix starting
    // with "." that no running process holds locked; a folder only when it holds the marker file or
    // nothing, as the start's sweep does, so that a folder of the user's that carries such a name stays.
    // Nothing else is touched; a folder that cannot be listed is left alone.
    static void removeAbandoned(const QString& parent, const QString& prefix, Kind kind = Kind::folders);
    // The same for every name of a kind of leftover, its former name included.
    static void removeAbandoned(const QString& parent, const leftovers::Kind& kind);
    // Removes every listed folder that no running process holds locked, and the notes of folders that
    // are gone; a note whose folder's parent cannot be reached (an unmounted drive) stays. A folder is
    // only removed when the note's target is an absolute, clean path whose last component is the note's
    // own name and a working folder's name (leftovers::Sweep::besideAndListed), and when the folder is
    // empty or holds the marker file; the note of any other target (also a link or a file) is dropped
    // and its target stays.
    // Best effort; takes as long as the removals, so never on the GUI thread. Once `stopWanted` says yes
    // (asked before each entry removed) it ends, leaving the rest, still marked, to the next sweep.
    static void removeAbandonedListed(const std::function<bool()>& stopWanted = {});
    // Where the notes live: "work-folders" in the application's local data folder.
    static QString registryFolder();

private:
    QString path_;
    QString contents_;
    int lock_ = -1;
    bool moved_ = false;
    bool left_ = false;
    // The note of this folder, or empty when none could be made.
    QString note_;
};

}  // namespace tessora
