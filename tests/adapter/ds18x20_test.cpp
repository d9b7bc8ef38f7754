// The sensors' function layer and their temperature encodings, checked
// against the temperature/data tables of the data sheets.

#include "adapter/bus/ds18x20.h"

#include <gtest/gtest.h>

#include <memory>

#include "adapter/bus/crc8.h"

namespace kv517::bus {
namespace {

struct EncodingCase {
    double celsius;
    std::uint16_t raw;  // MSB:LSB
};

// The shared_ptr has a no-op deleter, so the temporary Bus never owns or frees the caller's
// sensor. Skip ROM and Convert T latch the set temperature, and the raw word is read straight from
// scratchpad bytes 0 and 1.
std::uint16_t latchedRaw(Ds18x20& sensor) {
    Bus bus;
    bus.attach(std::shared_ptr<Ds18x20>(&sensor, [](Ds18x20*) {}));
    bus.reset();
    bus.touchByte(kv517::kSkipRom);
    bus.touchByte(kv517::kConvertT);
    const auto pad = sensor.scratchpad();
    return static_cast<std::uint16_t>(pad[1] << 8 | pad[0]);
}

TEST(Ds18b20, EncodesDegreesInSixteenths) {
    // Out-of-range values clamp: 200 reads as 125 (0x07D0) and -80 as -55 (0xFC90). Negative
    // values are two's complement: -0.5 is -8 sixteenths, which is 0xFFF8.
    const EncodingCase cases[] = {
        {125, 0x07D0},      {85, 0x0550},  {25.0625, 0x0191}, {10.125, 0x00A2},
        {0.5, 0x0008},      {0, 0x0000},   {-0.5, 0xFFF8},    {-10.125, 0xFF5E},
        {-25.0625, 0xFE6F}, {-55, 0xFC90}, {200, 0x07D0},     {-80, 0xFC90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.celsius);
        Ds18b20 sensor(makeRom(kFamilyDs18b20, 7));
        sensor.setCelsius(c.celsius);
        EXPECT_EQ(latchedRaw(sensor), c.raw);
    }
}

TEST(Ds18s20, EncodesDegreesInHalvesWithCountRemainForTheRest) {
    // Halves are rounded to the nearest step: 25.3 gives 51 halves (0x0033), and -0.3 gives -1
    // half (0xFFFF).
    const EncodingCase cases[] = {
        {125, 0x00FA},  {85, 0x00AA},  {25, 0x0032},  {0.5, 0x0001},  {0, 0x0000},
        {-0.5, 0xFFFF}, {-25, 0xFFCE}, {-55, 0xFF92}, {25.3, 0x0033}, {-0.3, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.celsius);
        Ds18s20 sensor(makeRom(kFamilyDs18s20, 7));
        sensor.setCelsius(c.celsius);
        const std::uint16_t raw = latchedRaw(sensor);
        EXPECT_EQ(raw, c.raw);
        // Extended resolution: whole degrees - 0.25 + (COUNT_PER_C - COUNT_REMAIN) / COUNT_PER_C.
        const auto pad = sensor.scratchpad();
        // The arithmetic shift drops the half-degree bit: 0x0033 gives 25, and 0xFFFF gives -1.
        const int whole = static_cast<std::int16_t>(raw) >> 1;
        const double extended = whole - 0.25 + (pad[7] - pad[6]) / double(pad[7]);
        EXPECT_NEAR(extended, c.celsius, 1.0 / 32);
    }
}

class SensorFamily : public ::testing::TestWithParam<std::uint8_t> {
  protected:
    // Any parameter other than the DS18B20 family builds a DS18S20.
    std::shared_ptr<Ds18x20> make() const {
        const RomCode rom = makeRom(GetParam(), 0x42);
        if (GetParam() == kFamilyDs18b20) return std::make_shared<Ds18b20>(rom);
        return std::make_shared<Ds18s20>(rom);
    }
    // Each read writes 0xFF, so the slots are left for the sensor to drive.
    std::vector<std::uint8_t> command(std::uint8_t function, int reads) {
        bus.reset();
        bus.touchByte(kv517::kSkipRom);
        bus.touchByte(function);
        std::vector<std::uint8_t> got;
        for (int i = 0; i < reads; ++i) got.push_back(bus.touchByte(0xFF));
        return got;
    }
    Bus bus;
};

TEST_P(SensorFamily, ReadsPowerOnValueUntilConvertTLatchesTheSetTemperature) {
    auto sensor = make();
    bus.attach(sensor);
    const std::uint8_t powerOnLsb = GetParam() == kFamilyDs18b20 ? 0x50 : 0xAA;
    const std::uint8_t powerOnMsb = GetParam() == kFamilyDs18b20 ? 0x05 : 0x00;

    // A raw value set now stays pending until Convert T, so this read still shows the power-on
    // word.
    sensor->setRawTemperature(0xFF, 0xF0);
    // Ten bytes are read: the nine of the scratchpad plus one more, to see that nothing follows
    // them.
    auto pad = command(kv517::kReadScratchpad, 10);
    EXPECT_EQ(pad[0], powerOnLsb);
    EXPECT_EQ(pad[1], powerOnMsb);

    command(kv517::kConvertT, 1);
    pad = command(kv517::kReadScratchpad, 10);
    EXPECT_EQ(pad[0], 0xF0);
    EXPECT_EQ(pad[1], 0xFF);
    EXPECT_EQ(crc8(std::span(pad.data(), 9)), 0) << "byte 8 is the CRC of bytes 0-7";
    EXPECT_EQ(pad[9], 0xFF) << "nothing follows the ninth byte";
    EXPECT_EQ(pad[7], 0x10);
}

TEST_P(SensorFamily, SensorThatNeverConvertsKeepsPowerOnReading) {
    auto sensor = make();
    bus.attach(sensor);
    const auto powerOn = sensor->scratchpad();
    sensor->setConverts(false);
    sensor->setCelsius(21.5);
    command(kv517::kConvertT, 0);
    // The conversion is counted even though the scratchpad keeps its power-on contents.
    EXPECT_EQ(sensor->conversions(), 1);
    EXPECT_EQ(sensor->scratchpad(), powerOn);
}

TEST_P(SensorFamily, ReportsExternalPowerAndIgnoresOtherCommands) {
    bus.attach(make());
    // Read Power Supply returns all ones, which this test takes to mean external power.
    EXPECT_EQ(command(kv517::kReadPowerSupply, 1)[0], 0xFF);
    // A function the sensor does not handle leaves the line high for every following read.
    EXPECT_EQ(command(0x4E, 3), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
}

INSTANTIATE_TEST_SUITE_P(Families, SensorFamily, ::testing::Values(kFamilyDs18b20, kFamilyDs18s20),
                         [](const auto& info) {
                             return info.param == kFamilyDs18b20 ? "Ds18b20" : "Ds18s20";
                         });

}  // namespace
}  // namespace kv517::bus
