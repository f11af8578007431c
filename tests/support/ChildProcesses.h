#pragma once

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <vector>

namespace tessora::test {

// Whether the process runs (a zombie, which no one reaped yet, runs no longer).
inline bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
}

// The running PDF readers ("tessora-pdf-reader") whose parent is `parent`; with `reading` not empty,
// only those that hold a file below that folder open.
inline std::vector<qint64> runningReaders(qint64 parent, const QString& reading = {}) {
    std::vector<qint64> readers;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!numeric || !stat.open(QIODevice::ReadOnly)) continue;
        // "<pid> (<name>) <state> <parent> …", the name cut to 15 bytes.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || fields.size() < 2 || line.mid(open + 1, close - open - 1) != "tessora-pdf-rea" ||
            fields[0] == "Z" || fields[1].toLongLong() != parent)
            continue;
        bool holds = reading.isEmpty();
        const QDir descriptors(QStringLiteral("/proc/") + entry + QStringLiteral("/fd"));
        for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            holds = holds || QFileInfo(descriptors.filePath(fd)).symLinkTarget().startsWith(reading + '/');
        if (holds) readers.push_back(pid);
    }
    return readers;
}

inline std::vector<qint64> runningReaders() { return runningReaders(::getpid()); }

}  // namespace tessora::test
