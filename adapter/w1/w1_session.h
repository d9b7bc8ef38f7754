#pragma once
// One session on a kernel 1-Wire bus master: the library's per-session
// operations as master commands over the netlink connector, each operation
// one message, which the kernel runs on the bus without letting anything
// else in between.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "adapter/port_session.h"
#include "adapter/w1/netlink_protocol.h"
#include "adapter/w1/transport.h"

namespace kv517::w1 {

class W1Session final : public adapter::PortSession {
  public:
    // `timeout` bounds each bus operation; `listTimeout` the master list,
    // which the kernel answers before our send returns.
    W1Session(std::unique_ptr<Transport> transport, std::int32_t master,
              std::chrono::milliseconds timeout, std::chrono::milliseconds listTimeout);

    std::int16_t setup() override;
    std::int16_t valid() override;
    std::int16_t access(const kv517::RomCode& rom) override;
    std::int16_t touchByte(std::uint8_t byte) override;
    std::int16_t search(std::vector<kv517::RomCode>& found) override;
    std::int16_t end() override;

    // Selections made while the kernel's search keeps running give up after this many.
    static constexpr int kSelectAttempts = 3;

  private:
    struct CommandReply {
        std::vector<std::uint8_t> data;  // what a READ or TOUCH read back
        std::uint8_t status = 0;
    };

    // Sends one MASTER_CMD message and collects every command's data and
    // status reply, in order.
    std::int16_t runCommands(std::span<const netlink::Command> commands,
                             std::vector<CommandReply>& replies);
    std::int16_t listMasters(std::vector<std::uint32_t>& ids);
    // Hands every 1-Wire message of the replies to request `seq` to
    // `onMessage` until it gives a result, the deadline passes or the socket fails.
    using MessageHandler = std::function<std::optional<std::int16_t>(
        const netlink::ConnectorMessage& cn, const netlink::Message& msg)>;
    std::int16_t awaitReplies(std::uint32_t seq, Clock::time_point deadline,
                              const MessageHandler& onMessage);
    // Reset with presence, Match ROM and its echo, in one message.
    std::int16_t select(const kv517::RomCode& rom);
    // Sends a request once the replies left over from earlier ones are dropped.
    std::int16_t sendRequest(std::span<const std::uint8_t> datagram);
    std::int16_t ioResult(IoStatus status);
    std::int16_t statusResult(std::uint8_t status);
    std::int16_t refuseTraffic() const;

    std::unique_ptr<Transport> transport_;
    std::int32_t master_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds listTimeout_;
    bool open_ = true;
    bool setUp_ = false;
    bool lost_ = false;
    // The master's search count right after the latest selection.
    std::optional<std::uint64_t> searchesAtAccess_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace kv517::w1
