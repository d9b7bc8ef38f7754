#include "tools/ds2480emu/emulator.h"

#include "adapter/ds2480/protocol.h"

namespace kv517::ds2480emu {

namespace p = ds2480::protocol;

namespace {

// The revision bits a DS2480B puts in its reset replies.
constexpr std::uint8_t kRevision = 3;

}  // namespace

Ds2480Emulator::Ds2480Emulator(bus::Bus& bus) : bus_(bus) {}

void Ds2480Emulator::powerUp() {
    mode_ = Mode::Command;
    awaitingTiming_ = true;
    config_.fill(0);
}

void Ds2480Emulator::feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& replies) {
    for (std::uint8_t b : in) {
        switch (mode_) {
            case Mode::Command:
                command(b, replies);
                break;
            case Mode::Data:
                if (b == p::kCommandMode)
                    mode_ = Mode::DataEscape;
                else
                    reply(bus_.touchByte(b), replies);
                break;
            case Mode::DataEscape:
                if (b == p::kCommandMode) {
                    mode_ = Mode::Data;
                    reply(bus_.touchByte(b), replies);
                } else {
                    // 0xE3 followed by anything else: back to command mode, and
                    // that byte is the first command.
                    mode_ = Mode::Command;
                    command(b, replies);
                }
                break;
        }
    }
}

void Ds2480Emulator::command(std::uint8_t b, std::vector<std::uint8_t>& replies) {
    const bool timing = awaitingTiming_;
    awaitingTiming_ = false;
    if (p::isConfigByte(b)) {
        if ((b & 1) == 0) return;  // not a command the chip defines
        const unsigned param = (b >> 4) & 7;
        if (param == 0) {
            reply(static_cast<std::uint8_t>(config_[(b >> 1) & 7] << 1), replies);
        } else {
            config_[param] = (b >> 1) & 7;
            reply(b & 0xFE, replies);
        }
        return;
    }
    if (b == p::kDataMode) {
        mode_ = Mode::Data;
        return;
    }
    if (p::isResetCommand(b)) {
        if (timing && b == p::kResetRegular) return;
        ++resets_;
        std::uint8_t rr = 3;
        switch (bus_.reset()) {
            case bus::ResetResult::Short:
                rr = 0;
                break;
            case bus::ResetResult::Presence:
                rr = noPresence_ ? 3 : 1;
                break;
            case bus::ResetResult::NoPresence:
                rr = 3;
                break;
        }
        reply(p::resetReplyByte(kRevision, rr), replies);
        return;
    }
    if (p::isBitCommand(b)) {
        // One time slot on the bus: a write-1 slot is also a read slot.
        const bool line = bus_.touchBit((b & 0x10) != 0);
        reply(static_cast<std::uint8_t>((b & 0xFC) | (line ? 3 : 0)), replies);
        return;
    }
    // Pulse, pulse termination, search accelerator: nothing to answer.
}

void Ds2480Emulator::reply(std::uint8_t b, std::vector<std::uint8_t>& replies) {
    if (garbage_) {
        // A small LCG: deterministic noise. Bit 7 always flips, so a reply never
        // passes for one of its own kind.
        noise_ = noise_ * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(b ^ (0x80u | (noise_ >> 16)));
    }
    replies.push_back(b);
}

}  // namespace kv517::ds2480emu
