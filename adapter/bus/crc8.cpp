/*
 * Computes the 1-Wire CRC-8 bit by bit, least significant bit first, over the whole span; an empty
 * span gives 0.
 */
#include "adapter/bus/crc8.h"

namespace kv517::bus {

std::uint8_t crc8(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 0x01) != 0;
            crc >>= 1;
            if (mix) crc ^= 0x8C;  // the polynomial 0x31, reflected
            byte >>= 1;
        }
    }
    return crc;
}

}  // namespace kv517::bus
