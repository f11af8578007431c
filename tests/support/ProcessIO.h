#pragma once

#include <QFile>
#include <QtGlobal>

namespace tessora::test {

// A count of /proc/self/io, e.g. "rchar"; -1 when it cannot be read.
inline qint64 processIO(const QByteArray& field) {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().toLongLong();
    return -1;
}

// The bytes this process has read so far, by read(2) and its kin on any descriptor: what a hash of a
// file in this process reads shows here, what a child reads does not.
inline qint64 bytesReadHere() { return processIO("rchar"); }

// The same for what it has written, by write(2) and its kin.
inline qint64 bytesWrittenHere() { return processIO("wchar"); }

}  // namespace tessora::test
