#pragma once
// The 1-Wire adapter library: the seven operations the program uses, in the
// shape of the classic TMEX interface, and a bus search and a block touch
// beside them. Sessions are kept in a table and each is served by the
// backend registered for its port type (see port_session.h). Results are
// documented in results.h.

#include <cstdint>

#include "adapter/one_wire.h"

// Opens a session on port `portNum` of adapter type `portType`.
// Returns the session handle (>= 0) or a negative start result.
std::int32_t TMExtendedStartSession(std::int32_t portNum, std::int16_t portType, void* reserved);

// Brings the adapter up for 1-Wire traffic. 1 = set up.
std::int16_t TMSetup(std::int32_t session);

// 1 = the session is still open and its adapter answers.
std::int16_t TMValidSession(std::int32_t session);

// Takes the ROM code in `romWords` (word i = ROM byte i, family code first)
// as the one to address, keeping it in `stateBuffer`. 1 = taken.
std::int16_t TMRom(std::int32_t session, void* stateBuffer, std::uint16_t* romWords);

// Reset with presence, then Match ROM with the code kept in `stateBuffer`.
// 1 = the device is addressed and the bytes sent next reach it.
std::int16_t TMAccess(std::int32_t session, void* stateBuffer);

// Sends one byte in data mode. Negative = failure, else the byte read back.
std::int16_t TMTouchByte(std::int32_t session, std::int16_t byte);

// Beside the seven: touches `count` bytes in turn as TMTouchByte does, each
// replaced by the byte read back, in as few exchanges as the adapter allows.
// Negative = failure (what came back is then undefined), else `count`.
std::int16_t TMTouchBlock(std::int32_t session, std::uint8_t* bytes, std::int16_t count);

// Searches the bus (Search ROM) for every device on it. Stores the ROM codes
// found, family code first, in found[0] to found[capacity - 1] in search
// order; codes that fail their CRC-8 are left out (and said so in a cause
// line, diagnostics.h). Returns how many good codes the bus holds, which may
// exceed `capacity` (only the first `capacity` are stored; a null `found`
// with capacity 0 only counts), 0 when no device answers the reset, or a
// negative result: kBusShorted, kSearchFailed, kNotSupported, the adapter's
// own failures. Needs a session set up by TMSetup, like TMAccess.
std::int16_t TMSearch(std::int32_t session, kv517::RomCode* found, std::int16_t capacity);

// Ends the session and frees its port. 1 = ended.
std::int16_t TMEndSession(std::int32_t session);

namespace kv517::adapter {
// Size of the state buffer the caller hands to TMRom and TMAccess.
inline constexpr int kStateBufferSize = 15364;
}  // namespace kv517::adapter
