#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tessora {

// Base of every typed error of the system: it carries the German text shown to the user.
class UserError : public std::exception {
public:
    explicit UserError(QString description)
        : description_(std::move(description)), utf8_(description_.toUtf8()) {}

    // The user-facing German text.
    const QString& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString description_;
    QByteArray utf8_;
};

// The text to show for any error: a UserError's own text; any other error in German words, never
// what it says of itself (the library's English).
QString describe(const std::exception& error);

}  // namespace tessora
