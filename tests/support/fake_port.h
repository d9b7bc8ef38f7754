#pragma once
// A scripted adapter backend: every operation answers a chosen result on a
// chosen call, or raises a fault, and is logged in order, so a test sees
// which steps ran and which were skipped.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "adapter/port_session.h"
#include "onewire/ticks.h"

namespace kv517::test {

// Wait is not an adapter operation: the tick source logs it when the
// conversion wait starts reading ticks.
enum class PortOp { Setup, Valid, Rom, Access, Touch, End, Wait };

inline constexpr std::int16_t kFakePortType = 120;

struct FakePort {
    // Script.
    std::int32_t startResult = 0;                            // 0 opens a session, negative refuses
    std::map<std::pair<PortOp, int>, std::int16_t> results;  // (operation, 1-based call) -> result
    // Operations that raise a std::runtime_error once logged and recorded.
    std::set<PortOp> throws;
    // What the sensor's read slots give, temperature low byte first; past
    // its end they read 0xFF.
    std::vector<std::uint8_t> scratchpad = scratchpadOf(0x91, 0x01);

    // Record.
    std::vector<PortOp> log;
    std::vector<std::array<std::uint8_t, 8>> roms;  // codes taken by TMRom
    std::vector<std::uint8_t> sent;                 // bytes given to TMTouchByte

    // A DS18B20 scratchpad holding the temperature bytes, its CRC right.
    static std::vector<std::uint8_t> scratchpadOf(std::uint8_t lsb, std::uint8_t msb);

    int count(PortOp op) const;
    // Logs `op`, then raises its fault if scripted, else gives the result
    // scripted for this call of it, else `normal`.
    std::int16_t answer(PortOp op, std::int16_t normal);
};

// While it lives, port type kFakePortType opens sessions on fakePort(),
// which starts with an empty script and record. When it goes, sessions a
// test left open are dropped and the type serves what it served before.
class ScopedFakePort {
  public:
    ScopedFakePort();

  private:
    kv517::adapter::ScopedPortType type_;
};

FakePort& fakePort();

// A tick source that jumps 401 ms per reading, so the conversion wait
// passes at once, and logs PortOp::Wait when the wait begins; in force
// while the returned object lives.
onewire::ScopedTickSource fastTicks();

}  // namespace kv517::test
