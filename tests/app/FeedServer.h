#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>

namespace tessora::test {

// A minimal HTTP/1.1 server on 127.0.0.1 that answers every request for a path with a fixed response
// and closes the connection; unknown paths get 404.
class FeedServer : public QTcpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;  // complete header lines, each ending in "\r\n"
    };

    FeedServer();
    void answer(const QString& path, Response response) { responses_.insert(path, std::move(response)); }
    QUrl url(const QString& path) const;
    int requestCount() const { return requests_; }

private:
    QHash<QString, Response> responses_;
    int requests_ = 0;
};

}  // namespace tessora::test
