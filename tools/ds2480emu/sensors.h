#pragma once
// The sensors on the emulated bus, and the chip identities a user types into
// the settings file for them (CRC byte first, family code last).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "adapter/bus/ds18x20.h"

namespace kv517::ds2480emu {

struct Sensors {
    std::shared_ptr<bus::Ds18b20> b20;
    std::shared_ptr<bus::Ds18s20> s20;
};

// Fixed ROM codes with valid CRCs, so a settings file can name them for good.
kv517::RomCode defaultB20Rom();
kv517::RomCode defaultS20Rom();

// Puts a DS18B20 and a DS18S20 on the bus, reading 25.0625 and 25.0 degC.
Sensors attachSensors(bus::Bus& bus, const kv517::RomCode& b20Rom, const kv517::RomCode& s20Rom);

std::string chipIdentity(const kv517::RomCode& rom);
std::optional<kv517::RomCode> parseChipIdentity(std::string_view text);

}  // namespace kv517::ds2480emu
