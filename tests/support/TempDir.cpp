/*
 * Creates a uniquely named folder, writes test files into it and removes the whole tree on
 * destruction.
 */
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Paths.h"

namespace tessora::test {

// path_ is read from dir_, so dir_ must stay declared first.
TempDir::TempDir() : dir_(QDir::tempPath() + "/tessora-test-XXXXXX"), path_(dir_.path()) {}

TempDir::~TempDir() { paths::removeTree(path_); }

QString TempDir::file(const QString& relative) const { return path_ + "/" + relative; }

QString TempDir::write(const QString& relative, const QByteArray& bytes) const {
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    // An empty path tells the caller that the file could not be opened.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    out.write(bytes);
    return target;
}

}  // namespace tessora::test
