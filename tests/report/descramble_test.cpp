#include "report/descramble.h"

#include <gtest/gtest.h>

#include <string>

#include "report/credit.h"
#include "support/case_name.h"

namespace kv517::report {
namespace {

const std::string kError(kDescrambleError);

struct DescrambleCase {
    const char* name;
    std::string key;
    std::string scrambled;
    std::string result;
};

class DescrambleTest : public testing::TestWithParam<DescrambleCase> {};

TEST_P(DescrambleTest, SubtractsTheKey) {
    const DescrambleCase& c = GetParam();
    EXPECT_EQ(Descramble(c.key, c.scrambled), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescrambleTest,
    testing::Values(
        DescrambleCase{"EmptyText", "key", "", ""}, DescrambleCase{"EmptyTextEmptyKey", "", "", ""},
        // Equal characters cancel to a space.
        DescrambleCase{"SameCharacterGivesSpace", "a", "aaa", "   "},
        // One key character serves every position.
        DescrambleCase{"OneCharKey", "!", "BCD", "ABC"},
        // Position i uses key character (i mod L) + 1: second, third, ..., first.
        DescrambleCase{"KeyStartsAtSecondChar", "!\"#", "###", "! \""},
        // A text shorter than the key never reaches its first character.
        DescrambleCase{"ShortTextSkipsFirstKeyChar", "~!!!", "BC", "AB"},
        // Subtraction wraps round the 95 printable characters.
        DescrambleCase{"WrapsBelowSpace", "~", "!", "\""}, DescrambleCase{"Tilde", " ", "~", "~"},
        DescrambleCase{"LongestText", "!", std::string(255, '!'), std::string(255, ' ')},
        // Outside the limits the error text stands in for the result.
        DescrambleCase{"EmptyKey", "", "abc", kError},
        DescrambleCase{"ControlCharInText", "a", "a\tb", kError},
        DescrambleCase{"DeleteInText", "a", "a\x7f", kError},
        DescrambleCase{"HighByteInText", "a", "a\xe9", kError},
        DescrambleCase{"HighByteInKey", "\xe9", "abc", kError},
        DescrambleCase{"NulInKey", std::string("a\0b", 3), "abc", kError},
        DescrambleCase{"TextTooLong", "a", std::string(256, 'a'), kError},
        DescrambleCase{"KeyTooLong", std::string(256, 'a'), "abc", kError}),
    kv517::test::CaseName());

TEST(CreditLine, ReadsAsWritten) {
    EXPECT_EQ(creditLine(), "Logged by KV517, a 1-Wire temperature logger for Linux.");
}

}  // namespace
}  // namespace kv517::report
