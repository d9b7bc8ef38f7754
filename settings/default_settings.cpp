#include "settings/default_settings.h"

#include "settings/ini_file.h"
#include "settings/keys.h"

namespace kv517::settings {

// The sensor-access key is written last, when section chips already
// exists, so it lands at the end of that section rather than in a new one.
void WriteDefaultSettings(const std::string& iniPath) {
    IniFile ini(iniPath);
    ini.WriteString(kSectionAdapter, kKeyType, kNumberPlaceholder);
    ini.WriteString(kSectionAdapter, kKeyPort, kNumberPlaceholder);
    ini.WriteString(kSectionChips, kKeyChip0, kChipPlaceholder);
    ini.WriteString(kSectionChips, kKeyChip1, kChipPlaceholder);
    ini.WriteString(kSectionUnits, kKeyTture, kTtureDefault);
    ini.WriteString(kSectionOutput, kKeyPathAndName, kDefaultReportPath);
    ini.WriteInteger(kSectionOutput, kKeyFreq, kFreqDefault);
    ini.WriteString(kSectionChips, kKeyOneWireEnabledWritten, kOneWireEnabledDefault);
}

}  // namespace kv517::settings
