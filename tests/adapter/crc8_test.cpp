/*
 * Checks crc8 against known blocks, and checks that appending a block's CRC to the block makes the
 * CRC of the whole zero; the other tests use that property to verify ROM codes and scratchpads. It
 * also checks where makeRom puts the family, the serial and the CRC.
 */
#include "adapter/bus/crc8.h"

#include <gtest/gtest.h>

#include <vector>

#include "adapter/bus/ds18x20.h"
#include "support/case_name.h"

namespace kv517::bus {
namespace {

struct CrcCase {
    const char* name;
    std::vector<std::uint8_t> block;
    std::uint8_t crc;
};

class Crc8Test : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc8Test, MatchesPublishedValueAndBlockWithCrcSumsToZero) {
    const CrcCase& c = GetParam();
    EXPECT_EQ(crc8(c.block), c.crc);
    std::vector<std::uint8_t> withCrc = c.block;
    withCrc.push_back(c.crc);
    EXPECT_EQ(crc8(withCrc), 0);
}

INSTANTIATE_TEST_SUITE_P(
    DataSheetBlocks, Crc8Test,
    ::testing::Values(
        CrcCase{"Empty", {}, 0x00},
        CrcCase{"AppNoteRomCode", {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00}, 0xA2},
        CrcCase{"Ds18b20PowerOnScratchpad", {0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10}, 0x1C},
        CrcCase{
            "Ds18s20PowerOnScratchpad", {0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10}, 0x87}),
    kv517::test::CaseName());

TEST(MakeRom, PutsFamilyFirstAndAValidCrcLast) {
    // Serial bytes are stored least significant first in bytes 1 to 6: 0xF6 lands in byte 1 and
    // 0xA1 in byte 6.
    const RomCode rom = makeRom(kFamilyDs18b20, 0x0000A1B2C3D4E5F6ull);
    EXPECT_EQ(rom[0], 0x28);
    EXPECT_EQ(rom[1], 0xF6);
    EXPECT_EQ(rom[6], 0xA1);
    EXPECT_EQ(crc8(rom), 0);
}

}  // namespace
}  // namespace kv517::bus
