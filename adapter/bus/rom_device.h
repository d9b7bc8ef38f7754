#pragma once
// A 1-Wire slave with a ROM code. It answers the ROM-command layer that
// follows every reset and hands the bytes after a successful selection to
// its function layer (the subclass).
//
// Supported ROM commands: Match ROM 0x55 (selects only on an exact match),
// Skip ROM 0xCC, Read ROM 0x33 and Search ROM 0xF0, whose triplets come as
// single slots (bytes sent during a search count as eight slots each). A
// device that wins all 64 triplets is selected. Alarm Search 0xEC and
// anything else leave the device idle: it drives nothing (reads 0xFF) until
// the next reset. Single slots outside a search read 1.

#include <array>
#include <cstdint>

#include "adapter/bus/bus.h"
#include "adapter/one_wire.h"

namespace kv517::bus {

// A byte touched as eight time slots, least significant bit first, as a
// search passes bytes: the bits the line gave back.
template <typename TouchBit>
std::uint8_t touchByteAsSlots(std::uint8_t out, TouchBit touchBit) {
    std::uint8_t in = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (touchBit(((out >> bit) & 1) != 0)) in |= static_cast<std::uint8_t>(1u << bit);
    }
    return in;
}

class RomDevice : public Device {
  public:
    explicit RomDevice(const RomCode& rom) : rom_(rom) {}
    const RomCode& rom() const { return rom_; }

    bool reset() final;
    std::uint8_t touchByte(std::uint8_t out) final;
    bool touchBit(bool out) final;

    // True between a selection and the next reset.
    bool selected() const { return state_ == State::Function; }

  protected:
    // Called at every reset so the function layer forgets its command.
    virtual void functionReset() = 0;
    // A byte of the function layer: the first one after the selection is
    // the function command. Returns what the device drives (0xFF = nothing).
    virtual std::uint8_t functionByte(std::uint8_t out) = 0;

  private:
    enum class State { Idle, RomCommand, MatchRom, ReadRom, Search, Function };
    // The three slots of one search triplet.
    enum class SearchSlot { Bit, Complement, Direction };

    RomCode rom_;
    State state_ = State::Idle;  // silent until the first reset
    std::size_t index_ = 0;      // byte position within Match ROM / Read ROM, bit within Search ROM
    SearchSlot slot_ = SearchSlot::Bit;
};

}  // namespace kv517::bus
