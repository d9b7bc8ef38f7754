#pragma once

#include <string>
#include <string_view>

namespace kv517::report {

// One reading of the local clock; month 1..12, hour 0..23.
struct ClockReading {
    int year, month, day, hour, minute, second;
};

// How the locale writes the time of day.
struct TimeStyle {
    bool leadingZeroHour;
    bool twelveHour;
    std::string separator;  // between hour and minutes and between minutes and seconds
    std::string am;
    std::string pm;
};

// Derives the style from a Qt time format such as "HH:mm:ss t" or
// "h:mm:ss AP t". hh/HH ask for a leading zero. Any AM/PM token (AP, A, ap,
// a) outside quotes makes it a 12-hour clock; the lower-case tokens ask for
// the designators in lower case (ASCII letters only), as Qt writes them.
// The separator is the text between the hour and the minute token, with
// quotes removed; ":" when there is none. The time zone token is ignored.
TimeStyle timeStyleFromFormat(std::string_view qtTimeFormat, std::string am, std::string pm);

// Hour, separator, two-digit minutes, separator, two-digit seconds and, on
// the 12-hour clock (where 0 and 12 count as 12), a space and the designator.
std::string longTimeText(const ClockReading& clock, const TimeStyle& style);

// The report's time stamp: date, one space, time, one space.
std::string timeStamp(std::string_view dateText, std::string_view timeText);

}  // namespace kv517::report
