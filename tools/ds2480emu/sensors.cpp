/*
 * Builds the two emulated temperature sensors with preset readings, attaches them to a bus, and
 * converts ROM codes to and from the 16-hex-digit chip identity text. The returned Sensors holds
 * the same shared objects the bus holds.
 */
#include "tools/ds2480emu/sensors.h"

#include "settings/chip_id.h"

namespace kv517::ds2480emu {

kv517::RomCode defaultB20Rom() { return bus::makeRom(kv517::kFamilyDs18b20, 0x0000'0517'2480); }

kv517::RomCode defaultS20Rom() { return bus::makeRom(kv517::kFamilyDs18s20, 0x0000'0517'1820); }

Sensors attachSensors(bus::Bus& bus, const kv517::RomCode& b20Rom, const kv517::RomCode& s20Rom) {
    Sensors sensors{std::make_shared<bus::Ds18b20>(b20Rom), std::make_shared<bus::Ds18s20>(s20Rom)};
    // 0x0191 counts sixteenths of a degree: 401/16 = 25.0625 degC.
    sensors.b20->setRawTemperature(0x01, 0x91);
    // The DS18S20 counts half degrees: 0x32 = 50, and 50/2 = 25.0 degC.
    sensors.s20->setRawTemperature(0x00, 0x32);
    bus.attach(sensors.b20);
    bus.attach(sensors.s20);
    return sensors;
}

std::string chipIdentity(const kv517::RomCode& rom) { return settings::chipIdFromRom(rom); }

std::optional<kv517::RomCode> parseChipIdentity(std::string_view text) {
    // Only exactly sixteen characters are parsed; any other length yields nullopt.
    if (text.size() != 16) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    kv517::RomCode rom{};
    for (std::size_t k = 0; k < 8; ++k) {
        const int hi = digit(text[2 * k]);
        const int lo = digit(text[2 * k + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The text runs from the last ROM byte to the first, so "A1…28" gives rom[7] = 0xA1 and
        // rom[0] = 0x28.
        rom[7 - k] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return rom;
}

}  // namespace kv517::ds2480emu
