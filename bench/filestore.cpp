// The file store's content hash and copy-in on one large file and on many small ones. The hash is
// compared with `openssl dgst -sha256` on the same file, which uses the same library (Debian's
// sha256sum does not use the processor's SHA instructions), best of three rounds, each running both
// sides in turn; the ratio is printed only when both give the same digest. openssl's time holds its
// process start, a few milliseconds of the half second. The copy-in has no floor and prints no ratio.
// Everything is made in a temporary folder and removed.
#include "storage/FileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Uuid.h"
#include "support/BenchSupport.h"

using namespace tessora;

namespace {

bool writeFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i) chunk[i] = char((i * 7919) % 251);
    for (qint64 written = 0; written < size; written += chunk.size())
        file.write(chunk.constData(), chunk.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::printLoad("filestore", "start");
    QTemporaryDir dir(QDir::tempPath() + "/tessora-bench-XXXXXX");
    const qint64 bigSize = 512LL * 1024 * 1024;
    const QString big = dir.filePath("gross.bin");
    if (!writeFile(big, bigSize)) return 1;
    const double mib = double(bigSize) / (1024.0 * 1024.0);

    FileStore store(dir.filePath("Files"));
    const double memoryBefore = bench::peakMemoryMiB();
    // Each round hashes with both sides in turn; the best of three rounds each.
    double best = 1e9, openssl = 1e9;
    QString ours, theirs;
    for (int run = 0; run < 3; ++run) {
        double start = bench::now();
        ours = FileStore::hash(big);
        best = std::min(best, bench::now() - start);
        QProcess digest;
        start = bench::now();
        digest.start("openssl", {"dgst", "-sha256", big});
        if (!digest.waitForFinished(120000) || digest.exitCode() != 0) {
            std::printf("openssl dgst -sha256 failed\n");
            return 1;
        }
        openssl = std::min(openssl, bench::now() - start);
        // "SHA2-256(path)= <digest>"
        theirs = QString::fromLatin1(digest.readAllStandardOutput()).trimmed().section(u' ', -1);
    }
    std::printf("hash 512 MiB: best of 3 %.3f s, %.0f MiB/s, peak memory grew %.1f MiB\n", best, mib / best,
                bench::peakMemoryMiB() - memoryBefore);
    std::printf("openssl dgst -sha256 512 MiB: best of 3 %.3f s, %.0f MiB/s\n", openssl, mib / openssl);
    if (ours.compare(theirs, Qt::CaseInsensitive) == 0)
        std::printf("hash ratio FileStore::hash / openssl: %.2f\n", best / openssl);
    else
        std::printf("hash: the digests differ (%s, openssl %s): no ratio\n", qPrintable(ours),
                    qPrintable(theirs));

    double start = bench::now();
    store.store(big, uuid::newText(), "gross.bin");
    const double stored = bench::now() - start;
    std::printf("store 512 MiB (copy, fsync, rename): %.3f s, %.0f MiB/s\n", stored, mib / stored);

    const int count = 500;
    const QString small = dir.filePath("klein.pdf");
    if (!writeFile(small, 1024 * 1024)) return 1;
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        start = bench::now();
        store.store(small, uuid::newText(), "klein.pdf");
        times.push_back((bench::now() - start) * 1000.0);
    }
    std::printf("store %d files of 1 MiB: median %.2f ms, p95 %.2f ms per file\n", count,
                bench::percentile(times, 50), bench::percentile(times, 95));
    bench::printLoad("filestore", "end");
    return 0;
}
