#pragma once

// One start of the real program under the test's X server, driven by one of its scenarios (the scenario
// program, --test-scenario), with its standard output read line by line. The program inherits the test's private
// home, so a test program's first start meets an empty home.
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>
#include <string>

namespace tessora::test {

constexpr int startLimitMs = 60000;
constexpr int runLimitMs = 150000;

// A path as the program shows it: the home folder as "~".
inline QString shownPath(const QString& path) {
    const QString home = QDir::homePath();
    return path.startsWith(home + "/") ? "~" + path.mid(home.size()) : path;
}

// The setup view's note once the program closed the library of `folder` because that folder went.
inline QString libraryGoneNote(const QString& folder) {
    return "Der Bibliotheksordner „" + shownPath(folder) +
           "“ ist nicht mehr da: Er wurde gelöscht, verschoben oder sein Datenträger entfernt. tessora hat "
           "die Bibliothek geschlossen und an der alten Stelle nichts neu angelegt. Wurde der Ordner "
           "verschoben, öffnen Sie ihn an seinem neuen Ort mit „Bestehende Bibliothek suchen …“; liegt er auf "
           "einem entfernten Datenträger, schließen Sie diesen wieder an und öffnen Sie die Bibliothek "
           "erneut; wurde er gelöscht, öffnen Sie den Ordner einer Sicherung mit „Bestehende Bibliothek "
           "suchen …“.";
}

struct Program {
    QProcess process;
    QStringList lines;
    QString errors;

    // `library` names the library folder for this start (TESSORA_LIBRARY_DIR); empty for the program's
    // own choice (the saved folder, else the setup view). `files` are handed to the program to open. With
    // `asJob` the program leads a process group of its own, as a job a terminal started does, so that
    // what is sent to that group (as a terminal sends Strg+C) reaches the program and not the test.
    Program(const QString& library, const QString& scenario, const QStringList& files = {}, bool asJob = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!library.isEmpty()) environment.insert("TESSORA_LIBRARY_DIR", library);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
        if (asJob) process.setChildProcessModifier([] { ::setpgid(0, 0); });
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { errors += QString::fromUtf8(process.readAllStandardError()); });
        process.start(TESSORA_PROGRAM, QStringList{"--test-scenario=" + scenario} + files);
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The next line that starts with `prefix`, without it; absent when none came within the limit.
    std::optional<QString> lineStartingWith(const QString& prefix, int limitMs) {
        const QDeadlineTimer deadline(limitMs);
        while (true) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix)) return line.mid(prefix.size());
            }
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return std::nullopt;
            process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        }
    }
    // The exit code once the program ended by itself, also when it had ended before; -1 when it did not
    // within the limit, or was killed.
    int exitCode(int limitMs) {
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(limitMs)) return -1;
        process.waitForReadyRead(0);
        while (process.canReadLine()) lines << QString::fromUtf8(process.readLine()).trimmed();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    std::string report() const {
        return ("output:\n" + lines.join('\n') + "\nerrors:\n" + errors).toStdString();
    }
};

}  // namespace tessora::test
