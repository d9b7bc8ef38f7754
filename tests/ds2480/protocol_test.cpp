// The DS2480B byte protocol from byte arrays: detection, reset replies and
// data-mode escaping.

#include "adapter/ds2480/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace p = kv517::ds2480::protocol;
using Bytes = std::vector<std::uint8_t>;

// The host sends these five bytes after the power-up byte; the emulator test feeds the same
// sequence.
TEST(Ds2480Protocol, DetectSequenceIsTheDatasheetOne) {
    const auto cmds = p::detectCommands();
    EXPECT_EQ(Bytes(cmds.begin(), cmds.end()), (Bytes{0x17, 0x45, 0x5B, 0x0F, 0x91}));
}

// ok tells whether detectRepliesOk must accept replies.
struct DetectCase {
    const char* name;
    Bytes replies;
    bool ok;
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class Ds2480Detect : public ::testing::TestWithParam<DetectCase> {};

// detectRepliesOk decides from the five reply bytes alone.
TEST_P(Ds2480Detect, ChecksEveryReply) {
    EXPECT_EQ(p::detectRepliesOk(GetParam().replies), GetParam().ok);
}

// Exactly five replies are needed, in order. A reply that merely echoes the command is rejected,
// as are all-ones bytes and a reset reply shifted in front. Some bits of a reply are free: 0x10
// passes where 0x16 does, and 0x90 where 0x93 does.
INSTANTIATE_TEST_SUITE_P(
    Replies, Ds2480Detect,
    ::testing::Values(DetectCase{"Typical", {0x16, 0x44, 0x5A, 0x00, 0x93}, true},
                      DetectCase{"BitReadsZero", {0x16, 0x44, 0x5A, 0x00, 0x90}, true},
                      DetectCase{"OtherValueSameParameter", {0x10, 0x44, 0x5A, 0x00, 0x93}, true},
                      DetectCase{"EchoWithBitZeroSet", {0x17, 0x44, 0x5A, 0x00, 0x93}, false},
                      DetectCase{"WrongParameter", {0x16, 0x54, 0x5A, 0x00, 0x93}, false},
                      DetectCase{"BaudNot9600", {0x16, 0x44, 0x5A, 0x02, 0x93}, false},
                      DetectCase{"BaudReplyBitZeroSet", {0x16, 0x44, 0x5A, 0x01, 0x93}, false},
                      DetectCase{"BitReplyHalves", {0x16, 0x44, 0x5A, 0x00, 0x92}, false},
                      DetectCase{"BitReplyOtherCommand", {0x16, 0x44, 0x5A, 0x00, 0x83}, false},
                      DetectCase{"ResetReplyFirst", {0xCD, 0x16, 0x44, 0x5A, 0x00}, false},
                      DetectCase{"LoopbackEcho", {0x17, 0x45, 0x5B, 0x0F, 0x91}, false},
                      DetectCase{"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
                      DetectCase{"TooShort", {0x16, 0x44, 0x5A, 0x00}, false},
                      DetectCase{"TooLong", {0x16, 0x44, 0x5A, 0x00, 0x93, 0x00}, false}),
    kv517::test::CaseName());

// Some bits of the reply byte are not checked: 0xC1 and 0xED count as presence just as 0xCD does,
// while 0x8D is not a reset reply at all.
TEST(Ds2480Protocol, ResetReplies) {
    struct Case {
        std::uint8_t reply;
        p::ResetReply expected;
    };
    const Case cases[] = {
        {0xCD, p::ResetReply::Presence},   {0xCE, p::ResetReply::AlarmingPresence},
        {0xCF, p::ResetReply::NoPresence}, {0xCC, p::ResetReply::Shorted},
        {0xC1, p::ResetReply::Presence},  // another chip revision
        {0xED, p::ResetReply::Presence},   {0x8D, p::ResetReply::NotAReset},
        {0x16, p::ResetReply::NotAReset},  {0x00, p::ResetReply::NotAReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(p::decodeResetReply(c.reply), c.expected);
    }
}

// Both 0xC1 and 0xC5 are resets, and both 0x91 and 0x81 are bit commands; a byte of one class is
// never taken for the other.
TEST(Ds2480Protocol, CommandClasses) {
    EXPECT_TRUE(p::isResetCommand(0xC1));
    EXPECT_TRUE(p::isResetCommand(0xC5));  // flexible speed
    EXPECT_FALSE(p::isResetCommand(0xE1));
    EXPECT_FALSE(p::isResetCommand(0x91));
    EXPECT_TRUE(p::isBitCommand(0x91));
    EXPECT_TRUE(p::isBitCommand(0x81));
    EXPECT_FALSE(p::isBitCommand(0xC1));
    EXPECT_FALSE(p::isBitCommand(0x17));
}

// Only 0xE3 is doubled in data mode, so the chip does not read it as the switch back to command
// mode. 0xE1, 0xC1 and 0xFF pass through unchanged, and empty input stays empty.
TEST(Ds2480Protocol, DataModeDoublesOnlyTheCommandCode) {
    struct Case {
        Bytes in, out;
    };
    const Case cases[] = {
        {{}, {}},
        {{0xE3}, {0xE3, 0xE3}},
        {{0x55, 0xE3, 0x01, 0xE3}, {0x55, 0xE3, 0xE3, 0x01, 0xE3, 0xE3}},
        {{0xE1, 0xC1, 0xFF}, {0xE1, 0xC1, 0xFF}},
    };
    for (const Case& c : cases) EXPECT_EQ(p::escapeData(c.in), c.out);
}
