#pragma once
// The settings file written on a first start, with placeholders the user
// replaces before the next start.

#include <string>

namespace kv517::settings {

// Throws std::runtime_error("Unable to write to <iniPath>") at the first
// write that fails; the writes after it are not made.
void WriteDefaultSettings(const std::string& iniPath);

}  // namespace kv517::settings
