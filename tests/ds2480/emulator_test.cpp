// The emulator answers byte for byte as the chip would, fed the bytes a host
// sends after opening the port.

#include "tools/ds2480emu/emulator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "tools/ds2480emu/sensors.h"

using kv517::ds2480emu::Ds2480Emulator;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Sensors attaches both default sensors, Empty attaches none, and Shorted attaches both and then
// shorts the bus.
enum class BusState { Sensors, Empty, Shorted };

struct EmuCase {
    const char* name;
    BusState bus;
    Bytes in;
    Bytes out;
};

// Makes gtest print a failing case by its name instead of a byte dump of the struct.
void PrintTo(const EmuCase& c, std::ostream* os) { *os << c.name; }

// Takes head by value so that a braced list can be passed in, and returns it with the eight ROM
// bytes appended.
Bytes withRom(Bytes head, const kv517::RomCode& rom) {
    head.insert(head.end(), rom.begin(), rom.end());
    return head;
}

// The ROM of the first default sensor, which is what the selection cases send.
const auto kRom = kv517::ds2480emu::defaultB20Rom();

class Ds2480Emu : public ::testing::TestWithParam<EmuCase> {};

}  // namespace

// The whole input is fed in one call, and the replies are compared as one sequence.
TEST_P(Ds2480Emu, Answers) {
    const EmuCase& c = GetParam();
    kv517::bus::Bus bus;
    if (c.bus != BusState::Empty)
        kv517::ds2480emu::attachSensors(bus, kRom, kv517::ds2480emu::defaultS20Rom());
    // Called for every case, so only the Shorted state leaves the bus shorted.
    bus.setShorted(c.bus == BusState::Shorted);
    Ds2480Emulator emu(bus);
    Bytes out;
    emu.feed(c.in, out);
    EXPECT_EQ(out, c.out);
}

// The first 0xC1 after power-up gets no reply, so every input here begins with it and every output
// lacks an answer to it. In data mode bytes are echoed, while 0xE1 and 0xE3 themselves produce no
// reply.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Ds2480Emu,
    ::testing::Values(
        EmuCase{"TimingByteThenDetect",
                BusState::Sensors,
                {0xC1, 0x17, 0x45, 0x5B, 0x0F, 0x91},
                {0x16, 0x44, 0x5A, 0x00, 0x93}},
        EmuCase{
            "ConfigReadsBackWhatWasWritten", BusState::Sensors, {0xC1, 0x45, 0x09}, {0x44, 0x04}},
        EmuCase{"SecondResetAnswers", BusState::Sensors, {0xC1, 0xC1}, {0xCD}},
        EmuCase{"EmptyBus", BusState::Empty, {0xC1, 0xC1}, {0xCF}},
        EmuCase{"ShortedBus", BusState::Shorted, {0xC1, 0xC1, 0x91}, {0xCC, 0x90}},
        EmuCase{"MatchRomEchoes", BusState::Sensors, withRom({0xC1, 0xC1, 0xE1, 0x55}, kRom),
                withRom({0xCD, 0x55}, kRom)},
        // Convert T then Read Scratchpad: LSB 0x91, MSB 0x01 of 25.0625 degC.
        EmuCase{"ReadsScratchpad", BusState::Sensors,
                [] {
                    Bytes in = withRom({0xC1, 0xC1, 0xE1, 0x55}, kRom);
                    Bytes again = withRom({0x44, 0xE3, 0xC1, 0xE1, 0x55}, kRom);
                    in.insert(in.end(), again.begin(), again.end());
                    in.insert(in.end(), {0xBE, 0xFF, 0xFF});
                    return in;
                }(),
                [] {
                    Bytes out = withRom({0xCD, 0x55}, kRom);
                    Bytes again = withRom({0x44, 0xCD, 0x55}, kRom);
                    out.insert(out.end(), again.begin(), again.end());
                    out.insert(out.end(), {0xBE, 0x91, 0x01});
                    return out;
                }()},
        // A doubled 0xE3 is one data byte: one reply, still in data mode.
        EmuCase{
            "EscapedCommandCode", BusState::Empty, {0xC1, 0xE1, 0xE3, 0xE3, 0x12}, {0xE3, 0x12}},
        EmuCase{"CommandModeAgain", BusState::Empty, {0xC1, 0xE1, 0x12, 0xE3, 0x0F}, {0x12, 0x00}},
        EmuCase{"UnknownCommandsIgnored",
                BusState::Empty,
                {0xC1, 0xF1, 0xB1, 0xA1, 0xEF, 0x00, 0x0F},
                {0x00}}),
    kv517::test::CaseName());

// The first 0xC1 is taken as the power-up byte and answered with nothing, so out holds only the
// reply to the second reset.
TEST(Ds2480EmuFaults, NoPresenceAndGarbage) {
    kv517::bus::Bus bus;
    kv517::ds2480emu::attachSensors(bus, kRom, kv517::ds2480emu::defaultS20Rom());
    Ds2480Emulator emu(bus);
    Bytes out;
    emu.feed(Bytes{0xC1}, out);
    emu.setNoPresence(true);
    emu.feed(Bytes{0xC1}, out);
    // With no presence set, a reset reports an empty bus even though both sensors are attached.
    EXPECT_EQ(out, (Bytes{0xCF}));

    emu.setNoPresence(false);
    emu.setGarbage(true);
    out.clear();
    // The power-up byte is already consumed, so this sequence needs no leading 0xC1; its final
    // reset would normally answer presence.
    const Bytes detect{0x17, 0x45, 0x5B, 0x0F, 0x91, 0xC1};
    emu.feed(detect, out);
    const Bytes truth{0x16, 0x44, 0x5A, 0x00, 0x93, 0xCD};
    ASSERT_EQ(out.size(), truth.size());
    // Garbage keeps one reply for each byte but changes every reply byte.
    for (std::size_t i = 0; i < truth.size(); ++i) EXPECT_NE(out[i], truth[i]) << i;
}

TEST(Ds2480EmuFaults, PowerUpTakesTheTimingByteAgain) {
    kv517::bus::Bus bus;
    Ds2480Emulator emu(bus);
    Bytes out;
    // 0xE1 switches to data mode, so the emulator is mid-transaction when power returns.
    emu.feed(Bytes{0xC1, 0x17, 0xE1, 0x00}, out);
    ASSERT_TRUE(emu.dataMode());
    emu.powerUp();
    EXPECT_FALSE(emu.dataMode());
    // config(1) is back to 0 after powerUp.
    EXPECT_EQ(emu.config(1), 0);
    out.clear();
    emu.feed(Bytes{0xC1, 0xC1}, out);
    // After power-up the first 0xC1 is again swallowed, so two resets give one reply.
    EXPECT_EQ(out, (Bytes{0xCF}));
}

// Whatever a host sends, the emulator answers at most one byte per byte.
TEST(Ds2480EmuFaults, AnyInputIsAnsweredWithoutFault) {
    kv517::bus::Bus bus;
    kv517::ds2480emu::attachSensors(bus, kRom, kv517::ds2480emu::defaultS20Rom());
    Ds2480Emulator emu(bus);
    // A fixed seed makes each run feed the same 12800 bytes, so any failure can be repeated.
    std::mt19937 rng(2480);
    for (int round = 0; round < 200; ++round) {
        Bytes in(64), out;
        for (auto& b : in) b = static_cast<std::uint8_t>(rng());
        emu.feed(in, out);
        EXPECT_LE(out.size(), in.size());
        // powerUp in rounds 0, 50, 100 and 150 puts the emulator back in its power-up state, so
        // the swallowed first byte and the command-mode start are exercised again under random
        // input.
        if (round % 50 == 0) emu.powerUp();
    }
}
