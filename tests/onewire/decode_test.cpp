/*
 * Checks the two temperature decoders, each of which turns an MSB and LSB pair into Celsius,
 * against tables of exact results. The same table also drives CelsiusToFahrenheit, compared in
 * float. expectReading also rejects a negative zero.
 */
#include "onewire/decode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv517::onewire {
namespace {

struct Reading {
    std::uint8_t msb;
    std::uint8_t lsb;
    double celsius;
    float fahrenheit;
};

// Both decoders share one checker through a function pointer.
void expectReading(double (*decode)(std::uint8_t, std::uint8_t), const Reading& r) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << "MSB 0x" << int(r.msb) << " LSB 0x" << int(r.lsb));
    const double celsius = decode(r.msb, r.lsb);
    EXPECT_EQ(celsius, r.celsius);
    // -0.0 compares equal to 0.0, so only signbit can catch a negative zero.
    EXPECT_FALSE(std::signbit(celsius) && celsius == 0.0) << "negative zero";
    EXPECT_EQ(CelsiusToFahrenheit(static_cast<float>(celsius)), r.fahrenheit);
}

// Family 28 counts sixteenths: 0x0191 is 401, giving 25.0625. The table puts the sign boundary
// between MSB 0xEF, read as 61439/16 = 3839.9375, and 0xF0, read as -256.
TEST(TtureFromFamily28, ExamplesAndExtremes) {
    const Reading table[] = {
        {0x07, 0xD0, 125.0, 257.0f},
        {0x05, 0x50, 85.0, 185.0f},
        {0x01, 0x91, 25.0625, 77.11250305f},
        {0x00, 0xA2, 10.125, 50.22499847f},
        {0x00, 0x08, 0.5, 32.90000153f},
        {0x00, 0x02, 0.125, 32.22499847f},
        {0x00, 0x00, 0.0, 32.0f},
        {0xFF, 0xF8, -0.5, 31.10000038f},
        {0xFF, 0x5E, -10.125, 13.77499962f},
        {0xFE, 0x6F, -25.0625, -13.11250019f},
        {0xFC, 0x90, -55.0, -67.0f},
        {0xFF, 0xFF, -0.0625, 31.8875f},
        {0xFC, 0x92, -54.875, -66.77500153f},  // single-precision arithmetic gives -66.77499390
        {0xF0, 0x00, -256.0, -428.8f},
        {0xEF, 0xFF, 3839.9375, 6943.8875f},
        {0x08, 0x00, 128.0, 262.4f},  // not sent by a working sensor, still positive
    };
    for (const Reading& r : table) expectReading(&TtureFromFamily28, r);
}

// Family 10 counts halves in the LSB: 0x32 is 50, giving 25.0. With MSB 0xFF, 0xEB gives (235 -
// 256) / 2 = -10.5, while LSB 0x00 still gives plain 0.0.
TEST(TtureFromFamily10, ExamplesAndExtremes) {
    const Reading table[] = {
        {0x00, 0xFA, 125.0, 257.0f},
        {0x00, 0xAA, 85.0, 185.0f},
        {0x00, 0x32, 25.0, 77.0f},
        {0x00, 0x01, 0.5, 32.90000153f},
        {0xFF, 0xFF, -0.5, 31.10000038f},
        {0xFF, 0xEB, -10.5, 13.10000038f},
        {0xFF, 0xCE, -25.0, -13.0f},
        {0xFF, 0x92, -55.0, -67.0f},
        {0xFF, 0x00, 0.0, 32.0f},  // plain zero, not -128 and not -0
        {0x00, 0x00, 0.0, 32.0f},
        {0x01, 0x32, 25.0, 77.0f},  // only MSB 0xFF means negative
        {0x80, 0x33, 25.5, 77.9f},
        {0xFF, 0x01, -127.5, -197.5f},
        {0x00, 0xFF, 127.5, 261.5f},
    };
    for (const Reading& r : table) expectReading(&TtureFromFamily10, r);
}

TEST(CelsiusToFahrenheit, FailureValue) {
    // -999 times 1.8 plus 32 is -1766.2, held in float as -1766.19995117.
    EXPECT_EQ(CelsiusToFahrenheit(-999.0f), -1766.19995117f);
}

}  // namespace
}  // namespace kv517::onewire
