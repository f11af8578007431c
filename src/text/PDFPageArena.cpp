#include "text/PDFPageArena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace tessora {

namespace {

constexpr qint64 pageBytes = 4096;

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
    void* mapped = ::mmap(nullptr, size_t(capacity), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) {
        ::close(descriptor);
        return nullptr;
    }
    return std::shared_ptr<PDFPageArena>(new PDFPageArena(descriptor, static_cast<uchar*>(mapped), capacity));
}

PDFPageArena::PDFPageArena(int descriptor, uchar* mapped, qint64 capacity)
    : descriptor_(descriptor), mapped_(mapped), capacity_(capacity) {
    free_.emplace(0, capacity);
}

PDFPageArena::~PDFPageArena() {
    ::munmap(mapped_, size_t(capacity_));
    ::close(descriptor_);
}

PDFPageArena::Range PDFPageArena::take(qint64 bytes) {
    if (bytes <= 0) return {};
    const qint64 wanted = roundedUp(bytes);
    const std::lock_guard lock(mutex_);
    // The lowest free range that is large enough: where pages were before, whose memory is kept.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        const auto [offset, length] = *it;
        if (length < wanted) continue;
        free_.erase(it);
        if (length > wanted) free_.emplace(offset + wanted, length - wanted);
        taken_ += wanted;
        keptFree_ = std::max<qint64>(0, keptFree_ - wanted);
        return {offset, wanted};
    }
    return {};
}

void PDFPageArena::giveBack(Range range) {
    if (range.valid()) release(range);
}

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
            held->arena->release(held->range);
            delete held;
        },
        loan);
}

qint64 PDFPageArena::takenBytes() const {
    const std::lock_guard lock(mutex_);
    return taken_;
}

qint64 PDFPageArena::keptFreeBytes() const {
    const std::lock_guard lock(mutex_);
    return keptFree_;
}

}  // namespace tessora
