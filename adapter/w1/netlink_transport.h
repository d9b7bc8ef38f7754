#pragma once
// The kernel's 1-Wire netlink connector through an AF_NETLINK socket, and
// the master's search counter in sysfs. This is the only code that opens
// netlink sockets or reads the kernel's 1-Wire files.

#include <memory>
#include <string>

#include "adapter/w1/transport.h"

namespace kv517::w1 {

enum class OpenError {
    None,
    NoW1Support,   // the connector is there, but lists no 1-Wire callback
    NoConnector,   // no netlink connector in reach (kernel or network namespace)
    NoPermission,  // the socket was refused
    Other,
};

class NetlinkTransport final : public Transport {
  public:
    struct Opened {
        std::unique_ptr<NetlinkTransport> transport;  // null on failure
        OpenError error = OpenError::None;
        int sysErrno = 0;
    };

    inline static const std::string kConnectorList = "/proc/net/connector";
    inline static const std::string kW1Devices = "/sys/bus/w1/devices";

    // Checks that `connectorList` names the 1-Wire callback (an empty path
    // skips the check), then opens and binds a netlink connector socket.
    // Without the callback a request would get no answer at all, so the
    // check is what makes a machine without 1-Wire support fail at once.
    static Opened open(const std::string& connectorList = kConnectorList);

    // Takes over a connected datagram socket of any family (a test's socket
    // pair); replies are then taken from whoever is at its other end.
    static std::unique_ptr<NetlinkTransport> adopt(int fd);

    ~NetlinkTransport() override;
    NetlinkTransport(const NetlinkTransport&) = delete;
    NetlinkTransport& operator=(const NetlinkTransport&) = delete;

    IoStatus send(std::span<const std::uint8_t> datagram) override;
    IoStatus receive(std::vector<std::uint8_t>& datagram, Clock::time_point deadline) override;
    std::optional<std::uint64_t> searchCount(std::int32_t master) override;

  private:
    NetlinkTransport(int fd, bool kernelOnly) : fd_(fd), kernelOnly_(kernelOnly) {}
    int fd_ = -1;
    bool kernelOnly_;  // drop datagrams that other processes send to our port
};

}  // namespace kv517::w1
