#pragma once
// A DS2480B serial 1-Wire line driver, byte for byte, over the bus model:
// what a host sees on the serial line when it talks to a real adapter with
// sensors on its bus.
//
// Modelled: command and data mode, the doubled 0xE3 in data mode, resets
// with presence / no presence / short replies, configuration writes and
// reads, single-bit commands as single time slots on the bus (so a host
// can search the bus bit by bit). Pulses, the search accelerator and speeds
// other than regular are taken without a reply and otherwise ignored.
//
// A break cannot be delivered through a pseudo-terminal, so the emulator
// does not wait for one: it takes 0xC1 as the timing byte (no reply) when
// it is in its power-up state, and as a reset at any other time.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "adapter/bus/bus.h"

namespace kv517::ds2480emu {

class Ds2480Emulator {
  public:
    explicit Ds2480Emulator(bus::Bus& bus);

    // Takes bytes from the host; appends the chip's replies to `replies`.
    void feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& replies);

    // As after a break or power-up: command mode, default configuration,
    // the next 0xC1 taken as the timing byte.
    void powerUp();

    // Faults on demand. No presence: every reset reports an empty bus.
    // Garbage: every reply byte is replaced by an unrelated one.
    void setNoPresence(bool on) { noPresence_ = on; }
    void setGarbage(bool on) { garbage_ = on; }

    bool dataMode() const { return mode_ != Mode::Command; }
    std::uint8_t config(std::uint8_t param) const { return config_[param & 7]; }
    // 1-Wire resets done since construction; each holds the line about a millisecond.
    unsigned resets() const { return resets_; }

  private:
    enum class Mode { Command, Data, DataEscape };

    void command(std::uint8_t b, std::vector<std::uint8_t>& replies);
    void reply(std::uint8_t b, std::vector<std::uint8_t>& replies);

    bus::Bus& bus_;
    Mode mode_ = Mode::Command;
    bool awaitingTiming_ = true;
    std::array<std::uint8_t, 8> config_{};
    bool noPresence_ = false;
    bool garbage_ = false;
    std::uint32_t noise_ = 0x2480;
    unsigned resets_ = 0;
};

}  // namespace kv517::ds2480emu
