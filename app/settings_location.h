#pragma once
// Where the settings file lies for this run.

#include <string>

namespace kv517::app {

// The folder of the running executable, without a trailing slash; found
// without the window toolkit so that tools without a display can use it.
std::string executableFolder();

// `overridePath` (--settings) when given, else kv517ini.txt in `programFolder`.
std::string settingsFilePath(const std::string& overridePath, const std::string& programFolder);

}  // namespace kv517::app
