// The program's one integer parser. The whole text must be the number: an optional '-'
// (signed types only), then digits of `base`, and the value must fit T (and the range,
// when one is given). No spaces, no '+', no "0x": what a script, a setting, a file or a
// peer sends is either exactly a number or not one.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace engine {

template <std::integral T>
std::optional<T> ParseInt(std::string_view text, int base = 10) {
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

template <std::integral T>
std::optional<T> ParseInt(std::string_view text, T min, T max) {
    std::optional<T> value = ParseInt<T>(text);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

// The same into `out`, which is left alone when the text is no number.
template <std::integral T>
bool ParseInt(std::string_view text, T& out) {
    std::optional<T> value = ParseInt<T>(text);
    if (value) out = *value;
    return value.has_value();
}

}  // namespace engine
