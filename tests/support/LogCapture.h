#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tessora::test {

// What the program writes to Qt's message log in one category while the object lives, instead of
// standard error; the handler before it is back when it goes. One at a time, on the GUI thread.
class LogCapture {
public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages so far, in order.
    const QStringList& messages() const { return messages_; }
    QString joined() const { return messages_.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QString category_;
    QStringList messages_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace tessora::test
