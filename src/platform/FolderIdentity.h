#pragma once

#include <sys/types.h>

#include <QString>

namespace tessora {

// A folder as the kernel knows it when this is made (its device and inode), to tell later whether its
// path still leads to it: a folder deleted, moved away, replaced by another of its name or on a drive
// that was removed does not. Any thread.
class FolderIdentity {
public:
    explicit FolderIdentity(QString path);

    const QString& path() const { return path_; }
    // False once nothing is at the path any more or another folder is; true while the folder cannot be
    // looked at for want of rights, and for a folder that could not be looked at when this was made.
    bool stillThere() const;
    // Whether both were made of the same folder, wherever its path leads now (one moved is still the
    // same); false when either could not be looked at.
    bool sameFolder(const FolderIdentity& other) const;

private:
    QString path_;
    bool known_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace tessora
