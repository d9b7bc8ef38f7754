#pragma once
// Names, read defaults and placeholder texts of the settings file
// kv517ini.txt. Names are matched without regard to case.

#include <cstdint>

namespace kv517::settings {

inline constexpr const char* kIniFileName = "kv517ini.txt";

// "C:\tmpKV517.htm" on the original platform; no usable file on Linux.
inline constexpr const char* kDefaultReportPath = "/tmp/tmpKV517.htm";

inline constexpr const char* kSectionAdapter = "adapter";
inline constexpr const char* kSectionChips = "chips";
inline constexpr const char* kSectionUnits = "units";
inline constexpr const char* kSectionOutput = "output";

inline constexpr const char* kKeyType = "type";
inline constexpr const char* kKeyPort = "port";
inline constexpr const char* kKeyChip0 = "0";
inline constexpr const char* kKeyChip1 = "1";
inline constexpr const char* kKeyTture = "tture";
inline constexpr const char* kKeyPathAndName = "pathandname";
inline constexpr const char* kKeyFreq = "freq";
// One key, read and written in different spellings.
inline constexpr const char* kKeyOneWireEnabled = "1wire enabled";
inline constexpr const char* kKeyOneWireEnabledWritten = "1Wire Enabled";
// Optional device path of the adapter (e.g. /dev/ttyUSB0); not in a new file.
inline constexpr const char* kKeyDevice = "device";

// Defaults for a missing key. "xx" and "yy" are not numbers, so a missing
// adapter key is refused like a wrong one.
inline constexpr const char* kTypeDefault = "xx";
inline constexpr const char* kPortDefault = "yy";
inline constexpr const char* kChipDefault = "xx";
inline constexpr const char* kTtureDefault = "f";
inline constexpr const char* kPathAndNameDefault = kDefaultReportPath;
inline constexpr std::int32_t kFreqDefault = 30;
inline constexpr const char* kOneWireEnabledDefault = "y";
inline constexpr const char* kDeviceDefault = "";

// What a new file holds for the user to replace.
inline constexpr const char* kNumberPlaceholder = "you must put number here";
inline constexpr const char* kChipPlaceholder = "you must put 16 hex characters here";

inline constexpr const char* kAdapterTypeMessage = "The adapter type must be a number";
inline constexpr const char* kAdapterPortMessage = "The adapter port must be a number";

}  // namespace kv517::settings
