#pragma once
// Opening an adapter session and addressing one sensor by its ROM code.
// These routines never throw: failures come back as small codes beside the
// adapter library's own result.

#include <array>
#include <cstdint>
#include <string>

#include "adapter/one_wire.h"
#include "adapter/tmex.h"

namespace kv517::onewire {

// Handed to TMRom before every selection: word i holds ROM byte i.
extern std::array<std::uint16_t, 8> RomWords;
// Owned by the adapter library for the whole run; the program never looks inside.
extern std::array<std::uint8_t, kv517::adapter::kStateBufferSize> StateBuffer;

// Names the device that sessions on `portType` open in place of the one their
// port number implies (the setting `device`); an empty path clears it.
void setAdapterDevice(std::int32_t portType, const std::string& path);

// Session codes written by DMLEstablishSession.
inline constexpr std::uint8_t kSessionOk = 0;
inline constexpr std::uint8_t kStartFailed = 1;
inline constexpr std::uint8_t kSetupFailed = 2;

// Opens a session on the configured adapter and sets it up. On code 1 the
// handle holds the negative start result; on code 2 it holds the TMSetup
// result, and the session that was started has already been ended so the
// port is free for the next reading.
void DMLEstablishSession(std::int32_t portNum, std::int32_t portType, std::uint8_t& sessionFailed,
                         std::int32_t& sessionHandle);

// Selection statuses returned by DMLSelectChip.
inline constexpr std::uint8_t kSelected = 0;
inline constexpr std::uint8_t kRomFailed = 3;
inline constexpr std::uint8_t kAccessFailed = 4;

// Addresses the sensor `rom` on the session. `lastResult` is the calling
// transaction's latest library result and receives the TMRom and TMAccess
// results. On status 3 or 4 `adapterResult` holds the failing result; on
// success it is left as it was. A fault raised inside TMRom counts as a TMRom
// failure with result kv517::adapter::result::kInternalFault, so the caller
// always gets a defined result to show.
std::uint8_t DMLSelectChip(std::int32_t sessionHandle, const RomCode& rom,
                           std::int32_t& adapterResult, std::int32_t& lastResult);

}  // namespace kv517::onewire
