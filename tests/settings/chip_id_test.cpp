/*
 * Tests the chip-id helpers. ChipIdValid judges an id text and reports the family-code message
 * through an optional callback. chipIdFirst16 cuts off text after the first 16 characters.
 * chipIdToRom and chipIdFromRom convert between the text and an 8-byte ROM array. chipIdToRom
 * reads the text in two-character pairs from the start and stores them from the last ROM byte
 * backwards, so the family code in the final pair lands in byte 0. A bad pair throws after the
 * earlier pairs are already stored.
 */
#include "settings/chip_id.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/keys.h"
#include "support/case_name.h"

namespace kv517::settings {
namespace {

using Rom = std::array<std::uint8_t, 8>;

TEST(ChipIdMessages, ReadAsTheUserSeesThem) {
    // Pins the exact texts shown to the user, word for word.
    EXPECT_STREQ(kFamilyCodeMessage, "Unsuitable tture sensor chip. Family code must end 10 or 28");
    EXPECT_STREQ(kFirstChipMessage,
                 "The chip id of the first chip is not valid. Must be 16 hex characters, and last "
                 "must be tture sensor family code.");
    EXPECT_STREQ(kSecondChipMessage,
                 "The chip id of the second chip is not valid. Must be 16 hex characters, and last "
                 "must be tture sensor family code.");
}

struct ValidCase {
    const char* name;
    std::string text;
    bool valid;
    bool familyMessage;
};

class ChipIdCheck : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ChipIdCheck, AcceptsOrRefusesWithTheFamilyMessageOnlyWhereItApplies) {
    const ValidCase& c = GetParam();
    std::vector<std::string> shown;
    // The sink collects every message ChipIdValid hands it, so the test checks both the number of
    // messages and their text.
    const bool valid = ChipIdValid(c.text, [&](const std::string& text) { shown.push_back(text); });
    EXPECT_EQ(valid, c.valid);
    // The family-code message appears once for most refusals. It never appears for accepted ids,
    // and it does not appear for the refused lower-case you case.
    EXPECT_EQ(shown, c.familyMessage ? std::vector<std::string>{kFamilyCodeMessage}
                                     : std::vector<std::string>{});
}

// As these cases show, validity depends on length and the last two characters of the first 16. Hex
// digits are not checked, and trailing text after the id is ignored. A text beginning with
// lower-case you is refused silently even with a valid family code, while capital You passes.
INSTANTIATE_TEST_SUITE_P(
    Identities, ChipIdCheck,
    ::testing::Values(ValidCase{"Ds18b20", "5E0000071C4A9B28", true, false},
                      ValidCase{"Ds18s20LowerCase", "a1000800ff3b2c10", true, false},
                      ValidCase{"FollowedByAComment", "5E0000071C4A9B28 spare sensor", true, false},
                      ValidCase{"HexDigitsNotChecked", "5E0000071C4A9G28", true, false},
                      ValidCase{"CapitalYouPassesHere", "You0000071C4A928", true, false},
                      ValidCase{"WrongFamily", "5E0000071C4A9B29", false, true},
                      ValidCase{"MissingKey", "xx", false, true},
                      ValidCase{"MissingKeyInCapitals", "XX", false, true},
                      ValidCase{"NewFilePlaceholder", kChipPlaceholder, false, true},
                      ValidCase{"YouWithFamilyCode", "you0000071C4A928", false, false},
                      ValidCase{"FifteenCharacters", "E0000071C4A9B28", false, true},
                      ValidCase{"Empty", "", false, true}),
    kv517::test::CaseName());

// A null sink still gives the plain false result for a refused id.
TEST(ChipIdCheck, WorksWithoutAMessageSink) { EXPECT_FALSE(ChipIdValid("xx", nullptr)); }

TEST(ChipIdFirst16, CutsLongTextsOnly) {
    EXPECT_EQ(chipIdFirst16("5E0000071C4A9B28 spare sensor"), "5E0000071C4A9B28");
    // A text of 16 characters or fewer comes back unchanged.
    EXPECT_EQ(chipIdFirst16("xx"), "xx");
}

struct RomCase {
    const char* name;
    const char* chipId;
    Rom rom;
};

class ChipIdConversion : public ::testing::TestWithParam<RomCase> {};

TEST_P(ChipIdConversion, GivesBusOrderFamilyCodeFirst) {
    Rom rom{};
    chipIdToRom(GetParam().chipId, rom);
    EXPECT_EQ(rom, GetParam().rom);
}

TEST_P(ChipIdConversion, AndBackInUpperCase) {
    std::string expected = chipIdFirst16(GetParam().chipId);
    // chipIdFromRom writes upper-case hex of the first 16 characters only, so the expected text is
    // cut and raised before the comparison.
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(chipIdFromRom(GetParam().rom), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Identities, ChipIdConversion,
    ::testing::Values(
        RomCase{"Ds18b20", "5E0000071C4A9B28", {0x28, 0x9B, 0x4A, 0x1C, 0x07, 0x00, 0x00, 0x5E}},
        RomCase{"LowerCase", "a1000800ff3b2c10", {0x10, 0x2C, 0x3B, 0xFF, 0x00, 0x08, 0x00, 0xA1}},
        RomCase{"LongerText",
                "5E0000071C4A9B28 spare",
                {0x28, 0x9B, 0x4A, 0x1C, 0x07, 0x00, 0x00, 0x5E}}),
    kv517::test::CaseName());

struct BadPairCase {
    const char* name;
    const char* chipId;
    const char* error;
    int pairsStored;
};

class ChipIdBadPair : public ::testing::TestWithParam<BadPairCase> {};

TEST_P(ChipIdBadPair, StopsThereKeepingEarlierBytes) {
    const BadPairCase& c = GetParam();
    // No stored byte of these ids equals 0xEE, so any byte still holding it was not written.
    const std::uint8_t untouched = 0xEE;
    Rom rom;
    rom.fill(untouched);
    try {
        chipIdToRom(c.chipId, rom);
        ADD_FAILURE() << "conversion succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.error);
    }
    // Every bad id shares its leading pairs with this one, so each stored byte must match the byte
    // at the same place here.
    const Rom full{0x28, 0x9B, 0x4A, 0x1C, 0x07, 0x00, 0x00, 0x5E};
    for (int byte = 0; byte < 8; ++byte) {
        SCOPED_TRACE(byte);
        // Pairs fill from byte 7 downwards, so n stored pairs occupy bytes 8-n to 7. For
        // ThirdPair, n is 2, so bytes 6 and 7 hold 0x00 and 0x5E.
        const bool stored = byte >= 8 - c.pairsStored;
        EXPECT_EQ(rom[byte], stored ? full[byte] : untouched);
    }
}

// The message quotes the failing pair after a $ sign. A pair cut short by the end of the text
// shows only what remains: '$' after three full pairs for CutShort, and '$0' for HalfPair.
INSTANTIATE_TEST_SUITE_P(
    Identities, ChipIdBadPair,
    ::testing::Values(
        BadPairCase{"ThirdPair", "5E00G0071C4A9B28", "'$G0' is not a valid integer value", 2},
        BadPairCase{"CapitalYou", "You0000071C4A928", "'$Yo' is not a valid integer value", 0},
        BadPairCase{"BlankInPair", "5E0000071C4A9B 8", "'$ 8' is not a valid integer value", 7},
        BadPairCase{"CutShort", "5E0000", "'$' is not a valid integer value", 3},
        BadPairCase{"HalfPair", "5E00000", "'$0' is not a valid integer value", 3}),
    kv517::test::CaseName());

}  // namespace
}  // namespace kv517::settings
