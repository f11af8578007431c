/*
 * Checks finished PDFs, either by running qpdf's own command-line job inside the process or by
 * looking for single layout faults in the bytes.
 */
#include "support/PDFChecks.h"

#include <QFile>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <sstream>

namespace tessora::test {

std::pair<int, QString> qpdfCheck(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const char* arguments[] = {"qpdf", "--check", name.constData(), nullptr};
    std::ostringstream said;
    auto logger = QPDFLogger::create();
    // Reports and errors share one stream, so the text keeps the order in which they were written.
    logger->setOutputStreams(&said, &said);
    try {
        QPDFJob job;
        job.setLogger(logger);
        job.initializeFromArgv(arguments);
        job.run();
        return {job.getExitCode(), QString::fromStdString(said.str())};
    } catch (const std::exception& error) {
        // What was said before the exception is kept and its message put after it.
        return {QPDFJob::EXIT_ERROR, QString::fromStdString(said.str()) + QString::fromUtf8(error.what())};
    }
}

QStringList pdfA1LayoutFaults(const QByteArray& pdf) {
    QStringList faults;
    QPDF parsed;
    parsed.setSuppressWarnings(true);
    parsed.processInputSource(std::make_shared<BufferInputSource>("pdf", pdf.toStdString()));
    // Type 2 marks an entry whose object lies inside an object stream.
    for (const auto& [id, entry] : parsed.getXRefTable())
        if (entry.getType() == 2) faults << QStringLiteral("object %1 in an object stream").arg(id.getObj());
    if (pdf.contains("/XRef")) faults << QStringLiteral("a cross-reference stream");
    // Ending at 0 as well as at -1 keeps pdf[at - 1] within the bytes.
    for (qsizetype at = pdf.indexOf("endstream"); at > 0; at = pdf.indexOf("endstream", at + 1))
        if (pdf[at - 1] != '\n' && pdf[at - 1] != '\r')
            faults << QStringLiteral("no line end before endstream at byte %1").arg(at);
    return faults;
}

}  // namespace tessora::test
