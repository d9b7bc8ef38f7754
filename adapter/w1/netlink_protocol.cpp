/*
 * Turns the kernel's 1-Wire netlink messages into byte vectors in host byte order and parses them
 * back, using the sizes from the header. Encoding builds from the inside out: command blocks
 * become a message's data, messages become a connector message's body, and the connector messages
 * follow a single nlmsghdr. Decoding walks the same nesting and checks each length field against
 * the bytes that remain before it reads them; the first overrun gives up with an empty optional.
 * The two request builders wrap one message in one connector message, and that message's sequence
 * number also becomes the datagram's.
 */
#include "adapter/w1/netlink_protocol.h"

#include <cstring>

namespace kv517::w1::netlink {

namespace {

// Appends the value's bytes in host order. On a little-endian host, put<std::uint16_t>(out, 5)
// appends 05 00.
template <typename T>
void put(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Reads through memcpy, so fields at odd offsets need no alignment. It checks no bounds, so
// callers must first make sure that at + sizeof(T) lies within the span.
template <typename T>
T get(std::span<const std::uint8_t> in, std::size_t at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof(T));
    return value;
}

// The length fields of cn_msg and w1_netlink_msg are 16 bits wide.
bool fits16(std::size_t n) { return n <= 0xFFFF; }

}  // namespace

// The master number fills the first four bytes in host order and the other four bytes stay zero;
// masterOf reads the same four bytes back.
std::array<std::uint8_t, 8> masterId(std::uint32_t master) {
    std::array<std::uint8_t, 8> id{};
    std::memcpy(id.data(), &master, sizeof master);
    return id;
}

std::uint32_t masterOf(const Message& message) {
    std::uint32_t master;
    std::memcpy(&master, message.id.data(), sizeof master);
    return master;
}

std::vector<std::uint8_t> encodeCommands(std::span<const Command> commands) {
    std::vector<std::uint8_t> out;
    for (const Command& c : commands) {
        // Each block is the command byte, a zero byte, the 16-bit length and then the data. On a
        // little-endian host, Touch with two bytes becomes 04 00 02 00 followed by those two
        // bytes.
        out.push_back(static_cast<std::uint8_t>(c.cmd));
        out.push_back(0);
        put(out, static_cast<std::uint16_t>(c.data.size()));
        out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
}

std::optional<std::vector<Command>> decodeCommands(std::span<const std::uint8_t> data) {
    std::vector<Command> commands;
    std::size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < kCmdHeaderSize) return std::nullopt;
        // The loop condition and the header check run first, so the subtractions here and below
        // cannot go below zero. The byte at offset 1 is skipped.
        const auto len = get<std::uint16_t>(data, at + 2);
        if (data.size() - at - kCmdHeaderSize < len) return std::nullopt;
        Command c;
        c.cmd = static_cast<Cmd>(data[at]);
        const auto body = data.subspan(at + kCmdHeaderSize, len);
        c.data.assign(body.begin(), body.end());
        commands.push_back(std::move(c));
        at += kCmdHeaderSize + len;
    }
    // Empty input gives an empty list, not a failure.
    return commands;
}

std::vector<std::uint8_t> encodeDatagram(std::span<const ConnectorMessage> messages,
                                         std::uint32_t nlSeq) {
    std::vector<std::uint8_t> payload;
    for (const ConnectorMessage& cn : messages) {
        std::vector<std::uint8_t> body;
        for (const Message& m : cn.messages) {
            // Each message is a 12-byte header (type, status, 16-bit length, 8-byte id) followed
            // by its data. A length that does not fit in 16 bits makes the whole result empty.
            if (!fits16(m.data.size())) return {};
            body.push_back(static_cast<std::uint8_t>(m.type));
            body.push_back(m.status);
            put(body, static_cast<std::uint16_t>(m.data.size()));
            body.insert(body.end(), m.id.begin(), m.id.end());
            body.insert(body.end(), m.data.begin(), m.data.end());
        }
        if (!fits16(body.size())) return {};
        // Each connector header is 20 bytes: idx, val, seq, ack, the 16-bit body length and the
        // flags.
        put(payload, cn.idx);
        put(payload, cn.val);
        put(payload, cn.seq);
        put(payload, cn.ack);
        put(payload, static_cast<std::uint16_t>(body.size()));
        put(payload, cn.flags);
        payload.insert(payload.end(), body.begin(), body.end());
    }
    // A single ListMasters request gives a 12-byte message and a 32-byte payload, so the datagram
    // is 48 bytes, far under the limit.
    if (payload.size() > kMaxPayload) return {};
    std::vector<std::uint8_t> out;
    // The nlmsghdr length counts its own 16 bytes as well as the payload.
    put(out, static_cast<std::uint32_t>(kNlmsgHeaderSize + payload.size()));
    put(out, kNlmsgDone);
    put(out, std::uint16_t{0});  // flags
    put(out, nlSeq);
    put(out, std::uint32_t{0});  // port id: the kernel fills in the sender's
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::optional<std::vector<ConnectorMessage>> decodeDatagram(
    std::span<const std::uint8_t> datagram) {
    if (datagram.size() < kNlmsgHeaderSize) return std::nullopt;
    const auto nlLen = get<std::uint32_t>(datagram, 0);
    // Bytes after nlLen are ignored, so only the first nlmsghdr is read.
    if (nlLen < kNlmsgHeaderSize || nlLen > datagram.size()) return std::nullopt;
    const auto payload = datagram.subspan(kNlmsgHeaderSize, nlLen - kNlmsgHeaderSize);

    std::vector<ConnectorMessage> result;
    std::size_t at = 0;
    // The do-while requires at least one connector header, so a datagram whose payload is empty is
    // rejected.
    do {
        if (payload.size() - at < kCnHeaderSize) return std::nullopt;
        ConnectorMessage cn;
        cn.idx = get<std::uint32_t>(payload, at);
        cn.val = get<std::uint32_t>(payload, at + 4);
        cn.seq = get<std::uint32_t>(payload, at + 8);
        cn.ack = get<std::uint32_t>(payload, at + 12);
        const auto len = get<std::uint16_t>(payload, at + 16);
        cn.flags = get<std::uint16_t>(payload, at + 18);
        at += kCnHeaderSize;
        if (payload.size() - at < len) return std::nullopt;
        const auto body = payload.subspan(at, len);
        at += len;

        // Only the 1-Wire callback's messages are w1_netlink_msg blocks.
        if (cn.isW1()) {
            // The body was cut to len above, so this walk over its message blocks never runs into
            // the next connector message.
            std::size_t m = 0;
            while (m < body.size()) {
                if (body.size() - m < kMsgHeaderSize) return std::nullopt;
                Message msg;
                msg.type = static_cast<MsgType>(body[m]);
                msg.status = body[m + 1];
                const auto dataLen = get<std::uint16_t>(body, m + 2);
                // The id is copied before the data length is checked; the header check above
                // already guarantees that its eight bytes are present.
                std::memcpy(msg.id.data(), body.data() + m + 4, msg.id.size());
                if (body.size() - m - kMsgHeaderSize < dataLen) return std::nullopt;
                const auto data = body.subspan(m + kMsgHeaderSize, dataLen);
                msg.data.assign(data.begin(), data.end());
                cn.messages.push_back(std::move(msg));
                m += kMsgHeaderSize + dataLen;
            }
        }
        // Connector messages from other callbacks are kept with an empty message list, so callers
        // can still see their idx and val.
        result.push_back(std::move(cn));
    } while (at < payload.size());
    return result;
}

std::vector<std::uint8_t> listMastersRequest(std::uint32_t seq, std::uint32_t ack) {
    ConnectorMessage cn;
    cn.seq = seq;
    cn.ack = ack;
    // The defaults of ConnectorMessage already address the 1-Wire callback, and seq is also used
    // as the nlmsghdr sequence number.
    cn.messages.push_back(Message{MsgType::ListMasters, 0, {}, {}});
    return encodeDatagram(std::span(&cn, 1), seq);
}

std::vector<std::uint8_t> masterCommandRequest(std::uint32_t seq, std::uint32_t ack,
                                               std::uint32_t master,
                                               std::span<const Command> commands) {
    ConnectorMessage cn;
    cn.seq = seq;
    cn.ack = ack;
    cn.messages.push_back(
        Message{MsgType::MasterCmd, 0, masterId(master), encodeCommands(commands)});
    return encodeDatagram(std::span(&cn, 1), seq);
}

std::vector<std::uint32_t> decodeMasterIds(std::span<const std::uint8_t> data) {
    std::vector<std::uint32_t> ids;
    // Trailing bytes that make less than four are dropped: ten bytes give two ids.
    for (std::size_t at = 0; at + 4 <= data.size(); at += 4)
        ids.push_back(get<std::uint32_t>(data, at));
    return ids;
}

bool connectorListsW1(std::string_view procText) {
    // Lines are "<name> <idx>:<val>", after a header line "Name ID".
    while (!procText.empty()) {
        const auto end = procText.find('\n');
        std::string_view line = procText.substr(0, end);
        procText = end == std::string_view::npos ? std::string_view() : procText.substr(end + 1);
        // Empty lines and lines holding only blanks are skipped, and blanks before the name are
        // ignored.
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        line.remove_prefix(start);
        const auto nameEnd = line.find_first_of(" \t");
        // Only an exact first word matches. A line starting "w1x" does not count, and the header
        // line's "Name" never does.
        if (line.substr(0, nameEnd) == "w1") return true;
    }
    return false;
}

}  // namespace kv517::w1::netlink
