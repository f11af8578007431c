#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessora {

// Decodes bytes of a named character set (an iconv name such as "CP1252", "ISO-8859-1",
// "windows-1250", "Shift_JIS" or "UTF-8") into text. One decoder serves one thread.
class CharsetDecoder {
public:
    explicit CharsetDecoder(const QByteArray& charset);
    ~CharsetDecoder();
    CharsetDecoder(const CharsetDecoder&) = delete;
    CharsetDecoder& operator=(const CharsetDecoder&) = delete;

    // False when the character set is unknown.
    bool isValid() const;
    // Decodes a complete byte sequence to its end (also the letter a composing converter holds back);
    // a byte that does not belong to the character set, and an incomplete sequence at the end, each
    // give U+FFFD. Reads nothing outside `bytes`. Empty when the decoder is not valid.
    QString decode(QByteArrayView bytes);

private:
    void* handle_;
};

}  // namespace tessora
