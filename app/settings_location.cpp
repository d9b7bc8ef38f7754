#include "app/settings_location.h"

#include <filesystem>
#include <system_error>

#include "settings/keys.h"

namespace kv517::app {

std::string executableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

std::string settingsFilePath(const std::string& overridePath, const std::string& programFolder) {
    if (!overridePath.empty()) return overridePath;
    return programFolder + '/' + settings::kIniFileName;
}

}  // namespace kv517::app
