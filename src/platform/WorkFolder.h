#pragma once

#include <QString>

#include "platform/Leftovers.h"

namespace tessora {

// The hidden folder in which one run of an operation writes what is to appear under a name only once
// it is complete ("<parent>/<prefix><UUID>", mode 0700; the kinds and their prefixes are those of
// leftovers::Shape::folder in platform/Leftovers.h). The run holds an exclusive lock on it for as long
// as the object lives, so a later run can tell a folder that was abandoned (its process died) from one
// that is in use: making a folder first removes the abandoned ones of its prefix in `parent`
// (removeAbandoned). The folder holds the marker file leftovers::markerName from its first moment, so
// that it can be told for the program's own wherever it lies. It is removed with everything in it when
// the object goes, unless it was moved to its final name. From before the folder is made until it is
// gone it is also noted in the user's own list of working folders (a symbolic link to it in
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

    const QString& path() const { return path_; }
    // Renames the folder to `target`, never over anything there, and then removes the marker from it;
    // 0, or the errno value of the failure (the folder then stays as it was, marker included).
    // Afterwards the folder is no longer removed (the lock stays until the object goes).
    int moveTo(const QString& target);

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
    // Best effort; takes as long as the removals, so never on the GUI thread.
    static void removeAbandonedListed();
    // Where the notes live: "work-folders" in the application's local data folder.
    static QString registryFolder();

private:
    QString path_;
    int lock_ = -1;
    bool moved_ = false;
    // The note of this folder, or empty when none could be made.
    QString note_;
};

}  // namespace tessora
