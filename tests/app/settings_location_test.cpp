// Where the settings file lies: the choice as a table, then the real
// process (environment, folder making) and the window's first start.

#include "app/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include "support/case_name.h"
#include "support/window_harness.h"

using kv517::app::chooseSettingsPlace;
using kv517::app::installedBinFolder;
using kv517::app::settingsFilePath;
using kv517::app::SettingsPlace;
using kv517::app::SettingsPlaceInputs;
using kv517::test::WindowHarness;

namespace kv517::test {

// Sets (or, with nullopt, unsets) one environment variable while it lives.
class ScopedEnv {
  public:
    // The old value, if any, is kept before the new one is set, so the destructor can restore it
    // or unset a variable that was unset before. Copies are deleted so only one object restores
    // it.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // The last argument of setenv, 1, makes it overwrite any value already there.
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // The name is not owned and must outlive the object, as the string literals that callers pass
    // do.
    const char* name_;
    // This is empty when the variable was unset at construction, which makes the destructor unset
    // it.
    std::optional<std::string> old_;
};

}  // namespace kv517::test

namespace {

using kv517::test::ScopedEnv;

struct PlaceCase {
    const char* name;
    SettingsPlaceInputs in;
    SettingsPlace expected;
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class SettingsPlaceTest : public testing::TestWithParam<PlaceCase> {};

// Only the file and the folder to make are compared; an empty folderToMake means nothing is to be
// made.
TEST_P(SettingsPlaceTest, Chooses) {
    const SettingsPlace got = chooseSettingsPlace(GetParam().in);
    EXPECT_EQ(got.file, GetParam().expected.file);
    EXPECT_EQ(got.folderToMake, GetParam().expected.folderToMake);
}

// This is the expected folder under the table's HOME. The table shows the rules. An override wins
// as given. The config folder is chosen only when the canonical program folder equals the
// installed bin, with a trailing slash ignored and a shared prefix not enough. XDG_CONFIG_HOME
// counts only when it is absolute; otherwise HOME/.config is used. Failing all of these, the file
// lies beside the program.
const char* const kCfg = "/home/ann/.config/kv517";

// Inputs: override, exe folder, its canonical form, installed bin, XDG_CONFIG_HOME, HOME.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsPlaceTest,
    testing::Values(
        PlaceCase{"BuildFolder",
                  {"", "/src/build/dev", "/src/build/dev", "/usr/bin", "/x", "/home/ann"},
                  {"/src/build/dev/kv517ini.txt", ""}},
        PlaceCase{"CopiedBesideAnotherPrefix",
                  {"", "/usr/local/bin", "/usr/local/bin", "/usr/bin", "", "/home/ann"},
                  {"/usr/local/bin/kv517ini.txt", ""}},
        PlaceCase{"FolderSharingThePrefixOfTheInstalledOne",
                  {"", "/usr/bin2", "/usr/bin2", "/usr/bin", "", "/home/ann"},
                  {"/usr/bin2/kv517ini.txt", ""}},
        PlaceCase{"InstalledWithoutXdg",
                  {"", "/usr/bin", "/usr/bin", "/usr/bin", "", "/home/ann"},
                  {std::string(kCfg) + "/kv517ini.txt", kCfg}},
        PlaceCase{"InstalledWithXdg",
                  {"", "/usr/bin", "/usr/bin", "/usr/bin", "/tmp/cfg/", "/home/ann"},
                  {"/tmp/cfg/kv517/kv517ini.txt", "/tmp/cfg/kv517"}},
        PlaceCase{"InstalledWithRelativeXdgIgnored",
                  {"", "/usr/bin", "/usr/bin", "/usr/bin", "cfg", "/home/ann/"},
                  {std::string(kCfg) + "/kv517ini.txt", kCfg}},
        PlaceCase{"InstalledReachedThroughALink",
                  {"", "/bin", "/usr/bin/", "/usr/bin", "", "/home/ann"},
                  {std::string(kCfg) + "/kv517ini.txt", kCfg}},
        PlaceCase{"InstalledWithoutAnyHome",
                  {"", "/usr/bin", "/usr/bin", "/usr/bin", "", ""},
                  {"/usr/bin/kv517ini.txt", ""}},
        PlaceCase{"NoInstalledPlaceKnown",
                  {"", "/usr/bin", "/usr/bin", "", "", "/home/ann"},
                  {"/usr/bin/kv517ini.txt", ""}},
        PlaceCase{"OverrideInBuildFolder",
                  {"two.ini", "/src/build", "/src/build", "/usr/bin", "", "/home/ann"},
                  {"two.ini", ""}},
        PlaceCase{"OverrideWhenInstalled",
                  {"/data/b/two.ini", "/usr/bin", "/usr/bin", "/usr/bin", "/x", "/home/ann"},
                  {"/data/b/two.ini", ""}}),
    kv517::test::CaseName());

// Keeps the permission, setuid, setgid and sticky bits. If stat fails, the zeroed struct gives 0,
// which fails the 0700 check.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// All three folders made for the path, cfg, deep and kv517, must be private to their owner. Only
// the folder is made, not the file.
TEST(SettingsFilePath, InstalledMakesThePrivateFolderFromTheEnvironment) {
    QTemporaryDir tmp;
    const std::filesystem::path xdg = tmp.path().toStdString() + "/cfg/deep";
    ScopedEnv env("XDG_CONFIG_HOME", xdg.string());
    const std::string file = settingsFilePath("", installedBinFolder());
    EXPECT_EQ(file, (xdg / "kv517" / "kv517ini.txt").string());
    EXPECT_TRUE(std::filesystem::is_directory(xdg / "kv517"));
    EXPECT_FALSE(std::filesystem::exists(file));
    for (const auto& made : {xdg.parent_path(), xdg, xdg / "kv517"})
        EXPECT_EQ(modeOf(made), 0700u) << made;
}

// With XDG_CONFIG_HOME unset, the folder goes under HOME/.config and is made there.
TEST(SettingsFilePath, HomeStandsInForAnUnsetXdg) {
    QTemporaryDir tmp;
    ScopedEnv env("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", tmp.path().toStdString());
    EXPECT_EQ(settingsFilePath("", installedBinFolder()),
              tmp.path().toStdString() + "/.config/kv517/kv517ini.txt");
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path().toStdString() + "/.config/kv517"));
}

// A program folder that is not the installed bin, or a named file, makes no folder. This holds
// even with XDG_CONFIG_HOME set and with the named file's folder missing.
TEST(SettingsFilePath, ElsewhereNothingIsMade) {
    QTemporaryDir tmp, cfg;
    ScopedEnv env("XDG_CONFIG_HOME", cfg.path().toStdString());
    EXPECT_EQ(settingsFilePath("", tmp.path().toStdString()),
              tmp.path().toStdString() + "/kv517ini.txt");
    EXPECT_EQ(settingsFilePath(tmp.path().toStdString() + "/no/such.ini", installedBinFolder()),
              tmp.path().toStdString() + "/no/such.ini");
    EXPECT_FALSE(std::filesystem::exists(cfg.path().toStdString() + "/kv517"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path().toStdString() + "/no"));
}

TEST(StartupSettingsFile, InstalledFirstStartWritesUnderTheUsersConfigFolder) {
    WindowHarness h;
    const std::string xdg = h.folder() + "/config";
    ScopedEnv env("XDG_CONFIG_HOME", xdg);
    // ScopedProgramFolder makes the window see itself in the installed bin, so its first start
    // writes the defaults under the config folder without any box.
    const kv517::app::ScopedProgramFolder installed(QString::fromStdString(installedBinFolder()));
    h.start();
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(xdg + "/kv517/kv517ini.txt"));
}

TEST(StartupSettingsFile, InstalledWithoutAWritableConfigFolderSaysWhere) {
    WindowHarness h;
    // A folder under /proc cannot be made, so the start shows where it tried to write.
    ScopedEnv env("XDG_CONFIG_HOME", "/proc/kv517-none");
    const kv517::app::ScopedProgramFolder installed(QString::fromStdString(installedBinFolder()));
    h.start();
    EXPECT_EQ(h.boxTexts(),
              std::vector<std::string>{"Unable to write to /proc/kv517-none/kv517/kv517ini.txt."});
}

TEST(StartupSettingsFile, NamedFileIsUsedInPlaceOfTheOneBesideTheProgram) {
    WindowHarness h;
    h.writeValidSettings(kv517::sim::kDemoPort);
    const std::string named = h.folder() + "/second.ini";
    // A named file that does not exist gets a first start: defaults are written to it and the
    // report label keeps its placeholder text.
    h.start(named);  // a first start for the named file
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(named));
    EXPECT_EQ(h.window->laOutputFile->text().toStdString(), "laOutputFile");

    // The window is reset before starting again with the usual file named. That file is then read
    // and sets the report label.
    h.window.reset();
    h.start(h.settingsPath());  // the usual file, named: read as usual
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(h.window->laOutputFile->text().toStdString(), h.reportPath());
}

TEST(StartupSettingsFile, NamedFileInAMissingFolderCannotBeWritten) {
    WindowHarness h;
    const std::string named = h.folder() + "/missing/two.ini";
    h.start(named);
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{"Unable to write to " + named + "."});
    // The missing folder is not made, and nothing is written to the usual settings file in its
    // place.
    EXPECT_FALSE(std::filesystem::exists(h.folder() + "/missing"));
    EXPECT_FALSE(std::filesystem::exists(h.settingsPath()));
}

}  // namespace
