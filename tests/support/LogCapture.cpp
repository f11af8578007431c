/*
 * Swaps Qt's message handler for an object's lifetime and keeps the messages whose category
 * matches exactly, passing the others on. Qt calls a plain function, so the object is found
 * through one global pointer, set before the handler goes in and cleared after the old one is
 * back.
 */
#include "support/LogCapture.h"

#include <atomic>
#include <cstdio>

namespace tessora::test {

namespace {

std::atomic<LogCapture*> current{nullptr};

}  // namespace

LogCapture::LogCapture(const char* category) : category_(QString::fromLatin1(category)) {
    current = this;
    previous_ = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    current = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogCapture* capture = current;
    if (capture && context.category && capture->category_ == QLatin1String(context.category)) {
        capture->messages_ << message;
        return;
    }
    if (capture && capture->previous_)
        capture->previous_(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace tessora::test
