/*
 * Checks that fixedText turns a double into text with exactly two decimals and the separator the
 * caller passes. The table pins the rounding: halves go away from zero, judged on the exact binary
 * value, so a float just below a half rounds down. From 1000 up only five significant digits are
 * kept and the rest are written as zeros. NaN and the infinities come out as names, huge values
 * keep every integer digit, and the C library's locale never changes the separator.
 */
#include "report/fixed_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "support/case_name.h"

namespace kv517::report {
namespace {

// One table row: the value, the separator passed to fixedText and the exact text expected back;
// name is only the printed case name.
struct FixedCase {
    const char* name;
    double value;
    const char* separator;
    const char* text;
};

class FixedTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTest, WritesTwoDecimals) {
    const FixedCase& c = GetParam();
    // Exact text comparison, so a stray sign on a rounded zero or a missing trailing zero fails
    // the case.
    EXPECT_EQ(fixedText(c.value, c.separator), c.text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Readings, FixedTextTest,
    testing::Values(
        // Halves go away from zero, decided on the exact decimal form.
        FixedCase{"EighthRoundsUp", 0.125, ".", "0.13"},
        FixedCase{"NegativeHalfRoundsAway", -10.125, ".", "-10.13"},
        FixedCase{"SixteenthCut", 25.0625, ".", "25.06"},
        FixedCase{"SmallSixteenthCut", 0.0625, ".", "0.06"},
        FixedCase{"FloatJustBelowHalf", static_cast<double>(50.225f), ".", "50.22"},
        FixedCase{"FloatJustBelowHalfLow", static_cast<double>(13.775f), ".", "13.77"},
        FixedCase{"FloatJustAboveHalf", 77.11250305175781, ".", "77.11"},
        FixedCase{"FloatEighthFahrenheit", 32.224998474121094, ".", "32.22"},
        FixedCase{"NegativeFloat", static_cast<double>(-13.1125f), ".", "-13.11"},
        // Five significant digits win from 1000 on.
        FixedCase{"FourIntegerDigits", 3839.9375, ".", "3839.90"},
        FixedCase{"FailureValueFahrenheit", static_cast<double>(-1766.2f), ".", "-1766.20"},
        FixedCase{"FailureValueCelsius", -999.0, ".", "-999.00"},
        FixedCase{"CarryIntoThousands", 999.995, ".", "1000.00"},
        FixedCase{"CarryIntoFiveDigits", 9999.95, ".", "10000.00"},
        FixedCase{"CarryIntoSixDigits", 99999.5, ".", "100000.00"},
        FixedCase{"SixIntegerDigits", 123456.7, ".", "123460.00"},
        // Integer digit, sign and zero.
        FixedCase{"Half", 0.5, ".", "0.50"},
        FixedCase{"NegativeHalf", -0.5, ".", "-0.50"},
        FixedCase{"Whole", 85.0, ".", "85.00"},
        FixedCase{"Zero", 0.0, ".", "0.00"},
        FixedCase{"NegativeZero", -0.0, ".", "0.00"},
        FixedCase{"NegativeRoundsToZero", -0.004, ".", "0.00"},
        FixedCase{"NegativeHalfHundredth", -0.005, ".", "-0.01"},
        FixedCase{"Tiny", 1e-300, ".", "0.00"},
        // The separator is the caller's.
        FixedCase{"Comma", 23.5, ",", "23,50"},
        FixedCase{"NegativeComma", -0.5, ",", "-0,50"},
        FixedCase{"MultiByteSeparator", 1.25, "\331\253", "1\331\25325"}),
    kv517::test::CaseName());
// clang-format on

TEST(FixedTextSpecial, NotANumberAndInfinitiesAreNamed) {
    // These values would otherwise have no digits to round; the sign is kept only for the negative
    // infinity.
    EXPECT_EQ(fixedText(std::numeric_limits<double>::quiet_NaN(), "."), "NAN");
    EXPECT_EQ(fixedText(std::numeric_limits<double>::infinity(), "."), "INF");
    EXPECT_EQ(fixedText(-std::numeric_limits<double>::infinity(), "."), "-INF");
}

TEST(FixedTextSpecial, HugeValuesKeepEveryIntegerDigit) {
    const std::string text = fixedText(-1e300, ".");
    // Sign, the leading 1, 300 more integer digits and ".00": 2 + 300 + 3 characters, so no digit
    // is dropped or written in exponent form.
    EXPECT_EQ(text.size(), std::string("-1").size() + 300 + 3);
    EXPECT_EQ(text.substr(0, 2), "-1");
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

// The program runs with the user's locale set; the separator must still be
// the one passed in and not the C library's.
TEST(FixedTextSpecial, IgnoresTheProcessLocale) {
    // setlocale returns a pointer to storage that the next call may overwrite, so the current
    // locale name is copied first.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Either German name is enough; both use a comma as the decimal separator, which is what the
    // check must not pick up.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE")) {
        GTEST_SKIP() << "no German locale installed";
    }
    const std::string text = fixedText(23.5, ".");
    // The locale is put back before the check so that a failing expectation cannot leave it set
    // for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "23.50");
}

}  // namespace
}  // namespace kv517::report
