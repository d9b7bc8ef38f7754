// The number rule against a second, plainly written reading of the same
// rule: both must agree on every text, and on the value of every number.
// Every number must also come back from its own decimal and "$" forms.

#include "settings/number_rule.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"

namespace {

using kv517::settings::convertNumber;
using kv517::settings::parseNumber;

constexpr auto npos = std::string_view::npos;

// Written from the rule's wording, not from the code under test: blanks,
// then "$" and hex digits, or an optional sign and decimal digits, then
// nothing.
std::optional<std::int32_t> referenceNumber(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == npos) return std::nullopt;
    std::string_view s = text.substr(start);

    if (s.front() == '$') {
        std::string_view digits = s.substr(1);
        if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != npos) {
            return std::nullopt;
        }
        const std::size_t firstSignificant = digits.find_first_not_of('0');
        digits = firstSignificant == npos ? std::string_view{} : digits.substr(firstSignificant);
        if (digits.size() > 8) return std::nullopt;
        const unsigned long pattern =
            digits.empty() ? 0 : std::stoul(std::string(digits), nullptr, 16);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
    }

    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.find_first_not_of("0123456789") != npos) return std::nullopt;
    const std::size_t firstSignificant = s.find_first_not_of('0');
    s = firstSignificant == npos ? std::string_view("0") : s.substr(firstSignificant);
    if (s.size() > 10) return std::nullopt;
    const long long magnitude = std::stoll(std::string(s));
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::int32_t errorPos = -1;
    const std::int32_t converted = convertNumber(text, errorPos);
    const std::optional<std::int32_t> parsed = parseNumber(text);
    const std::optional<std::int32_t> expected = referenceNumber(text);

    KV517_FUZZ_CHECK(parsed == expected);
    if (expected) {
        KV517_FUZZ_CHECK(errorPos == 0);
        KV517_FUZZ_CHECK(converted == *expected);

        // The forms a number is written in read back as the same number,
        // leading blanks change nothing, and anything after the digits spoils it.
        char decimal[16];
        std::snprintf(decimal, sizeof decimal, "%" PRId32, *expected);
        char hex[16];
        std::snprintf(hex, sizeof hex, "$%" PRIX32, static_cast<std::uint32_t>(*expected));
        KV517_FUZZ_CHECK(parseNumber(decimal) == expected);
        KV517_FUZZ_CHECK(parseNumber(hex) == expected);
        KV517_FUZZ_CHECK(parseNumber(" " + text) == expected);
        KV517_FUZZ_CHECK(!parseNumber(text + " "));
    } else {
        // Where conversion stopped: a character of the text, or just past its end.
        KV517_FUZZ_CHECK(errorPos >= 1);
        KV517_FUZZ_CHECK(static_cast<std::size_t>(errorPos) <= text.size() + 1);
        KV517_FUZZ_CHECK(converted == 0);
    }
    return 0;
}
