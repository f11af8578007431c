#pragma once

// What the tests with real input share: openbox on the X server that xvfb-run gives the test program,
// and xdotool, whose keys, text and clicks reach whatever window has the input focus or lies under the
// pointer, as a user's keyboard and mouse do.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <memory>

namespace tessora::test::RealInput {

// openbox, started and managing the screen (it has run its start-up command), so that it frames and
// focuses each window shown; stopped with the object.
class WindowManager {
public:
    WindowManager()
        : ready_(QDir::temp().filePath(
              QStringLiteral("openbox-ready-%1").arg(QCoreApplication::applicationPid()))) {
        QFile::remove(ready_);
        process_.start(QStringLiteral("openbox"), {"--startup", "touch " + ready_});
        const QDeadlineTimer deadline(30000);
        while (!QFile::exists(ready_) && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
            process_.waitForFinished(50);
    }
    ~WindowManager() {
        process_.kill();
        process_.waitForFinished(5000);
        QFile::remove(ready_);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return process_.state() == QProcess::Running && QFile::exists(ready_); }

private:
    QString ready_;
    QProcess process_;
};

// Runs xdotool with the arguments; whether it succeeded (a failure is added to the test).
inline bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << ": "
                      << tool.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Keys as xdotool names them ("ctrl+z", "Return"), one after the other, to the window with the focus.
inline bool keys(const QStringList& names) { return xdotool(QStringList{"key", "--delay", "60"} + names); }

// The text typed key by key to the window with the focus.
inline bool type(const QString& text) { return xdotool({"type", "--delay", "30", text}); }

// A click of the left button at the point of the screen.
inline bool clickAt(int x, int y) {
    return xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
}

}  // namespace tessora::test::RealInput
