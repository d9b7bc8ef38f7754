#pragma once
// The one rule by which integer settings and identity digits are read:
// leading spaces (not tabs), then either an optional sign and decimal digits
// within the 32-bit signed range, or "$" and at most 8 significant hex digits
// giving a 32-bit pattern ($FFFFFFFF is -1). Nothing may follow the digits.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv517::settings {

// Returns the value, or 0 when the text is not a number. errorPos is 0 for a
// number, otherwise the 1-based position where conversion stopped: the first
// character that does not fit, or length + 1 when the text ended too early.
std::int32_t convertNumber(std::string_view text, std::int32_t& errorPos);

std::optional<std::int32_t> parseNumber(std::string_view text);

}  // namespace kv517::settings
