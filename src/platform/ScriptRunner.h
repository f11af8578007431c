#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/UserError.h"

namespace tessora {

// The failure of a script run: its error number and message. The message is `explained` when the
// script wrote it in its own words (its protocol line); otherwise it is whatever a program the script ran
// wrote last, usually English, and the text shown says only that the script failed, with its number.
class ScriptError : public UserError {
public:
    ScriptError(int code, QString message, bool explained = true)
        : UserError(explained ? message : unexplained(code)),
          code_(code),
          message_(std::move(message)),
          explained_(explained) {}

    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }
    bool explained() const noexcept { return explained_; }

private:
    static QString unexplained(int code) {
        return QStringLiteral("Das Skript ist mit einem unerwarteten Fehler abgebrochen (Nummer %1).")
            .arg(code);
    }

    int code_;
    QString message_;
    bool explained_;
};

// Runs a POSIX sh script that reads another program's data for us. The script runs as
// "/bin/sh script" in a private folder of its own (mode 0700, its working folder and TMPDIR,
// removed afterwards) with umask 077, so whatever it copies or writes stays the user's alone; its
// standard input and output are the null device, its standard error is read.
//
// Values reach the script only through environment variables: each placeholder in the text is
// replaced by "${VARIABLE}", so no quote, backslash, "$" or backtick in a value can change what the
// script does. A placeholder must therefore stand inside double quotes in the script.
//
// A run fails when the script ends with a status other than 0 or is killed. Its error is then taken
// from the last line it wrote to standard error when that line reads
// "TESSORA-ERROR <number> <message>"; otherwise the error number is the exit status and the message
// that last line ("Unbekannter Fehler" when there is none), not explained, and the line goes to the log
// (scriptLog). A run longer than the time limit is killed with everything it started and fails with
// `timeoutCode`; so is a run that its caller stops (`stopWanted`, asked every few milliseconds) or one
// under way when the program ends (BoundedProcess::stopEveryChild), within a few milliseconds, with
// `stoppedCode`, and after the program's end no run starts.
//
// Blocks the calling thread for the whole run; any thread but the GUI thread should call it.
namespace ScriptRunner {

struct Value {
    QString placeholder;  // e.g. "__OUTPUT_PATH__"
    QString variable;     // e.g. "TESSORA_OUTPUT_PATH": letters, digits and "_" only
    QString value;
};

// The error number of a run that took too long, the number the automation of applications gives
// for an answer that did not come in time.
constexpr int timeoutCode = -1712;
// The error number of a stopped run (by its caller or by the program's end), the number the automation
// of applications gives for a cancellation.
constexpr int stoppedCode = -128;
constexpr std::chrono::milliseconds defaultTimeLimit = std::chrono::minutes(10);

// Throws ScriptError for a failed run, also when /bin/sh cannot be started, and FileSystemError when
// the private folder or the script in it cannot be made: that failure is ours, not the script's.
void run(const QString& script, const std::vector<Value>& values,
         std::chrono::milliseconds timeLimit = defaultTimeLimit,
         const std::function<bool()>& stopWanted = {});

}  // namespace ScriptRunner

}  // namespace tessora
