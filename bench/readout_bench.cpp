// Cost of one sensor read-out on the simulated demo bus: session, read
// transaction and decoding. The many-reading run injects a tick source so
// the conversion wait passes at once and the figures show the program's own
// work; the last readings run with the real 1.8 s wait, whose CPU time
// should be a small part of its wall time (at most 5 %).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "adapter/bus/ds18x20.h"
#include "adapter/sim/sim_control.h"
#include "onewire/decode.h"
#include "onewire/read_transaction.h"
#include "onewire/session.h"
#include "onewire/ticks.h"

namespace {

using namespace kv517::onewire;
using kv517::kFamilyDs18b20;
using kv517::kFamilyDs18s20;
using kv517::RomCode;

constexpr int kRealReadings = 2;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One read-out as the window does it; false when anything failed.
bool readOnce(const RomCode& rom, double& celsius) {
    std::uint8_t sessionCode = 0;
    std::int32_t handle = 0;
    DMLEstablishSession(kv517::sim::kDemoPort, kv517::sim::kType, sessionCode, handle);
    if (sessionCode != kSessionOk) return false;
    std::uint8_t msb = 0, lsb = 0, readError = 0;
    std::int32_t adapterResult = 0;
    DMLReadTture(msb, lsb, readError, adapterResult, handle, rom);
    celsius = ttureOfFamily(rom[0], msb, lsb).value_or(0.0);
    return readError == kReadOk;
}

}  // namespace

int main(int argc, char** argv) {
    const int readings = argc > 1 ? std::atoi(argv[1]) : 100000;
    const RomCode rom = kv517::bus::makeRom(kFamilyDs18b20, 0x0000517A0B0C);
    double celsius = 0.0;

    const double wall0 = wallSeconds();
    const double cpu0 = cpuSeconds();
    {
        // Each tick reading jumps past a whole pause.
        const ScopedTickSource fast([t = std::uint32_t{0}]() mutable { return t += 401; });
        for (int i = 0; i < readings; ++i) {
            if (!readOnce(rom, celsius)) {
                std::fprintf(stderr, "reading %d failed\n", i);
                return 1;
            }
        }
    }
    const double wall = wallSeconds() - wall0;
    const double cpu = cpuSeconds() - cpu0;
    std::printf(
        "read-out without the wait: %d readings, %.2f us wall and %.2f us CPU per reading (last "
        "%.4f degC)\n",
        readings, wall / readings * 1e6, cpu / readings * 1e6, celsius);

    for (int i = 0; i < kRealReadings; ++i) {
        const double realWall0 = wallSeconds();
        const double realCpu0 = cpuSeconds();
        if (!readOnce(rom, celsius)) {
            std::fprintf(stderr, "the real-wait reading failed\n");
            return 1;
        }
        const double realWall = wallSeconds() - realWall0;
        const double realCpu = cpuSeconds() - realCpu0;
        std::printf(
            "read-out with the real wait: %.1f ms wall, %.2f ms CPU = %.3f %% of wall (target: at "
            "most 5 %%)\n",
            realWall * 1e3, realCpu * 1e3, 100.0 * realCpu / realWall);
    }
    return 0;
}
