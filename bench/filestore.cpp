// The file store's content hash and copy-in on one large file and on many small ones. The hash's floor
// is the same SHA-256 digest (OpenSSL's EVP, as the store uses) over the file's bytes already in memory:
// the same output without reading the file. `openssl dgst -sha256` on the same file is a peer without a
// ratio (it starts a process and reads in small pieces, and is slower than the store). Best of three
// rounds, each running the sides in turn; the ratio is printed only when the digests agree. The copy-in
// has no floor and prints no ratio. Everything is made in a temporary folder and removed.
#include "storage/FileStore.h"

#include <openssl/evp.h>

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
    // A first hash, untimed, for the memory it takes; then the file's bytes are read for the floor.
    const double memoryBefore = bench::peakMemoryMiB();
    FileStore::hash(big);
    const double memoryGrew = bench::peakMemoryMiB() - memoryBefore;
    QByteArray bytes;
    {
        QFile file(big);
        if (!file.open(QIODevice::ReadOnly)) return 1;
        bytes = file.readAll();
    }
    double best = 1e9, inMemory = 1e9, openssl = 1e9;
    QString ours, floor, theirs;
    // Each round hashes with every side in turn; the best of three rounds each.
    for (int run = 0; run < 3; ++run) {
        double start = bench::now();
        ours = FileStore::hash(big);
        best = std::min(best, bench::now() - start);
        start = bench::now();
        unsigned char sum[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(bytes.constData(), size_t(bytes.size()), sum, &length, EVP_sha256(), nullptr);
        inMemory = std::min(inMemory, bench::now() - start);
        floor = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sum), int(length)).toHex());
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
                memoryGrew);
    bytes.clear();
    std::printf("floor, the same digest over the bytes in memory: best of 3 %.3f s, %.0f MiB/s\n", inMemory,
                mib / inMemory);
    if (ours == floor)
        std::printf("hash ratio FileStore::hash / floor: %.2f\n", best / inMemory);
    else
        std::printf("hash: the digests differ (%s, floor %s): no ratio\n", qPrintable(ours),
                    qPrintable(floor));
    std::printf("peer, openssl dgst -sha256 512 MiB (no ratio): best of 3 %.3f s, %.0f MiB/s, %s digest\n",
                openssl, mib / openssl,
                ours.compare(theirs, Qt::CaseInsensitive) == 0 ? "the same" : "another");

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
