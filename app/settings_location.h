#pragma once
// Where the settings file lies for this run.

#include <string>

namespace kv517::app {

// The folder of the running executable, without a trailing slash; found
// without the window toolkit so that tools without a display can use it.
std::string executableFolder();

// The folder an install puts the executable in (fixed when the program is
// configured), as canonical as the file system allows.
std::string installedBinFolder();

// Everything that decides the settings file's place.
struct SettingsPlaceInputs {
    std::string overridePath;        // --settings FILE; empty: none given
    std::string executableFolder;    // where the running executable lies
    std::string canonicalExeFolder;  // the same, symbolic links resolved
    std::string installedBinFolder;  // canonical; empty: no installed place
    std::string xdgConfigHome;       // $XDG_CONFIG_HOME as set, perhaps empty
    std::string home;                // $HOME, or the user's home from the passwd file
};

struct SettingsPlace {
    std::string file;
    std::string folderToMake;  // made when missing before the file is used; empty: none
};

// The named file for one run; kv517ini.txt in the per-user configuration
// folder (XDG) when the executable runs from its installed place, since
// that folder is not the user's to write; beside the executable otherwise.
SettingsPlace chooseSettingsPlace(const SettingsPlaceInputs& in);

// chooseSettingsPlace for this process: canonical paths, the environment,
// and the per-user folder made (mode 0700) when missing. `programFolder`
// stands for the executable's folder.
std::string settingsFilePath(const std::string& overridePath, const std::string& programFolder);

}  // namespace kv517::app
