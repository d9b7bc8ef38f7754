#pragma once
// INI texts for the settings tests: line ends made visible in failure
// messages, and random texts for the tests that must not crash on any input.

#include <random>
#include <string>

namespace kv517::settings::testing {

// Line ends made visible, for failure messages.
inline std::string shown(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n\n";
        else
            out += c;
    }
    return out;
}

// Text made mostly of the characters the INI format cares about, and every
// third time of any bytes at all.
inline std::string randomIniText(std::mt19937& random, std::size_t maxLength) {
    static const std::string alphabet("[]=;\"' \t\r\n\0akK$0x1\xff\xc3", 20);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<int> byte(0, 255);
    const bool anyBytes = pick(random) % 3 == 0;
    std::string text(length(random), '\0');
    for (char& c : text) c = anyBytes ? static_cast<char>(byte(random)) : alphabet[pick(random)];
    return text;
}

}  // namespace kv517::settings::testing
