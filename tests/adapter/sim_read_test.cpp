// Whole sensor reads through the seven operations on the simulated bus, and
// the fault scenarios of its numbered ports.

#include <gtest/gtest.h>

#include "adapter/bus/crc8.h"
#include "adapter/bus/ds18x20.h"
#include "adapter/results.h"
#include "adapter/session_table.h"
#include "sim_fixture.h"
#include "support/case_name.h"

namespace kv517::test {
namespace {

namespace result = adapter::result;

struct FamilyCase {
    const char* name;
    std::uint8_t family;
    std::uint8_t msb;
    std::uint8_t lsb;
};

class SimRead : public SimTest, public ::testing::WithParamInterface<FamilyCase> {
  protected:
    // Builds a DS18B20 or DS18S20 model, chosen by the parameter's family, with the given serial,
    // and attaches it to that port's bus.
    std::shared_ptr<bus::Ds18x20> attach(std::int32_t port, std::uint64_t serial) {
        const kv517::RomCode rom = bus::makeRom(GetParam().family, serial);
        std::shared_ptr<bus::Ds18x20> sensor;
        if (GetParam().family == kv517::kFamilyDs18b20) {
            sensor = std::make_shared<bus::Ds18b20>(rom);
        } else {
            sensor = std::make_shared<bus::Ds18s20>(rom);
        }
        sim::bus(port).attach(sensor);
        return sensor;
    }
};

TEST_P(SimRead, ReadsTheAddressedSensorsScratchpadWithItsCrc) {
    const FamilyCase& c = GetParam();
    // Two sensors of one family share port 10, so the test can check that only the addressed one
    // converted and answered.
    auto target = attach(10, 1);
    auto neighbour = attach(10, 2);
    target->setRawTemperature(c.msb, c.lsb);
    neighbour->setRawTemperature(0x00, 0x00);

    const ReadTrace trace = readSensor(10, target->rom());
    ASSERT_GE(trace.start, 1);
    for (std::int16_t step : {trace.setup, trace.rom, trace.access, trace.validAfterConvert,
                              trace.secondAccess, trace.end}) {
        EXPECT_EQ(step, result::kOk);
    }
    // TouchByte returns the byte seen on the bus, and for a command byte that is the byte written.
    EXPECT_EQ(trace.convert, 0x44) << "a written byte reads back as itself";
    EXPECT_EQ(trace.readCommand, 0xBE);
    const auto pad = trace.bytes();
    EXPECT_EQ(pad[0], c.lsb);
    EXPECT_EQ(pad[1], c.msb);
    // The ninth byte is the CRC of the first eight, so the CRC over all nine is 0 when the read is
    // whole.
    EXPECT_EQ(bus::crc8(pad), 0);
    EXPECT_EQ(pad, target->scratchpad());
    EXPECT_EQ(target->conversions(), 1);
    EXPECT_EQ(neighbour->conversions(), 0);
}

TEST_P(SimRead, DemoBusAnswersAnyCodeOfTheFamily) {
    const ReadTrace trace = readSensor(sim::kDemoPort, bus::makeRom(GetParam().family, 0xBEEF));
    ASSERT_EQ(trace.end, result::kOk);
    const auto pad = trace.bytes();
    EXPECT_EQ(bus::crc8(pad), 0);
    // Bytes 0 and 1 form a signed 16-bit raw value, counted in sixteenths of a degree for the
    // DS18B20 and in halves for the DS18S20.
    const auto raw = static_cast<std::int16_t>(pad[1] << 8 | pad[0]);
    const double celsius = GetParam().family == kv517::kFamilyDs18b20 ? raw / 16.0 : raw / 2.0;
    EXPECT_GE(celsius, 14.5);
    EXPECT_LE(celsius, 25.5);
}

// Worked: 0x0191 is 401, and 401/16 gives 25.06; 0xFFCE is -50, and -50/2 gives -25.0.
INSTANTIATE_TEST_SUITE_P(Families, SimRead,
                         ::testing::Values(FamilyCase{"Ds18b20", kv517::kFamilyDs18b20, 0x01, 0x91},
                                           FamilyCase{"Ds18s20", kv517::kFamilyDs18s20, 0xFF,
                                                      0xCE}),
                         kv517::test::CaseName());

TEST_F(SimTest, DemoBusIgnoresOtherFamilies) {
    // A code of another family still gets a presence on Access, but nothing answers the read, so
    // every slot returns 0xFF.
    const ReadTrace trace = readSensor(sim::kDemoPort, bus::makeRom(0x01, 0xBEEF));
    EXPECT_EQ(trace.access, result::kOk) << "the adapter cannot tell that nobody matched";
    for (std::int16_t byte : trace.scratchpad) EXPECT_EQ(byte, 0xFF);
}

// TMValidSession and TMRom work on a session that is not set up; only bus traffic, Access and
// TouchByte, waits for TMSetup.
TEST_F(SimTest, DataTrafficWaitsForSetup) {
    const std::int32_t handle = TMExtendedStartSession(sim::kDemoPort, sim::kType, nullptr);
    ASSERT_GE(handle, 1);
    std::array<std::uint8_t, adapter::kStateBufferSize> state{};
    std::array<std::uint16_t, 8> words{0x28};
    EXPECT_EQ(TMValidSession(handle), result::kOk);
    ASSERT_EQ(TMRom(handle, state.data(), words.data()), result::kOk);
    EXPECT_EQ(TMAccess(handle, state.data()), result::kNotSetUp);
    EXPECT_EQ(TMTouchByte(handle, 0x44), result::kNotSetUp);
    ASSERT_EQ(TMSetup(handle), result::kOk);
    EXPECT_EQ(TMAccess(handle, state.data()), result::kOk);
    EXPECT_EQ(TMEndSession(handle), result::kOk);
}

// What each numbered port does to the steps of a read of a DS18B20.
struct PortCase {
    const char* name;
    std::int32_t port;
    std::int16_t setup;
    std::int16_t access;
    std::int16_t convert;  // expected result, or 0 for "a byte came back"
    std::int16_t validAfterConvert;
    std::int16_t end;
};

class SimPort : public SimTest, public ::testing::WithParamInterface<PortCase> {};

// The last check holds for every row, including the one whose end fails: no read leaves a session
// open.
TEST_P(SimPort, GivesItsScenariosResults) {
    const PortCase& c = GetParam();
    const ReadTrace trace = readSensor(c.port, bus::makeRom(kv517::kFamilyDs18b20, 5));
    ASSERT_GE(trace.start, 1);
    EXPECT_EQ(trace.setup, c.setup);
    EXPECT_EQ(trace.access, c.access);
    if (c.convert == 0) {
        EXPECT_GE(trace.convert, 0);
    } else {
        EXPECT_EQ(trace.convert, c.convert);
    }
    EXPECT_EQ(trace.validAfterConvert, c.validAfterConvert);
    EXPECT_EQ(trace.end, c.end);
    EXPECT_EQ(adapter::openSessionCount(), 0u);
}

constexpr std::int16_t kOk = result::kOk;

// With Setup failed, Access and TouchByte report kNotSetUp while Valid and End still succeed. The
// test ports start with no devices, so Access finds no presence. A lost adapter shows only in the
// Valid check after Convert T.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimPort,
    ::testing::Values(
        PortCase{"Demo", sim::kDemoPort, kOk, kOk, 0, kOk, kOk},
        PortCase{"SetupFails", sim::kSetupFailsPort, result::kNoAdapter, result::kNotSetUp,
                 result::kNotSetUp, kOk, kOk},
        PortCase{"EmptyBus", sim::kEmptyBusPort, kOk, result::kNoPresence, 0, kOk, kOk},
        PortCase{"ShortedBus", sim::kShortedBusPort, kOk, result::kBusShorted, 0, kOk, kOk},
        PortCase{"NoConversion", sim::kNoConversionPort, kOk, kOk, 0, kOk, kOk},
        PortCase{"AdapterLost", sim::kAdapterLostPort, kOk, kOk, 0, result::kPortLost, kOk},
        PortCase{"EndFails", sim::kEndFailsPort, kOk, kOk, 0, kOk, result::kPortLost},
        PortCase{"Timeout", sim::kTimeoutPort, kOk, kOk, result::kTimeout, kOk, kOk},
        PortCase{"TestBus", sim::kFirstTestPort, kOk, result::kNoPresence, 0, kOk, kOk},
        PortCase{"LastTestBus", sim::kLastTestPort, kOk, result::kNoPresence, 0, kOk, kOk}),
    kv517::test::CaseName());

// The no-conversion port's sensor never converts, so it reads 0x0550, which is 1360/16 = 85.00; a
// shorted bus reads every slot as 0.
TEST_F(SimTest, NoConversionPortReadsPowerOnValueAndShortedBusReadsZeros) {
    auto pad = readSensor(sim::kNoConversionPort, bus::makeRom(kv517::kFamilyDs18b20, 5)).bytes();
    EXPECT_EQ(pad[0], 0x50);
    EXPECT_EQ(pad[1], 0x05);
    pad = readSensor(sim::kShortedBusPort, bus::makeRom(kv517::kFamilyDs18b20, 5)).bytes();
    EXPECT_EQ(pad, (std::array<std::uint8_t, 9>{}));
}

}  // namespace
}  // namespace kv517::test
