// The identity check and conversion. Any text: the check agrees with its
// rule, shows the family code message exactly when that test fails, and the
// conversion either gives the bytes of its hex pairs (which print back as
// the same identity) or names the first pair that is not hex, leaving the
// later bytes alone. Any 8 bytes: the identity written for them is accepted
// exactly for the two families and converts back to the same bytes.

#include "settings/chip_id.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "adapter/one_wire.h"
#include "check.h"

namespace {

using Rom = std::array<std::uint8_t, 8>;
namespace s = kv517::settings;

bool referenceValid(std::string_view text, bool& familyMessage) {
    const std::string_view family = text.size() >= 16 ? text.substr(14, 2) : std::string_view{};
    familyMessage = family != "10" && family != "28";
    return text != "xx" && !text.starts_with("you") && !familyMessage;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string identityOf(const Rom& rom, bool lowerCase) {
    std::string text;
    for (int i = 7; i >= 0; --i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, lowerCase ? "%02x" : "%02X", rom[i]);
        text += pair;
    }
    return text;
}

void checkCheck(std::string_view text) {
    int messages = 0;
    std::string shown;
    const bool valid = s::ChipIdValid(text, [&](const std::string& m) {
        ++messages;
        shown = m;
    });
    bool familyMessage = false;
    KV517_FUZZ_CHECK(valid == referenceValid(text, familyMessage));
    KV517_FUZZ_CHECK(messages == (familyMessage ? 1 : 0));
    KV517_FUZZ_CHECK(!familyMessage || shown == s::kFamilyCodeMessage);
}

void checkConversion(std::string_view text) {
    const std::string id = s::chipIdFirst16(text);
    KV517_FUZZ_CHECK(id == text.substr(0, 16));

    constexpr std::uint8_t kUntouched = 0x5A;
    Rom rom;
    rom.fill(kUntouched);
    std::string error;
    try {
        s::chipIdToRom(id, rom);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }

    Rom expected;
    expected.fill(kUntouched);
    std::string expectedError;
    for (std::size_t k = 1; k <= 8 && expectedError.empty(); ++k) {
        const std::string_view pair =
            2 * k - 2 < id.size() ? std::string_view(id).substr(2 * k - 2, 2) : std::string_view{};
        if (pair.size() == 2 && hexValue(pair[0]) >= 0 && hexValue(pair[1]) >= 0) {
            expected[8 - k] = static_cast<std::uint8_t>(hexValue(pair[0]) * 16 + hexValue(pair[1]));
        } else {
            expectedError = "'$" + std::string(pair) + "' is not a valid integer value";
        }
    }
    // The message is a C string: it ends at the first NUL byte of the pair.
    KV517_FUZZ_CHECK(error == expectedError.substr(0, expectedError.find('\0')));
    KV517_FUZZ_CHECK(rom == expected);
    if (!error.empty()) return;

    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    KV517_FUZZ_CHECK(identityOf(rom, false) == upper);
    if (s::ChipIdValid(text, {})) {
        KV517_FUZZ_CHECK(rom[0] == kv517::kFamilyDs18s20 || rom[0] == kv517::kFamilyDs18b20);
    }
}

void checkRoundTrip(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return;
    Rom rom;
    for (std::size_t i = 0; i < 8; ++i) rom[i] = data[i];
    const std::string id = identityOf(rom, (data[8] & 1) != 0);
    const bool family = rom[0] == kv517::kFamilyDs18s20 || rom[0] == kv517::kFamilyDs18b20;
    KV517_FUZZ_CHECK(s::ChipIdValid(id, {}) == family);
    Rom back{};
    s::chipIdToRom(id, back);
    KV517_FUZZ_CHECK(back == rom);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkCheck(text);
    checkConversion(text);
    checkRoundTrip(data, size);
    return 0;
}
