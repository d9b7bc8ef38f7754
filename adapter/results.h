#pragma once
// Result codes of the adapter library. Users see these numbers in the
// window's "Dallas error: " messages, so they never change meaning.

#include <cstdint>

namespace kv517::adapter::result {

inline constexpr std::int16_t kOk = 1;

// Negative results of TMExtendedStartSession.
inline constexpr std::int32_t kNoSuchPortType =
    -1;  // no backend for that adapter type (type 0 included)
inline constexpr std::int32_t kNoSuchPort = -2;  // the port or device does not exist
inline constexpr std::int32_t kPortBusy = -3;    // another session or program holds the port
inline constexpr std::int32_t kNoAccess = -4;    // permission denied (e.g. not in group dialout)
inline constexpr std::int32_t kPortError =
    -5;  // the port exists but cannot be opened or configured
inline constexpr std::int32_t kTooManySessions = -6;  // the session table is full
// No 1-Wire netlink support in reach of the program: the running kernel has
// none loaded, or the program runs in a network namespace of its own. Kernel
// bus masters (port type 7) give it, as does their TMSetup when the kernel
// refuses the request; their TMSetup also gives kNoSuchPort for a bus master
// the kernel does not list, and kNoAccess when a request is refused.
inline constexpr std::int32_t kNoKernelSupport = -7;

// Results of the per-session operations (anything but kOk is a failure;
// TMTouchByte fails only with a negative result).
inline constexpr std::int16_t kInvalidSession = -10;  // handle not open (never started, or ended)
inline constexpr std::int16_t kNoAdapter = -11;       // no adapter answering on the port
inline constexpr std::int16_t kNoPresence = -12;      // reset found no device on the bus
inline constexpr std::int16_t kBusShorted = -13;      // reset found the bus shorted
inline constexpr std::int16_t kEchoMismatch = -14;    // the adapter echoed other bytes than sent
inline constexpr std::int16_t kTimeout = -15;         // the adapter did not answer in time
inline constexpr std::int16_t kPortLost = -16;        // I/O error: the port went away
inline constexpr std::int16_t kBadArgument = -17;     // null buffer or ROM code not set
inline constexpr std::int16_t kInternalFault = -18;   // a fault raised inside an operation
inline constexpr std::int16_t kNotSetUp = -19;        // data traffic before TMSetup succeeded
// The kernel searched the bus between two commands of a reading: its search
// resets the bus and leaves another device selected (port type 7).
inline constexpr std::int16_t kBusSearched = -21;
// The kernel answered a command with an error status (port type 7).
inline constexpr std::int16_t kKernelRefused = -22;

// Found by the read transaction in the bytes an operation brought back.
inline constexpr std::int16_t kScratchpadCrc = -20;  // the scratchpad fails its CRC-8 check

// Results of TMSearch (besides the ones above).
inline constexpr std::int16_t kSearchFailed =
    -30;  // devices stopped answering in mid-search (loose wiring, a device removed, noise)
inline constexpr std::int16_t kNotSupported = -31;  // the adapter type cannot search its bus

}  // namespace kv517::adapter::result
