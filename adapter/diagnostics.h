#pragma once
// Where the adapter library says why a session could not start, or what a
// bus search had to leave out: one line per cause, "kv517: <what>: <cause>", on standard error
// unless a test or a tool has put another sink in place.

#include <cstdint>
#include <functional>
#include <string>

#include "common/scoped_seam.h"

namespace kv517::adapter {

using DiagnosticSink = std::function<void(const std::string& line)>;

// Hands one line (without its line end) to the current sink.
void diagnose(const std::string& line);

// printf-style convenience for the backends' cause lines.
[[gnu::format(printf, 1, 2)]] void diagnosef(const char* format, ...);

// Why a backend could not start a session: the start result it returns and
// the cause its line names. Where the cause is too general for a user to act
// on, the system's own error text follows it.
struct StartRefusal {
    std::int32_t result;
    const char* cause;
    bool withSystemError = false;
};

// Writes "kv517: <where>: <cause>" (plus ": <strerror(sysErrno)>" where the
// refusal asks for it) and returns the refusal's result.
std::int32_t refuseStart(const std::string& where, const StartRefusal& refusal, int sysErrno = 0);

// The sink in force; empty means standard error.
DiagnosticSink& diagnosticSinkSeam();
// Puts a sink in place for as long as it lives, then restores the one before.
using ScopedDiagnosticSink = ScopedSeam<DiagnosticSink, &diagnosticSinkSeam>;

}  // namespace kv517::adapter
