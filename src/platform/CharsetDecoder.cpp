#include "platform/CharsetDecoder.h"

#include <iconv.h>

#include <cerrno>

namespace tessora {

namespace {
const auto kInvalidHandle = reinterpret_cast<void*>(iconv_t(-1));
}

CharsetDecoder::CharsetDecoder(const QByteArray& charset)
    : handle_(reinterpret_cast<void*>(iconv_open("UTF-8", charset.constData()))) {}

CharsetDecoder::~CharsetDecoder() {
    if (isValid()) iconv_close(iconv_t(handle_));
}

bool CharsetDecoder::isValid() const { return handle_ != kInvalidHandle; }

QString CharsetDecoder::decode(QByteArrayView bytes) {
    if (!isValid() || bytes.isEmpty()) return {};
    const auto cd = iconv_t(handle_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    QByteArray out(bytes.size() * 3 + 16, Qt::Uninitialized);
    qsizetype used = 0;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    const auto reserve = [&](qsizetype extra) {
        if (out.size() - used < extra) out.resize(std::max(out.size() * 2, used + extra));
    };
    // Writes out what the converter still holds back (a converter that composes letters with the
    // marks after them keeps the last letter) and returns it to its initial state.
    const auto flush = [&] {
        while (true) {
            char* o = out.data() + used;
            size_t oLeft = size_t(out.size() - used);
            const size_t result = iconv(cd, nullptr, nullptr, &o, &oLeft);
            const int error = errno;
            used = o - out.data();
            if (result == size_t(-1) && error == E2BIG) {
                reserve(64);
                continue;
            }
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            return;
        }
    };
    while (true) {
        char* o = out.data() + used;
        size_t oLeft = size_t(out.size() - used);
        const size_t result = iconv(cd, &in, &inLeft, &o, &oLeft);
        const int error = errno;
        used = o - out.data();
        if (result != size_t(-1)) break;
        if (error == E2BIG) {
            reserve(64);
            continue;
        }
        // EILSEQ or EINVAL: one byte that cannot be decoded. Some converters report it after having
        // consumed the byte, so nothing is stepped over past the end.
        flush();
        reserve(3);
        out[used++] = char(0xEF);
        out[used++] = char(0xBF);
        out[used++] = char(0xBD);
        if (inLeft == 0) break;
        ++in;
        --inLeft;
    }
    flush();
    return QString::fromUtf8(out.constData(), used);
}

}  // namespace tessora
