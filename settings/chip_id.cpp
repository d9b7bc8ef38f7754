#include "settings/chip_id.h"

#include <stdexcept>

#include "settings/number_rule.h"

namespace kv517::settings {
namespace {

bool familyCodeIs(std::string_view text, std::string_view code) {
    return text.size() >= 16 && text.substr(14, 2) == code;
}

}  // namespace

bool ChipIdValid(std::string_view text,
                 const std::function<void(const std::string&)>& showMessage) {
    bool valid = true;
    // These refusals still go on to the family code, so the user also learns
    // what the last two characters must be.
    if (text == "xx") valid = false;
    if (text.starts_with("you")) valid = false;
    if (familyCodeIs(text, "10")) return valid;
    if (familyCodeIs(text, "28")) return valid;
    if (showMessage) showMessage(kFamilyCodeMessage);
    return false;
}

std::string chipIdFirst16(std::string_view text) { return std::string(text.substr(0, 16)); }

void chipIdToRom(std::string_view chipId, std::array<std::uint8_t, 8>& rom) {
    for (std::size_t k = 1; k <= 8; ++k) {
        const std::size_t first = 2 * k - 2;
        const std::string pair(first < chipId.size() ? chipId.substr(first, 2)
                                                     : std::string_view{});
        // A cut-short identity must not pass "$0" off as a byte.
        const auto value = pair.size() == 2 ? parseNumber("$" + pair) : std::nullopt;
        if (!value) throw std::runtime_error("'$" + pair + "' is not a valid integer value");
        rom[8 - k] = static_cast<std::uint8_t>(*value);
    }
}

std::string chipIdFromRom(const std::array<std::uint8_t, 8>& rom) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = rom.size(); i-- > 0;) {
        text += kDigits[rom[i] >> 4];
        text += kDigits[rom[i] & 0x0F];
    }
    return text;
}

}  // namespace kv517::settings
