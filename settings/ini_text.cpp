#include "settings/ini_text.h"

#include <stdexcept>
#include <string>

namespace kv517::settings {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// One line of the text: [start, contentEnd) without its line end, which
// runs up to end. The last line may have no line end (contentEnd == end).
struct Line {
    std::size_t start;
    std::size_t contentEnd;
    std::size_t end;
};

Line lineAt(std::string_view text, std::size_t start) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) return {start, text.size(), text.size()};
    const std::size_t contentEnd = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    return {start, contentEnd, lf + 1};
}

enum class Kind { Other, Section, Key };

struct Entry {
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;
};

Entry parseContent(std::string_view content) {
    const std::string_view s = trim(content);
    if (s.empty() || s.front() == ';') return {};
    if (s.front() == '[') {
        const std::size_t close = s.find(']');
        if (close == std::string_view::npos) return {};
        return {Kind::Section, trim(s.substr(1, close - 1)), {}};
    }
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return {};
    return {Kind::Key, trim(s.substr(0, eq)), trim(s.substr(eq + 1))};
}

Entry parse(std::string_view text, const Line& line) {
    return parseContent(text.substr(line.start, line.contentEnd - line.start));
}

std::string_view lineEndOf(std::string_view text) {
    const std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos && (lf == 0 || text[lf - 1] != '\r')) return "\n";
    return "\r\n";
}

// A name is written only if the line it makes reads back as that very name:
// a key such as "[x]" or ";x" would turn its line into a section header or a
// comment, and blanks around a name would be dropped on reading.
bool readsBackAs(Kind kind, std::string_view line, std::string_view name) {
    const Entry entry = parseContent(line);
    return entry.kind == kind && entry.name == name;
}

void checkWritable(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value) || key.empty() ||
        !readsBackAs(Kind::Section, "[" + std::string(section) + "]", section) ||
        !readsBackAs(Kind::Key, std::string(key) + "=", key)) {
        throw std::invalid_argument(
            "Settings names must read back as written, and values fit on one line");
    }
}

}  // namespace

std::optional<std::string_view> findIniValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
    bool inSection = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Line line = lineAt(text, pos);
        pos = line.end;
        const Entry entry = parse(text, line);
        if (entry.kind == Kind::Section) {
            if (inSection) return std::nullopt;  // only the first section of that name counts
            inSection = equalsNoCase(entry.name, section);
        } else if (entry.kind == Kind::Key && inSection && equalsNoCase(entry.name, key)) {
            return unquote(entry.value);
        }
    }
    return std::nullopt;
}

std::string setIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    checkWritable(section, key, value);
    const std::string_view eol = lineEndOf(text);
    std::string result;

    bool inSection = false;
    std::optional<Line> insertAfter;
    for (std::size_t pos = 0; pos < text.size();) {
        const Line line = lineAt(text, pos);
        pos = line.end;
        const Entry entry = parse(text, line);
        if (entry.kind == Kind::Section) {
            if (inSection) break;
            inSection = equalsNoCase(entry.name, section);
            if (inSection) insertAfter = line;
        } else if (entry.kind == Kind::Key && inSection) {
            if (equalsNoCase(entry.name, key)) {
                result.reserve(text.size() + value.size());
                result.append(text.substr(0, line.start)).append(entry.name).append("=");
                result.append(value).append(text.substr(line.contentEnd));
                return result;
            }
            insertAfter = line;
        }
    }

    const std::string_view before = insertAfter ? text.substr(0, insertAfter->end) : text;
    const std::string_view after = insertAfter ? text.substr(insertAfter->end) : std::string_view{};
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    result.append(before);
    // A last line without its line end gets one; if it ends in a bare CR,
    // that CR stays part of the line only ahead of a CR LF.
    if (!before.empty() && before.back() != '\n')
        result.append(before.back() == '\r' ? "\r\n" : eol);
    if (!insertAfter) result.append("[").append(section).append("]").append(eol);
    result.append(key).append("=").append(value).append(eol);
    result.append(after);
    return result;
}

}  // namespace kv517::settings
