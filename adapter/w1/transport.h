#pragma once
// The datagram pipe between a session and the kernel's 1-Wire netlink
// connector. The netlink socket is one implementation; tests put a fake
// kernel on the other end of a socket pair.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv517::w1 {

using Clock = std::chrono::steady_clock;

enum class IoStatus {
    Ok,
    Timeout,   // nothing arrived by the deadline
    Refused,   // the kernel has no connector socket for us (another network namespace)
    NoAccess,  // the kernel or a security policy refuses the request
    Lost,      // any other I/O error
};

class Transport {
  public:
    virtual ~Transport() = default;
    // Sends one datagram whole.
    virtual IoStatus send(std::span<const std::uint8_t> datagram) = 0;
    // Receives one datagram from the kernel, waiting no longer than the
    // deadline; a deadline in the past takes only what is already there.
    virtual IoStatus receive(std::vector<std::uint8_t>& datagram, Clock::time_point deadline) = 0;
    // How many bus searches the kernel has begun on `master` (its
    // w1_master_attempts); null where that cannot be read. A change between
    // two commands of a reading means the search has reset the bus.
    virtual std::optional<std::uint64_t> searchCount(std::int32_t master) = 0;
};

}  // namespace kv517::w1
