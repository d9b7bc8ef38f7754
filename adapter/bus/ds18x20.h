#pragma once
// DS18B20 (family 0x28) and DS18S20 (family 0x10) temperature sensors at
// byte level, externally powered. Function commands: Convert T 0x44 latches
// the temperature set by the test into the scratchpad at once (the
// conversion time is not modelled, so read slots after it answer "done"),
// Read Scratchpad 0xBE sends the nine scratchpad bytes with their CRC and
// then 0xFF, Read Power Supply 0xB4 answers "external". Other commands
// (Write/Copy Scratchpad, Recall) are ignored.

#include <array>
#include <cstdint>

#include "adapter/bus/rom_device.h"

namespace kv517::bus {

// A ROM code of `family` with the low 48 bits of `serial`, CRC byte filled in.
RomCode makeRom(std::uint8_t family, std::uint64_t serial);

class Ds18x20 : public RomDevice {
  public:
    using Scratchpad = std::array<std::uint8_t, 9>;

    // The temperature the next Convert T latches, in the device's own encoding.
    virtual void setRawTemperature(std::uint8_t msb, std::uint8_t lsb);
    // The same in degrees Celsius, encoded as the device would (clamped to -55..125).
    virtual void setCelsius(double celsius) = 0;

    // A sensor that never finishes a conversion keeps its last reading; one
    // that never converted reads the power-on 85 degC.
    void setConverts(bool converts) { converts_ = converts; }

    // The nine bytes Read Scratchpad sends, CRC in byte 8.
    Scratchpad scratchpad() const;
    int conversions() const { return conversions_; }

  protected:
    Ds18x20(const RomCode& rom, const Scratchpad& powerOn);
    void functionReset() override;
    std::uint8_t functionByte(std::uint8_t out) override;
    // Copies the set temperature into the scratchpad.
    virtual void latch();

    std::uint8_t msb_ = 0;
    std::uint8_t lsb_ = 0;
    Scratchpad pad_;  // byte 8 is filled in on reading

  private:
    enum class Phase { Command, ReadScratchpad, Ignore };

    Phase phase_ = Phase::Command;
    std::size_t readIndex_ = 0;
    bool converts_ = true;
    int conversions_ = 0;
};

// Twelve-bit readings in sixteenths of a degree.
class Ds18b20 final : public Ds18x20 {
  public:
    explicit Ds18b20(const RomCode& rom);
    void setCelsius(double celsius) override;
};

// Half-degree readings; COUNT_REMAIN (byte 6) carries the finer part so that
// the extended-resolution formula of the data sheet gives the set value.
class Ds18s20 final : public Ds18x20 {
  public:
    explicit Ds18s20(const RomCode& rom);
    void setRawTemperature(std::uint8_t msb, std::uint8_t lsb) override;
    void setCelsius(double celsius) override;

  protected:
    void latch() override;

  private:
    std::uint8_t countRemain_ = 0x0C;
};

}  // namespace kv517::bus
