#pragma once
// An emulated DS2480B adapter on a pseudo-terminal, named as the device of
// port type 5, with a DS18B20 and a DS18S20 on its bus. Time-outs are short
// (yet long enough for a loaded machine running sanitizers) and the
// conversion wait passes at once, so a fault costs well under a second.

#include <chrono>
#include <cstdint>
#include <optional>

#include "adapter/ds2480/ds2480_port.h"
#include "adapter/session_table.h"
#include "onewire/ticks.h"
#include "tools/ds2480emu/pty_server.h"
#include "tools/ds2480emu/sensors.h"

namespace kv517::test {

class EmulatedAdapter {
  public:
    static constexpr std::int16_t kType = ds2480::kPortTypeNumber;
    static constexpr std::chrono::milliseconds kTimeout{400};
    // What a loaded machine may add to an operation's own deadline.
    static constexpr std::chrono::seconds kMargin{5};
    // Upper bound on a reading that fails: setup may run into its deadline
    // twice, any other operation once.
    static constexpr auto kLongestFailure = 2 * kTimeout + kMargin;

    explicit EmulatedAdapter(ds2480emu::PtyServer::Options options = {}) : server(options) {
        server.withBus([this](bus::Bus& bus, ds2480emu::Ds2480Emulator&) {
            sensors = ds2480emu::attachSensors(bus, b20Rom, s20Rom);
        });
        server.start();
        device_.emplace(kType, server.slavePath());
    }

    ~EmulatedAdapter() {
        server.stop();
        device_.reset();
    }

    void setRaw(bool b20, std::uint8_t msb, std::uint8_t lsb) {
        server.withBus([&](bus::Bus&, ds2480emu::Ds2480Emulator&) {
            if (b20)
                sensors.b20->setRawTemperature(msb, lsb);
            else
                sensors.s20->setRawTemperature(msb, lsb);
        });
    }

    kv517::RomCode b20Rom = ds2480emu::defaultB20Rom();
    kv517::RomCode s20Rom = ds2480emu::defaultS20Rom();
    ds2480emu::Sensors sensors;
    ds2480emu::PtyServer server;
    std::uint32_t ticks = 0;
    ds2480::ScopedOperationTimeout timeout{kTimeout};
    onewire::ScopedTickSource tickSource{[this] { return ticks += 100; }};

  private:
    std::optional<adapter::ScopedPortDevice> device_;
};

}  // namespace kv517::test
