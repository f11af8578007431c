#pragma once

#include <QImage>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tessora {

// Memory shared with a PDF reader for the pages it draws: one sparse memfd, mapped once here, into
// which the reader writes each image at a place given to it. The image handed on is the memory itself,
// not a copy: its range stays taken until the last copy of the image goes, on whatever thread, and the
// arena with it. Ranges given back stay in memory up to `keptBytes` (so that the next page is written
// where pages were before, without the cost of fresh memory on either side); beyond that their memory
// goes back to the system. Fresh memory is slow to come by the first time each of its pages is used
// (twice: where the reader writes it and where it is first read here), so the arena readies the range
// the next image of the last size will take on a thread of its own, beside the drawing of that image;
// a range is not taken while it is being readied. Any thread.
class PDFPageArena {
public:
    // Where the reader may write an image.
    struct Range {
        qint64 offset = -1;
        qint64 bytes = 0;
        bool valid() const { return offset >= 0; }
    };

    // Null when the system gives no such memory (pages then come through the pipe).
    static std::shared_ptr<PDFPageArena> make(qint64 capacityBytes = defaultCapacity);
    ~PDFPageArena();
    PDFPageArena(const PDFPageArena&) = delete;
    PDFPageArena& operator=(const PDFPageArena&) = delete;

    // The memfd the reader inherits.
    int descriptor() const { return descriptor_; }

    // Readies the range that the next take of `bytes` gives, on the arena's thread.
    void prepare(qint64 bytes);
    // A free range of at least `bytes`; invalid when there is none that large.
    Range take(qint64 bytes);
    // A range taken and not lent, given back.
    void giveBack(Range range);
    // Gives back what lies beyond the first `bytes` of a range taken and not lent (whole pages of it);
    // the part that stays taken.
    Range trim(Range range, qint64 bytes);
    // The image the reader wrote into `range`, holding the range until it goes; null (and the range
    // given back) when the shape does not fit the range.
    static QImage lend(const std::shared_ptr<PDFPageArena>& arena, Range range, int width, int height,
                       qsizetype bytesPerLine, QImage::Format format);

    // What is taken now, and what is free but still in memory (for tests).
    qint64 takenBytes() const;
    qint64 keptFreeBytes() const;

    static constexpr qint64 defaultCapacity = 16LL * 1024 * 1024 * 1024;
    static constexpr qint64 keptBytes = 64LL * 1024 * 1024;

private:
    PDFPageArena(int descriptor, uchar* mapped, qint64 capacity);
    void release(Range range);
    // The lowest free range of at least `bytes` (rounded), or end. Callers hold `mutex_`.
    std::map<qint64, qint64>::iterator firstFit(qint64 bytes);
    void readyRanges();

    const int descriptor_;
    uchar* const mapped_;
    const qint64 capacity_;
    mutable std::mutex mutex_;
    // Free ranges by offset, neighbours always joined.
    std::map<qint64, qint64> free_;
    qint64 taken_ = 0;
    qint64 keptFree_ = 0;
    // Below this offset the memory has been readied (or written by the reader) once.
    qint64 readyEnd_ = 0;
    // The size to ready a range for (0: none asked), and whether a range is being readied.
    qint64 toReady_ = 0;
    bool readying_ = false;
    bool stopping_ = false;
    // Set as the arena ends, read by the range being readied.
    std::atomic<bool> ending_{false};
    std::condition_variable changed_;
    std::thread readier_;
};

}  // namespace tessora
