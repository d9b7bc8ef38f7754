/*
 * Lists the devices on a one-wire bus without starting the window toolkit. The adapter type, port
 * and optional device path come from the settings file, one session searches the bus for ROM
 * codes, and each code of a known temperature family is then read in a session of its own. Every
 * device yields one line on `out`, flushed at once, while failures go to `err` with an exit status
 * that tells a bad adapter apart from an empty bus. listSensors wraps the whole run so that a
 * std::exception becomes a message and the adapter-unusable status.
 */
#include "app/list_sensors.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "adapter/result_text.h"
#include "adapter/tmex.h"
#include "onewire/decode.h"
#include "onewire/read_transaction.h"
#include "onewire/session.h"
#include "report/fixed_text.h"
#include "settings/chip_id.h"
#include "settings/ini_file.h"
#include "settings/keys.h"
#include "settings/number_rule.h"

namespace kv517::app {

namespace {

// Enough for the usual bus in one search; a bigger one is searched again.
constexpr std::int16_t kFirstCapacity = 16;

// Opens a fresh session for this one sensor. When the session fails, DMLReadTture is skipped and
// the reading keeps zero temperature bytes with the session code set.
SensorReading readSensor(const AdapterSettings& adapter, const RomCode& rom) {
    SensorReading r;
    onewire::DMLEstablishSession(adapter.port, adapter.type, r.sessionFailed, r.sessionHandle);
    if (r.sessionFailed == onewire::kSessionOk)
        onewire::DMLReadTture(r.msb, r.lsb, r.readError, r.adapterResult, r.sessionHandle, rom);
    return r;
}

struct SearchOutcome {
    std::uint8_t sessionFailed = 0;  // DMLEstablishSession's session code
    std::int32_t sessionResult = 0;  // the start or setup result when it failed
    std::int16_t searched = 0;       // TMSearch's result
};

// Every good ROM code on the bus into `found`, in one session of its own.
SearchOutcome searchBus(const AdapterSettings& adapter, std::vector<RomCode>& found) {
    SearchOutcome outcome;
    std::int32_t handle = 0;
    onewire::DMLEstablishSession(adapter.port, adapter.type, outcome.sessionFailed, handle);
    // On failure the handle slot carries the start or setup result, which is kept as sessionResult
    // for the error text.
    if (outcome.sessionFailed != onewire::kSessionOk) {
        outcome.sessionResult = handle;
        return outcome;
    }
    found.resize(kFirstCapacity);
    std::int16_t n = TMSearch(handle, found.data(), kFirstCapacity);
    // A result above the room given, say 20 against 16, grows the vector to 20 and searches again
    // with that room.
    if (n > kFirstCapacity) {
        found.resize(static_cast<std::size_t>(n));
        n = TMSearch(handle, found.data(), n);
    }
    TMEndSession(handle);
    // A negative result leaves no codes. A second search answering more than its room, say 22 for
    // 20, is cut to the 20 codes that fit.
    found.resize(n > 0 ? std::min(static_cast<std::size_t>(n), found.size()) : 0);
    outcome.searched = n;
    return outcome;
}

int listSensorsUnguarded(const std::string& settingsPath, std::FILE* out, std::FILE* err) {
    AdapterSettings adapter;
    if (const auto problem = readAdapterSettings(settingsPath, adapter)) {
        std::fprintf(err, "kv517: %s\n", problem->c_str());
        return kExitAdapterUnusable;
    }
    if (!adapter.device.empty()) onewire::setAdapterDevice(adapter.type, adapter.device);

    std::vector<RomCode> found;
    const SearchOutcome outcome = searchBus(adapter, found);
    // The checks run in order: settings, session start, search error, then an empty bus, which
    // alone gives kExitBusEmpty.
    if (outcome.sessionFailed != onewire::kSessionOk) {
        std::fprintf(err,
                     "kv517: DMLEstablishSession reported an error on adapter type %d, port %d: "
                     "%s (Dallas error %d)\n",
                     adapter.type, adapter.port, adapter::resultText(outcome.sessionResult),
                     outcome.sessionResult);
        return kExitAdapterUnusable;
    }
    if (outcome.searched < 0) {
        std::fprintf(err, "kv517: the bus search failed: %s (Dallas error %d)\n",
                     adapter::resultText(outcome.searched), outcome.searched);
        return kExitAdapterUnusable;
    }
    if (found.empty()) {
        std::fprintf(err, "kv517: no device answered on the bus of adapter type %d, port %d\n",
                     adapter.type, adapter.port);
        return kExitBusEmpty;
    }
    for (const RomCode& rom : found) {
        std::optional<SensorReading> reading;
        // Only DS18B20 and DS18S20 codes are read. Any other family keeps an empty reading and is
        // described by its family code.
        if (sensorFamilyName(rom[0]) != nullptr) reading = readSensor(adapter, rom);
        std::fprintf(out, "%s\n", listingLine(rom, describeDevice(rom, reading)).c_str());
        std::fflush(out);  // each reading takes about two seconds
    }
    return kExitListed;
}

}  // namespace

const char* sensorFamilyName(std::uint8_t family) {
    switch (family) {
        case kFamilyDs18b20:
            return "DS18B20";
        case kFamilyDs18s20:
            return "DS18S20";
        default:
            return nullptr;
    }
}

std::string describeDevice(const RomCode& rom, const std::optional<SensorReading>& reading) {
    const char* name = sensorFamilyName(rom[0]);
    if (name == nullptr || !reading) {
        // The identity ends in the family code.
        return "family " + settings::chipIdFromRom(rom).substr(14) + ", not a temperature sensor";
    }
    const SensorReading& r = *reading;
    // On a failed session, sessionHandle holds the Dallas result rather than a handle.
    if (r.sessionFailed != onewire::kSessionOk)
        return std::string(name) + " not read (no session, Dallas error " +
               std::to_string(r.sessionHandle) + ")";
    // A failed session end after a good reading leaves the reading good.
    if (r.readError != onewire::kReadOk && r.readError != onewire::kEndFailed)
        return std::string(name) + " not read (error " + std::to_string(r.readError) +
               ", Dallas error " + std::to_string(r.adapterResult) + ")";
    // A reading the family decoder cannot turn into degrees is printed as zero.
    const double celsius = onewire::ttureOfFamily(rom[0], r.msb, r.lsb).value_or(0.0);
    return std::string(name) + " " + report::fixedText(celsius, ".") + " C";
}

std::string listingLine(const RomCode& rom, const std::string& description) {
    return settings::chipIdFromRom(rom) + " " + description;
}

std::optional<std::string> readAdapterSettings(const std::string& path, AdapterSettings& out) {
    std::error_code ec;
    // The error_code form keeps an unreadable path from throwing; it is reported as a missing
    // file.
    if (!std::filesystem::is_regular_file(path, ec))
        return path + ": no settings file (start kv517 once to write one, then fill in [adapter])";
    const settings::IniFile file(path);
    using namespace settings;
    std::int32_t errorPos = 0;
    out.type = convertNumber(file.readString(kSectionAdapter, kKeyType, kTypeDefault), errorPos);
    // The first bad number ends the reading with its message, prefixed by the path.
    if (errorPos != 0) return path + ": " + kAdapterTypeMessage;
    out.port = convertNumber(file.readString(kSectionAdapter, kKeyPort, kPortDefault), errorPos);
    if (errorPos != 0) return path + ": " + kAdapterPortMessage;
    out.device = file.readString(kSectionAdapter, kKeyDevice, kDeviceDefault);
    return std::nullopt;
}

int listSensors(const std::string& settingsPath, std::FILE* out, std::FILE* err) {
    // Only std::exception is caught. Its text goes to `err`, and the run counts as an unusable
    // adapter.
    try {
        return listSensorsUnguarded(settingsPath, out, err);
    } catch (const std::exception& e) {
        std::fprintf(err, "kv517: %s\n", e.what());
        return kExitAdapterUnusable;
    }
}

}  // namespace kv517::app
