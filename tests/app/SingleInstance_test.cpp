/*
 * Checks how a later start hands its files to the running instance over a local socket, and how
 * arguments and socket paths are worked out. handOverOrListen() returns true when a running
 * instance took the files and false when the object became the listener itself. Both sides live in
 * one process, so the tests must run the event loop before they look at the listener's signals. An
 * expected signal is waited for; the absence of one is checked after settle().
 */
#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cstring>

#include "platform/Paths.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;
using namespace std::chrono_literals;

namespace {

struct SingleInstanceTest : ::testing::Test {
    test::TempDir dir;
    // Initialised from dir, so dir must stay declared before it.
    QString socketPath = dir.file("tessora.socket");

    // Sends raw bytes as another start would and waits until they are gone and the connection closed.
    void send(const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        socket.disconnectFromServer();
        // The wait runs the event loop, which lets the instance in this same thread read while the
        // rest is still being written. A blocking wait could stall on a message larger than the
        // socket's buffer, such as the 5 MiB one below.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
    }
    // Lets the running instance read what was sent.
    static void settle() { QTest::qWait(30); }
};

// A socket file that nobody listens on any more, as a crashed instance leaves it.
void leaveStaleSocket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The path must fit into sun_path together with a closing zero byte; on Linux that is 108
    // bytes in all. The zero comes from address{}, which clears the whole structure.
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor does not remove the file that bind() created, and this leaves a path
    // that exists but refuses connections.
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

}  // namespace

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesToTheRunningInstance) {
    SingleInstance running(socketPath);
    ASSERT_FALSE(running.handOverOrListen({"/home/anna/Scans/brief.pdf"}));
    ASSERT_TRUE(running.isListening());
    QSignalSpy activated(&running, &SingleInstance::activationRequested);
    QSignalSpy opened(&running, &SingleInstance::filesOpened);

    struct stat socketStat {};
    ASSERT_EQ(stat(QFile::encodeName(socketPath).constData(), &socketStat), 0);
    EXPECT_EQ(socketStat.st_mode & (S_IRWXG | S_IRWXO), 0u) << "only this user may connect";

    // A name that is not UTF-8 arrives with its bytes.
    const QStringList files{"/home/anna/Scans/Rechnung März.pdf", "/tmp/a\nb.pdf", "/x y/z.pdf",
                            paths::fromNative("/tmp/caf\xe9.pdf")};
    SingleInstance second(socketPath);
    EXPECT_TRUE(second.handOverOrListen(files));
    EXPECT_FALSE(second.isListening());
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
    // The paths come back complete and in order, even the one with a newline: in the message each
    // path ends in a zero byte, which no Unix path can contain.
    EXPECT_EQ(opened.first().first().toStringList(), files);
    // Files and activation come together: one hand-over raises both signals, once each.
    EXPECT_EQ(activated.size(), 1);

    // A start without files only brings the windows forward.
    SingleInstance third(socketPath);
    EXPECT_TRUE(third.handOverOrListen({}));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, 5000);
    // The activation has arrived by now; the extra wait gives a wrong filesOpened time to show up
    // before its absence is checked.
    settle();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsReplaced) {
    leaveStaleSocket(socketPath);
    SingleInstance running(socketPath);
    // The file exists but nobody answers behind it, so this start has to become the listener
    // instead of handing over or failing on the occupied path.
    EXPECT_FALSE(running.handOverOrListen({}));
    ASSERT_TRUE(running.isListening());
    QSignalSpy opened(&running, &SingleInstance::filesOpened);

    // The sender is a temporary, destroyed before the next line waits, so the message has to reach
    // the running instance without its sender staying alive.
    EXPECT_TRUE(SingleInstance(socketPath).handOverOrListen({"/a.pdf"}));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
}

TEST_F(SingleInstanceTest, TheSocketGoesWithTheRunningInstance) {
    {
        SingleInstance running(socketPath);
        ASSERT_FALSE(running.handOverOrListen({}));
        EXPECT_TRUE(QFileInfo::exists(socketPath));
    }
    // The inner scope has destroyed the listener, and its socket file has to go with it.
    EXPECT_FALSE(QFileInfo::exists(socketPath));
    SingleInstance next(socketPath);
    EXPECT_FALSE(next.handOverOrListen({})) << "nobody is left to take the files";
    EXPECT_TRUE(next.isListening());
}

TEST_F(SingleInstanceTest, MalformedMessagesAreIgnored) {
    SingleInstance running(socketPath);
    ASSERT_FALSE(running.handOverOrListen({}));
    QSignalSpy activated(&running, &SingleInstance::activationRequested);
    QSignalSpy opened(&running, &SingleInstance::filesOpened);

    // A message is this greeting with its zero byte, then each path with a zero byte, then one
    // more zero byte as the end. "/b.pdf" alone is sent as greeting, zero, "/b.pdf", zero, zero.
    const QByteArray start = QByteArray("tessora-open-1") + '\0';
    const QByteArray end(1, '\0');
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each case breaks one rule of the message: greeting, version, end mark, nothing after the
    // end, or paths that are absolute and not empty. One bad path spoils the whole message, as "an
    // empty path" shows: the valid "/a.pdf" behind it is not opened either.
    const Case cases[] = {
        {"nothing", {}},
        {"another program's greeting", QByteArray("GET / HTTP/1.1\r\n\r\n")},
        {"an older message", QByteArray("tessora-open-0") + '\0' + end},
        {"the greeting alone", start},
        {"cut short", start + "/a.pdf" + '\0'},
        {"cut inside a path", start + "/a.p"},
        {"bytes after the end", start + "/a.pdf" + '\0' + end + "x"},
        {"an empty path", start + '\0' + "/a.pdf" + '\0' + end},
        {"a relative path", start + "a.pdf" + '\0' + end},
        {"too large", start + '/' + QByteArray(5 * 1024 * 1024, 'a') + '\0' + end},
    };
    // All cases go to the same instance and the spies are not cleared, so the counts must stay at
    // 0 throughout.
    for (const Case& c : cases) {
        send(c.bytes);
        settle();
        EXPECT_EQ(activated.size(), 0) << c.name;
        EXPECT_EQ(opened.size(), 0) << c.name;
    }

    // A valid message after all the bad ones shows that the instance still listens, and that the
    // zeros above were not due to a dead connection.
    send(start + "/b.pdf" + '\0' + end);
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
    EXPECT_EQ(opened.first().first().toStringList(), QStringList{"/b.pdf"});
}

TEST_F(SingleInstanceTest, AConnectionThatStaysOpenIsDroppedUnheard) {
    // The limit of 50 ms for an open connection keeps the test short.
    SingleInstance running(socketPath, nullptr, 50ms);
    ASSERT_FALSE(running.handOverOrListen({}));
    QSignalSpy activated(&running, &SingleInstance::activationRequested);

    QLocalSocket lingering;
    lingering.connectToServer(socketPath);
    ASSERT_TRUE(lingering.waitForConnected(2000));
    // The message is complete and well formed, but this side does not close. The instance must
    // therefore wait for the close before acting on a message, and the disconnect seen below comes
    // from its side.
    lingering.write(QByteArray("tessora-open-1") + '\0' + '\0');
    QTRY_COMPARE_WITH_TIMEOUT(lingering.state(), QLocalSocket::UnconnectedState, 5000);
    settle();
    EXPECT_EQ(activated.size(), 0);
}

TEST_F(SingleInstanceTest, AnotherUserCannotHandFilesOver) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    SingleInstance running(socketPath);
    ASSERT_FALSE(running.handOverOrListen({}));
    QSignalSpy activated(&running, &SingleInstance::activationRequested);
    // Others may now pass through the test's folder, so that the refusal checked first is meant to
    // come from the socket's own permissions.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ExeGroup);

    // A child process as user "nobody" sends a well-formed message; its exit status says how far it got.
    const auto sendAsNobody = [this] {
        // Path and message are built before the fork, which leaves the child with little more than
        // system calls.
        const QByteArray path = QFile::encodeName(socketPath);
        const QByteArray bytes = QByteArray("tessora-open-1") + '\0' + '\0';
        const pid_t child = fork();
        if (child == 0) {
            // The group is changed first, because the process may no longer change it once it has
            // given up root. The exit codes tell the steps apart: 3 for the change of user, 1 for
            // connecting, 4 for writing, 0 for a message sent in full.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), path.size());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(1);
            if (write(fd, bytes.constData(), bytes.size()) != bytes.size()) _exit(4);
            close(fd);
            // _exit() ends the child without running the exit handlers and stream flushes it
            // inherited from the test process.
            _exit(0);
        }
        int status = 0;
        // This blocks the event loop, yet the child can finish: the kernel queues its connection
        // and bytes until the instance accepts them.
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(sendAsNobody(), 1) << "the socket itself keeps other users out";

    // Even where they reach it, the running instance does not listen to them. The test's private folders
    // are opened to them for that.
    for (const QString& folder : {QFileInfo(socketPath).absolutePath(), QDir::tempPath()}) {
        struct stat folderStat {};
        ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &folderStat), 0);
        // The mask 07777 drops the file type from st_mode and keeps the permission bits; only the
        // right of others to pass through is added.
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), (folderStat.st_mode & 07777) | S_IXOTH), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(socketPath).constData(), 0777), 0);
    // An exit status of 0 proves that the message was delivered, so the silence below is the
    // instance's own refusal.
    EXPECT_EQ(sendAsNobody(), 0);
    settle();
    EXPECT_EQ(activated.size(), 0);
}

TEST(SingleInstanceArgumentsTest, ArgumentsBecomeAbsolutePaths) {
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList expected;
    };
    // Relative names are joined to the given folder and tidied: "Scans/../b.pdf" becomes
    // "/home/anna/b.pdf". Arguments that name no local file are dropped without affecting their
    // neighbours, so "c.pdf" survives between two foreign URLs. A colon alone does not make a URL,
    // as "Notiz: 3.pdf" shows.
    const Case cases[] = {
        {"none", {}, {}},
        {"relative", {"brief.pdf", "Scans/../b.pdf"}, {"/home/anna/brief.pdf", "/home/anna/b.pdf"}},
        {"absolute", {"/tmp//x.pdf"}, {"/tmp/x.pdf"}},
        {"file URL", {"file:///tmp/Rechnung%20M%C3%A4rz.pdf"}, {"/tmp/Rechnung März.pdf"}},
        {"other URLs", {"https://example.org/a.pdf", "smb://server/a.pdf", "c.pdf"}, {"/home/anna/c.pdf"}},
        {"file URL of this machine", {"file://localhost/tmp/a.pdf"}, {"/tmp/a.pdf"}},
        {"file URL of another machine", {"file://server/a.pdf"}, {}},
        {"empty", {""}, {}},
        {"a colon in a name", {"Notiz: 3.pdf"}, {"/home/anna/Notiz: 3.pdf"}},
        // Names that are not UTF-8 keep their bytes, also when a URL percent-encodes them.
        {"not UTF-8", {paths::fromNative("Brief-\xe4.pdf")}, {paths::fromNative("/home/anna/Brief-\xe4.pdf")}},
        {"file URL not UTF-8", {"file:///tmp/Rechnung-%FF%FE.pdf"}, {paths::fromNative("/tmp/Rechnung-\xff\xfe.pdf")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstance::filesFromArguments(c.arguments, "/home/anna"), c.expected) << c.name;
}

TEST(SingleInstancePathTest, TheSocketIsPerUserInTheRuntimeFolder) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // For user id 1000 the name is "tessora-1000.socket".
    const QString name = QStringLiteral("tessora-%1.socket").arg(geteuid());
    EXPECT_EQ(SingleInstance::defaultSocketPath(), QDir(runtime).filePath(name));

    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = SingleInstance::defaultSocketPath();
    // The environment belongs to the whole process, so the variable is set again before the result
    // is compared.
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    EXPECT_EQ(fallback, QDir(QDir::tempPath()).filePath(name));
}

TEST(SingleInstancePathTest, EachLibraryFolderHasASocketOfItsOwn) {
    const QString ownChoice = SingleInstance::socketPathFor("");
    EXPECT_EQ(ownChoice, SingleInstance::defaultSocketPath());
    const QString library = SingleInstance::socketPathFor("/home/anna/Archiv");
    EXPECT_NE(library, ownChoice);
    // Only the file name depends on the library; the folder stays the same.
    EXPECT_EQ(QFileInfo(library).absolutePath(), QFileInfo(ownChoice).absolutePath());
    EXPECT_NE(SingleInstance::socketPathFor("/home/anna/Archiv2"), library);
    // Every spelling of the same folder meets the same instance.
    for (const QString spelling : {"/home/anna/Archiv/", "/home/anna/./Archiv", "/home/anna/x/../Archiv"})
        EXPECT_EQ(SingleInstance::socketPathFor(spelling), library) << spelling.toStdString();
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent("/"));
    // With "/" as the current folder the relative spelling means "/home/anna/Archiv". The current
    // folder is shared by the whole process and is therefore set back afterwards.
    EXPECT_EQ(SingleInstance::socketPathFor("home/anna/Archiv"), library);
    QDir::setCurrent(here);
}
