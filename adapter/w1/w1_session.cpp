#include "adapter/w1/w1_session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "adapter/diagnostics.h"
#include "adapter/results.h"

namespace kv517::w1 {

namespace r = adapter::result;
namespace nl = netlink;

namespace {

std::atomic<std::uint32_t> g_nextSeq{1};

// Data replies carry ack = seq + 1 and status replies the request's own
// ack, so the request's ack must differ from seq + 1: flipping the top bit
// never gives that, as seq + 1 always changes bit 0.
std::uint32_t ackFor(std::uint32_t seq) { return seq ^ 0x8000'0000u; }

const char* setupCause(std::int16_t res) {
    switch (res) {
        case r::kTimeout:
            return "the kernel's 1-Wire connector did not answer (is the module wire loaded?)";
        case static_cast<std::int16_t>(r::kNoKernelSupport):
            return "the kernel refused the connection: KV517 runs in a network namespace of its "
                   "own (a container); run it in the host's";
        case static_cast<std::int16_t>(r::kNoAccess):
            return "permission denied sending to the kernel's 1-Wire connector (this kernel or "
                   "its security policy asks for more: see the README on permissions)";
        default:
            return "lost the netlink socket";
    }
}

}  // namespace

W1Session::W1Session(std::unique_ptr<Transport> transport, std::int32_t master,
                     std::chrono::milliseconds timeout, std::chrono::milliseconds listTimeout)
    : transport_(std::move(transport)),
      master_(master),
      timeout_(timeout),
      listTimeout_(listTimeout) {}

std::int16_t W1Session::ioResult(IoStatus status) {
    switch (status) {
        case IoStatus::Ok:
            return r::kOk;
        case IoStatus::Timeout:
            return r::kTimeout;
        case IoStatus::Refused:
            return static_cast<std::int16_t>(r::kNoKernelSupport);
        case IoStatus::NoAccess:
            return static_cast<std::int16_t>(r::kNoAccess);
        case IoStatus::Lost:
            break;
    }
    lost_ = true;
    return r::kPortLost;
}

std::int16_t W1Session::statusResult(std::uint8_t status) {
    if (status == 0) return r::kOk;
    if (status == ENODEV) {  // the master has gone (unplugged, driver unloaded)
        lost_ = true;
        return r::kPortLost;
    }
    return r::kKernelRefused;
}

std::int16_t W1Session::refuseTraffic() const {
    if (!open_) return r::kInvalidSession;
    if (lost_) return r::kPortLost;
    if (!setUp_) return r::kNotSetUp;
    return 0;
}

std::int16_t W1Session::sendRequest(std::span<const std::uint8_t> datagram) {
    // Replies to a request that timed out may still come; they would only
    // fill the socket, and a full socket stalls the master's thread.
    for (int dropped = 0; dropped < 1000; ++dropped) {
        if (transport_->receive(buffer_, Clock::now()) != IoStatus::Ok) break;
    }
    return ioResult(transport_->send(datagram));
}

std::int16_t W1Session::awaitReplies(std::uint32_t seq, Clock::time_point deadline,
                                     const MessageHandler& onMessage) {
    for (;;) {
        if (const auto status = transport_->receive(buffer_, deadline); status != IoStatus::Ok)
            return ioResult(status);
        const auto decoded = nl::decodeDatagram(buffer_);
        if (!decoded) continue;
        for (const nl::ConnectorMessage& cn : *decoded) {
            // Skips the empty header the kernel sends ahead of the replies
            // to some messages, and replies to earlier requests.
            if (!cn.isW1() || cn.seq != seq) continue;
            for (const nl::Message& msg : cn.messages) {
                if (const auto res = onMessage(cn, msg)) return *res;
            }
        }
    }
}

std::int16_t W1Session::listMasters(std::vector<std::uint32_t>& ids) {
    const std::uint32_t seq = g_nextSeq++;
    if (const auto res = sendRequest(nl::listMastersRequest(seq, ackFor(seq))); res != r::kOk)
        return res;
    return awaitReplies(
        seq, Clock::now() + listTimeout_,
        [&](const nl::ConnectorMessage&, const nl::Message& msg) -> std::optional<std::int16_t> {
            if (msg.type != nl::MsgType::ListMasters) return std::nullopt;
            if (msg.status != 0) return statusResult(msg.status);
            // More than a page of ids would come in several
            // replies; no machine has a thousand bus masters.
            ids = nl::decodeMasterIds(msg.data);
            return r::kOk;
        });
}

std::int16_t W1Session::runCommands(std::span<const nl::Command> commands,
                                    std::vector<CommandReply>& replies) {
    const std::uint32_t seq = g_nextSeq++;
    const std::uint32_t ack = ackFor(seq);
    if (const auto res = sendRequest(
            nl::masterCommandRequest(seq, ack, static_cast<std::uint32_t>(master_), commands));
        res != r::kOk)
        return res;

    replies.assign(commands.size(), CommandReply{});
    if (commands.empty()) return r::kOk;
    std::size_t next = 0;  // the command whose replies come next
    const auto onMessage = [&](const nl::ConnectorMessage& cn,
                               const nl::Message& msg) -> std::optional<std::int16_t> {
        if (msg.type != nl::MsgType::MasterCmd ||
            nl::masterOf(msg) != static_cast<std::uint32_t>(master_))
            return std::nullopt;
        if (msg.data.empty()) {
            // The whole message was refused before any command ran.
            const auto res = statusResult(msg.status);
            return res == r::kOk ? r::kKernelRefused : res;
        }
        const auto blocks = nl::decodeCommands(msg.data);
        if (!blocks) return std::nullopt;
        for (const nl::Command& block : *blocks) {
            if (next >= commands.size() || block.cmd != commands[next].cmd) continue;
            if (cn.ack == seq + 1) {
                replies[next].data = block.data;
            } else if (cn.ack == ack) {
                replies[next].status = msg.status;
                ++next;
            }
        }
        if (next == commands.size()) return r::kOk;
        return std::nullopt;
    };
    return awaitReplies(seq, Clock::now() + timeout_, onMessage);
}

std::int16_t W1Session::setup() {
    if (!open_) return r::kInvalidSession;
    std::vector<std::uint32_t> ids;
    const auto res = listMasters(ids);
    if (res == r::kOk &&
        std::find(ids.begin(), ids.end(), static_cast<std::uint32_t>(master_)) != ids.end()) {
        setUp_ = true;
        return r::kOk;
    }
    if (res == r::kOk) {
        std::string known;
        for (const std::uint32_t id : ids)
            known +=
                (known.empty() ? "" : ", ") + std::string("w1_bus_master") + std::to_string(id);
        adapter::diagnosef("kv517: w1_bus_master%d: no such bus master (the kernel has %s)",
                           master_, known.empty() ? "none" : known.c_str());
        return static_cast<std::int16_t>(r::kNoSuchPort);
    }
    adapter::diagnosef("kv517: w1_bus_master%d: %s", master_, setupCause(res));
    return res;
}

std::int16_t W1Session::valid() {
    if (!open_) return r::kInvalidSession;
    if (lost_) return r::kPortLost;
    std::vector<std::uint32_t> ids;
    if (const auto res = listMasters(ids); res != r::kOk) return res;
    if (std::find(ids.begin(), ids.end(), static_cast<std::uint32_t>(master_)) == ids.end()) {
        lost_ = true;
        return r::kPortLost;
    }
    return r::kOk;
}

std::int16_t W1Session::access(const kv517::RomCode& rom) {
    if (const auto refused = refuseTraffic()) return refused;
    searchesAtAccess_.reset();
    // A search that runs while the selection is on its way may have come
    // before it (no harm) or after it (the sensor is deselected); the count
    // cannot tell which, so such a selection is made again.
    for (int attempt = 0; attempt < kSelectAttempts; ++attempt) {
        const auto before = transport_->searchCount(master_);
        if (const auto res = select(rom); res != r::kOk) return res;
        searchesAtAccess_ = transport_->searchCount(master_);
        if (!before || !searchesAtAccess_ || *before == *searchesAtAccess_) return r::kOk;
    }
    return r::kBusSearched;
}

std::int16_t W1Session::select(const kv517::RomCode& rom) {
    std::vector<std::uint8_t> match{kv517::kMatchRom};
    match.insert(match.end(), rom.begin(), rom.end());
    const nl::Command commands[] = {{nl::Cmd::Reset, {}}, {nl::Cmd::Touch, match}};
    std::vector<CommandReply> replies;
    if (const auto res = runCommands(commands, replies); res != r::kOk) return res;

    if (replies[0].status == nl::kStatusNoPresence) return r::kNoPresence;
    for (const CommandReply& reply : replies) {
        if (const auto res = statusResult(reply.status); res != r::kOk) return res;
    }
    const auto& echo = replies[1].data;
    if (echo.size() != match.size()) return r::kEchoMismatch;
    // Kernel masters report no short as such; the line held low reads back
    // as zeros where Match ROM sent ones.
    if (std::all_of(echo.begin(), echo.end(), [](std::uint8_t b) { return b == 0; }))
        return r::kBusShorted;
    if (echo != match) return r::kEchoMismatch;
    return r::kOk;
}

std::int16_t W1Session::touchByte(std::uint8_t byte) {
    if (const auto refused = refuseTraffic()) return refused;
    const nl::Command commands[] = {{nl::Cmd::Touch, {byte}}};
    std::vector<CommandReply> replies;
    if (const auto res = runCommands(commands, replies); res != r::kOk) return res;
    if (const auto res = statusResult(replies[0].status); res != r::kOk) return res;
    if (replies[0].data.size() != 1) return r::kEchoMismatch;

    // The kernel lets its own search run between two of our messages; it
    // resets the bus and leaves the last device it found selected, so this
    // byte may have gone to another sensor or to none.
    if (searchesAtAccess_) {
        const auto now = transport_->searchCount(master_);
        if (now && *now != *searchesAtAccess_) return r::kBusSearched;
    }
    const std::uint8_t echo = replies[0].data[0];
    // An open-drain line can pull a sent 1 down, never lift a sent 0.
    if ((echo & ~byte) != 0) return r::kEchoMismatch;
    return echo;
}

std::int16_t W1Session::search(std::vector<kv517::RomCode>& found) {
    found.clear();
    if (const auto refused = refuseTraffic()) return refused;
    // The kernel walks the bus itself and sends every code in one reply.
    const nl::Command commands[] = {{nl::Cmd::Search, {}}};
    std::vector<CommandReply> replies;
    if (const auto res = runCommands(commands, replies); res != r::kOk) return res;
    if (const auto res = statusResult(replies[0].status); res != r::kOk) return res;
    const auto ids = nl::decodeSearchIds(replies[0].data);
    if (!ids) return r::kEchoMismatch;
    found = *ids;
    return r::kOk;
}

std::int16_t W1Session::end() {
    if (!open_) return r::kInvalidSession;
    open_ = false;
    transport_.reset();
    return r::kOk;
}

}  // namespace kv517::w1
