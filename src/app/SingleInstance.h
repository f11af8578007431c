#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>

namespace tessora {

// Keeps one running application per user and library folder. The first start listens on a local socket
// that only this user may reach; a later start for the same library hands the files it was given to that
// instance and ends. A start for another library folder (TESSORA_LIBRARY_DIR) has a socket of its own and
// so runs beside it, its library guarded by that library's lock. The message on the
// socket is "tessora-open-1", each absolute path in UTF-8 and an empty text, every one of them ended by a
// NUL byte; the sender closes the connection after it. The running instance ignores anything else
// (another user's connection, a message that is cut short, too large, not UTF-8 or names a relative
// path). GUI thread only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The socket of this user's application: in XDG_RUNTIME_DIR when that names a folder, else in Qt's
    // default place for local sockets (the temporary folder); the name holds the user id.
    static QString defaultSocketPath();
    // The socket of the application started for a library folder: the default socket for an empty
    // folder (the library the program chooses itself); else one whose name also holds a digest of the
    // folder's absolute, cleaned path, so that every spelling of the folder meets the same instance.
    static QString socketPathFor(const QString& libraryFolder);

    // The absolute, cleaned paths of the files named by the command line's positional arguments, in
    // order: paths relative to workingDirectory, absolute paths and file: URLs of this machine; other
    // URLs ("https://…", "file://server/…") are left out. Whether the files exist is not checked.
    static QStringList filesFromArguments(const QStringList& positionalArguments,
                                          const QString& workingDirectory);

    // Idle connections are dropped after connectionTimeout; the hand-over gives up after handOverTimeout.
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr,
                            std::chrono::milliseconds connectionTimeout = std::chrono::seconds(10),
                            std::chrono::milliseconds handOverTimeout = std::chrono::seconds(3));
    // Stops listening and removes the socket.
    ~SingleInstance() override;

    // Hands the absolute paths (possibly none) to this user's running instance: true when it took them,
    // and this start should end. Otherwise this object becomes the running instance and false comes back:
    // a socket left behind by an instance that ended without removing it is replaced, and the object
    // listens from now on unless the socket cannot be made (then isListening() stays false and the
    // application runs on alone). Blocks for at most a few seconds; call it once, before any window.
    bool handOverOrListen(const QStringList& absolutePaths);

    bool isListening() const { return server_.isListening(); }
    const QString& socketPath() const { return socketPath_; }

signals:
    // Another start of the application happened; its windows should come to the front
    // (AppDelegate::applicationShouldHandleReopen). Comes first, for every well-formed message.
    void activationRequested();
    // The files that start was given, in order; only when there are any. They are imported into the
    // inbox like files dropped onto the window.
    void filesOpened(const QStringList& absolutePaths);

private:
    bool handOver(const QStringList& absolutePaths);
    void accept();
    void receive(const QByteArray& message);

    QString socketPath_;
    std::chrono::milliseconds connectionTimeout_;
    std::chrono::milliseconds handOverTimeout_;
    QLocalServer server_;
};

}  // namespace tessora
