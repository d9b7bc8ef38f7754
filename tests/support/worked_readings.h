#pragma once
// Worked readings of both sensor families in both units: the raw bytes of
// sensor 0 (a DS18B20) and sensor 1 (a DS18S20) and the texts their labels
// must show. Every adapter is held to the same table.

#include <cstdint>

namespace kv517::test {

struct WorkedReading {
    const char* unit;  // the settings file's tture value
    std::uint8_t msb0, lsb0, msb1, lsb1;
    const char* text0;
    const char* text1;
};

inline constexpr WorkedReading kWorkedReadings[] = {
    {"c", 0x01, 0x91, 0x00, 0x32, "25.06", "25.00"},
    {"f", 0x01, 0x91, 0x00, 0x32, "77.11", "77.00"},
    {"c", 0x00, 0x02, 0xFF, 0xEB, "0.13", "-10.50"},
    {"f", 0x00, 0x02, 0xFF, 0xEB, "32.22", "13.10"},
    {"f", 0xFE, 0x6F, 0xFF, 0x92, "-13.11", "-67.00"},
};

// Raw bytes of either family and the degrees they decode to, read through
// an adapter one sensor at a time.
struct RawReading {
    bool b20;  // DS18B20; else DS18S20
    std::uint8_t msb, lsb;
    double celsius;
};

inline constexpr RawReading kRawReadings[] = {
    {true, 0x01, 0x91, 25.0625}, {true, 0xFF, 0x5E, -10.125}, {true, 0x07, 0xD0, 125.0},
    {false, 0x00, 0x32, 25.0},   {false, 0xFF, 0xCE, -25.0},  {false, 0x00, 0xAA, 85.0},
};

}  // namespace kv517::test
