#pragma once
// An emulated DS2480B adapter on a pseudo-terminal, named as the device of
// port type 5, with the two sensors on its bus. Time-outs are short (yet
// long enough for a loaded machine running sanitizers), so a fault costs
// well under a second.

#include <chrono>
#include <cstdint>
#include <optional>

#include "adapter/ds2480/ds2480_port.h"
#include "support/deadline_margin.h"
#include "support/two_sensor_adapter.h"
#include "tools/ds2480emu/pty_server.h"
#include "tools/ds2480emu/sensors.h"

namespace kv517::test {

class EmulatedAdapter : public TwoSensorAdapter {
  public:
    static constexpr std::int16_t kType = ds2480::kPortTypeNumber;
    static constexpr std::chrono::milliseconds kTimeout{400};
    // What a loaded machine may add to an operation's own deadline.
    static constexpr std::chrono::seconds kMargin = kDeadlineMargin;
    // Upper bound on a reading that fails: setup may run into its deadline
    // twice, any other operation once.
    static constexpr auto kLongestFailure = 2 * kTimeout + kMargin;

    explicit EmulatedAdapter(ds2480emu::PtyServer::Options options = {})
        : TwoSensorAdapter(kType, 0, ds2480emu::defaultB20Rom(), ds2480emu::defaultS20Rom()),
          server(options) {
        server.withBus([this](bus::Bus& bus, ds2480emu::Ds2480Emulator&) { attachSensors(bus); });
        server.start();
        device_.emplace(kType, server.slavePath());
    }

    ~EmulatedAdapter() override {
        server.stop();
        device_.reset();
    }

    // Names the pseudo-terminal as the settings file's device.
    std::vector<std::string> settingsLines() const override {
        std::vector<std::string> lines = TwoSensorAdapter::settingsLines();
        lines.push_back("device=" + server.slavePath());
        return lines;
    }

    ds2480emu::PtyServer server;
    adapter::ScopedOperationTimeout timeout{ds2480::operationTimeout, kTimeout};

  private:
    void holdingBus(const std::function<void()>& change) override {
        server.withBus([&](bus::Bus&, ds2480emu::Ds2480Emulator&) { change(); });
    }

    std::optional<adapter::ScopedPortDevice> device_;
};

}  // namespace kv517::test
