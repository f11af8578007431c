#pragma once

#include <QString>

namespace tessora {

// A folder of the process's own in the temporary folder (QDir::tempPath()): made by mkdtemp(3), so
// its name cannot be guessed or taken beforehand and only the owner may enter it (mode 0700).
// It is removed with everything in it when the object goes, on every way out of the scope that
// holds it. Any thread may make and use one.
class PrivateFolder {
public:
    // `prefix` starts the folder's name, six random characters end it. Throws
    // FileSystemError::folderNotCreated when the folder cannot be made.
    explicit PrivateFolder(const QString& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Absolute.
    const QString& path() const { return path_; }
    // The path of a name inside the folder.
    QString file(const QString& name) const;

private:
    QString path_;
};

}  // namespace tessora
