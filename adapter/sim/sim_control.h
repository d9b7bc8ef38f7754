#pragma once
// Control of the simulated bus (port type 99) for tests and demos.
//
// Ports:
//   0      demo bus: every ROM code of family 0x10 or 0x28 answers as a
//          sensor at a slowly drifting room temperature; a search finds its
//          two fixed sensors (DemoPopulation::demoB20Rom(), demoS20Rom())
//   1      no adapter: the session does not start (kNoSuchPort)
//   2      adapter that does not answer its setup: TMSetup gives kNoAdapter
//   3      empty bus: TMAccess finds no presence pulse (kNoPresence)
//   4      shorted bus: TMAccess gives kBusShorted
//   5      demo bus whose sensors never finish a conversion: they keep the
//          power-on reading of 85 degC
//   6      demo bus whose adapter is unplugged right after the first data
//          byte: everything but TMEndSession then gives kPortLost
//   7      demo bus whose session end fails (kPortLost), the reading is good
//   8      demo bus whose adapter never answers a data byte (kTimeout)
//   10-99  test buses, empty until a test attaches devices
//   other  no such port (kNoSuchPort)
//
// TMSearch walks the port's bus bit by bit: on ports 5 to 7 it finds the
// demo sensors (6 loses the adapter after it), on 8 it times out.
//
// Sessions refuse TMAccess, TMTouchByte and TMSearch with kNotSetUp until TMSetup has
// succeeded, as a real adapter needs its setup first. TMAccess is a reset
// with presence, then Match ROM and the eight ROM bytes; like a real adapter
// it cannot see whether any device matched.

#include <cstdint>

#include "adapter/bus/bus.h"
#include "adapter/bus/demo_population.h"

namespace kv517::sim {

inline constexpr std::int16_t kType = 99;

inline constexpr std::int32_t kDemoPort = 0;
inline constexpr std::int32_t kNoAdapterPort = 1;
inline constexpr std::int32_t kSetupFailsPort = 2;
inline constexpr std::int32_t kEmptyBusPort = 3;
inline constexpr std::int32_t kShortedBusPort = 4;
inline constexpr std::int32_t kNoConversionPort = 5;
inline constexpr std::int32_t kAdapterLostPort = 6;
inline constexpr std::int32_t kEndFailsPort = 7;
inline constexpr std::int32_t kTimeoutPort = 8;
inline constexpr std::int32_t kFirstTestPort = 10;
inline constexpr std::int32_t kLastTestPort = 99;

enum class Op { StartSession, Setup, Valid, Rom, Access, TouchByte, EndSession, Search };
enum class Repeat { Once, FromThenOn };

// The simulated bus as a fresh run finds it, for as long as this lives: a
// test makes one, then injects faults and attaches devices through the
// functions below. When it goes, all of that is undone: faults and
// counters are cleared, open sessions of the simulated bus are dropped
// without ending, and every bus returns to its first state.
class ScopedSimulation {
  public:
    ScopedSimulation();
    ~ScopedSimulation();
    ScopedSimulation(const ScopedSimulation&) = delete;
    ScopedSimulation& operator=(const ScopedSimulation&) = delete;
};

// The bus of `port`, made on first use and kept for the run.
bus::Bus& bus(std::int32_t port);

// The sensor population of a demo port (0, 5 to 8); null on other ports.
bus::DemoPopulation* demoPopulation(std::int32_t port);

// The `nthCall`-th call of `op` (counted since the ScopedSimulation began,
// from 1) returns `result` instead of doing its work, and with FromThenOn so
// does every later call. StartSession takes a negative start result. A
// later injection for the same call wins.
void failCall(Op op, std::int32_t result, int nthCall = 1, Repeat repeat = Repeat::Once);

// The `nthCall`-th call of TMRom raises a std::runtime_error in place of a
// result; the library lets it through to the caller.
void throwInRom(int nthCall = 1, Repeat repeat = Repeat::Once);

// Calls of `op` that reached the simulated bus since the ScopedSimulation began.
int callCount(Op op);

}  // namespace kv517::sim
