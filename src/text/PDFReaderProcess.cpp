#include "text/PDFReaderProcess.h"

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
    if (!process) return;
    process->kill();
    process->waitForFinished(-1);
    process.reset();
}

bool KeptReader::start(const QString& readerPath, const Limits& limits) {
    process = std::make_unique<QProcess>();
    process->setStandardErrorFile(QProcess::nullDevice());
    BoundedProcess::limitChild(*process, limits.addressSpaceBytes, BoundedProcess::cpuTimeFor(limits.time));
    process->start(readerPath, {QStringLiteral("serve")});
    program = readerPath;
    addressSpaceBytes = limits.addressSpaceBytes;
    answeredBefore = false;
    if (process->waitForStarted(int(limits.time.count()))) return true;
    stop();
    return false;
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
    if (outcome.succeeded)
        answeredBefore = true;
    else
        stop();
    return outcome;
}

}  // namespace tessora::PDFReading::detail
