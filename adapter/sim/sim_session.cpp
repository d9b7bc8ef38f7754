// Sessions of the simulated bus: the scenario of each port number (see
// sim_control.h), the injected faults, and the bus model behind them.

#include <cstdint>
#include <vector>

#include "adapter/bus/rom_device.h"
#include "adapter/results.h"
#include "adapter/search.h"
#include "adapter/sim/sim_calls.h"
#include "adapter/sim/sim_port.h"

namespace kv517::sim {
namespace {

namespace result = kv517::adapter::result;
using kv517::adapter::OpenResult;

// Ports 0, 2 to 8 and 10 to 99 open. Port 1, port 9 and the rest give kNoSuchPort.
bool portExists(std::int32_t port) {
    return (port >= kDemoPort && port <= kTimeoutPort && port != kNoAdapterPort) ||
           (port >= kFirstTestPort && port <= kLastTestPort);
}

// A reset that must find a device present, as the library reports it.
std::int16_t resetBus(bus::Bus& bus) {
    // Only Presence lets the caller go on; the other two outcomes become the library's failures.
    switch (bus.reset()) {
        case bus::ResetResult::NoPresence:
            return result::kNoPresence;
        case bus::ResetResult::Short:
            return result::kBusShorted;
        case bus::ResetResult::Presence:
            break;
    }
    return result::kOk;
}

// The search's slots go straight to the bus model.
class BusSearchLine final : public kv517::adapter::SearchLine {
  public:
    explicit BusSearchLine(bus::Bus& bus) : bus_(bus) {}

    std::int16_t startPass() override {
        if (const std::int16_t res = resetBus(bus_); res != result::kOk) return res;
        // The byte read back from the Search ROM command is not used.
        bus_.touchByte(kv517::kSearchRom);
        return result::kOk;
    }

    std::int16_t triplet(bool preferred, kv517::adapter::Triplet& seen) override {
        // The model yields the whole triplet at once, so this line never fails and keeps the
        // default endPass.
        seen = bus_.triplet(preferred);
        return result::kOk;
    }

  private:
    bus::Bus& bus_;
};

class SimSession final : public kv517::adapter::PortSession {
  public:
    SimSession(std::int32_t port, bus::Bus& bus) : port_(port), bus_(bus) {}

    std::int16_t setup() override {
        // Each operation asks enterCall first, so an injected result replaces the whole operation,
        // port scenario included. narrow cuts the int32 down to the session's int16 result.
        if (auto injected = enterCall(Op::Setup)) return narrow(*injected);
        // setUp_ stays false, so later data traffic keeps getting kNotSetUp.
        if (port_ == kSetupFailsPort) return result::kNoAdapter;
        setUp_ = true;
        return result::kOk;
    }

    std::int16_t valid() override {
        if (auto injected = enterCall(Op::Valid)) return narrow(*injected);
        return lost_ ? result::kPortLost : result::kOk;
    }

    std::int16_t rom(const RomCode&) override {
        if (auto injected = enterCall(Op::Rom)) return narrow(*injected);
        return result::kOk;
    }

    std::int16_t access(const RomCode& rom) override {
        if (auto injected = enterCall(Op::Access)) return narrow(*injected);
        // Checks run in order: a lost port first, then the missing setup, then the reset. So
        // kPortLost wins over kNotSetUp.
        if (const std::int16_t refused = refuseTraffic()) return refused;
        if (const std::int16_t res = resetBus(bus_); res != result::kOk) return res;
        bus_.touchByte(kv517::kMatchRom);
        // Match ROM, then the eight code bytes. Nothing checks whether any device matched.
        for (std::uint8_t byte : rom) bus_.touchByte(byte);
        return result::kOk;
    }

    std::int16_t touchByte(std::uint8_t byte) override {
        if (auto injected = enterCall(Op::TouchByte)) return narrow(*injected);
        if (const std::int16_t refused = refuseTraffic()) return refused;
        // The timeout comes before the bus is touched, so the model sees no traffic.
        if (port_ == kTimeoutPort) return result::kTimeout;
        const std::uint8_t back = bus_.touchByte(byte);
        // On port 6 the first byte still goes through and is returned. Every data operation after
        // it, and valid(), gives kPortLost.
        if (port_ == kAdapterLostPort) lost_ = true;
        // The byte comes back as 0 to 255, never negative, so it is never read as a failure.
        return back;
    }

    std::int16_t search(std::vector<RomCode>& found) override {
        // Cleared before the fault check, so an injected failure comes with an empty list.
        found.clear();
        if (auto injected = enterCall(Op::Search)) return narrow(*injected);
        if (const std::int16_t refused = refuseTraffic()) return refused;
        if (port_ == kTimeoutPort) return result::kTimeout;
        BusSearchLine line(bus_);
        const std::int16_t res = kv517::adapter::searchBus(line, found);
        // On port 6 the search completes with its result, and the adapter counts as lost only
        // afterwards.
        if (port_ == kAdapterLostPort) lost_ = true;
        return res;
    }

    std::int16_t end() override {
        if (auto injected = enterCall(Op::EndSession)) return narrow(*injected);
        // Port 7 fails only here, after an otherwise good reading.
        return port_ == kEndFailsPort ? result::kPortLost : result::kOk;
    }

  private:
    static std::int16_t narrow(std::int32_t value) { return static_cast<std::int16_t>(value); }

    // 0 when data traffic may go out, else the result refusing it.
    std::int16_t refuseTraffic() const {
        if (lost_) return result::kPortLost;
        if (!setUp_) return result::kNotSetUp;
        return 0;
    }

    std::int32_t port_;
    bus::Bus& bus_;
    bool setUp_ = false;
    bool lost_ = false;
};

OpenResult open(std::int32_t port) {
    // An injected start result is returned as it is, with no session. openSession turns a
    // non-negative one into kPortError.
    if (auto injected = enterCall(Op::StartSession)) return {*injected, nullptr};
    if (!portExists(port)) return {result::kNoSuchPort, nullptr};
    // bus(port) makes the port's Bus on first use, and the session keeps a reference to it.
    return {0, std::make_unique<SimSession>(port, bus(port))};
}

}  // namespace

// Registers open as the backend of type 99.
const kv517::adapter::PortType kPortType{kType, &open};

}  // namespace kv517::sim
