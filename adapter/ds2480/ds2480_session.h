#pragma once
// One session on a DS2480B adapter: the library's per-session operations
// turned into the chip's command- and data-mode bytes, every reply checked.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "adapter/ds2480/transport.h"
#include "adapter/port_session.h"

namespace kv517::ds2480 {

// Serial traffic of the sessions, for measuring. A round trip is one wait
// for replies to bytes just written.
struct Traffic {
    std::uint64_t bytesWritten = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t roundTrips = 0;
    std::uint64_t resets = 0;  // 1-Wire resets, each of which holds the line
};

// The library result a reset's reply byte stands for: kOk on presence.
std::int16_t resetResult(std::uint8_t reply);

class Ds2480Session final : public adapter::PortSession {
  public:
    // `timeout` bounds each operation as a whole; `traffic` may be null.
    Ds2480Session(std::unique_ptr<Transport> transport, std::string device,
                  std::chrono::milliseconds timeout, Traffic* traffic);

    std::int16_t setup() override;
    std::int16_t valid() override;
    std::int16_t access(const kv517::RomCode& rom) override;
    std::int16_t touchByte(std::uint8_t byte) override;
    std::int16_t touchBlock(std::span<std::uint8_t> bytes) override;
    // Search ROM through single-bit commands (ds2480_search.cpp).
    std::int16_t search(std::vector<kv517::RomCode>& found) override;
    std::int16_t end() override;

    static constexpr int kDetectAttempts = 3;

  private:
    friend class BitSearchLine;

    // Unknown after a failed exchange: the chip may have taken only part of it.
    enum class Mode { Command, Data, Unknown };

    std::int16_t exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in,
                          Clock::time_point deadline);
    // Drops bytes until the line has been quiet for kQuiet, so that late
    // replies to an exchange that timed out do not pass for the next one's.
    std::int16_t settle(Clock::time_point deadline);
    std::int16_t detectOnce(Clock::time_point deadline, bool& answered);
    // Every time-out goes through here, so that the validity check reports it
    // and the next exchange first drops what may still come.
    std::int16_t timeOut();
    // Why data traffic is refused before the setup has succeeded.
    std::int16_t refuseTraffic() const;

    static constexpr std::chrono::milliseconds kQuiet{10};
    static constexpr std::chrono::milliseconds kAfterTiming{3};
    Clock::time_point deadline() const { return Clock::now() + timeout_; }

    std::unique_ptr<Transport> transport_;
    std::string device_;
    std::chrono::milliseconds timeout_;
    Traffic* traffic_;
    Mode mode_ = Mode::Command;
    bool setUp_ = false;
    bool lost_ = false;
    bool desync_ = false;    // late replies may still arrive: drop them first
    bool timedOut_ = false;  // the latest operation ran into its time-out
};

}  // namespace kv517::ds2480
