/*
 * Turns setting strings into flags by testing only their first character in ASCII upper case, and
 * turns freq into a millisecond timer interval using a 64-bit product, so an overflow is caught
 * before the value is narrowed.
 */
#include "settings/settings_rules.h"

#include <limits>
#include <stdexcept>

namespace kv517::settings {
namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool unitIsFahrenheit(std::string_view value) {
    return value.size() == 1 && upperAscii(value[0]) == 'F';
}

bool oneWireEnabledFrom(std::string_view value) {
    return !value.empty() && upperAscii(value[0]) == 'Y';
}

std::int32_t timerIntervalFromFreq(std::int32_t freq) {
    const std::int64_t interval = std::int64_t{freq} * 10000;
    if (interval < 0 || interval > std::numeric_limits<std::int32_t>::max()) {
        throw std::range_error("Range check error");
    }
    return static_cast<std::int32_t>(interval);
}

}  // namespace kv517::settings
