// The line itself: wired-AND, resets, and the ROM-command layer of devices.

#include "adapter/bus/bus.h"

#include <gtest/gtest.h>

#include "adapter/bus/ds18x20.h"
#include "support/case_name.h"

namespace kv517::bus {
namespace {

// Drives a fixed byte and counts the resets it sees.
class FixedDevice : public Device {
  public:
    // Ignores what the master sends: touchByte always returns drive_, and reset always returns the
    // presence flag given at construction.
    FixedDevice(std::uint8_t drive, bool presence) : drive_(drive), presence_(presence) {}
    bool reset() override {
        ++resets;
        return presence_;
    }
    std::uint8_t touchByte(std::uint8_t) override { return drive_; }
    // Public so a test can check that each device saw exactly one reset.
    int resets = 0;

  private:
    std::uint8_t drive_;
    bool presence_;
};

TEST(Bus, LineIsTheWiredAndOfMasterAndDevices) {
    Bus bus;
    // With no device attached, the master's own byte comes back unchanged.
    EXPECT_EQ(bus.touchByte(0xA5), 0xA5);
    bus.attach(std::make_shared<FixedDevice>(0xF0, true));
    bus.attach(std::make_shared<FixedDevice>(0x3F, true));
    // 0xFF & 0xF0 & 0x3F = 0x30: every zero bit that any device drives pulls that bit of the line
    // low.
    EXPECT_EQ(bus.touchByte(0xFF), 0x30);
    // 0x0F & 0xF0 & 0x3F = 0x00.
    EXPECT_EQ(bus.touchByte(0x0F), 0x00);
    bus.setShorted(true);
    // A short holds every bit low, whatever the master and the devices drive.
    EXPECT_EQ(bus.touchByte(0xFF), 0x00);
}

struct ResetCase {
    const char* name;
    std::vector<bool> presences;
    bool shorted;
    ResetResult expected;
};

class BusReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(BusReset, ReportsPresenceAndResetsEveryDevice) {
    const ResetCase& c = GetParam();
    Bus bus;
    std::vector<std::shared_ptr<FixedDevice>> devices;
    for (bool presence : c.presences) {
        devices.push_back(std::make_shared<FixedDevice>(0xFF, presence));
        bus.attach(devices.back());
    }
    bus.setShorted(c.shorted);
    EXPECT_EQ(bus.reset(), c.expected);
    // Every device is reset exactly once even when the line is shorted or no device answers, so
    // reset does not stop early.
    for (const auto& device : devices) EXPECT_EQ(device->resets, 1);
}

// These cases show that Short outranks presence and that a single answering device is enough for
// Presence.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusReset,
    ::testing::Values(ResetCase{"Empty", {}, false, ResetResult::NoPresence},
                      ResetCase{
                          "SilentDevicesOnly", {false, false}, false, ResetResult::NoPresence},
                      ResetCase{"OneOfTwoAnswers", {false, true}, false, ResetResult::Presence},
                      ResetCase{"ShortedWithDevices", {true}, true, ResetResult::Short},
                      ResetCase{"ShortedEmpty", {}, true, ResetResult::Short}),
    kv517::test::CaseName());

TEST(Bus, DetachRemovesOnlyThatDevice) {
    Bus bus;
    auto low = std::make_shared<FixedDevice>(0x00, true);
    bus.attach(low);
    bus.attach(std::make_shared<FixedDevice>(0xFF, false));
    // Only the device that answered presence is removed, so NoPresence afterwards shows that the
    // right one left.
    bus.detach(low.get());
    EXPECT_EQ(bus.devices().size(), 1u);
    EXPECT_EQ(bus.reset(), ResetResult::NoPresence);
    bus.detachAll();
    EXPECT_TRUE(bus.devices().empty());
}

// Two sensors on one line, as the program's bus has them.
class RomLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        // These raw values reach the scratchpad only on Convert T; until then the sensors read
        // their power-on values.
        first->setRawTemperature(0x01, 0x91);
        second->setRawTemperature(0x00, 0x32);
        bus.attach(first);
        bus.attach(second);
    }
    // The ASSERT leaves only this helper on failure, and the test goes on.
    void matchRom(const RomCode& rom) {
        ASSERT_EQ(bus.reset(), ResetResult::Presence);
        bus.touchByte(kv517::kMatchRom);
        for (std::uint8_t byte : rom) bus.touchByte(byte);
    }
    std::uint8_t readByte() { return bus.touchByte(0xFF); }

    Bus bus;
    std::shared_ptr<Ds18b20> first = std::make_shared<Ds18b20>(makeRom(kFamilyDs18b20, 1));
    std::shared_ptr<Ds18s20> second = std::make_shared<Ds18s20>(makeRom(kFamilyDs18s20, 2));
};

TEST_F(RomLayer, MatchRomSelectsExactlyTheAddressedDevice) {
    // Both orders are tried, so selection cannot depend on the order of attaching.
    for (const auto& [selected, other] :
         {std::pair<Ds18x20*, Ds18x20*>{first.get(), second.get()}, {second.get(), first.get()}}) {
        // Captured rather than assumed to be 0, because in the second iteration first has already
        // converted once.
        const int otherConversions = other->conversions();
        matchRom(selected->rom());
        EXPECT_TRUE(selected->selected());
        EXPECT_FALSE(other->selected());
        bus.touchByte(kv517::kConvertT);
        EXPECT_EQ(selected->conversions(), 1);
        EXPECT_EQ(other->conversions(), otherConversions);
    }
    matchRom(first->rom());
    bus.touchByte(kv517::kReadScratchpad);
    for (std::uint8_t expected : first->scratchpad()) EXPECT_EQ(readByte(), expected);
}

TEST_F(RomLayer, CodeDifferingOnlyInCrcSelectsNobody) {
    RomCode almost = first->rom();
    // Byte 7 is the CRC byte, so only the check byte differs.
    almost[7] ^= 0x01;
    matchRom(almost);
    EXPECT_FALSE(first->selected());
    bus.touchByte(kv517::kReadScratchpad);
    // A device that is not selected leaves the line high, so every read returns 0xFF.
    EXPECT_EQ(readByte(), 0xFF);
}

TEST_F(RomLayer, ResetDropsASelection) {
    matchRom(first->rom());
    ASSERT_TRUE(first->selected());
    bus.reset();
    EXPECT_FALSE(first->selected());
    bus.touchByte(kv517::kReadScratchpad);  // taken as a ROM command
    EXPECT_EQ(readByte(), 0xFF);
}

TEST_F(RomLayer, ReadRomAndSkipRomServeASingleDevice) {
    // Read ROM needs a single device, since every attached device would drive its own code at the
    // same time.
    bus.detach(second.get());
    bus.reset();
    bus.touchByte(kv517::kReadRom);
    for (std::uint8_t expected : first->rom()) EXPECT_EQ(readByte(), expected);
    // Read ROM also selects the device it served.
    EXPECT_TRUE(first->selected());

    bus.reset();
    bus.touchByte(kv517::kSkipRom);
    bus.touchByte(kv517::kReadScratchpad);
    EXPECT_EQ(readByte(), 0x50);  // power-on reading, no conversion yet
}

TEST_F(RomLayer, SilenceBeforeFirstResetAndAlarmSearchLeaveTheLineHigh) {
    for (std::uint8_t rom : first->rom()) EXPECT_EQ(bus.touchByte(rom), rom);  // no reset yet
    EXPECT_TRUE(bus.touchBit(true));
    bus.reset();
    // Neither sensor answers the alarm-search command named by this test, so the line stays high
    // through eight bytes.
    bus.touchByte(0xEC);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(readByte(), 0xFF);
}

// Search ROM slot by slot: the devices drive bit and complement, wired-AND;
// a direction sends the other device out and the last one standing is selected.
TEST_F(RomLayer, SearchTripletsFollowOneDeviceToItsSelection) {
    bus.reset();
    bus.touchByte(kv517::kSearchRom);
    // Family 0x28 and 0x10 differ first at bit 3: 0x28 has it set.
    for (int i = 0; i < 3; ++i) {
        // Both devices show 0 here with complement 1, so the direction follows the bit and ignores
        // the preference of 1.
        const adapter::Triplet seen = bus.triplet(true);
        EXPECT_FALSE(seen.bit);
        EXPECT_TRUE(seen.complement);
        EXPECT_FALSE(seen.direction);
    }
    // Bit and complement are both 0, so the devices disagree; the preference of 1 picks the 0x28
    // device, and the 0x10 device drops out.
    const adapter::Triplet split = bus.triplet(true);
    EXPECT_FALSE(split.bit);
    EXPECT_FALSE(split.complement);
    EXPECT_TRUE(split.direction);
    // Only the first sensor is left, so its single answer forces the direction against the
    // opposite preference in every remaining slot.
    for (int i = 4; i < 64; ++i) {
        const bool romBit = (first->rom()[i / 8] >> (i % 8)) & 1;
        const adapter::Triplet seen = bus.triplet(!romBit);  // preference overruled
        EXPECT_EQ(seen.bit, romBit) << i;
        EXPECT_EQ(seen.complement, !romBit) << i;
    }
    // After 64 slots the remaining device is selected and takes function commands directly.
    EXPECT_TRUE(first->selected());
    EXPECT_FALSE(second->selected());
    bus.touchByte(kv517::kReadScratchpad);
    EXPECT_EQ(readByte(), first->scratchpad()[0]);
}

TEST_F(RomLayer, BytesDuringASearchAreEightSlots) {
    bus.detach(second.get());
    bus.reset();
    bus.touchByte(kv517::kSearchRom);
    // Bit 0 of 0x28 is 0: slots read 0, 1, then a written 0 keeps the device in.
    EXPECT_EQ(bus.touchByte(0xFB) & 0x07, 0x02);
    // With the line shorted, a written 1 still reads back 0.
    bus.setShorted(true);
    EXPECT_FALSE(bus.touchBit(true));
}

}  // namespace
}  // namespace kv517::bus
