#pragma once
// Facts of the 1-Wire bus and of the two sensor families, shared by the
// bus model, the backends and the read-out: ROM codes, command bytes and
// family codes, as the devices' data sheets give them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv517 {

// Eight bytes in the order the device sends them: family code, 48-bit
// serial number least significant byte first, CRC-8 of the seven before.
using RomCode = std::array<std::uint8_t, 8>;

// Bit i (0..63) of a ROM code in the order a search meets them: the family
// code's least significant bit first.
constexpr bool romBit(const RomCode& rom, std::size_t i) {
    return ((rom[i / 8] >> (i % 8)) & 1) != 0;
}

inline constexpr std::uint8_t kFamilyDs18s20 = 0x10;  // DS18S20 and DS1820: half degrees
inline constexpr std::uint8_t kFamilyDs18b20 = 0x28;  // DS18B20: sixteenths of a degree

// ROM commands, sent after a reset.
inline constexpr std::uint8_t kReadRom = 0x33;
inline constexpr std::uint8_t kMatchRom = 0x55;
inline constexpr std::uint8_t kSkipRom = 0xCC;
inline constexpr std::uint8_t kSearchRom = 0xF0;

// Function commands of the DS18x20 sensors.
inline constexpr std::uint8_t kConvertT = 0x44;
inline constexpr std::uint8_t kReadScratchpad = 0xBE;
inline constexpr std::uint8_t kReadPowerSupply = 0xB4;

// The scratchpad: eight data bytes (temperature low byte first) and their CRC-8.
inline constexpr std::size_t kScratchpadSize = 9;

}  // namespace kv517
