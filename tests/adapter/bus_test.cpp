// The line itself: wired-AND, resets, and the ROM-command layer of devices.

#include "adapter/bus/bus.h"

#include <gtest/gtest.h>

#include "adapter/bus/ds18x20.h"

namespace kv517::bus {
namespace {

// Drives a fixed byte and counts the resets it sees.
class FixedDevice : public Device {
  public:
    FixedDevice(std::uint8_t drive, bool presence) : drive_(drive), presence_(presence) {}
    bool reset() override {
        ++resets;
        return presence_;
    }
    std::uint8_t touchByte(std::uint8_t) override { return drive_; }
    int resets = 0;

  private:
    std::uint8_t drive_;
    bool presence_;
};

TEST(Bus, LineIsTheWiredAndOfMasterAndDevices) {
    Bus bus;
    EXPECT_EQ(bus.touchByte(0xA5), 0xA5);
    bus.attach(std::make_shared<FixedDevice>(0xF0, true));
    bus.attach(std::make_shared<FixedDevice>(0x3F, true));
    EXPECT_EQ(bus.touchByte(0xFF), 0x30);
    EXPECT_EQ(bus.touchByte(0x0F), 0x00);
    bus.setShorted(true);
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
    for (const auto& device : devices) EXPECT_EQ(device->resets, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusReset,
    ::testing::Values(ResetCase{"Empty", {}, false, ResetResult::NoPresence},
                      ResetCase{
                          "SilentDevicesOnly", {false, false}, false, ResetResult::NoPresence},
                      ResetCase{"OneOfTwoAnswers", {false, true}, false, ResetResult::Presence},
                      ResetCase{"ShortedWithDevices", {true}, true, ResetResult::Short},
                      ResetCase{"ShortedEmpty", {}, true, ResetResult::Short}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bus, DetachRemovesOnlyThatDevice) {
    Bus bus;
    auto low = std::make_shared<FixedDevice>(0x00, true);
    bus.attach(low);
    bus.attach(std::make_shared<FixedDevice>(0xFF, false));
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
        first->setRawTemperature(0x01, 0x91);
        second->setRawTemperature(0x00, 0x32);
        bus.attach(first);
        bus.attach(second);
    }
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
    for (const auto& [selected, other] :
         {std::pair<Ds18x20*, Ds18x20*>{first.get(), second.get()}, {second.get(), first.get()}}) {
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
    almost[7] ^= 0x01;
    matchRom(almost);
    EXPECT_FALSE(first->selected());
    bus.touchByte(kv517::kReadScratchpad);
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
    bus.detach(second.get());
    bus.reset();
    bus.touchByte(kv517::kReadRom);
    for (std::uint8_t expected : first->rom()) EXPECT_EQ(readByte(), expected);
    EXPECT_TRUE(first->selected());

    bus.reset();
    bus.touchByte(kv517::kSkipRom);
    bus.touchByte(kv517::kReadScratchpad);
    EXPECT_EQ(readByte(), 0x50);  // power-on reading, no conversion yet
}

TEST_F(RomLayer, SearchRomAndSilenceBeforeFirstResetLeaveTheLineHigh) {
    for (std::uint8_t rom : first->rom()) EXPECT_EQ(bus.touchByte(rom), rom);  // no reset yet
    bus.reset();
    bus.touchByte(kv517::kSearchRom);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(readByte(), 0xFF);
}

}  // namespace
}  // namespace kv517::bus
