/*
 * Runs the ROM-command layer as a state machine that every reset restarts. The first byte picks
 * Match, Read, Skip or Search ROM. index_ then counts bytes or search bits until the device
 * reaches Function state, where bytes go to the subclass. A search moves in single slots through
 * touchBit, and whole bytes sent in that state are split into slots.
 */
#include "adapter/bus/rom_device.h"

namespace kv517::bus {

bool RomDevice::reset() {
    state_ = State::RomCommand;
    index_ = 0;
    // The function layer is reset too, so each selection starts at a function command.
    functionReset();
    return true;
}

std::uint8_t RomDevice::touchByte(std::uint8_t out) {
    switch (state_) {
        case State::Idle:
            return 0xFF;
        case State::RomCommand:
            index_ = 0;
            switch (out) {
                case kv517::kMatchRom:
                    state_ = State::MatchRom;
                    break;
                case kv517::kReadRom:
                    state_ = State::ReadRom;
                    break;
                case kv517::kSkipRom:
                    state_ = State::Function;
                    break;
                case kv517::kSearchRom:
                    state_ = State::Search;
                    slot_ = SearchSlot::Bit;
                    break;
                default:
                    state_ = State::Idle;
                    break;
            }
            return 0xFF;
        case State::MatchRom:
            // A mismatch drops the device to Idle until the next reset, even if later bytes match.
            if (out != rom_[index_]) {
                state_ = State::Idle;
            } else if (++index_ == rom_.size()) {
                state_ = State::Function;
            }
            return 0xFF;
        case State::ReadRom: {
            const std::uint8_t byte = rom_[index_];
            if (++index_ == rom_.size()) state_ = State::Function;
            return byte;
        }
        case State::Search:
            return touchByteAsSlots(out, [this](bool bit) { return touchBit(bit); });
        case State::Function:
            return functionByte(out);
    }
    return 0xFF;
}

bool RomDevice::touchBit(bool out) {
    if (state_ != State::Search) return true;
    // Here index_ counts bits, 0 to 63.
    const bool bit = kv517::romBit(rom_, index_);
    switch (slot_) {
        case SearchSlot::Bit:
            slot_ = SearchSlot::Complement;
            return bit;
        case SearchSlot::Complement:
            slot_ = SearchSlot::Direction;
            return !bit;
        case SearchSlot::Direction:
            slot_ = SearchSlot::Bit;
            // The device stays in the search only while the master's direction equals its own bit;
            // after the 64th bit it is selected.
            if (out != bit) {
                state_ = State::Idle;
            } else if (++index_ == 64) {
                state_ = State::Function;
            }
            return true;
    }
    return true;
}

}  // namespace kv517::bus
