#pragma once
// A serial port in raw mode at 9600 baud 8N1, held exclusively. This is the
// only code that touches termios.

#include <memory>
#include <string>

#include "adapter/ds2480/transport.h"

namespace kv517::ds2480 {

enum class OpenError { None, NoSuchDevice, NoPermission, Busy, Other };

// errno of a failed open() or lock, sorted into the causes a user can act on.
OpenError classifyOpenErrno(int err);

class SerialTransport final : public Transport {
  public:
    struct Opened {
        std::unique_ptr<SerialTransport> transport;  // null on failure
        OpenError error = OpenError::None;
        int sysErrno = 0;
    };
    // Opens `path`, locks it against other programs, sets the line up and
    // raises DTR and RTS, which power the adapter.
    static Opened open(const std::string& path);

    ~SerialTransport() override;
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    IoStatus write(std::span<const std::uint8_t> bytes, Clock::time_point deadline) override;
    IoStatus read(std::span<std::uint8_t> out, Clock::time_point deadline,
                  std::size_t& got) override;
    IoStatus drain(Clock::time_point deadline) override;
    void flushInput() override;
    IoStatus sendBreak(Clock::time_point deadline) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    bool hungUp() override;

  private:
    explicit SerialTransport(int fd) : fd_(fd) {}
    void requestLowLatency();

    int fd_ = -1;
    bool lowLatencySet_ = false;  // by us: cleared again on close
};

}  // namespace kv517::ds2480
