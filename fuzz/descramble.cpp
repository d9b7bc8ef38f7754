// The credit line's descrambling. Input: two bytes giving the key's length
// (low byte first), the key, then the scrambled text. Within the limits
// (texts of at most 255 characters, codes 32..126, a key) the result is as
// long as the scrambled text, printable, equal to the subtraction rule
// computed another way, and scrambling it again gives the scrambled text
// back. Outside them the result is the error text. Either way the same
// input gives the same result.

#include "report/descramble.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"

namespace {

using kv517::report::Descramble;
using kv517::report::kDescrambleError;

bool printable(char c) { return c >= 32 && c <= 126; }

bool withinLimits(std::string_view text) {
    return text.size() <= 255 && std::all_of(text.begin(), text.end(), printable);
}

// The key character for 0-based position i: the one at 1-based position
// ((i + 1) mod L) + 1, i.e. 0-based (i + 1) mod L.
char keyAt(std::string_view key, std::size_t i) { return key[(i + 1) % key.size()]; }

std::string scramble(std::string_view key, std::string_view plain) {
    std::string out(plain.size(), ' ');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        out[i] = static_cast<char>((plain[i] - 32 + keyAt(key, i) - 32) % 95 + 32);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t keyLength = data[0] | std::size_t{data[1]} << 8;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string_view key = rest.substr(0, std::min(keyLength, rest.size()));
    const std::string_view scrambled = rest.substr(key.size());

    const std::string result = Descramble(key, scrambled);
    KV517_FUZZ_CHECK(Descramble(key, scrambled) == result);

    if (scrambled.empty()) {
        KV517_FUZZ_CHECK(result.empty());
        return 0;
    }
    if (key.empty() || !withinLimits(key) || !withinLimits(scrambled)) {
        KV517_FUZZ_CHECK(result == kDescrambleError);
        return 0;
    }
    KV517_FUZZ_CHECK(result.size() == scrambled.size());
    KV517_FUZZ_CHECK(std::all_of(result.begin(), result.end(), printable));
    for (std::size_t i = 0; i < result.size(); ++i) {
        const int difference = scrambled[i] - keyAt(key, i);  // -94..94
        KV517_FUZZ_CHECK(result[i] == static_cast<char>((difference + 95) % 95 + 32));
    }
    KV517_FUZZ_CHECK(scramble(key, result) == scrambled);
    return 0;
}
