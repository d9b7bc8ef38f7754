// Reading and editing INI text. Input: section, key and value, each ended
// by a NUL byte, then the text. Reading any text gives a value that lies
// inside it or nothing. A write either refuses names and values that would
// change the line structure or not read back (and only those), or gives a
// text from which the key reads back as the value, every other key reads as
// before, and which the same write leaves as it is.

#include "settings/ini_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"

namespace {

using kv517::settings::findIniValue;
using kv517::settings::setIniValue;

std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// What must be refused: anything that would split the line, and a name
// that would not read back as itself (blanks around it, a "]" ending the
// section name early, a "=" ending the key name early, a key line that
// would be a section header or a comment, an empty key name).
bool mustRefuse(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    return hasBreak(section) || hasBreak(key) || hasBreak(value) || trim(section) != section ||
           trim(key) != key || section.find(']') != std::string_view::npos ||
           key.find('=') != std::string_view::npos || key.empty() || key.front() == '[' ||
           key.front() == ';';
}

// A value reads back without the blanks around it and without a pair of
// quotes that encloses it whole.
std::string_view readBack(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// Names that the text may hold, for probing: enough to see a write that
// disturbs another key, without needing to know the reading rules exactly.
void collectNames(std::string_view text, std::vector<std::string_view>& sections,
                  std::vector<std::string_view>& keys) {
    constexpr std::size_t kMaxNames = 12;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos && sections.size() < kMaxNames) {
                sections.push_back(trim(line.substr(1, close - 1)));
            }
        } else if (const std::size_t eq = line.find('=');
                   eq != std::string_view::npos && keys.size() < kMaxNames) {
            keys.push_back(trim(line.substr(0, eq)));
        }
    }
}

bool inside(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::array<std::string_view, 3> fields;
    for (auto& field : fields) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos) return 0;
        field = input.substr(0, nul);
        input.remove_prefix(nul + 1);
    }
    const auto [section, key, value] = fields;
    const std::string_view text = input;

    const auto before = findIniValue(text, section, key);
    KV517_FUZZ_CHECK(!before || inside(*before, text));

    std::string written;
    try {
        written = setIniValue(text, section, key, value);
    } catch (const std::invalid_argument&) {
        KV517_FUZZ_CHECK(mustRefuse(section, key, value));
        return 0;
    }
    KV517_FUZZ_CHECK(!mustRefuse(section, key, value));

    const auto after = findIniValue(written, section, key);
    KV517_FUZZ_CHECK(after && *after == readBack(value));
    KV517_FUZZ_CHECK(setIniValue(written, section, key, value) == written);

    std::vector<std::string_view> sections{section, ""};
    std::vector<std::string_view> keys{key};
    collectNames(text, sections, keys);
    for (const auto probeSection : sections) {
        for (const auto probeKey : keys) {
            if (sameName(probeSection, section) && sameName(probeKey, key)) continue;
            KV517_FUZZ_CHECK(findIniValue(written, probeSection, probeKey) ==
                             findIniValue(text, probeSection, probeKey));
        }
    }
    return 0;
}
