#include "text/PDFReaderProcess.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "storage/FileStore.h"
#include "text/PDFReaderProtocol.h"
#include "text/PDFVerdicts.h"

namespace tessora::PDFReading::detail {

namespace {

constexpr char kReaderName[] = "tessora-pdf-reader";

}  // namespace

QString readerProgram(const Limits& limits) {
    if (!limits.program.isEmpty()) return limits.program;
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        candidates << dir + QLatin1Char('/') + QLatin1String(kReaderName)
                   << dir + QStringLiteral("/../libexec/tessora/") + QLatin1String(kReaderName);
    }
    candidates << QStringLiteral(TESSORA_PDF_READER_BUILD_PATH);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isExecutable()) return candidate;
    }
    return {};
}

QString contentHash(const QString& path) {
    try {
        return FileStore::hash(path);
    } catch (const std::exception&) {
        return {};
    }
}

Outcome judged(const BoundedProcess::Outcome& outcome, const QString& hash) {
    if (outcome.failedToStart) return Outcome::notStarted;
    if (!outcome.succeeded && !outcome.cutOff) {
        PDFVerdicts::recordFailure(hash);
        return Outcome::beyondLimits;
    }
    // A failure of an earlier run was a passing one.
    PDFVerdicts::forget(hash);
    return Outcome::read;
}

void KeptReader::stop() {
    if (mapped) ::munmap(mapped, size_t(mappedBytes));
    mapped = nullptr;
    mappedBytes = 0;
    if (sharedMemory >= 0) ::close(sharedMemory);
    sharedMemory = -1;
    if (!process) return;
    process->kill();
    process->waitForFinished(-1);
    process.reset();
}

bool KeptReader::start(const QString& readerPath, const Limits& limits) {
    process = std::make_unique<QProcess>();
    process->setStandardErrorFile(QProcess::nullDevice());
    // Kept from every other child; this one inherits it.
    sharedMemory = ::memfd_create("tessora-pdf-pages", MFD_CLOEXEC);
    BoundedProcess::limitChild(*process, limits.addressSpaceBytes, BoundedProcess::cpuTimeFor(limits.time),
                               [descriptor = sharedMemory] {
                                   if (descriptor >= 0) ::fcntl(descriptor, F_SETFD, 0);
                               });
    QStringList arguments{QStringLiteral("serve")};
    if (sharedMemory >= 0) arguments << QString::number(sharedMemory);
    process->start(readerPath, arguments);
    program = readerPath;
    addressSpaceBytes = limits.addressSpaceBytes;
    answeredBefore = false;
    if (process->waitForStarted(int(limits.time.count()))) return true;
    stop();
    return false;
}

QByteArray KeptReader::sharedAnswer(const QByteArray& output) {
    // Mapped once for as long as the memory is, and again only when the reader made it grow.
    struct stat status {};
    if (sharedMemory < 0 || ::fstat(sharedMemory, &status) != 0) return "end\n";
    if (status.st_size > mappedBytes) {
        if (mapped) ::munmap(mapped, size_t(mappedBytes));
        void* view = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, sharedMemory, 0);
        mapped = view == MAP_FAILED ? nullptr : static_cast<uchar*>(view);
        mappedBytes = mapped ? status.st_size : 0;
    }
    return PDFReaderProtocol::fromShared(output, mapped, mappedBytes);
}

BoundedProcess::Outcome KeptReader::serve(const QString& readerPath, const QByteArray& request,
                                          qint64 maxBytes, const Limits& limits, bool& fresh,
                                          const std::function<bool()>& stopWanted) {
    if (process && (program != readerPath || addressSpaceBytes != limits.addressSpaceBytes)) stop();
    BoundedProcess::Outcome outcome;
    if (!process && !start(readerPath, limits)) {
        fresh = true;
        outcome.failedToStart = true;
        return outcome;
    }
    fresh = !answeredBefore;
    outcome = BoundedProcess::exchange(*process, request, PDFReaderProtocol::answerEnd, maxBytes, limits.time,
                                       stopWanted);
    if (!outcome.succeeded) {
        stop();
        return outcome;
    }
    answeredBefore = true;
    if (outcome.output.startsWith("shared ")) outcome.output = sharedAnswer(outcome.output);
    return outcome;
}

}  // namespace tessora::PDFReading::detail
