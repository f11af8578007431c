/*
 * Serves prepared HTTP responses on the loopback interface, all from the event loop of the thread
 * that owns the server. Each connection is read until the request head is complete, then counted,
 * answered and closed. Nothing is answered while that thread blocks without running its event
 * loop.
 */
#include "FeedServer.h"

#include <QTcpSocket>
#include <stdexcept>

namespace tessora::test {

FeedServer::FeedServer() {
    // No port is named, so the system picks a free one; url() reads it back through serverPort().
    if (!listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen on 127.0.0.1");
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Peeking keeps a partial head in the buffer, so the next readyRead sees it again
                // from its start.
                const QByteArray request = socket->peek(socket->bytesAvailable());
                if (!request.contains("\r\n\r\n")) return;
                socket->readAll();
                ++requests_;
                // "GET /feed.txt HTTP/1.1" gives "/feed.txt" as the key; a query string would be
                // part of it.
                const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
                const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
                const Response response = responses_.value(path, Response{404, "nicht da", {}});
                socket->write("HTTP/1.1 " + QByteArray::number(response.status) +
                              " X\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                              "\r\nConnection: close\r\n" + response.extraHeaders + "\r\n" + response.body);
                socket->disconnectFromHost();
            });
        }
    });
}

QUrl FeedServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

}  // namespace tessora::test
