/*
 * Decides where this run's settings file lies. A given override path wins; otherwise the file sits
 * beside the executable. The exception is when the executable's canonical folder is the install's
 * bin folder: then the file goes to kv517 under $XDG_CONFIG_HOME or $HOME/.config.
 * settingsFilePath gathers these inputs from the process and makes the per-user folder when it is
 * missing.
 */
#include "app/settings_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "settings/keys.h"

namespace kv517::app {

namespace fs = std::filesystem;

namespace {

// "/home/u//.config/" normalizes to "/home/u/.config/" and then loses its trailing slash. The root
// "/" keeps its only character.
std::string normalFolder(const std::string& folder) {
    std::string s = fs::path(folder).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string canonicalFolder(const std::string& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(folder, ec);
    // When resolution fails, the folder is returned as given.
    return ec ? folder : p.string();
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $HOME wins. Otherwise the passwd entry's home is used, or an empty string when neither is found.
std::string userHome() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        home = found->pw_dir;
    return home;
}

// Only the folders that are missing are made, each private to the user as
// the XDG rules ask; a failure shows later as the file that cannot be written.
void makeFolder(const std::string& folder) {
    fs::path partial;
    for (const fs::path& part : fs::path(folder)) {
        partial /= part;
        std::error_code ec;
        // Each prefix of the path is made in turn: "/", "/a", then "/a/b".
        if (!fs::exists(partial, ec)) ::mkdir(partial.c_str(), 0700);
    }
}

}  // namespace

std::string executableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Reads the /proc link to the running binary; without it, the current folder "." is used.
    if (ec) return ".";
    return exe.parent_path().string();
}

std::string installedBinFolder() { return canonicalFolder(KV517_INSTALL_BINDIR); }

SettingsPlace chooseSettingsPlace(const SettingsPlaceInputs& in) {
    if (!in.overridePath.empty()) return {in.overridePath, {}};
    const std::string beside = in.executableFolder + '/' + settings::kIniFileName;
    const bool installed =
        !in.installedBinFolder.empty() &&
        normalFolder(in.canonicalExeFolder) == normalFolder(in.installedBinFolder);
    if (!installed) return {beside, {}};
    std::string config;
    // A relative $XDG_CONFIG_HOME is passed over, and so is a relative home.
    if (isAbsolute(in.xdgConfigHome))
        config = normalFolder(in.xdgConfigHome);
    else if (isAbsolute(in.home))
        config = normalFolder(in.home) + "/.config";
    else
        return {beside, {}};  // nowhere of the user's own: the write fails and says where
    // A config folder of "/" becomes empty, so the folder is "/kv517" rather than "//kv517".
    if (config == "/") config.clear();
    const std::string folder = config + "/kv517";
    return {folder + '/' + settings::kIniFileName, folder};
}

std::string settingsFilePath(const std::string& overridePath, const std::string& programFolder) {
    const SettingsPlace place =
        chooseSettingsPlace({overridePath, programFolder, canonicalFolder(programFolder),
                             installedBinFolder(), environment("XDG_CONFIG_HOME"), userHome()});
    if (!place.folderToMake.empty()) makeFolder(place.folderToMake);
    return place.file;
}

}  // namespace kv517::app
