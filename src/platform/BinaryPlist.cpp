/*
 * Reads single values out of a binary property list without building a tree of it. The constructor
 * checks the trailer and takes the layout from it; each lookup then goes from an object number
 * through the offset table to a marker byte, which `header` turns into type, count and start of
 * content. `value`, `data` and `string` build on that and answer nullopt for a wrong type or a
 * range that does not fit.
 */
#include "platform/BinaryPlist.h"

namespace tessora {

namespace {
constexpr quint64 kTrailerSize = 32;
constexpr quint64 kHeaderSize = 8;
}  // namespace

BinaryPlist::BinaryPlist(QByteArrayView data) : data_(data) {
    const auto size = quint64(data_.size());
    // The size is checked first, as the trailer's position is an unsigned subtraction that would
    // wrap on shorter input. `valid_` is set only after the last check, and `header` refuses every
    // object without it.
    if (size < kHeaderSize + kTrailerSize || !data_.startsWith(QByteArrayView("bplist00"))) return;
    const quint64 trailer = size - kTrailerSize;
    offsetSize_ = static_cast<unsigned char>(data_[qsizetype(trailer + 6)]);
    referenceSize_ = static_cast<unsigned char>(data_[qsizetype(trailer + 7)]);
    if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return;
    objectCount_ = readUInt(trailer + 8, 8).value_or(0);
    root_ = readUInt(trailer + 16, 8).value_or(0);
    offsetTable_ = readUInt(trailer + 24, 8).value_or(0);
    if (objectCount_ == 0 || root_ >= objectCount_ || offsetTable_ < kHeaderSize || offsetTable_ > trailer)
        return;
    // Dividing the room instead of multiplying the count keeps a huge count from overflowing. It
    // also bounds `object * offsetSize_` in `header`.
    if (objectCount_ > (trailer - offsetTable_) / quint64(offsetSize_)) return;
    valid_ = true;
}

std::optional<quint64> BinaryPlist::readUInt(quint64 offset, int size) const {
    // The size is compared with the bytes left after `offset`, since `offset + size` could wrap.
    // Bytes are joined most significant first: 01 02 gives 258.
    if (size < 1 || size > 8 || offset > quint64(data_.size()) ||
        quint64(size) > quint64(data_.size()) - offset)
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(data_[qsizetype(offset + i)]);
    return value;
}

std::optional<BinaryPlist::Header> BinaryPlist::header(quint64 object) const {
    if (!valid_ || object >= objectCount_) return std::nullopt;
    const auto offset = readUInt(offsetTable_ + object * quint64(offsetSize_), offsetSize_);
    if (!offset || *offset < kHeaderSize || *offset >= offsetTable_) return std::nullopt;
    const auto marker = static_cast<unsigned char>(data_[qsizetype(*offset)]);
    Header h;
    h.type = marker >> 4;
    h.count = marker & 0x0F;
    h.start = *offset + 1;
    if (h.count == 0x0F &&
        (h.type == 0x4 || h.type == 0x5 || h.type == 0x6 || h.type == 0xA || h.type == 0xD)) {
        // The count follows as an integer object.
        const auto lengthMarker = readUInt(h.start, 1);
        if (!lengthMarker || (*lengthMarker >> 4) != 0x1) return std::nullopt;
        // The low four bits are a power of two; widths above 8 bytes are refused by `readUInt`.
        // Bytes 5F 10 14 give type 5, count 20, and content starting three bytes after the marker.
        const int bytes = 1 << (*lengthMarker & 0x0F);
        const auto count = readUInt(h.start + 1, bytes);
        if (!count) return std::nullopt;
        h.count = *count;
        h.start += 1 + quint64(bytes);
    }
    return h;
}

std::optional<quint64> BinaryPlist::value(quint64 object, QStringView key) const {
    const auto h = header(object);
    if (!h || h->type != 0xD) return std::nullopt;
    const quint64 available = offsetTable_ > h->start ? offsetTable_ - h->start : 0;
    // All key references come first, then all value references: with 3 entries of one byte, the
    // key at index 1 has its value at `start + 4`. The first matching key wins, and a key that is
    // no string is passed over.
    if (h->count > available / (2 * quint64(referenceSize_))) return std::nullopt;
    for (quint64 i = 0; i < h->count; ++i) {
        const auto keyObject = readUInt(h->start + i * quint64(referenceSize_), referenceSize_);
        if (!keyObject) return std::nullopt;
        if (string(*keyObject) != key) continue;
        return readUInt(h->start + (h->count + i) * quint64(referenceSize_), referenceSize_);
    }
    return std::nullopt;
}

std::optional<QByteArrayView> BinaryPlist::data(quint64 object) const {
    const auto h = header(object);
    if (!h || h->type != 0x4 || h->start > offsetTable_ || h->count > offsetTable_ - h->start)
        return std::nullopt;
    // A view, not a copy: it is usable only while the underlying bytes live.
    return data_.sliced(qsizetype(h->start), qsizetype(h->count));
}

std::optional<QString> BinaryPlist::string(quint64 object) const {
    const auto h = header(object);
    if (!h || (h->type != 0x5 && h->type != 0x6) || h->start > offsetTable_) return std::nullopt;
    const quint64 available = offsetTable_ - h->start;
    if (h->type == 0x5) {
        if (h->count > available) return std::nullopt;
        return QString::fromLatin1(data_.sliced(qsizetype(h->start), qsizetype(h->count)));
    }
    // The count is in UTF-16 units of two bytes, so this bound lets the loop dereference each read
    // unchecked.
    if (h->count > available / 2) return std::nullopt;
    QString text(qsizetype(h->count), Qt::Uninitialized);
    for (quint64 i = 0; i < h->count; ++i)
        text[qsizetype(i)] = QChar(char16_t(*readUInt(h->start + 2 * i, 2)));
    return text;
}

}  // namespace tessora
