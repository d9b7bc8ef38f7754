/*
 * Builds the two sensor kinds on RomDevice. A shared function layer counts Convert T and copies
 * the pending reading into the scratchpad, and each family has its own encoder from degrees
 * Celsius to raw bytes. The pending reading waits in msb_/lsb_ until latch() moves it into pad_,
 * and the CRC byte is computed only when the scratchpad is read.
 */
#include "adapter/bus/ds18x20.h"

#include <algorithm>
#include <cmath>

#include "adapter/bus/crc8.h"

namespace kv517::bus {
namespace {

// Power-on scratchpads: 85 degC, alarm bytes 0x4B/0x46 as shipped.
constexpr Ds18x20::Scratchpad kB20PowerOn{0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0};
constexpr Ds18x20::Scratchpad kS20PowerOn{0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0};
constexpr std::uint8_t kS20CountPerC = 0x10;

double clampToRange(double celsius) { return std::clamp(celsius, -55.0, 125.0); }

}  // namespace

RomCode makeRom(std::uint8_t family, std::uint64_t serial) {
    RomCode rom{};
    rom[0] = family;
    // Serial bytes go in least significant first: byte 1 holds bits 0-7 and byte 6 holds bits
    // 40-47; higher bits are dropped.
    for (std::size_t i = 1; i < 7; ++i) rom[i] = static_cast<std::uint8_t>(serial >> (8 * (i - 1)));
    rom[7] = crc8(std::span(rom.data(), 7));
    return rom;
}

Ds18x20::Ds18x20(const RomCode& rom, const Scratchpad& powerOn)
    : RomDevice(rom), msb_(powerOn[1]), lsb_(powerOn[0]), pad_(powerOn) {}

void Ds18x20::setRawTemperature(std::uint8_t msb, std::uint8_t lsb) {
    msb_ = msb;
    lsb_ = lsb;
}

Ds18x20::Scratchpad Ds18x20::scratchpad() const {
    Scratchpad pad = pad_;
    pad[8] = crc8(std::span(pad.data(), 8));
    return pad;
}

void Ds18x20::functionReset() { phase_ = Phase::Command; }

std::uint8_t Ds18x20::functionByte(std::uint8_t out) {
    switch (phase_) {
        case Phase::Command:
            // Any command other than Read Scratchpad leaves the device ignoring further bytes
            // until the next reset.
            phase_ = Phase::Ignore;
            if (out == kv517::kConvertT) {
                ++conversions_;
                if (converts_) latch();
            } else if (out == kv517::kReadScratchpad) {
                phase_ = Phase::ReadScratchpad;
                readIndex_ = 0;
            }
            return 0xFF;
        case Phase::ReadScratchpad:
            // Nine bytes are sent, then 0xFF; the CRC is recomputed from the current pad_ each
            // time.
            if (readIndex_ < pad_.size()) return scratchpad()[readIndex_++];
            return 0xFF;
        case Phase::Ignore:
            return 0xFF;
    }
    return 0xFF;
}

void Ds18x20::latch() {
    pad_[0] = lsb_;
    pad_[1] = msb_;
}

Ds18b20::Ds18b20(const RomCode& rom) : Ds18x20(rom, kB20PowerOn) {}

void Ds18b20::setCelsius(double celsius) {
    // For example, 21.7 degC gives 347.2, which rounds to 347 = 0x015B, so msb is 0x01 and lsb is
    // 0x5B; negative values become two's complement through the int16 cast.
    const auto sixteenths = static_cast<std::int16_t>(std::lround(clampToRange(celsius) * 16));
    const auto raw = static_cast<std::uint16_t>(sixteenths);
    setRawTemperature(static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw));
}

Ds18s20::Ds18s20(const RomCode& rom) : Ds18x20(rom, kS20PowerOn) {}

void Ds18s20::setRawTemperature(std::uint8_t msb, std::uint8_t lsb) {
    Ds18x20::setRawTemperature(msb, lsb);
    // The middle of the half-degree step the reading stands for.
    countRemain_ = (lsb & 0x01) != 0 ? 4 : 12;
}

void Ds18s20::setCelsius(double celsius) {
    celsius = clampToRange(celsius);
    const auto halves = static_cast<std::int16_t>(std::lround(celsius * 2));
    const auto raw = static_cast<std::uint16_t>(halves);
    Ds18x20::setRawTemperature(static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw));
    // Extended resolution: T = whole - 0.25 + (COUNT_PER_C - COUNT_REMAIN) / COUNT_PER_C,
    // where `whole` is the reading with its half-degree bit dropped.
    const int whole = halves >> 1;
    // For example, 21.7 degC gives halves 43 and whole 21; remain is round(16 * 0.05) = 1, so the
    // formula gives 21 - 0.25 + 15/16 = 21.6875.
    const long remain = std::lround(kS20CountPerC * (0.75 - (celsius - whole)));
    countRemain_ = static_cast<std::uint8_t>(std::clamp(remain, 0L, long{kS20CountPerC}));
}

void Ds18s20::latch() {
    Ds18x20::latch();
    // Byte 6 is written only at latch, so COUNT_REMAIN changes together with the temperature
    // bytes.
    pad_[6] = countRemain_;
}

}  // namespace kv517::bus
