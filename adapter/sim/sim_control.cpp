/*
 * Holds the simulated backend's process-wide state: one bus per port number, made on first use,
 * the injected faults, and a call counter per Op. Tests queue faults with failCall or throwInRom.
 * Every simulated operation calls enterCall first, which counts the call and returns the newest
 * fault that is due. ScopedSimulation resets everything at both ends, so each test starts from the
 * same buses with no sessions of type 99 open.
 */
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "adapter/session_table.h"
#include "adapter/sim/sim_calls.h"

namespace kv517::sim {
namespace {

// nthCall counts from 1 within its op's counter. raise marks a throwInRom entry, whose result is
// unused.
struct Fault {
    Op op;
    int nthCall;
    Repeat repeat;
    std::int32_t result;
    bool raise;
};

struct Port {
    // Sessions hold a reference to this Bus, so it is made once per port and only reset
    // afterwards.
    std::unique_ptr<bus::Bus> bus = std::make_unique<bus::Bus>();
    std::shared_ptr<bus::DemoPopulation> demo;
};

struct SimState {
    std::map<std::int32_t, Port> ports;
    std::vector<Fault> faults;
    // One counter per Op, indexed by the enum value: eight slots for its eight members.
    std::array<int, 8> calls{};
};

SimState& state() {
    static SimState instance;
    return instance;
}

bool isDemoPort(std::int32_t port) {
    // Ports 0 and 5 to 8 carry the demo sensors; ports 1 to 4 and the test ports do not.
    return port == kDemoPort || (port >= kNoConversionPort && port <= kTimeoutPort);
}

// Puts a port's bus into the state a fresh run finds it in. The Bus object
// itself stays, so open sessions never hold a dangling reference.
void initialise(std::int32_t number, Port& port) {
    port.bus->detachAll();
    port.bus->setShorted(number == kShortedBusPort);
    port.demo.reset();
    if (isDemoPort(number)) {
        port.demo = std::make_shared<bus::DemoPopulation>();
        port.demo->setConverts(number != kNoConversionPort);
        port.bus->attach(port.demo);
    }
}

Port& port(std::int32_t number) {
    // initialise runs only when try_emplace makes the entry, so a later call keeps devices a test
    // attached.
    auto [it, made] = state().ports.try_emplace(number);
    if (made) initialise(number, it->second);
    return it->second;
}

void restoreFirstState() {
    SimState& s = state();
    s.faults.clear();
    s.calls.fill(0);
    for (auto& [number, p] : s.ports) initialise(number, p);
    // Faults are already cleared here, and sessions go without end(), so the reset itself runs no
    // simulated operation.
    kv517::adapter::dropSessions(kType);
}

}  // namespace

bus::Bus& bus(std::int32_t number) { return *port(number).bus; }

bus::DemoPopulation* demoPopulation(std::int32_t number) { return port(number).demo.get(); }

void failCall(Op op, std::int32_t result, int nthCall, Repeat repeat) {
    state().faults.push_back(Fault{op, nthCall, repeat, result, false});
}

void throwInRom(int nthCall, Repeat repeat) {
    state().faults.push_back(Fault{Op::Rom, nthCall, repeat, 0, true});
}

int callCount(Op op) { return state().calls.at(static_cast<std::size_t>(op)); }

ScopedSimulation::ScopedSimulation() { restoreFirstState(); }

ScopedSimulation::~ScopedSimulation() { restoreFirstState(); }

std::optional<std::int32_t> enterCall(Op op) {
    SimState& s = state();
    // The call is counted before faults are checked, so a faulted call still counts. For example,
    // failCall(Op::Setup, -11, 2) makes the second setup return -11, and callCount(Op::Setup) then
    // reads 2.
    const int call = ++s.calls.at(static_cast<std::size_t>(op));
    // Newest first, so a later injection overrides an earlier one.
    for (auto it = s.faults.rbegin(); it != s.faults.rend(); ++it) {
        // Once matches only the exact call; FromThenOn with nthCall 3 fires on calls 3, 4, 5 and
        // on.
        const bool due = it->repeat == Repeat::Once ? call == it->nthCall : call >= it->nthCall;
        if (it->op != op || !due) continue;
        if (it->raise) throw std::runtime_error("simulated fault in TMRom");
        return it->result;
    }
    return std::nullopt;
}

}  // namespace kv517::sim
