#pragma once
// A scripted adapter backend for the transaction tests: every operation
// answers a chosen result on a chosen call and is logged in order, so a
// test sees which steps ran and which were skipped.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "adapter/port_session.h"
#include "onewire/ticks.h"

namespace kv517::onewire::test {

// Wait is not an adapter operation: the tick source logs it when the
// conversion wait starts reading ticks.
enum class Op { Setup, Valid, Rom, Access, Touch, End, Wait };

inline constexpr std::int16_t kFakePortType = 120;

struct FakePort {
    // Script.
    std::int32_t startResult = 0;                        // 0 opens a session, negative refuses
    std::map<std::pair<Op, int>, std::int16_t> results;  // (operation, 1-based call) -> result
    bool romThrows = false;
    // What the sensor's read slots give, temperature low byte first; past
    // its end they read 0xFF.
    std::vector<std::uint8_t> scratchpad = scratchpadOf(0x91, 0x01);

    // Record.
    std::vector<Op> log;
    std::vector<std::array<std::uint8_t, 8>> roms;  // codes taken by TMRom
    std::vector<std::uint8_t> sent;                 // bytes given to TMTouchByte

    // A DS18B20 scratchpad holding the temperature bytes, its CRC right.
    static std::vector<std::uint8_t> scratchpadOf(std::uint8_t lsb, std::uint8_t msb);

    int count(Op op) const;
    // Result for the next call of `op`: the scripted one, else `normal`.
    std::int16_t answer(Op op, std::int16_t normal);
};

// While it lives, port type kFakePortType opens sessions on fakePort(),
// which starts with an empty script and record. Sessions a test left open
// are dropped when it goes.
class ScopedFakePort {
  public:
    ScopedFakePort();

  private:
    kv517::adapter::ScopedPortType type_;
};

FakePort& fakePort();

// A tick source that jumps 401 ms per reading, so the conversion wait
// passes at once, and logs Op::Wait when the wait begins; in force while
// the returned object lives.
ScopedTickSource fastTicks();

}  // namespace kv517::onewire::test
