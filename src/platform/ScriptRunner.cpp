/*
 * Runs a shell script in a private folder and turns its outcome into a plain return or a thrown
 * ScriptError. The values travel in the environment; a loop then watches for the script's end, the
 * time limit and a wish to stop, keeping the tail of standard error as it goes. Once a script has
 * failed by itself, the last line of that tail decides which error is thrown.
 */
#include "platform/ScriptRunner.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include "platform/BoundedProcess.h"
#include "platform/Leftovers.h"
#include "platform/Log.h"
#include "platform/PrivateFolder.h"
#include "platform/TemporaryFile.h"

namespace tessora::ScriptRunner {

namespace {

// Only the end of standard error matters; a chatty script must not grow our memory.
constexpr qsizetype keptErrorBytes = 64 * 1024;
// How often the standard error pipe is drained, and the program's end looked for, while the script runs.
constexpr qint64 pollIntervalMs = 20;

QString unknownError() { return QStringLiteral("Unbekannter Fehler"); }

void writeScript(const QString& folder, const QString& name, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    TemporaryFile file(folder, name);
    file.write(bytes.constData(), size_t(bytes.size()));
    file.keep();
}

ScriptError stopped() { return ScriptError(stoppedCode, QStringLiteral("Abgebrochen")); }

QString lastLine(const QByteArray& errors) {
    const QStringList lines = QString::fromUtf8(errors).split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = line->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return {};
}

// A last line such as "TESSORA-ERROR -128 Abgebrochen" gives code -128 and that text. A number too
// large for int falls through, and the line is then treated as ordinary output with the exit
// status as the code.
ScriptError failure(int exitCode, const QByteArray& errors) {
    const QString line = lastLine(errors);
    static const QRegularExpression protocol(QStringLiteral("^TESSORA-ERROR (-?[0-9]+)(?: (.*))?$"));
    const QRegularExpressionMatch match = protocol.match(line);
    if (match.hasMatch()) {
        bool ok = false;
        const int code = match.captured(1).toInt(&ok);
        const QString message = match.captured(2).trimmed();
        if (ok) return ScriptError(code, message.isEmpty() ? unknownError() : message);
    }
    if (line.isEmpty()) return ScriptError(exitCode, unknownError());
    // Some program's own words, English as a rule: kept for whoever looks into the failure.
    qCWarning(scriptLog).noquote() << "script ended with status" << exitCode << "-" << line;
    return ScriptError(exitCode, line, false);
}

}  // namespace

void run(const QString& script, const std::vector<Value>& values, std::chrono::milliseconds timeLimit,
         const std::function<bool()>& stopWanted) {
    // Declared before the process so that it is destroyed after it: the folder is the script's
    // working directory and holds the script itself.
    const PrivateFolder folder(leftovers::scriptFolder.prefixText());

    QString text = script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const Value& value : values) {
        // Only a reference goes into the script, so the shell does not parse quotes or $ signs in
        // the value as code. The braces keep letters that follow from joining the variable's name.
        text.replace(value.placeholder, QStringLiteral("${") + value.variable + QLatin1Char('}'));
        environment.insert(value.variable, value.value);
    }
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    const QString scriptName = QStringLiteral("script.sh");
    writeScript(folder.path(), scriptName, text);
    const QString scriptPath = folder.file(scriptName);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // The child leads a process group of its own (limitChild): a run that is not to go on is killed with
    // everything it started.
    BoundedProcess::limitChild(process, 0, BoundedProcess::cpuTimeFor(timeLimit), [] { ::umask(077); });
    if (BoundedProcess::everyChildStopped()) throw stopped();
    process.start(QStringLiteral("/bin/sh"), {scriptPath}, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw ScriptError(127, QStringLiteral("Die Shell /bin/sh konnte nicht gestartet werden."));
    // Kept now, since processId() gives 0 once the process has ended.
    const qint64 group = process.processId();
    const auto killGroup = [&] {
        ::kill(-pid_t(group), SIGKILL);
        // Collects the killed shell, so that it is gone before the folder is removed.
        process.waitForFinished(-1);
    };

    QByteArray errors;
    const auto drain = [&] {
        errors += process.readAllStandardError();
        if (errors.size() > keptErrorBytes) errors = errors.right(keptErrorBytes);
    };
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    bool stopAsked = false;
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = timeLimit.count() - clock.elapsed();
        // The time limit comes first: once it has passed, stopWanted is not asked and the run ends
        // as a timeout.
        timedOut = left <= 0;
        stopAsked = !timedOut && stopWanted && stopWanted();
        if (timedOut || stopAsked) {
            killGroup();
            break;
        }
        if (BoundedProcess::everyChildStopped()) {
            killGroup();
            throw stopped();
        }
        // left is above 0 here, so this never becomes the negative wait that has no limit: with 5
        // ms left it waits at most 5 ms, with 900 at most 20.
        process.waitForFinished(int(std::min(left, pollIntervalMs)));
        drain();
    }
    // Error text written just before the end may not have been taken over yet.
    drain();

    if (timedOut) throw ScriptError(timeoutCode, QStringLiteral("Zeitüberschreitung"));
    if (stopAsked) throw stopped();
    // A script ended by a signal fails whatever exitCode() says.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return;
    throw failure(process.exitCode(), errors);
}

}  // namespace tessora::ScriptRunner
