/*
 * Reverses a shift over the printable characters: each scrambled character has its key character's
 * offset subtracted modulo 95. Both inputs, and then the result, are checked against the length
 * and printable-range limits, and any failure gives the fixed error text.
 */
#include "report/descramble.h"

#include <algorithm>

namespace kv517::report {
namespace {

constexpr std::size_t kMaxLength = 255;
constexpr int kFirstPrintable = 32;
constexpr int kPrintableCount = 95;

int Code(char c) { return static_cast<unsigned char>(c); }

bool IsPrintable(char c) {
    return Code(c) >= kFirstPrintable && Code(c) < kFirstPrintable + kPrintableCount;
}

bool WithinLimits(std::string_view text) {
    return text.size() <= kMaxLength && std::all_of(text.begin(), text.end(), IsPrintable);
}

}  // namespace

std::string Descramble(std::string_view key, std::string_view scrambled) {
    if (scrambled.empty()) return {};
    if (key.empty() || !WithinLimits(key) || !WithinLimits(scrambled)) {
        return std::string(kDescrambleError);
    }
    std::string result(scrambled.size(), ' ');
    // Counting from 1 makes the first character use key index 1 and wrap to index 0 when i equals
    // the key length; with a key of 3, characters 1 to 4 use indices 1, 2, 0, 1.
    for (std::size_t i = 1; i <= scrambled.size(); ++i) {
        const int c = Code(scrambled[i - 1]) - kFirstPrintable;
        const int k = Code(key[i % key.size()]) - kFirstPrintable;
        // Adding 95 first keeps v non-negative, since c and k both lie in 0..94, and one
        // subtraction brings it below 95 again; c 10 and k 20 give 85.
        int v = c + kPrintableCount - k;
        if (v >= kPrintableCount) v -= kPrintableCount;
        result[i - 1] = static_cast<char>(v + kFirstPrintable);
    }
    // Within the limits every result is printable; the check stays as the
    // last guard of what goes into the report.
    if (!WithinLimits(result)) return std::string(kDescrambleError);
    return result;
}

}  // namespace kv517::report
