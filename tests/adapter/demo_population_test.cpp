/*
 * Runs DemoPopulation as the only device on a Bus. It answers for any ROM code of the two sensor
 * families, and each reading comes from the code and an injected clock. The fixture points that
 * clock at the now field, so a test moves time by assigning to now. select, readScratchpad and
 * measure send reset, Match ROM and a function command in the order a master would.
 */
#include "adapter/bus/demo_population.h"

#include <gtest/gtest.h>

#include "adapter/bus/crc8.h"

namespace kv517::bus {
namespace {

class DemoBus : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lambda captures this, so any change to now between calls changes what the sensors
        // measure.
        population->setClock([this] { return now; });
        bus.attach(population);
    }

    void select(const RomCode& rom) {
        ASSERT_EQ(bus.reset(), ResetResult::Presence);
        bus.touchByte(kv517::kMatchRom);
        for (std::uint8_t byte : rom) bus.touchByte(byte);
    }

    std::array<std::uint8_t, 9> readScratchpad(const RomCode& rom) {
        select(rom);
        bus.touchByte(kv517::kReadScratchpad);
        std::array<std::uint8_t, 9> pad{};
        for (auto& byte : pad) byte = bus.touchByte(0xFF);
        return pad;
    }

    // Convert T, then the reading in degrees as the family encodes it.
    double measure(const RomCode& rom) {
        select(rom);
        bus.touchByte(kv517::kConvertT);
        const auto pad = readScratchpad(rom);
        // The CRC is checked before the temperature is used, so a broken scratchpad fails here.
        EXPECT_EQ(crc8(pad), 0);
        const auto raw = static_cast<std::int16_t>(pad[1] << 8 | pad[0]);
        // The DS18B20 counts sixteenths and the DS18S20 halves: raw 0x0191 is 25.0625 and raw
        // 0x0032 is 25.
        return rom[0] == kFamilyDs18b20 ? raw / 16.0 : raw / 2.0;
    }

    double now = 1000.0;
    Bus bus;
    std::shared_ptr<DemoPopulation> population = std::make_shared<DemoPopulation>();
};

TEST_F(DemoBus, AnySensorCodeReadsAPlausibleRoomTemperature) {
    const RomCode roms[] = {
        makeRom(kFamilyDs18b20, 0x1234),
        makeRom(kFamilyDs18s20, 0xABCDEF),
        {0x28, 0, 0, 0, 0, 0, 0, 0},  // CRC not checked
        {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const RomCode& rom : roms) {
        SCOPED_TRACE(::testing::PrintToString(rom));
        const double celsius = measure(rom);
        EXPECT_GE(celsius, 14.5);
        EXPECT_LE(celsius, 25.5);
        // The 0.5 tolerance covers the half-degree resolution of the DS18S20.
        EXPECT_NEAR(celsius, DemoPopulation::roomTemperature(rom, now), 0.5);
        // A sensor that has been addressed can be looked up by its code, and it keeps that code.
        ASSERT_NE(population->sensor(rom), nullptr);
        EXPECT_EQ(population->sensor(rom)->rom(), rom);
    }
}

TEST_F(DemoBus, OtherFamiliesAndOtherRomCommandsFindNobody) {
    for (std::uint8_t family : {0x00, 0x01, 0x22, 0x3B, 0xFF}) {
        SCOPED_TRACE(int{family});
        const RomCode rom = makeRom(family, 0x55);
        // A family the population does not serve leaves the line high, so every byte reads 0xFF
        // and no sensor is created.
        for (std::uint8_t byte : readScratchpad(rom)) EXPECT_EQ(byte, 0xFF);
        EXPECT_EQ(population->sensor(rom), nullptr);
    }
    // The population answers neither Skip ROM nor Read ROM.
    for (std::uint8_t romCommand : {kv517::kSkipRom, kv517::kReadRom}) {
        bus.reset();
        bus.touchByte(romCommand);
        EXPECT_EQ(bus.touchByte(0xFF), 0xFF);
    }
}

TEST_F(DemoBus, TemperatureDriftsSlowlyWithTheClockAndRepeatsForTheSameTime) {
    const RomCode rom = makeRom(kFamilyDs18b20, 0x77);
    double lowest = 1e9;
    double highest = -1e9;
    // Sampled every 10 s over 20 minutes, neighbouring samples differ by less than 0.1 degree,
    // while the whole span lies between 0.3 and 1 degree.
    for (double t = 0; t < 1200; t += 10) {
        const double celsius = DemoPopulation::roomTemperature(rom, t);
        lowest = std::min(lowest, celsius);
        highest = std::max(highest, celsius);
        EXPECT_LT(std::abs(DemoPopulation::roomTemperature(rom, t + 10) - celsius), 0.1);
    }
    EXPECT_GT(highest - lowest, 0.3);
    EXPECT_LT(highest - lowest, 1.0);

    now = 0;
    const double first = measure(rom);
    // The same clock value gives an identical reading.
    EXPECT_EQ(measure(rom), first);
    now = 150;
    // 1/32 is half a DS18B20 step, the largest error from rounding to sixteenths.
    EXPECT_NEAR(measure(rom), DemoPopulation::roomTemperature(rom, now), 1.0 / 32);
}

TEST_F(DemoBus, EachSensorKeepsItsOwnTemperatureAndScratchpad) {
    const RomCode a = makeRom(kFamilyDs18b20, 1);
    const RomCode b = makeRom(kFamilyDs18b20, 2);
    const double celsiusA = measure(a);
    const double celsiusB = measure(b);
    EXPECT_NE(celsiusA, celsiusB);
    now += 100;
    // No conversion since: the scratchpad still holds the earlier reading.
    const auto pad = readScratchpad(a);
    // The reading was latched at the earlier clock, so it still equals celsiusA exactly.
    EXPECT_EQ(static_cast<std::int16_t>(pad[1] << 8 | pad[0]) / 16.0, celsiusA);
}

TEST_F(DemoBus, SearchSelectsTheFixedSensorItEndsOn) {
    const RomCode fixed = DemoPopulation::demoS20Rom();
    ASSERT_EQ(bus.reset(), ResetResult::Presence);
    bus.touchByte(kv517::kSearchRom);
    for (int i = 0; i < 64; ++i) {
        const bool romBit = (fixed[i / 8] >> (i % 8)) & 1;
        // Choosing each bit of the fixed code as the preference makes every direction follow it,
        // which shows the population can supply that path.
        EXPECT_EQ(bus.triplet(romBit).direction, romBit) << i;
    }
    bus.touchByte(kv517::kReadScratchpad);
    std::array<std::uint8_t, 9> pad{};
    for (auto& byte : pad) byte = bus.touchByte(0xFF);
    EXPECT_EQ(crc8(pad), 0);
    // The search leaves the fixed sensor selected, so the scratchpad read after it is that
    // sensor's own.
    EXPECT_EQ(population->sensor(fixed)->scratchpad(), pad);
}

TEST_F(DemoBus, SensorsThatNeverConvertReadEightyFiveDegrees) {
    population->setConverts(false);
    // 85 degrees is the power-on reading of both families: 0x0550 / 16 and 0x00AA / 2.
    EXPECT_EQ(measure(makeRom(kFamilyDs18b20, 3)), 85.0);
    EXPECT_EQ(measure(makeRom(kFamilyDs18s20, 3)), 85.0);
}

}  // namespace
}  // namespace kv517::bus
