#pragma once
// The Linux kernel's 1-Wire netlink messages as pure functions over byte
// arrays: a datagram is an nlmsghdr, then one or more cn_msg headers, each
// followed by w1_netlink_msg blocks, and for master and slave commands
// w1_netlink_cmd blocks with their data. Every field is in host byte order.
// The kernel's own w1_netlink.h is no user-space header, so the layout is
// written out here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kv517::w1::netlink {

inline constexpr int kNetlinkConnector = 11;  // NETLINK_CONNECTOR
inline constexpr std::uint32_t kW1Idx = 3;    // CN_W1_IDX
inline constexpr std::uint32_t kW1Val = 1;    // CN_W1_VAL
inline constexpr std::uint16_t kNlmsgDone = 3;

inline constexpr std::size_t kNlmsgHeaderSize = 16;
inline constexpr std::size_t kCnHeaderSize = 20;
inline constexpr std::size_t kMsgHeaderSize = 12;
inline constexpr std::size_t kCmdHeaderSize = 4;
// The connector drops, without a word, any request whose payload after the
// nlmsghdr is larger than this.
inline constexpr std::size_t kMaxPayload = 16384;
// Replies can be a little larger than kMaxPayload; a smaller buffer would
// truncate them.
inline constexpr std::size_t kReceiveBufferSize = 17 * 1024;

// Bit 0 of cn_msg.flags asks for bundled replies; KV517 never sets it.
inline constexpr std::uint16_t kBundle = 1;

enum class MsgType : std::uint8_t {
    SlaveAdd = 0,
    SlaveRemove = 1,
    MasterAdd = 2,
    MasterRemove = 3,
    MasterCmd = 4,
    SlaveCmd = 5,
    ListMasters = 6,
};

enum class Cmd : std::uint8_t {
    Read = 0,
    Write = 1,
    Search = 2,
    AlarmSearch = 3,
    Touch = 4,
    Reset = 5,
    SlaveAdd = 6,
    SlaveRemove = 7,
    ListSlaves = 8,
};

// Status of a RESET without presence: the kernel's reset returns 1, and the
// status carries the negated result as a byte.
inline constexpr std::uint8_t kStatusNoPresence = 0xFF;

struct Command {
    Cmd cmd = Cmd::Read;
    std::vector<std::uint8_t> data;
    bool operator==(const Command&) const = default;
};

struct Message {
    MsgType type = MsgType::ListMasters;
    std::uint8_t status = 0;
    // A slave's ROM code, or a master's id in the first four bytes.
    std::array<std::uint8_t, 8> id{};
    // Commands for MasterCmd and SlaveCmd, raw data (master ids) otherwise.
    std::vector<std::uint8_t> data;
    bool operator==(const Message&) const = default;
};

struct ConnectorMessage {
    std::uint32_t idx = kW1Idx;
    std::uint32_t val = kW1Val;
    std::uint32_t seq = 0;
    std::uint32_t ack = 0;
    std::uint16_t flags = 0;
    std::vector<Message> messages;
    bool operator==(const ConnectorMessage&) const = default;

    bool isW1() const { return idx == kW1Idx && val == kW1Val; }
};

std::array<std::uint8_t, 8> masterId(std::uint32_t master);
std::uint32_t masterOf(const Message& message);

// The command blocks of a MasterCmd or SlaveCmd message, in order.
std::vector<std::uint8_t> encodeCommands(std::span<const Command> commands);
// Null when a block overruns the message.
std::optional<std::vector<Command>> decodeCommands(std::span<const std::uint8_t> data);

// One datagram holding `messages` one after the other in a single nlmsghdr
// with sequence number `nlSeq`. Empty when it would exceed kMaxPayload.
std::vector<std::uint8_t> encodeDatagram(std::span<const ConnectorMessage> messages,
                                         std::uint32_t nlSeq);
// Every cn_msg of the datagram's first nlmsghdr (the kernel reads no other).
// Null when a length field overruns what arrived.
std::optional<std::vector<ConnectorMessage>> decodeDatagram(std::span<const std::uint8_t> datagram);

// The requests KV517 sends.
std::vector<std::uint8_t> listMastersRequest(std::uint32_t seq, std::uint32_t ack);
std::vector<std::uint8_t> masterCommandRequest(std::uint32_t seq, std::uint32_t ack,
                                               std::uint32_t master,
                                               std::span<const Command> commands);

// The master ids of a LIST_MASTERS reply (u32 each, host order).
std::vector<std::uint32_t> decodeMasterIds(std::span<const std::uint8_t> data);

// True when /proc/net/connector's text lists the 1-Wire callback ("w1").
bool connectorListsW1(std::string_view procText);

}  // namespace kv517::w1::netlink
