#pragma once
// The program's few command-line options. Without any, KV517 opens its
// window exactly as it always has.

#include <string>

namespace kv517::app {

enum class Command { Window, ListSensors, Help, Version, UsageError };

struct CommandLine {
    Command command = Command::Window;
    std::string settingsFile;  // --settings FILE; empty: the usual place
    std::string error;         // for UsageError: what is wrong, in one line
};

// Exit status of a usage error (BSD sysexits' EX_USAGE).
inline constexpr int kExitUsage = 64;

CommandLine parseCommandLine(int argc, const char* const* argv);

// The text --help prints.
std::string usageText();

// "kv517 <version>".
std::string versionText();

}  // namespace kv517::app
