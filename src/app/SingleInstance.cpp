#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "platform/Paths.h"

namespace tessora {

namespace {

constexpr char magic[] = "tessora-open-1";
// Far more paths than a command line can carry.
constexpr qsizetype maximumMessageSize = 4 * 1024 * 1024;

QByteArray message(const QStringList& absolutePaths) {
    QByteArray bytes(magic);
    bytes.append('\0');
    for (const QString& path : absolutePaths) bytes.append(paths::native(path)).append('\0');
    bytes.append('\0');
    return bytes;
}

// The paths of a well-formed message (possibly none); absent for anything else.
std::optional<QStringList> pathsOf(const QByteArray& message) {
    if (!message.endsWith('\0')) return std::nullopt;
    const QList<QByteArray> parts = message.chopped(1).split('\0');
    if (parts.size() < 2 || parts.first() != magic || !parts.last().isEmpty()) return std::nullopt;
    QStringList found;
    for (qsizetype i = 1; i < parts.size() - 1; ++i) {
        const QString path = paths::fromNative(parts[i]);
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
        found.append(path);
    }
    return found;
}

// Whether the process at the other end of a connected local socket runs as this user. The socket's mode
// already keeps other users out; this also holds where they could have taken the socket's name first.
bool peerIsThisUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return descriptor >= 0 &&
           getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == geteuid();
}

// What a connection has sent so far; spoilt once it grew too large or took too long.
struct Incoming {
    QByteArray bytes;
    bool spoilt = false;
};

}  // namespace

QString SingleInstance::defaultSocketPath() { return socketPathFor(QString()); }

QString SingleInstance::socketPathFor(const QString& libraryFolder) {
    QString name = QStringLiteral("tessora-%1").arg(geteuid());
    if (!libraryFolder.isEmpty()) {
        const QString folder = QDir::cleanPath(QFileInfo(libraryFolder).absoluteFilePath());
        // Short enough for the length limit of a socket's path.
        name += QLatin1Char('-') +
                QString::fromLatin1(
                    QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    }
    name += QStringLiteral(".socket");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return QDir(runtime).filePath(name);
    return QDir(QDir::tempPath()).filePath(name);
}

QStringList SingleInstance::filesFromArguments(const QStringList& positionalArguments,
                                               const QString& workingDirectory) {
    static const QRegularExpression otherURL(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QDir base(workingDirectory);
    QStringList found;
    for (const QString& argument : positionalArguments) {
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            // Only this machine's files: "file:///a", "file://localhost/a", not "file://server/a".
            const QUrl url(argument);
            if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
                continue;
            path = paths::localFile(url);
        } else if (otherURL.match(argument).hasMatch()) {
            continue;
        }
        if (path.isEmpty()) continue;
        found.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    return found;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent,
                               std::chrono::milliseconds connectionTimeout,
                               std::chrono::milliseconds handOverTimeout)
    : QObject(parent),
      socketPath_(std::move(socketPath)),
      connectionTimeout_(connectionTimeout),
      handOverTimeout_(handOverTimeout) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() { server_.close(); }

bool SingleInstance::handOverOrListen(const QStringList& absolutePaths) {
    if (handOver(absolutePaths)) return true;
    // Two starts at the same moment must not both replace the socket: the second waits here and then
    // finds the first one listening.
    QLockFile election(socketPath_ + QStringLiteral(".lock"));
    election.tryLock(handOverTimeout_);
    if (handOver(absolutePaths)) return true;
    // Nobody answers: what is left at the path belongs to an instance that ended without removing it.
    QLocalServer::removeServer(socketPath_);
    if (!server_.listen(socketPath_))
        qWarning("tessora: no single-instance socket at %s: %s", qPrintable(socketPath_),
                 qPrintable(server_.errorString()));
    return false;
}

bool SingleInstance::handOver(const QStringList& absolutePaths) {
    const QDeadlineTimer deadline(handOverTimeout_);
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(deadline.remainingTime())) return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(message(absolutePaths));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(deadline.remainingTime())) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(deadline.remainingTime());
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto incoming = std::make_shared<Incoming>();
        const auto take = [socket, incoming] {
            if (incoming->spoilt) return;
            incoming->bytes.append(socket->readAll());
            if (incoming->bytes.size() > maximumMessageSize) {
                incoming->spoilt = true;
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, incoming, take] {
            take();
            if (!incoming->spoilt) receive(incoming->bytes);
            incoming->spoilt = true;
            socket->deleteLater();
        });
        QTimer::singleShot(connectionTimeout_, socket, [socket, incoming] {
            incoming->spoilt = true;
            socket->abort();
            socket->deleteLater();
        });
    }
}

void SingleInstance::receive(const QByteArray& message) {
    const std::optional<QStringList> paths = pathsOf(message);
    if (!paths) return;
    emit activationRequested();
    if (!paths->isEmpty()) emit filesOpened(*paths);
}

}  // namespace tessora
