#include "settings/default_settings.h"

#include "settings/ini_file.h"
#include "settings/keys.h"

namespace kv517::settings {

// The sensor-access key is written last, when section chips already
// exists, so it lands at the end of that section rather than in a new one.
void WriteDefaultSettings(const std::string& iniPath) {
    IniFile ini(iniPath);
    ini.writeString(kSectionAdapter, kKeyType, kNumberPlaceholder);
    ini.writeString(kSectionAdapter, kKeyPort, kNumberPlaceholder);
    ini.writeString(kSectionChips, kKeyChip0, kChipPlaceholder);
    ini.writeString(kSectionChips, kKeyChip1, kChipPlaceholder);
    ini.writeString(kSectionUnits, kKeyTture, kTtureDefault);
    ini.writeString(kSectionOutput, kKeyPathAndName, kDefaultReportPath);
    ini.writeInteger(kSectionOutput, kKeyFreq, kFreqDefault);
    ini.writeString(kSectionChips, kKeyOneWireEnabledWritten, kOneWireEnabledDefault);
}

}  // namespace kv517::settings
