#pragma once
// kv517 --list-sensors: searches the bus of the adapter the settings file
// names and prints one line per device found, "<identity> <description>",
// the identity exactly as the settings want it. Plain C++: the window
// toolkit is never started, so it runs without a display.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "adapter/one_wire.h"

namespace kv517::app {

// Exit statuses of the listing.
inline constexpr int kExitListed = 0;
inline constexpr int kExitBusEmpty = 1;
inline constexpr int kExitAdapterUnusable = 2;

// One reading of one sensor by the program's own routines.
struct SensorReading {
    std::uint8_t sessionFailed = 0;  // DMLEstablishSession's session code
    std::int32_t sessionHandle = 0;  // on failure: the start or setup result
    std::uint8_t readError = 0;      // DMLReadTture's ReadError
    std::int32_t adapterResult = 0;
    std::uint8_t msb = 0;
    std::uint8_t lsb = 0;
};

// "DS18B20" or "DS18S20"; null for a family the program does not read.
const char* sensorFamilyName(std::uint8_t family);

// The text after the identity: "DS18B20 23.50 C" (degrees Celsius, two
// decimals, as the window rounds them), "DS18S20 not read (error 9,
// Dallas error -15)" when the reading failed, "DS18B20 not read (no
// session, Dallas error -2)" when its session did not start, and "family
// 3A, not a temperature sensor" for other families, which are never read.
std::string describeDevice(const RomCode& rom, const std::optional<SensorReading>& reading);

// "<identity> <description>".
std::string listingLine(const RomCode& rom, const std::string& description);

// The [adapter] keys, read as the window reads them.
struct AdapterSettings {
    std::int32_t type = 0;
    std::int32_t port = 0;
    std::string device;  // empty: the one the port number implies
};

// Reads only type, port and device of the settings file at `path`. Returns
// what is wrong, in one line, when the file is missing or a number is not one.
std::optional<std::string> readAdapterSettings(const std::string& path, AdapterSettings& out);

// The whole listing: lines on `out`, causes on `err` (the adapter library's
// cause lines go to its diagnostics sink, standard error by default).
// Returns kExitListed when at least one device was listed, kExitBusEmpty
// when none answered, kExitAdapterUnusable when the settings, the adapter or
// the search failed.
int listSensors(const std::string& settingsPath, std::FILE* out, std::FILE* err);

}  // namespace kv517::app
