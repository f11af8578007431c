/*
 * Remembers a folder by the device and inode numbers found at construction, so that another folder
 * later put at the same path is noticed.
 */
#include "platform/FolderIdentity.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/Paths.h"

namespace tessora {

FolderIdentity::FolderIdentity(QString path) : path_(std::move(path)) {
    struct stat folder {};
    if (::stat(paths::native(path_).constData(), &folder) != 0) return;
    known_ = true;
    device_ = folder.st_dev;
    inode_ = folder.st_ino;
}

bool FolderIdentity::stillThere() const {
    struct stat folder {};
    // Without permission to look, the folder is taken as still there; other failures count as
    // gone.
    if (::stat(paths::native(path_).constData(), &folder) != 0) return errno == EACCES;
    return !known_ || (folder.st_dev == device_ && folder.st_ino == inode_);
}

bool FolderIdentity::sameFolder(const FolderIdentity& other) const {
    // An identity that could not be read equals none, not even itself.
    return known_ && other.known_ && device_ == other.device_ && inode_ == other.inode_;
}

}  // namespace tessora
