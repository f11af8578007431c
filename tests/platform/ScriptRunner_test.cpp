/*
 * Runs real shell scripts and checks what goes in, where they run and how a failure comes back.
 * Values replace placeholders in the script text and must arrive byte for byte without being
 * executed. A run works in its own temporary folder, which is gone afterwards. A failure arrives
 * as a ScriptError whose code and message come from the last line of error output or the exit
 * status, and a run that exceeds its time limit is killed together with its children.
 */
#include "platform/ScriptRunner.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FileSystemError.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace tessora;
using namespace std::chrono_literals;

namespace {

// A missing file and an empty one both give an empty string; the wait for a killed process relies
// on this.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TEST(ScriptRunner, ValuesReachTheScriptUnchangedAndRunNothing) {
    test::TempDir dir;
    const QString pwned = dir.file("pwned");
    // If this were pasted into the script as text, its first double quote would end the quoting
    // and one of the touch commands would create the file. The final newline shows that nothing is
    // trimmed.
    const QString value =
        "a\"b'c\\d $(touch " + pwned + ") `touch " + pwned + "` ${HOME} ; touch " + pwned + "\n";
    // The output path is hostile as well, since it is put between quotes in the same way.
    const QString out = dir.file("aus \"$(id)\" \\`id`.txt");
    ScriptRunner::run(QStringLiteral("printf '%s' \"__VALUE__\" > \"__OUT__\"\n"),
                      {{"__VALUE__", "TESSORA_VALUE", value}, {"__OUT__", "TESSORA_OUT", out}});
    EXPECT_EQ(readText(out), value);
    EXPECT_FALSE(QFileInfo::exists(pwned));
}

TEST(ScriptRunner, RunsInAPrivateFolderWithUmask077AndRemovesIt) {
    test::TempDir dir;
    const QString out = dir.file("ort.txt");
    ScriptRunner::run(QStringLiteral("printf '%s\\n%s\\n%s\\n%s' \"$PWD\" \"$TMPDIR\" \"$(umask)\" "
                                     "\"$(stat -c %a .)\" > \"__OUT__\"\n"),
                      {{"__OUT__", "TESSORA_OUT", out}});
    // The lines are the working folder, TMPDIR, the umask and the folder's mode. TMPDIR has to
    // equal the working folder, so that temporary files of the script's tools vanish with it.
    const QStringList lines = readText(out).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(QFileInfo(lines[0]).fileName().startsWith("tessora-script-")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], "0077");
    EXPECT_EQ(lines[3], "700");
    EXPECT_FALSE(QFileInfo::exists(lines[0]));
    // The script created this file under umask 077, so group and others have no right to read it.
    EXPECT_EQ(QFileInfo(out).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(ScriptRunner, WithoutItsPrivateFolderNothingRunsAndTheFolderIsTheError) {
    test::TempDir dir;
    const QString ran = dir.file("lief");
    const QByteArray previous = qgetenv("TMPDIR");
    // TMPDIR names a regular file, so no folder can be created below it.
    qputenv("TMPDIR", QFile::encodeName(dir.write("kein-ordner", "")));
    EXPECT_THROW(ScriptRunner::run(QStringLiteral("touch \"__RAN__\"\n"), {{"__RAN__", "TESSORA_RAN", ran}}),
                 FileSystemError);
    qputenv("TMPDIR", previous);
    EXPECT_FALSE(QFileInfo::exists(ran));
}

TEST(ScriptRunner, FailuresGiveTheProtocolLineElseTheExitStatusAndLastLine) {
    struct Case {
        const char* script;
        int code;
        const char* message;
        bool explained;  // in the script's own words, shown as they are
    };
    // Only the last line that is not blank counts. "TESSORA-ERROR 7" followed by "später" is
    // therefore an ordinary failure with exit status 2. With a number after the prefix, that
    // number replaces the exit status; "x" is none, so 6 remains. Without any output the message
    // is the standard text, and 127 is the shell's status for an unknown command.
    const Case cases[] = {
        {"echo 'TESSORA-ERROR -1743 Kein Zugriff auf „Daten“' >&2; exit 1", -1743, "Kein Zugriff auf „Daten“",
         true},
        {"echo erste >&2; echo 'letzte Zeile' >&2; echo >&2; exit 4", 4, "letzte Zeile", false},
        {"exit 3", 3, "Unbekannter Fehler", true},
        {"echo 'TESSORA-ERROR 7 früh' >&2; echo später >&2; exit 2", 2, "später", false},
        {"echo 'TESSORA-ERROR x y' >&2; exit 6", 6, "TESSORA-ERROR x y", false},
        {"echo 'TESSORA-ERROR 42' >&2; exit 1", 42, "Unbekannter Fehler", true},
        {"no-such-command-here 2>/dev/null", 127, "Unbekannter Fehler", true},
        {"echo \"cp: error writing 'x': No space left on device\" >&2; exit 1", 1,
         "cp: error writing 'x': No space left on device", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Created anew for each case before the run, so it holds only that script's log lines.
        const test::LogCapture log("tessora.script");
        try {
            ScriptRunner::run(QString::fromUtf8(c.script), {});
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(error.explained(), c.explained);
            // Another program's last words go to the log; the text shown is German.
            if (c.explained) {
                EXPECT_EQ(error.errorDescription(), error.message());
            } else {
                EXPECT_EQ(error.errorDescription(),
                          QString("Das Skript ist mit einem unerwarteten Fehler abgebrochen (Nummer %1).")
                              .arg(c.code));
                EXPECT_TRUE(log.joined().contains(error.message())) << log.joined().toStdString();
            }
        }
    }
    // Only the exit status decides whether a run failed.
    EXPECT_NO_THROW(ScriptRunner::run(QStringLiteral("echo 'TESSORA-ERROR 9 Hinweis' >&2; exit 0"), {}));
}

TEST(ScriptRunner, ARunOutOfTimeIsKilledWithWhatItStarted) {
    test::TempDir dir;
    const QString childFile = dir.file("kind");
    try {
        // The background child would outlive the shell if only the shell were killed.
        ScriptRunner::run(QStringLiteral("sleep 30 & echo $! > \"__CHILD__\"; wait\n"),
                          {{"__CHILD__", "TESSORA_CHILD", childFile}}, 200ms);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), ScriptRunner::timeoutCode);
        // Pins the number itself, so changing the constant does not go unnoticed.
        EXPECT_EQ(error.code(), -1712);
    }
    const QString child = readText(childFile).trimmed();
    // An empty file would mean the shell was killed before it noted its child, and the check below
    // would then prove nothing.
    ASSERT_FALSE(child.isEmpty());
    // Killed: gone, or a zombie until its new parent reaps it.
    QDeadlineTimer deadline(5000);
    QString state;
    // A kill takes effect with some delay, so the state is polled. The deadline of five seconds is
    // far shorter than the sleep of 30, so a child that was spared cannot pass by ending on its
    // own.
    do {
        const QString stat = readText("/proc/" + child + "/stat");
        // The state letter follows the process name in parentheses: "4711 (sleep) Z 1" gives "Z".
        state = stat.isEmpty() ? QString("gone") : stat.section(") ", 1).left(1);
    } while (state != "gone" && state != "Z" && !deadline.hasExpired());
    EXPECT_TRUE(state == "gone" || state == "Z") << state.toStdString();
}
