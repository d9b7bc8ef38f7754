#pragma once
// The byte pipe under the DS2480B protocol. The serial port is one
// implementation; tests put an in-memory one in its place.

#include <chrono>
#include <cstdint>
#include <span>

namespace kv517::ds2480 {

using Clock = std::chrono::steady_clock;

enum class IoStatus {
    Ok,
    Timeout,  // the deadline passed first
    Lost,     // end of file or an I/O error: the port has gone away
};

class Transport {
  public:
    virtual ~Transport() = default;
    // Writes every byte, or fails by the deadline.
    virtual IoStatus write(std::span<const std::uint8_t> bytes, Clock::time_point deadline) = 0;
    // Reads exactly out.size() bytes. On failure `got` tells how many arrived.
    virtual IoStatus read(std::span<std::uint8_t> out, Clock::time_point deadline,
                          std::size_t& got) = 0;
    // Waits until the bytes written so far have left the port: write() only
    // queues them, so a pause taken after it is no gap on the line.
    virtual IoStatus drain(Clock::time_point deadline) = 0;
    // Drops whatever has arrived and not been read.
    virtual void flushInput() = 0;
    // Drains, then holds a break of about 10 ms: the DS2480B's reset to
    // power-up state.
    virtual IoStatus sendBreak(Clock::time_point deadline) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Whether the port has been hung up (the adapter unplugged), looked up
    // without waiting and without sending anything.
    virtual bool hungUp() = 0;
};

}  // namespace kv517::ds2480
