#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tessora {

// Reads objects of a binary property list ("bplist00") held in memory, by object number. Every
// offset, count and reference is checked against the data, so a damaged list gives absent values
// rather than reads outside the data. The data must outlive the reader.
class BinaryPlist {
public:
    explicit BinaryPlist(QByteArrayView data);

    // False when the data is not a binary property list with a sound trailer.
    bool isValid() const { return valid_; }
    // The top object's number.
    quint64 root() const { return root_; }

    // The value stored under `key` in the dictionary `object`; absent when `object` is not a
    // dictionary or holds no such key.
    std::optional<quint64> value(quint64 object, QStringView key) const;
    // The bytes of a data object.
    std::optional<QByteArrayView> data(quint64 object) const;
    // The text of an ASCII or UTF-16 string object.
    std::optional<QString> string(quint64 object) const;

private:
    struct Header {
        int type = 0;
        quint64 count = 0;
        quint64 start = 0;  // offset of the object's payload
    };
    std::optional<Header> header(quint64 object) const;
    std::optional<quint64> readUInt(quint64 offset, int size) const;

    QByteArrayView data_;
    bool valid_ = false;
    int offsetSize_ = 0;
    int referenceSize_ = 0;
    quint64 objectCount_ = 0;
    quint64 root_ = 0;
    quint64 offsetTable_ = 0;
};

}  // namespace tessora
