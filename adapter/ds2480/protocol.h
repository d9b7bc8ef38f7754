#pragma once
// The DS2480B serial 1-Wire line driver's byte protocol, as pure functions
// over byte arrays so that detection and reply checks are tested without a
// port. Only what a powered bus at regular speed needs is here: parasite
// power (strong pull-up), programming pulses, overdrive and the search
// accelerator are left out.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv517::ds2480::protocol {

// Command-mode bytes. In data mode every byte is a 1-Wire touch byte, and
// kCommandMode leaves data mode; doubled it is a data byte 0xE3 instead.
inline constexpr std::uint8_t kDataMode = 0xE1;
inline constexpr std::uint8_t kCommandMode = 0xE3;
// KV517 runs the bus at regular speed only: resets and bits carry speed code
// 00, so the chip uses its fixed regular-speed timing throughout.
inline constexpr std::uint8_t kResetRegular = 0xC1;      // also the timing byte after a break
inline constexpr std::uint8_t kBitReadRegular = 0x91;    // write-1 time slot: reads one bit
inline constexpr std::uint8_t kBitWrite0Regular = 0x81;  // write-0 time slot

// Configuration parameters (bits 6..4 of a configuration byte). The pulse
// shapes (PDSRC, W1LT, DSO) act only at flexible speed; at regular speed
// the chip keeps its fixed timing whatever they hold.
enum class Param : std::uint8_t {
    PullDownSlew = 1,   // PDSRC
    ProgPulse = 2,      // PPD
    StrongPullUp = 3,   // SPUD
    Write1LowTime = 4,  // W1LT
    SampleOffset = 5,   // DSO / W0RT
    Load = 6,           // LOAD
    BaudRate = 7,       // RBR
};

// Configuration write: 0 ppp vvv 1. The chip echoes it with bit 0 cleared.
constexpr std::uint8_t configWrite(Param p, std::uint8_t value) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(p) << 4) | ((value & 7u) << 1) | 1u);
}
// Configuration read: 0 000 ppp 1. The chip replies 0 000 vvv 0.
constexpr std::uint8_t configRead(Param p) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(p) << 1) | 1u);
}

bool isConfigByte(std::uint8_t b);  // bit 7 clear: configuration, not a command
bool configWriteReplyOk(std::uint8_t command, std::uint8_t reply);
// Returns the value of a configuration read reply, if it is one.
std::optional<std::uint8_t> configReadValue(std::uint8_t reply);

// Reset: 1 10 x ss 0 1 (ss = speed). Reply: 11 vvv rr, vvv the chip revision.
enum class ResetReply { Presence, AlarmingPresence, NoPresence, Shorted, NotAReset };
bool isResetCommand(std::uint8_t b);
ResetReply decodeResetReply(std::uint8_t reply);
constexpr std::uint8_t resetReplyByte(std::uint8_t revisionBits, std::uint8_t rr) {
    return static_cast<std::uint8_t>(0xC0 | ((revisionBits & 7u) << 2) | (rr & 3u));
}

// Single bit: 1 00 d ss p 1. Reply: the same upper six bits, then the bit
// read twice.
bool isBitCommand(std::uint8_t b);
bool bitReplyOk(std::uint8_t command, std::uint8_t reply);
// The bit a well-formed reply to `command` carries, if it is one.
std::optional<bool> bitReplyValue(std::uint8_t command, std::uint8_t reply);

// The configuration the host writes after the timing byte, with a read of
// the baud-rate register and a bit read as further proof of a live chip.
// Pull-down slew 1.37 V/us, write-1 low time 10 us, sample offset 8 us: the
// usual detect sequence, kept for the replies that identify the chip. The
// values would shape the pulses at flexible speed only; KV517 runs at
// regular speed, where they change nothing on the line.
std::span<const std::uint8_t> detectCommands();

// Checks the five replies to detectCommands(), in order.
bool detectRepliesOk(std::span<const std::uint8_t> replies);

// Data-mode form of the given bytes: every 0xE3 doubled.
std::vector<std::uint8_t> escapeData(std::span<const std::uint8_t> data);

}  // namespace kv517::ds2480::protocol
