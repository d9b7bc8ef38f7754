/*
 * Checks that timeStyleFromFormat turns a locale format string and two designator strings into a
 * style that longTimeText uses to render a ClockReading, and that timeStamp joins a date text and
 * a time text. Each TimeCase pairs a format and a clock reading with the exact text expected. The
 * two separate tests cover upper-casing of supplied designators and the trailing space of a stamp.
 */
#include "report/time_stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace kv517::report {
namespace {

struct TimeCase {
    const char* name;
    const char* format;
    // Fields run year, month, day, hour, minute, second, as the case values show; {2024, 3, 14,
    // 14, 5, 0} renders as 14:05:00.
    ClockReading clock;
    const char* text;
};

class LongTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(LongTimeTest, FollowsTheLocaleFormat) {
    const TimeCase& c = GetParam();
    // The designators are always AM and PM here, so the lower-case case shows that the ap token,
    // not the strings passed, sets the case of the output.
    EXPECT_EQ(longTimeText(c.clock, timeStyleFromFormat(c.format, "AM", "PM")), c.text);
}

// In these cases H and HH give the 24-hour value without and with padding. h and hh give the
// 12-hour value, where hour 0 reads 12 and 12 stays 12. AP and ap give the designator, quoted text
// is copied, and a trailing t together with its blank adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Locales, LongTimeTest,
    testing::Values(
        TimeCase{"EnGb", "HH:mm:ss t", {2024, 3, 14, 14, 5, 0}, "14:05:00"},
        TimeCase{"EnGbMorning", "HH:mm:ss t", {2024, 3, 14, 7, 5, 9}, "07:05:09"},
        TimeCase{"EnGbMidnight", "HH:mm:ss t", {2024, 3, 14, 0, 0, 1}, "00:00:01"},
        TimeCase{"NoLeadingZero", "H:mm:ss t", {2024, 3, 14, 7, 5, 9}, "7:05:09"},
        TimeCase{"DotSeparator", "HH.mm.ss", {2024, 3, 14, 9, 41, 7}, "09.41.07"},
        TimeCase{"QuotedSeparator", "HH'h'mm'h'ss", {2024, 3, 14, 9, 41, 7}, "09h41h07"},
        TimeCase{"EnUsAfterMidnight", "h:mm:ss AP t", {2024, 3, 14, 0, 5, 0}, "12:05:00 AM"},
        TimeCase{"EnUsMorning", "h:mm:ss AP t", {2024, 3, 14, 9, 5, 0}, "9:05:00 AM"},
        TimeCase{"EnUsNoon", "h:mm:ss AP t", {2024, 3, 14, 12, 30, 0}, "12:30:00 PM"},
        TimeCase{"EnUsEvening", "h:mm:ss AP t", {2024, 3, 14, 23, 59, 59}, "11:59:59 PM"},
        TimeCase{"EnUsNarrowSpace",
                 "h:mm:ss\u202f"
                 "AP t",
                 {2024, 3, 14, 13, 0, 0},
                 "1:00:00 PM"},
        TimeCase{"LowerCaseDesignator", "hh:mm:ss ap", {2024, 3, 14, 13, 2, 3}, "01:02:03 pm"},
        TimeCase{"DesignatorFirst", "AP h:mm:ss", {2024, 3, 14, 1, 2, 3}, "1:02:03 AM"}),
    kv517::test::CaseName());

TEST(TimeStyle, UpperCaseTokenRaisesTheLocaleDesignators) {
    const TimeStyle style = timeStyleFromFormat("h:mm:ss AP", "vorm.", "nachm.");
    // Upper-case AP raises whatever designators are supplied, so nachm. becomes NACHM.; hour 15 in
    // 12-hour form is 3.
    EXPECT_EQ(longTimeText({2024, 1, 1, 15, 0, 0}, style), "3:00:00 NACHM.");
    const TimeStyle twentyFour = timeStyleFromFormat("HH:mm:ss", "vorm.", "nachm.");
    // With no designator token in the format, the supplied designators never appear.
    EXPECT_EQ(longTimeText({2024, 1, 1, 15, 0, 0}, twentyFour), "15:00:00");
}

TEST(TimeStamp, DateSpaceTimeSpace) {
    const ClockReading clock{2024, 3, 14, 14, 5, 0};
    const std::string stamp =
        timeStamp("14/03/2024", longTimeText(clock, timeStyleFromFormat("HH:mm:ss t", "AM", "PM")));
    // The stamp is the date, one space, the time and one trailing space.
    EXPECT_EQ(stamp, "14/03/2024 14:05:00 ");
}

}  // namespace
}  // namespace kv517::report
