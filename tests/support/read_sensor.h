#pragma once
// One sensor read as the program reads it, on any port type and port: a
// session through DMLEstablishSession and, once it starts, DMLReadTture.

#include <cstdint>
#include <functional>

#include "adapter/one_wire.h"
#include "onewire/read_transaction.h"
#include "onewire/session.h"

namespace kv517::test {

// What AdapterResult holds when the reading leaves it alone.
inline constexpr std::int32_t kUntouched = 4711;

// The outputs of both routines, each starting as no routine leaves it.
struct Reading {
    std::uint8_t sessionCode = 0xEE;
    std::int32_t handle = 0;
    std::uint8_t readError = 0xEE;
    std::int32_t adapterResult = kUntouched;
    std::uint8_t msb = 0;
    std::uint8_t lsb = 0;
};

// `between` runs once the session is set up, before the reading.
inline Reading readSensor(std::int16_t portType, std::int32_t port, const RomCode& rom,
                          const std::function<void()>& between = {}) {
    Reading out;
    onewire::DMLEstablishSession(port, portType, out.sessionCode, out.handle);
    if (out.sessionCode != onewire::kSessionOk) return out;
    if (between) between();
    onewire::DMLReadTture(out.msb, out.lsb, out.readError, out.adapterResult, out.handle, rom);
    return out;
}

}  // namespace kv517::test
