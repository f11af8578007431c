#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tessora::test {

// A temporary folder removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    // Removes names that are not valid UTF-8 too, which QTemporaryDir leaves.
    ~TempDir();
    const QString& path() const { return path_; }
    // Absolute path of a relative name inside the folder.
    QString file(const QString& relative) const;
    // Writes bytes to a relative name (creating folders) and returns the absolute path.
    QString write(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

}  // namespace tessora::test
