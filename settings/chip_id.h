#pragma once
// A sensor's chip identity as the user writes it: 16 hex characters, CRC
// byte first, family code last. The ROM code is the same 8 bytes in bus
// order, family code first.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv517::settings {

inline constexpr const char* kFamilyCodeMessage =
    "Unsuitable tture sensor chip. Family code must end 10 or 28";
inline constexpr const char* kFirstChipMessage =
    "The chip id of the first chip is not valid. Must be 16 hex characters, and last must be "
    "tture sensor family code.";
inline constexpr const char* kSecondChipMessage =
    "The chip id of the second chip is not valid. Must be 16 hex characters, and last must be "
    "tture sensor family code.";

// Refuses the missing-key value "xx", the new-file placeholder and any text
// whose characters 15 and 16 are not "10" or "28"; only the family code
// check shows a message. Nothing else is checked: hex digits are left to
// ChipIdToRom.
bool ChipIdValid(std::string_view text, const std::function<void(const std::string&)>& showMessage);

// What the window keeps of an identity: at most its first 16 characters.
std::string chipIdFirst16(std::string_view text);

// Pair k (characters 2k-1 and 2k) goes to byte 8-k. A pair that is not hex
// throws std::runtime_error("'$<pair>' is not a valid integer value"); the
// bytes of earlier pairs are then stored and the rest left untouched.
void chipIdToRom(std::string_view chipId, std::array<std::uint8_t, 8>& rom);

// The identity the settings want for a ROM code: 16 upper-case hex digits,
// byte 7 (the CRC) first, byte 0 (the family code) last.
std::string chipIdFromRom(const std::array<std::uint8_t, 8>& rom);

}  // namespace kv517::settings
