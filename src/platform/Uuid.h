#pragma once

#include <QString>
#include <optional>

namespace tessora::uuid {

// A new random UUID in canonical form: upper-case hexadecimal in the groups 8-4-4-4-12, 36 characters.
QString newText();

// The canonical form of a text that is exactly 32 hexadecimal digits (either case) in the groups
// 8-4-4-4-12 joined by hyphens; absent for anything else (braces, blanks, other lengths).
std::optional<QString> canonical(const QString& text);

}  // namespace tessora::uuid
