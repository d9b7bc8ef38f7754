#pragma once
// How start-up turns three settings into window state.

#include <cstdint>
#include <string_view>

namespace kv517::settings {

// Only "F" or "f" means Fahrenheit; anything else, empty included, Celsius.
bool unitIsFahrenheit(std::string_view value);

// On when the value starts with y or Y ("yes", "Y", "yup").
bool oneWireEnabledFrom(std::string_view value);

// freq counts steps of 10 seconds. Throws std::range_error("Range check
// error") when the interval in ms leaves 0..2147483647, i.e. freq outside
// 0..214748.
std::int32_t timerIntervalFromFreq(std::int32_t freq);

}  // namespace kv517::settings
