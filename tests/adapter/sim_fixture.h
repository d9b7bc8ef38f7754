#pragma once
// Shared by the adapter tests: a clean simulated bus per test, and one whole
// sensor read through the seven operations.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "adapter/bus/rom_device.h"
#include "adapter/sim/sim_control.h"
#include "adapter/tmex.h"

namespace kv517::test {

class SimTest : public ::testing::Test {
  private:
    sim::ScopedSimulation simulation_;
};

// The results of every step of one read, in the order the program makes them.
struct ReadTrace {
    std::int32_t start = 0;
    std::int16_t setup = 0;
    std::int16_t rom = 0;
    std::int16_t access = 0;
    std::int16_t convert = 0;
    std::int16_t validAfterConvert = 0;
    std::int16_t secondAccess = 0;
    std::int16_t readCommand = 0;
    std::vector<std::int16_t> scratchpad;  // nine read slots
    std::int16_t end = 0;

    // The nine scratchpad bytes as read (low 8 bits of each result).
    std::array<std::uint8_t, 9> bytes() const;
};

// Start, setup, select, Convert T, select again, Read Scratchpad, nine bytes,
// end. Steps after a failed start are not made; later steps run whatever
// earlier ones gave, so each result shows what that operation does.
ReadTrace readSensor(std::int32_t port, const kv517::RomCode& rom);

}  // namespace kv517::test
