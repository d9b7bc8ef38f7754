/*
 * Checks WriteDefaultSettings in three ways. The file it writes must equal a stored golden file
 * byte for byte. Read back through IniFile, the file must hold placeholders that the start-up
 * checks refuse, along with the expected unit, output and 1-Wire values. A folder at the target
 * path must raise the write error and leave that folder empty.
 */
#include "settings/default_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "ini_samples.h"
#include "settings/chip_id.h"
#include "settings/ini_file.h"
#include "settings/keys.h"
#include "settings/number_rule.h"
#include "settings/settings_rules.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace kv517::settings {
namespace {

using test::readBytes;
using test::TempDir;
using testing::shown;

TEST(DefaultSettings, MatchesTheGoldenFileByteForByte) {
    TempDir dir;
    const std::string path = dir.file(kIniFileName);
    WriteDefaultSettings(path);
    const std::string expected = readBytes(KV517_TEST_DATA_DIR "/default_kv517ini.txt");
    // Refusing an empty golden text first stops two empty texts from passing as equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(readBytes(path), expected) << "written:\n" << shown(readBytes(path));
}

// The placeholders must fail at the next start, and the keys must be the
// ones start-up reads.
TEST(DefaultSettings, ReadBackRefusesThePlaceholders) {
    TempDir dir;
    const std::string path = dir.file(kIniFileName);
    WriteDefaultSettings(path);
    const IniFile ini(path);
    // The adapter type and port placeholders are written so that they do not parse as numbers,
    // which forces the user to edit them.
    EXPECT_FALSE(parseNumber(ini.readString(kSectionAdapter, kKeyType, kTypeDefault)));
    EXPECT_FALSE(parseNumber(ini.readString(kSectionAdapter, kKeyPort, kPortDefault)));
    for (const char* key : {kKeyChip0, kKeyChip1}) {
        EXPECT_FALSE(ChipIdValid(ini.readString(kSectionChips, key, kChipDefault), nullptr));
    }
    EXPECT_TRUE(unitIsFahrenheit(ini.readString(kSectionUnits, kKeyTture, "c")));
    EXPECT_EQ(ini.readString(kSectionOutput, kKeyPathAndName, ""), kDefaultReportPath);
    // The fallback 0 differs from 30, so passing proves the file itself holds freq 30.
    EXPECT_EQ(ini.readInteger(kSectionOutput, kKeyFreq, 0), 30);
    EXPECT_TRUE(oneWireEnabledFrom(ini.readString(kSectionChips, kKeyOneWireEnabled, "n")));
}

TEST(DefaultSettings, FolderInTheWayRaisesTheWriteError) {
    TempDir dir;
    const std::string path = dir.file(kIniFileName);
    std::filesystem::create_directory(path);
    try {
        WriteDefaultSettings(path);
        ADD_FAILURE() << "defaults written into a folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    // The failed write leaves nothing inside the folder, not even a temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(path));
}

}  // namespace
}  // namespace kv517::settings
