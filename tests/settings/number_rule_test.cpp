/*
 * Checks convertNumber and parseNumber against one table of texts. The table covers decimal
 * numbers with an optional sign and leading spaces, `$` hexadecimal of up to eight significant
 * digits, and texts that are not numbers. For each row, convertNumber must give the value and the
 * position where conversion stopped, and parseNumber must give the same value or nothing. CaseName
 * shows each case under its row's name.
 */
#include "settings/number_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_name.h"

namespace kv517::settings {
namespace {

struct NumberCase {
    const char* name;
    std::string text;
    // Empty where the text is not a number.
    std::optional<std::int32_t> value;
    // Otherwise the 1-based position where conversion stopped: "7a" stops at 2, the letter, while
    // "" and "   " stop one past their end, at 1 and 4.
    std::int32_t errorPos;  // 0 for a number
};

class NumberRule : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRule, ConvertsOrStopsAtTheRightPlace) {
    const NumberCase& c = GetParam();
    // Starts at neither 0 nor any expected position, so a convertNumber that never sets it fails
    // every row.
    std::int32_t errorPos = -99;
    const std::int32_t value = convertNumber(c.text, errorPos);
    EXPECT_EQ(errorPos, c.errorPos);
    // A text that is not a number converts to 0.
    EXPECT_EQ(value, c.value.value_or(0));
    EXPECT_EQ(parseNumber(c.text), c.value);
}

// Eight hex digits fill all 32 bits, so "$FFFFFFFF" is -1 and "$80000000" the smallest value.
// Zeros after `$` do not count towards the eight, while a ninth significant digit stops conversion
// on itself: position 10 in "$100000000". The smallest value is written -2147483647 - 1 so that it
// stays an int32 literal.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberRule,
    ::testing::Values(NumberCase{"Decimal", "30", 30, 0}, NumberCase{"PlusSign", "+0012", 12, 0},
                      NumberCase{"MinusZero", "-0", 0, 0}, NumberCase{"LeadingSpaces", "  7", 7, 0},
                      NumberCase{"Largest", "2147483647", 2147483647, 0},
                      NumberCase{"Smallest", "-2147483648", -2147483647 - 1, 0},
                      NumberCase{"ManyLeadingZeros", "000000000000000000000001", 1, 0},
                      NumberCase{"Hex", "$10", 16, 0}, NumberCase{"HexLowerCase", "$1e", 30, 0},
                      NumberCase{"HexAllOnes", "$FFFFFFFF", -1, 0},
                      NumberCase{"HexSignBit", "$80000000", -2147483647 - 1, 0},
                      NumberCase{"HexLeadingZerosFree", "$000000000FFFFFFFF", -1, 0},
                      NumberCase{"HexAfterSpaces", "  $7F", 127, 0},
                      // Not numbers: where conversion stopped.
                      NumberCase{"Empty", "", std::nullopt, 1},
                      NumberCase{"OnlySpaces", "   ", std::nullopt, 4},
                      NumberCase{"LoneSign", "+", std::nullopt, 2},
                      NumberCase{"LoneMinus", "-", std::nullopt, 2},
                      NumberCase{"LoneDollar", "$", std::nullopt, 2},
                      NumberCase{"TooLarge", "2147483648", std::nullopt, 10},
                      NumberCase{"TooSmall", "-2147483649", std::nullopt, 11},
                      NumberCase{"FarTooLarge", "99999999999999999999", std::nullopt, 10},
                      NumberCase{"NineHexDigits", "$100000000", std::nullopt, 10},
                      NumberCase{"CStyleHex", "0x10", std::nullopt, 2},
                      NumberCase{"TrailingLetter", "7a", std::nullopt, 2},
                      NumberCase{"TrailingBlank", "7 ", std::nullopt, 2},
                      NumberCase{"TabIsNotABlank", "\t7", std::nullopt, 1},
                      NumberCase{"BlankAfterSign", "- 5", std::nullopt, 2},
                      NumberCase{"SignBeforeDollar", "-$10", std::nullopt, 2},
                      NumberCase{"BadHexDigit", "$0G", std::nullopt, 3},
                      NumberCase{"HexExponentLooksDecimal", "1E", std::nullopt, 2},
                      NumberCase{"Placeholder", "you must put number here", std::nullopt, 1},
                      NumberCase{"NulByte",
                                 std::string("1\0"
                                             "2",
                                             3),
                                 std::nullopt, 2}),
    kv517::test::CaseName());

}  // namespace
}  // namespace kv517::settings
