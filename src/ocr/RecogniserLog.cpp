#include "ocr/RecogniserLog.h"

#include <fcntl.h>
#include <leptonica/allheaders.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <mutex>

Q_LOGGING_CATEGORY(recogniserLog, "tessora.ocr", QtWarningMsg)

namespace tessora::RecogniserLog {

namespace {

// Leptonica hands over each message whole, its line break included.
void fromLeptonica(const char* message) {
    const QByteArray text = QByteArray(message).trimmed();
    if (text.isEmpty()) return;
    if (text.startsWith("Error in "))
        qCWarning(recogniserLog).noquote() << "Leptonica:" << QString::fromLocal8Bit(text);
    else
        qCInfo(recogniserLog).noquote() << "Leptonica:" << QString::fromLocal8Bit(text);
}

// Tesseract writes its messages to a file it opens by name, through a buffer of its own that nothing
// flushes but the end of the process. So the file is one in memory, which Tesseract opens anew and
// writes from its start on, and this side reads behind it from its own descriptor; what has been read
// is given back to the system, while the offsets stay.
struct TesseractMessages {
    std::mutex mutex;
    int descriptor = -1;
    off_t read = 0;
    QByteArray pending;  // the start of a line not yet ended
    std::string file = "/dev/null";
};

TesseractMessages& tesseractMessages() {
    static TesseractMessages messages;
    return messages;
}

}  // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        leptSetStderrHandler(fromLeptonica);
        TesseractMessages& messages = tesseractMessages();
        messages.descriptor = memfd_create("tessora-tesseract-messages", MFD_CLOEXEC);
        if (messages.descriptor >= 0) messages.file = "/proc/self/fd/" + std::to_string(messages.descriptor);
    });
}

const std::string& tesseractFile() {
    install();
    return tesseractMessages().file;
}

void forward() {
    TesseractMessages& messages = tesseractMessages();
    if (messages.descriptor < 0) return;
    const std::lock_guard lock(messages.mutex);
    // Every stream of the process, Tesseract's among them, which no other call reaches.
    std::fflush(nullptr);
    char buffer[4096];
    bool gotAny = false;
    for (;;) {
        const ssize_t got = pread(messages.descriptor, buffer, sizeof buffer, messages.read);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        messages.read += got;
        messages.pending.append(buffer, qsizetype(got));
        gotAny = true;
    }
    if (!gotAny) return;
    fallocate(messages.descriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, messages.read);
    qsizetype end;
    while ((end = messages.pending.indexOf('\n')) >= 0) {
        const QByteArray line = messages.pending.left(end).trimmed();
        messages.pending.remove(0, end + 1);
        if (!line.isEmpty()) qCInfo(recogniserLog).noquote() << "Tesseract:" << QString::fromLocal8Bit(line);
    }
}

}  // namespace tessora::RecogniserLog
