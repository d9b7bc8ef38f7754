#include "adapter/ds2480/protocol.h"

#include <array>

namespace kv517::ds2480::protocol {

namespace {

// Flexible-speed pulse shaping: no effect at the regular speed used here,
// but the echoes of these writes are what tell a DS2480B apart.
constexpr std::array<std::uint8_t, 5> kDetect = {
    configWrite(Param::PullDownSlew, 3),   // 0x17
    configWrite(Param::Write1LowTime, 2),  // 0x45
    configWrite(Param::SampleOffset, 5),   // 0x5B
    configRead(Param::BaudRate),           // 0x0F
    kBitReadRegular,                       // 0x91
};

}  // namespace

bool isConfigByte(std::uint8_t b) { return (b & 0x80) == 0; }

bool configWriteReplyOk(std::uint8_t command, std::uint8_t reply) {
    // The echo carries the parameter code and bit 0 cleared; the value bits
    // are not compared, as the datasheet leaves them to the chip.
    return (reply & 0xF1) == (command & 0xF0);
}

std::optional<std::uint8_t> configReadValue(std::uint8_t reply) {
    if ((reply & 0xF1) != 0) return std::nullopt;
    return static_cast<std::uint8_t>((reply >> 1) & 7);
}

bool isResetCommand(std::uint8_t b) { return (b & 0xE3) == 0xC1; }

ResetReply decodeResetReply(std::uint8_t reply) {
    // Only the top two bits mark a reset reply: the revision bits below them
    // differ between chip versions.
    if ((reply & 0xC0) != 0xC0) return ResetReply::NotAReset;
    switch (reply & 3) {
        case 0:
            return ResetReply::Shorted;
        case 1:
            return ResetReply::Presence;
        case 2:
            return ResetReply::AlarmingPresence;
        default:
            return ResetReply::NoPresence;
    }
}

bool isBitCommand(std::uint8_t b) { return (b & 0xE1) == 0x81; }

bool bitReplyOk(std::uint8_t command, std::uint8_t reply) {
    const bool bitsAgree = ((reply >> 1) & 1) == (reply & 1);
    return (reply & 0xFC) == (command & 0xFC) && bitsAgree;
}

std::optional<bool> bitReplyValue(std::uint8_t command, std::uint8_t reply) {
    if (!bitReplyOk(command, reply)) return std::nullopt;
    return (reply & 1) != 0;
}

std::span<const std::uint8_t> detectCommands() { return kDetect; }

bool detectRepliesOk(std::span<const std::uint8_t> replies) {
    if (replies.size() != kDetect.size()) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!configWriteReplyOk(kDetect[i], replies[i])) return false;
    }
    // The chip talks to us at 9600 baud, so its baud-rate register must say so.
    if (configReadValue(replies[3]) != std::uint8_t{0}) return false;
    return bitReplyOk(kDetect[4], replies[4]);
}

std::vector<std::uint8_t> escapeData(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + 2);
    for (std::uint8_t b : data) {
        out.push_back(b);
        if (b == kCommandMode) out.push_back(b);
    }
    return out;
}

}  // namespace kv517::ds2480::protocol
