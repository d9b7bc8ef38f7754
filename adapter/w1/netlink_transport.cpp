/*
 * Implements the transport over an AF_NETLINK connector socket. open can first check the connector
 * list for a 1-Wire callback, then creates and binds the socket; each failure becomes an
 * OpenError, with the errno kept. adopt wraps an existing socket for tests and turns off the check
 * on who sent a datagram. send never blocks, and receive waits only in poll until the deadline,
 * dropping truncated datagrams and, on kernel sockets, any not sent from port 0. searchCount reads
 * a sysfs counter.
 */
#include "adapter/w1/netlink_transport.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

#include "adapter/poll_timeout.h"
#include "adapter/w1/netlink_protocol.h"

namespace kv517::w1 {

namespace {

// A missing address family or protocol means no connector is in reach; EACCES and EPERM mean a
// policy refused the socket.
OpenError classifySocketErrno(int err) {
    switch (err) {
        case EAFNOSUPPORT:
        case EPROTONOSUPPORT:
            return OpenError::NoConnector;
        case EACCES:
        case EPERM:
            return OpenError::NoPermission;
        default:
            return OpenError::Other;
    }
}

}  // namespace

NetlinkTransport::Opened NetlinkTransport::open(const std::string& connectorList) {
    Opened result;
    // Records the cause and the errno, and hands back a result that holds no transport.
    auto fail = [&result](OpenError error, int err) {
        result.error = error;
        result.sysErrno = err;
        return std::move(result);
    };

    if (!connectorList.empty()) {
        std::ifstream in(connectorList);
        if (!in) return fail(OpenError::NoConnector, errno);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // An errno of 0 marks a refusal that no system call caused.
        if (!netlink::connectorListsW1(text)) return fail(OpenError::NoW1Support, 0);
    }

    // SOCK_CLOEXEC keeps the descriptor out of any program this process executes.
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, netlink::kNetlinkConnector);
    if (fd < 0) {
        const int err = errno;
        return fail(classifySocketErrno(err), err);
    }
    // No groups: replies to our own requests are unicast to the port the
    // kernel assigns here, and joining the event group would need
    // CAP_NET_ADMIN.
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // errno is saved before close, because close may overwrite it.
        const int err = errno;
        ::close(fd);
        return fail(classifySocketErrno(err), err);
    }
    // The constructor is private, so make_unique cannot reach it and new is called directly.
    result.transport.reset(new NetlinkTransport(fd, true));
    return result;
}

std::unique_ptr<NetlinkTransport> NetlinkTransport::adopt(int fd) {
    return std::unique_ptr<NetlinkTransport>(new NetlinkTransport(fd, false));
}

NetlinkTransport::~NetlinkTransport() {
    if (fd_ >= 0) ::close(fd_);
}

IoStatus NetlinkTransport::send(std::span<const std::uint8_t> datagram) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;  // port 0: the kernel
    // Only EINTR retries. MSG_DONTWAIT turns a full send buffer into EAGAIN, which is reported as
    // Timeout. MSG_NOSIGNAL makes a closed socket pair return an error instead of raising SIGPIPE.
    for (;;) {
        // A connected socket pair ignores the address.
        const ssize_t n =
            ::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
        if (n == static_cast<ssize_t>(datagram.size())) return IoStatus::Ok;
        // A short send counts as Lost.
        if (n >= 0) return IoStatus::Lost;
        switch (errno) {
            case EINTR:
                continue;
            case EAGAIN:
                return IoStatus::Timeout;
            case ECONNREFUSED:
                return IoStatus::Refused;
            case EACCES:
            case EPERM:
                return IoStatus::NoAccess;
            default:
                return IoStatus::Lost;
        }
    }
}

IoStatus NetlinkTransport::receive(std::vector<std::uint8_t>& datagram,
                                   Clock::time_point deadline) {
    // The buffer is grown again on each call, because a successful receive shrinks it to the
    // datagram's length.
    datagram.resize(netlink::kReceiveBufferSize);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        // The wait is worked out from the deadline on each pass, so a retry after EINTR waits only
        // for the time that is left.
        const int ready = ::poll(&p, 1, adapter::pollTimeoutMs(deadline));
        if (ready < 0 && errno != EINTR) return IoStatus::Lost;
        if (ready == 0) return IoStatus::Timeout;
        if (ready < 0) continue;
        if ((p.revents & POLLIN) == 0) return IoStatus::Lost;  // hung up or in error

        sockaddr_nl from{};
        socklen_t fromLen = sizeof from;
        // MSG_TRUNC makes recvfrom report the datagram's full length, so a datagram larger than
        // the 17 KiB buffer shows up in the check below and is dropped.
        const ssize_t n =
            ::recvfrom(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            // ENOBUFS: the kernel dropped replies for want of room; the
            // wait for ours then ends at its deadline.
            if (errno == EINTR || errno == EAGAIN || errno == ENOBUFS) continue;
            return IoStatus::Lost;
        }
        if (n == 0) return IoStatus::Lost;  // the other end of a socket pair closed
        if (static_cast<std::size_t>(n) > datagram.size()) continue;  // truncated: none of ours
        // A reply from the kernel carries port 0. For adopted sockets this check is off, and any
        // sender is accepted.
        if (kernelOnly_ && (fromLen < sizeof from || from.nl_pid != 0)) continue;
        datagram.resize(static_cast<std::size_t>(n));
        return IoStatus::Ok;
    }
}

std::optional<std::uint64_t> NetlinkTransport::searchCount(std::int32_t master) {
    // For master 1 this reads /sys/bus/w1/devices/w1_bus_master1/w1_master_attempts.
    std::ifstream in(kW1Devices + "/w1_bus_master" + std::to_string(master) +
                     "/w1_master_attempts");
    std::string text;
    if (!(in >> text)) return std::nullopt;
    std::uint64_t count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The first word must be digits alone: "42" gives 42, while "42x", "-1" or an empty file gives
    // no count.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return count;
}

}  // namespace kv517::w1
