/*
 * Converts text to a signed 32-bit integer by one of two paths once leading spaces are skipped:
 * "$" followed by hex digits that build a raw bit pattern, or an optional sign followed by decimal
 * digits checked against the signed range. Every failure goes through the stopAt helper, which
 * records a 1-based stopping position in errorPos and returns 0. parseNumber wraps this result as
 * an optional value.
 */
#include "settings/number_rule.h"

#include <algorithm>
#include <limits>

namespace kv517::settings {
namespace {

// Returns -1 for any character that is not a hex digit, and the caller treats that character as
// the stopping point.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Positions are kept in 32 bits; a text longer than that reports the largest.
std::int32_t onePosition(std::size_t index) {
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(index + 1, kMax));
}

}  // namespace

std::int32_t convertNumber(std::string_view text, std::int32_t& errorPos) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Sharing this helper means every failure returns the same 0, so a caller can tell failure
    // from a real 0 only through errorPos.
    const auto stopAt = [&](std::size_t index) {
        errorPos = onePosition(index);
        return std::int32_t{0};
    };

    while (i < n && text[i] == ' ') ++i;

    if (i < n && text[i] == '$') {
        ++i;
        // "$" with nothing after it ends too early: for "$", n is 1 and errorPos becomes 2.
        if (i == n) return stopAt(n);
        std::uint32_t pattern = 0;
        int significant = 0;
        for (; i < n; ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0) return stopAt(i);
            // Only zeros before the first nonzero digit are skipped, because pattern stays 0 until
            // then, so "$000000001" counts just one significant digit.
            if (pattern == 0 && digit == 0) continue;  // leading zeros are free
            // The ninth significant digit stops conversion at its own position: "$123456789" stops
            // at the '9' with errorPos 10.
            if (++significant > 8) return stopAt(i);
            pattern = pattern << 4 | static_cast<std::uint32_t>(digit);
        }
        errorPos = 0;
        return static_cast<std::int32_t>(pattern);  // two's complement wrap is intended
    }

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text, spaces alone or a lone sign all end here: "  " gives errorPos 3.
    if (i == n) return stopAt(n);
    // The negative limit is one larger, so "-2147483648" is accepted while "2147483648" is
    // refused.
    const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return stopAt(i);
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checking after every digit keeps magnitude far below the int64 limit: "2147483648" stops
        // at its last digit, index 9, giving errorPos 10.
        if (magnitude > limit) return stopAt(i);
    }
    errorPos = 0;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::int32_t> parseNumber(std::string_view text) {
    std::int32_t errorPos = 0;
    const std::int32_t value = convertNumber(text, errorPos);
    if (errorPos != 0) return std::nullopt;
    return value;
}

}  // namespace kv517::settings
