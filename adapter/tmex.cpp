// The seven operations: look the session up, then hand over to its backend.
// No exception leaves an operation, save one on purpose: a fault raised by
// a backend's rom() passes through TMRom to the caller, whose guard must
// cope with it (the simulated bus raises one on demand for that test).

#include "adapter/tmex.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "adapter/bus/crc8.h"
#include "adapter/diagnostics.h"
#include "adapter/results.h"
#include "adapter/session_table.h"

namespace {

namespace result = kv517::adapter::result;
using kv517::RomCode;
using kv517::adapter::PortSession;

// What TMRom leaves in the caller's state buffer for TMAccess.
struct RomState {
    // TMAccess turns away any buffer whose first four bytes do not hold this value, so a buffer
    // that TMRom never filled is not read as a ROM code.
    static constexpr std::uint32_t kMagic = 0x4B563137;  // "KV17"
    std::uint32_t magic;
    kv517::RomCode rom;
};
// TMRom and TMAccess copy sizeof(RomState) bytes into and out of the caller's buffer of
// kStateBufferSize bytes, so the record has to fit in that buffer.
static_assert(sizeof(RomState) <= kv517::adapter::kStateBufferSize);

// Runs one operation on the looked-up session. An unknown handle gives kInvalidSession without
// calling op, and any exception that op throws is turned into kInternalFault.
template <typename Op>
std::int16_t guarded(std::int32_t handle, Op op) {
    PortSession* session = kv517::adapter::findSession(handle);
    if (session == nullptr) return result::kInvalidSession;
    try {
        return op(*session);
    } catch (...) {
        return result::kInternalFault;
    }
}

}  // namespace

// The third argument is ignored. An exception while opening is reported as kPortError instead of
// reaching the caller.
std::int32_t TMExtendedStartSession(std::int32_t portNum, std::int16_t portType, void*) {
    try {
        return kv517::adapter::openSession(portNum, portType);
    } catch (...) {
        return result::kPortError;
    }
}

std::int16_t TMSetup(std::int32_t session) {
    return guarded(session, [](PortSession& s) { return s.setup(); });
}

std::int16_t TMValidSession(std::int32_t session) {
    return guarded(session, [](PortSession& s) { return s.valid(); });
}

std::int16_t TMRom(std::int32_t session, void* stateBuffer, std::uint16_t* romWords) {
    PortSession* port = kv517::adapter::findSession(session);
    if (port == nullptr) return result::kInvalidSession;
    if (stateBuffer == nullptr || romWords == nullptr) return result::kBadArgument;
    // The ROM bytes start at zero and the magic is set, so the copy below always writes a complete
    // record.
    RomState state{RomState::kMagic, {}};
    for (std::size_t i = 0; i < state.rom.size(); ++i) {
        // Only the low byte of each word is used: the word 0x0128 gives the ROM byte 0x28.
        state.rom[i] = static_cast<std::uint8_t>(romWords[i] & 0xFF);
    }
    const std::int16_t taken = port->rom(state.rom);  // may throw, see above
    // If the backend refuses, the state buffer is left as it was, so a code kept by an earlier
    // TMRom stays there.
    if (taken != result::kOk) return taken;
    std::memcpy(stateBuffer, &state, sizeof state);
    return result::kOk;
}

std::int16_t TMAccess(std::int32_t session, void* stateBuffer) {
    return guarded(session, [stateBuffer](PortSession& s) {
        if (stateBuffer == nullptr) return result::kBadArgument;
        RomState state;
        // The whole record is read back, so the buffer must be at least sizeof(RomState) bytes
        // long.
        std::memcpy(&state, stateBuffer, sizeof state);
        if (state.magic != RomState::kMagic) return result::kBadArgument;
        return s.access(state.rom);
    });
}

std::int16_t TMTouchByte(std::int32_t session, std::int16_t byte) {
    return guarded(session, [byte](PortSession& s) {
        // Only the low eight bits are sent: 0x1A5 sends 0xA5, and -1 sends 0xFF.
        return s.touchByte(static_cast<std::uint8_t>(byte & 0xFF));
    });
}

std::int16_t TMTouchBlock(std::int32_t session, std::uint8_t* bytes, std::int16_t count) {
    return guarded(session, [bytes, count](PortSession& s) -> std::int16_t {
        // A null buffer is accepted only with a count of 0, and that case returns 0 without
        // reaching the backend.
        if (count < 0 || (bytes == nullptr && count > 0)) return result::kBadArgument;
        if (count == 0) return 0;
        return s.touchBlock(std::span(bytes, static_cast<std::size_t>(count)));
    });
}

std::int16_t TMSearch(std::int32_t session, kv517::RomCode* found, std::int16_t capacity) {
    return guarded(session, [found, capacity](PortSession& s) -> std::int16_t {
        // found may be null only when capacity is 0, which is the call that only counts.
        if (capacity < 0 || (capacity > 0 && found == nullptr)) return result::kBadArgument;
        std::vector<RomCode> roms;
        if (const std::int16_t res = s.search(roms); res != result::kOk) return res;
        std::size_t good = 0;
        std::size_t bad = 0;
        for (const RomCode& rom : roms) {
            // A code followed by its own CRC sums to 0.
            if (kv517::bus::crc8(rom) != 0) {
                ++bad;
                continue;
            }
            // Good codes beyond capacity are counted but not stored. With five good codes and
            // capacity 3, found[0] to found[2] are filled and 5 is returned.
            if (good < static_cast<std::size_t>(capacity)) found[good] = rom;
            ++good;
        }
        if (bad > 0)
            kv517::adapter::diagnosef(
                "kv517: bus search: %zu ROM code%s failed the CRC check and %s left out "
                "(noise on the bus?)",
                bad, bad == 1 ? "" : "s", bad == 1 ? "was" : "were");
        // The count is clamped to 32767, so it cannot wrap to a negative number and look like a
        // failure result.
        return static_cast<std::int16_t>(
            std::min<std::size_t>(good, std::numeric_limits<std::int16_t>::max()));
    });
}

std::int16_t TMEndSession(std::int32_t session) {
    // The returned pointer owns the session, so the session is destroyed when this function
    // returns, whether end() succeeds, fails or throws.
    std::unique_ptr<PortSession> port = kv517::adapter::takeSession(session);
    if (!port) return result::kInvalidSession;
    try {
        return port->end();
    } catch (...) {
        return result::kInternalFault;
    }
}
