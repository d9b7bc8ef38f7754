/*
 * Turns a Qt time format into a TimeStyle, writes a clock reading with that style, and joins date
 * and time text into the report's stamp. timeStyleFromFormat scans the format once. A small state
 * (nothing, hour, minute) collects the literal text between the first hour token and the next "m"
 * run as the separator. longTimeText only reads the finished style.
 */
#include "report/time_stamp.h"

#include <cstddef>

namespace kv517::report {
namespace {

// Pads a single digit with a zero, so 7 gives "07". Two or more digits are left as they are.
std::string TwoDigits(int n) {
    std::string text = std::to_string(n);
    if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
    return text;
}

// Counts equal characters from at, so "hh:mm" at 0 gives 2. at must be inside text.
std::size_t RunLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == text[at]) ++end;
    return end - at;
}

// Copies the quoted text starting at the opening quote; returns the index
// after the closing quote (or the end of an unterminated one).
std::size_t TakeQuoted(std::string_view format, std::size_t at, std::string& out) {
    // A quote right after the opening one ("''") is one literal quote, not an empty literal.
    if (at + 1 < format.size() && format[at + 1] == '\'') {
        out += '\'';
        return at + 2;
    }
    std::size_t i = at + 1;
    while (i < format.size()) {
        if (format[i] == '\'') {
            // Inside quotes, a doubled quote is a literal quote and does not close the literal.
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            return i + 1;
        }
        out += format[i++];
    }
    return i;
}

std::string AsciiCase(std::string text, bool lower) {
    for (char& c : text) {
        if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

TimeStyle timeStyleFromFormat(std::string_view qtTimeFormat, std::string am, std::string pm) {
    TimeStyle style{false, false, ":", std::move(am), std::move(pm)};
    enum class Seen { Nothing, Hour, Minute } seen = Seen::Nothing;
    std::string between;
    for (std::size_t i = 0; i < qtTimeFormat.size();) {
        const char c = qtTimeFormat[i];
        if (c == '\'') {
            std::string literal;
            i = TakeQuoted(qtTimeFormat, i, literal);
            // Quoted text counts only between hour and minute, so "h'h'mm" gives the separator
            // "h".
            if (seen == Seen::Hour) between += literal;
            continue;
        }
        const std::size_t run = RunLength(qtTimeFormat, i);
        // Only the first hour run counts: "HH" has run 2, which sets leadingZeroHour.
        if ((c == 'h' || c == 'H') && seen == Seen::Nothing) {
            style.leadingZeroHour = run >= 2;
            seen = Seen::Hour;
        } else if (c == 'm' && seen == Seen::Hour) {
            // With nothing between the hour and "m" (as in "hhmm"), the separator stays ":".
            if (!between.empty()) style.separator = between;
            seen = Seen::Minute;
        } else if (c == 'A' || c == 'a') {
            const bool lower = c == 'a';
            style.twelveHour = true;
            style.am = AsciiCase(std::move(style.am), lower);
            style.pm = AsciiCase(std::move(style.pm), lower);
            // "AP"/"ap" is one token; a lone "A"/"a" is the same token.
            const char p = lower ? 'p' : 'P';
            // "AP" uses two characters, a lone "A" one. A run such as "AA" is therefore read as
            // two tokens.
            if (i + 1 < qtTimeFormat.size() && qtTimeFormat[i + 1] == p) {
                i += 2;
                continue;
            }
            i += 1;
            continue;
        } else if (seen == Seen::Hour) {
            // Unquoted runs after the hour build the separator, so "H.mm" gives ".".
            between.append(qtTimeFormat.substr(i, run));
        }
        i += run;
    }
    return style;
}

std::string longTimeText(const ClockReading& clock, const TimeStyle& style) {
    int hour = clock.hour;
    if (style.twelveHour) {
        // Hour 0 becomes 12 and 13 becomes 1. The designator below still uses the 0..23 hour, so
        // 12 gets pm.
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    std::string text = style.leadingZeroHour ? TwoDigits(hour) : std::to_string(hour);
    text += style.separator;
    text += TwoDigits(clock.minute);
    text += style.separator;
    text += TwoDigits(clock.second);
    if (style.twelveHour) {
        text += ' ';
        text += clock.hour < 12 ? style.am : style.pm;
    }
    return text;
}

std::string timeStamp(std::string_view dateText, std::string_view timeText) {
    std::string stamp;
    stamp.reserve(dateText.size() + timeText.size() + 2);
    stamp += dateText;
    stamp += ' ';
    stamp += timeText;
    stamp += ' ';
    return stamp;
}

}  // namespace kv517::report
