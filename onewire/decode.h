#pragma once
// Raw scratchpad bytes to degrees, and Celsius to Fahrenheit. The precision
// of every step is fixed because it decides the two-decimal texts the window
// and the report show.

#include <cstdint>
#include <optional>

#include "adapter/one_wire.h"

namespace kv517::onewire {

// Whole and half degrees, -127.5 to +127.5; only MSB 0xFF marks a negative
// reading. Never returns negative zero.
double TtureFromFamily10(std::uint8_t msb, std::uint8_t lsb);

// Sixteenths of a degree, -256.0 to +3839.9375; an MSB with its high nibble
// all ones marks a negative reading.
double TtureFromFamily28(std::uint8_t msb, std::uint8_t lsb);

// The temperature bytes of a sensor of this family, decoded by its own rule;
// nothing for a family that is no temperature sensor.
std::optional<double> ttureOfFamily(std::uint8_t family, std::uint8_t msb, std::uint8_t lsb);

// x * 1.8 + 32 formed in double, then rounded once to single precision.
float CelsiusToFahrenheit(float x);

}  // namespace kv517::onewire
