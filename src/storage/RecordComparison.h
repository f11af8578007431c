#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Unicode.h"

namespace tessora::record {

// Texts held by records are equal when canonically equivalent, so they hash by their composed form.
inline bool same(const QString& a, const QString& b) { return unicode::canonicallyEqual(a, b); }
inline bool same(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}
inline bool same(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

// Combines a record's fields into one hash, in the order they are added; equal records (as `same`
// and == compare their fields) hash alike.
class Hash {
public:
    explicit Hash(size_t seed) : value_(seed) {}

    Hash& add(const QString& text) {
        return combine(::qHash(text.normalized(QString::NormalizationForm_C), size_t(0)));
    }
    // The number of texts, then each text.
    Hash& add(const QStringList& texts) {
        add(qint64(texts.size()));
        for (const QString& text : texts) add(text);
        return *this;
    }
    Hash& add(qint64 value) { return combine(::qHash(value, size_t(0))); }
    Hash& add(double value) { return combine(::qHash(value, size_t(0))); }
    Hash& add(bool value) { return combine(::qHash(value, size_t(0))); }
    // Whether a value is present, then the value.
    template <typename T>
    Hash& add(const std::optional<T>& value) {
        add(value.has_value());
        if (value) add(*value);
        return *this;
    }
    // A part that brings its own hash (a nested record).
    Hash& addHash(size_t hash) { return combine(hash); }

    size_t value() const { return value_; }

private:
    Hash& combine(size_t hash) {
        value_ ^= hash + 0x9e3779b97f4a7c15ull + (value_ << 6) + (value_ >> 2);
        return *this;
    }

    size_t value_;
};

}  // namespace tessora::record
