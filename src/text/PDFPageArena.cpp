/*
 * Hands out page-aligned ranges of one shared memory file and turns a filled range into a QImage
 * without copying. A range goes from take(), perhaps through trim(), to either giveBack() or
 * lend(), and both end in release(), which joins it to its free neighbours. One mutex guards the
 * free map and the counters. A background thread, started by the first prepare(), writes to free
 * memory ahead of use, and take() waits while it does so.
 */
#include "text/PDFPageArena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tessora {

namespace {

constexpr qint64 pageBytes = 4096;

// Rounds up to whole pages: 1 gives 4096, 4096 stays 4096, 4097 gives 8192.
qint64 roundedUp(qint64 bytes) { return (bytes + pageBytes - 1) / pageBytes * pageBytes; }

// What an image over the arena holds: the arena and its range.
struct Loan {
    std::shared_ptr<PDFPageArena> arena;
    PDFPageArena::Range range;
};

}  // namespace

std::shared_ptr<PDFPageArena> PDFPageArena::make(qint64 capacityBytes) {
    const qint64 capacity = roundedUp(capacityBytes);
    // Kept from every child; a reader inherits it where it is started.
    const int descriptor = ::memfd_create("tessora-pdf-pages", MFD_CLOEXEC);
    if (descriptor < 0) return nullptr;
    // Sparse: only what is written takes memory.
    if (::ftruncate(descriptor, off_t(capacity)) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    // MAP_SHARED makes what is written through the descriptor, here or in the reader, visible in
    // this mapping.
    void* mapped = ::mmap(nullptr, size_t(capacity), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) {
        ::close(descriptor);
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<PDFPageArena>(new PDFPageArena(descriptor, static_cast<uchar*>(mapped), capacity));
}

PDFPageArena::PDFPageArena(int descriptor, uchar* mapped, qint64 capacity)
    : descriptor_(descriptor), mapped_(mapped), capacity_(capacity) {
    free_.emplace(0, capacity);
}

PDFPageArena::~PDFPageArena() {
    // Set before the lock because the readying loop runs without the mutex; it stops after the
    // current 64 KiB piece, which keeps the join short.
    ending_ = true;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The thread uses both the mapping and the descriptor, so it has to end before they go.
    if (readier_.joinable()) readier_.join();
    ::munmap(mapped_, size_t(capacity_));
    ::close(descriptor_);
}

std::map<qint64, qint64>::iterator PDFPageArena::firstFit(qint64 bytes) {
    const qint64 wanted = roundedUp(bytes);
    return std::find_if(free_.begin(), free_.end(),
                        [wanted](const auto& range) { return range.second >= wanted; });
}

void PDFPageArena::prepare(qint64 bytes) {
    if (bytes <= 0) return;
    {
        const std::lock_guard lock(mutex_);
        // A newer size replaces one not yet picked up; the caller doesn't wait for the readying.
        toReady_ = bytes;
        if (!readier_.joinable()) readier_ = std::thread([this] { readyRanges(); });
    }
    changed_.notify_all();
}

void PDFPageArena::readyRanges() {
    static const char zeros[64 * 1024] = {};
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || toReady_ > 0; });
        if (stopping_) return;
        const qint64 bytes = std::exchange(toReady_, 0);
        const auto fit = firstFit(bytes);
        if (fit == free_.end()) continue;
        const qint64 end = fit->first + roundedUp(bytes);
        // Skips what was readied before: for a free range at 0, 10000 bytes end at 12288, and with
        // readyEnd_ at 8192 only the last page is written.
        qint64 from = std::max(fit->first, readyEnd_);
        if (from >= end) continue;
        // Keeps take() out while the lock is dropped; otherwise the zeros could overwrite an
        // image. Ranges can still be given back meanwhile.
        readying_ = true;
        lock.unlock();
        // Written by the system, then read here once a page: both sides then find it in memory. A piece
        // at a time, so that the arena's end (on whatever thread the last image goes) never waits for a
        // whole large range.
        qint64 readied = from;
        for (; readied < end && !ending_; readied += qint64(sizeof zeros)) {
            const qint64 piece = std::min<qint64>(sizeof zeros, end - readied);
            if (::pwrite(descriptor_, zeros, size_t(piece), off_t(readied)) < 0) break;
            // Volatile, so that the compiler keeps reads whose result is not used.
            volatile uchar sum = 0;
            for (qint64 at = readied; at < readied + piece; at += pageBytes) sum = sum + mapped_[at];
        }
        lock.lock();
        readying_ = false;
        // The last step can pass `end`, so `end` is recorded; a pass broken off leaves readyEnd_
        // as it was.
        if (readied >= end) readyEnd_ = std::max(readyEnd_, end);
        changed_.notify_all();
    }
}

PDFPageArena::Range PDFPageArena::take(qint64 bytes) {
    if (bytes <= 0) return {};
    const qint64 wanted = roundedUp(bytes);
    std::unique_lock lock(mutex_);
    // Not while the range is being readied, which writes it.
    changed_.wait(lock, [this] { return !readying_; });
    // The lowest free range that is large enough: where pages were before, whose memory is kept.
    const auto it = firstFit(wanted);
    if (it == free_.end()) return {};
    // Copied out of the map, since the erase below invalidates the entry.
    const auto [offset, length] = *it;
    free_.erase(it);
    // With 16384 bytes free at 0, take(5000) returns 8192 bytes at 0 and leaves 8192 free at 8192.
    if (length > wanted) free_.emplace(offset + wanted, length - wanted);
    taken_ += wanted;
    // Fresh memory was never counted as kept, so the difference could fall below zero.
    keptFree_ = std::max<qint64>(0, keptFree_ - wanted);
    readyEnd_ = std::max(readyEnd_, offset + wanted);
    return {offset, wanted};
}

void PDFPageArena::giveBack(Range range) {
    if (range.valid()) release(range);
}

PDFPageArena::Range PDFPageArena::trim(Range range, qint64 bytes) {
    // Keeps at least one page: 16384 bytes trimmed to 5000 keep 8192, trimmed to 0 keep 4096.
    const qint64 kept = std::min(range.bytes, roundedUp(std::max<qint64>(bytes, 1)));
    if (range.valid() && kept < range.bytes) release({range.offset + kept, range.bytes - kept});
    return {range.offset, range.valid() ? kept : 0};
}

// The range must be taken and is not checked here; giving it back twice would corrupt the free map
// and the counters.
void PDFPageArena::release(Range range) {
    const std::lock_guard lock(mutex_);
    taken_ -= range.bytes;
    if (keptFree_ + range.bytes <= keptBytes) {
        keptFree_ += range.bytes;
    } else {
        // Its memory goes back to the system; the range reads as zeros from then on.
        ::fallocate(descriptor_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(range.offset),
                    off_t(range.bytes));
    }
    qint64 offset = range.offset, length = range.bytes;
    // Joins both sides: with 4096 bytes free at 0 and at 12288, releasing 8192 at 4096 leaves one
    // range of 16384 at 0.
    auto after = free_.lower_bound(offset);
    if (after != free_.end() && after->first == offset + length) {
        length += after->second;
        after = free_.erase(after);
    }
    if (after != free_.begin()) {
        const auto before = std::prev(after);
        if (before->first + before->second == offset) {
            offset = before->first;
            length += before->second;
            free_.erase(before);
        }
    }
    free_.emplace(offset, length);
}

QImage PDFPageArena::lend(const std::shared_ptr<PDFPageArena>& arena, Range range, int width, int height,
                          qsizetype bytesPerLine, QImage::Format format) {
    if (!arena || !range.valid()) return {};
    if (width <= 0 || height <= 0 || format <= QImage::Format_Invalid || format >= QImage::NImageFormats ||
        bytesPerLine <= 0 || bytesPerLine * height > range.bytes) {
        arena->giveBack(range);
        return {};
    }
    auto* loan = new Loan{arena, range};
    return QImage(
        arena->mapped_ + range.offset, width, height, bytesPerLine, format,
        [](void* info) {
            auto* held = static_cast<Loan*>(info);
            // Released first, while the loan still holds the arena: deleting the loan may drop the
            // last reference and destroy it.
            held->arena->release(held->range);
            delete held;
        },
        loan);
}

// Counts whole pages, so a take of one byte adds 4096.
qint64 PDFPageArena::takenBytes() const {
    const std::lock_guard lock(mutex_);
    return taken_;
}

qint64 PDFPageArena::keptFreeBytes() const {
    const std::lock_guard lock(mutex_);
    return keptFree_;
}

}  // namespace tessora
