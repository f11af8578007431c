#pragma once

#include <QString>
#include <iterator>
#include <optional>
#include <type_traits>

namespace tessora {

// The case whose text is exactly `text`, or absent: the one way the enumerations that are stored or
// passed as texts are read back.
template <typename Cases, typename TextOf>
auto caseForText(const Cases& cases, TextOf textOf, const QString& text)
    -> std::optional<std::decay_t<decltype(*std::begin(cases))>> {
    for (const auto& c : cases)
        if (textOf(c) == text) return c;
    return std::nullopt;
}

}  // namespace tessora
