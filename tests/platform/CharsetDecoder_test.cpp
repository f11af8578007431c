#include "platform/CharsetDecoder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

using namespace tessora;

namespace {

QString decoded(const QByteArray& charset, const QByteArray& bytes) {
    CharsetDecoder decoder(charset);
    EXPECT_TRUE(decoder.isValid()) << charset.constData();
    return decoder.decode(bytes);
}

}  // namespace

TEST(CharsetDecoder, DecodesAndReplacesWhatDoesNotBelong) {
    struct Case {
        const char* charset;
        QByteArray bytes;
        QString text;
    };
    const std::vector<Case> cases = {
        {"CP1252",
         "Gr\xFC\xDF"
         "e \x80",
         QString::fromUtf8("Grüße €")},
        {"UTF-8", "a\xC3\xA4\xFF", QString::fromUtf8("aä\uFFFD")},
        {"UTF-8", "a\xE2\x82", QString::fromUtf8("a\uFFFD\uFFFD")},  // cut off at the end
        // Converters that compose a letter with the marks after it hold the last letter back until
        // the end of the run.
        {"CP1255", "\xF9\xEC\xE5\xED", QString::fromUtf8("שלום")},
        {"CP1258", "H\xE0 Nam", QString::fromUtf8("Hà Nam")},
        {"CP1258", "Vi\xEA\xF2t", QString::fromUtf8("Việt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.charset, c.bytes), c.text) << c.charset << " " << c.bytes.toHex().constData();
}

// A converter that consumes a lone shift byte and still reports it as an error must not make the
// decoder step past the end of its input: the byte is the last one of a page followed by none.
TEST(CharsetDecoder, NeverReadsPastTheEndOfItsInput) {
    const long page = ::sysconf(_SC_PAGESIZE);
    void* mapped =
        ::mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const firstPage = static_cast<char*>(mapped);
    ASSERT_EQ(::mprotect(firstPage + page, size_t(page), PROT_NONE), 0);
    const std::pair<QByteArray, QString> cases[] = {{"\x0E", QString(QChar(0xFFFD))},
                                                    {"ab\x0E", QStringLiteral("ab") + QChar(0xFFFD)}};
    for (const auto& [input, text] : cases) {
        char* const start = firstPage + page - input.size();
        std::memcpy(start, input.constData(), size_t(input.size()));
        CharsetDecoder decoder("ISO-2022-CN-EXT");
        ASSERT_TRUE(decoder.isValid());
        EXPECT_EQ(decoder.decode(QByteArrayView(start, input.size())), text) << input.toHex().constData();
    }
    ::munmap(mapped, size_t(2 * page));
}
