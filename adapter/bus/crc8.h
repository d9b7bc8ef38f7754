#pragma once
// The Dallas/Maxim 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, bits shifted LSB
// first, start value 0) that guards ROM codes and scratchpads. A block
// followed by its own CRC sums to 0.

#include <cstdint>
#include <span>

namespace kv517::bus {

std::uint8_t crc8(std::span<const std::uint8_t> bytes);

}  // namespace kv517::bus
