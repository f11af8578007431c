#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tessora {

// A value bound to a statement: integer (64 bits), floating point, text, bytes or null.
// Optional values bind as null when absent.
class SQLValue {
public:
    struct Null {};
    using Storage = std::variant<qint64, double, QString, QByteArray, Null>;

    SQLValue() : value_(Null{}) {}
    SQLValue(std::nullptr_t) : value_(Null{}) {}
    SQLValue(std::nullopt_t) : value_(Null{}) {}
    SQLValue(int v) : value_(qint64(v)) {}
    SQLValue(long v) : value_(qint64(v)) {}
    SQLValue(long long v) : value_(qint64(v)) {}
    SQLValue(double v) : value_(v) {}
    SQLValue(const QString& v) : value_(v) {}
    SQLValue(const char* v) : value_(QString::fromUtf8(v)) {}
    template <typename T>
    SQLValue(const std::optional<T>& v) : value_(Null{}) {
        if (v) *this = SQLValue(*v);
    }
    static SQLValue blob(QByteArray bytes) {
        SQLValue v;
        v.value_ = std::move(bytes);
        return v;
    }

    const Storage& storage() const { return value_; }
    bool isNull() const { return std::holds_alternative<Null>(value_); }

private:
    Storage value_;
};

using SQLParams = std::vector<SQLValue>;

// One statement's SQL text with its parameters in binding order.
struct SQLQuery {
    QString sql;
    SQLParams params;
};

}  // namespace tessora
