/*
 * Turns each result code of results.h into a short sentence through one switch over the value.
 * Start results and operation results use distinct numbers, so a single switch covers both. Every
 * text is a string literal, so the pointer stays valid for the whole run and the caller never
 * frees it.
 */
#include "adapter/result_text.h"

#include "adapter/results.h"

namespace kv517::adapter {

// Takes the wider int32 so that start results and 16-bit operation results both convert without
// narrowing. For example, kBusShorted comes in as -13 and picks "the 1-Wire bus is shorted".
const char* resultText(std::int32_t value) {
    switch (value) {
        case result::kOk:
            return "success";
        case result::kNoSuchPortType:
            return "no such adapter type";
        case result::kNoSuchPort:
            return "no such port or device";
        case result::kPortBusy:
            return "the port is busy";
        case result::kNoAccess:
            return "no permission to open the device";
        case result::kPortError:
            return "the port cannot be opened or set up";
        case result::kTooManySessions:
            return "too many open sessions";
        case result::kNoKernelSupport:
            return "no 1-Wire support in the running kernel, or none in reach";
        case result::kInvalidSession:
            return "the session is not open";
        case result::kNoAdapter:
            return "no adapter answering on the port";
        case result::kNoPresence:
            return "no presence pulse: no device answered the reset";
        case result::kBusShorted:
            return "the 1-Wire bus is shorted";
        case result::kEchoMismatch:
            return "the adapter echoed other bytes than were sent";
        case result::kTimeout:
            return "the adapter did not answer in time";
        case result::kPortLost:
            return "the port went away";
        case result::kBadArgument:
            return "bad argument";
        case result::kInternalFault:
            return "an internal fault inside an operation";
        case result::kNotSetUp:
            return "data traffic before the adapter was set up";
        case result::kScratchpadCrc:
            return "the scratchpad failed its CRC check: no sensor answered, or noise";
        case result::kBusSearched:
            return "the kernel searched the bus in the middle of a reading";
        case result::kKernelRefused:
            return "the kernel refused a bus command";
        case result::kSearchFailed:
            return "devices stopped answering in mid-search";
        // The text speaks of searching because kNotSupported is the answer PortSession::search
        // keeps for types that do not override it.
        case result::kNotSupported:
            return "this adapter type cannot search its bus";
        // Any value not listed, such as 0 or a positive byte from a touch, lands here and gets a
        // fixed text.
        default:
            return "unknown result";
    }
}

}  // namespace kv517::adapter
