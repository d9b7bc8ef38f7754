/*
 * Routes every diagnostic line to the installed sink, or to standard error with a newline when no
 * sink is set. Formatted lines and start-refusal lines are built on this one routing point.
 */
#include "adapter/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace kv517::adapter {

DiagnosticSink& diagnosticSinkSeam() {
    static DiagnosticSink sink;
    return sink;
}

void diagnose(const std::string& line) {
    const DiagnosticSink& sink = diagnosticSinkSeam();
    if (sink) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void diagnosef(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // vsnprintf uses up a va_list, so this copy serves the second call, which writes, after the
    // first call measures the length.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line;
    // A zero or negative length still sends an empty line.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        line.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    diagnose(line);
}

std::int32_t refuseStart(const std::string& where, const StartRefusal& refusal, int sysErrno) {
    std::string line = "kv517: " + where + ": " + refusal.cause;
    if (refusal.withSystemError) line += std::string(": ") + std::strerror(sysErrno);
    diagnose(line);
    return refusal.result;
}

}  // namespace kv517::adapter
