// How close a read-out and a bus search over a DS2480B adapter come to what
// the serial line allows. The emulator paces its replies at 9600 baud (10
// bits a byte, the two directions one after the other, a millisecond per
// 1-Wire reset); the conversion wait is skipped through the tick source, so
// the time measured is the read-out minus that fixed wait. The serial
// traffic of a read-out is printed beside the least that its 1-Wire
// transaction needs. Prints figures; asserts nothing.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "adapter/ds2480/ds2480_port.h"
#include "adapter/ds2480/protocol.h"
#include "adapter/session_table.h"
#include "adapter/tmex.h"
#include "onewire/read_transaction.h"
#include "onewire/session.h"
#include "onewire/ticks.h"
#include "tools/ds2480emu/pty_server.h"
#include "tools/ds2480emu/sensors.h"

namespace {

using namespace kv517;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kRuns = 20;
constexpr std::int16_t kType = ds2480::kPortTypeNumber;

struct Figures {
    double medianMs = 0;
    double bestMs = 0;
    ds2480::Traffic traffic;                 // of one run
    std::optional<ds2480::Traffic> minimum;  // what the transaction itself needs
    bool ok = true;
};

// The adapter check: the timing byte, then the detect commands and their replies.
ds2480::Traffic setupMinimum() {
    const auto detect = ds2480::protocol::detectCommands().size();
    return {1 + detect, detect, 1, 0};
}

// Setup; two selections (reset, data mode, Match ROM and the code, the
// second first leaving data mode); Convert T, Read Scratchpad, the two
// temperature bytes one at a time and the other seven as one block; back
// to command mode at the end.
ds2480::Traffic readOutMinimum(const kv517::RomCode& rom) {
    std::vector<std::uint8_t> match{kMatchRom};
    match.insert(match.end(), rom.begin(), rom.end());
    const auto select = 2 + ds2480::protocol::escapeData(match).size();
    ds2480::Traffic t = setupMinimum();
    t.bytesWritten += select + (1 + select) + 4 + 7 + 1;
    t.bytesRead += 2 * (1 + match.size()) + 4 + 7;
    t.roundTrips += 2 + 4 + 1;
    t.resets = 2;
    return t;
}

// Runs `step` kRuns times after one warm-up, each after `prepare`, and
// keeps the traffic of the last.
template <typename Prepare, typename Step>
Figures measure(Prepare prepare, Step step, std::optional<ds2480::Traffic> minimum = std::nullopt) {
    Figures f;
    f.minimum = minimum;
    prepare();
    f.ok = step();
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const ds2480::TrafficMeter meter;
        const auto start = Clock::now();
        f.ok = step() && f.ok;
        times.push_back(Ms(Clock::now() - start).count());
        f.traffic = meter.traffic();
    }
    std::sort(times.begin(), times.end());
    f.medianMs = times[times.size() / 2];
    f.bestMs = times.front();
    return f;
}

double lineMinimumMs(const ds2480::Traffic& t) {
    const double bytes = static_cast<double>(t.bytesWritten + t.bytesRead);
    return 1000.0 * (bytes * ds2480emu::PtyServer::kByteSeconds +
                     static_cast<double>(t.resets) * ds2480emu::PtyServer::kResetSeconds);
}

void print(const char* what, const Figures& f, bool paced) {
    const auto& t = f.traffic;
    auto n = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
    std::printf("%s%s\n", what, f.ok ? "" : "  (FAILED: figures are not of a good run)");
    std::printf("  serial bytes: %llu written, %llu read, %llu in all", n(t.bytesWritten),
                n(t.bytesRead), n(t.bytesWritten + t.bytesRead));
    if (const auto& m = f.minimum)
        std::printf(" (minimum %llu + %llu = %llu)", n(m->bytesWritten), n(m->bytesRead),
                    n(m->bytesWritten + m->bytesRead));
    std::printf("\n  round trips: %llu", n(t.roundTrips));
    if (const auto& m = f.minimum) std::printf(" (minimum %llu)", n(m->roundTrips));
    std::printf("; 1-Wire resets: %llu\n", n(t.resets));
    std::printf("  time: median %.1f ms, best %.1f ms over %d runs\n", f.medianMs, f.bestMs, kRuns);
    if (paced) {
        const double minimum = lineMinimumMs(t);
        std::printf(
            "  line-rate minimum: %llu bytes x 10 bits / 9600 baud + %llu resets x 1 ms = %.1f "
            "ms\n",
            static_cast<unsigned long long>(t.bytesWritten + t.bytesRead),
            static_cast<unsigned long long>(t.resets), minimum);
        std::printf("  ratio median / minimum: %.2f\n", f.medianMs / minimum);
    }
}

bool readOut(const kv517::RomCode& rom) {
    std::uint8_t code = 0, msb = 0, lsb = 0, error = 0;
    std::int32_t handle = 0, result = 0;
    onewire::DMLEstablishSession(0, kType, code, handle);
    if (code != 0) return false;
    onewire::DMLReadTture(msb, lsb, error, result, handle, rom);
    return error == 0 && msb == 0x01 && lsb == 0x91;
}

bool setupOnly() {
    std::uint8_t code = 0;
    std::int32_t handle = 0;
    onewire::DMLEstablishSession(0, kType, code, handle);
    return code == 0 && TMEndSession(handle) == 1;
}

// Both sensors found, in a session set up beforehand.
bool searchTwo(std::int32_t handle) {
    std::array<kv517::RomCode, 4> found{};
    return TMSearch(handle, found.data(), 4) == 2;
}

void run(bool paced) {
    ds2480emu::PtyServer server({.paceAtLineRate = paced});
    server.withBus([](bus::Bus& bus, ds2480emu::Ds2480Emulator&) {
        ds2480emu::attachSensors(bus, ds2480emu::defaultB20Rom(), ds2480emu::defaultS20Rom());
    });
    server.start();
    const adapter::ScopedPortDevice device(kType, server.slavePath());
    const auto rom = ds2480emu::defaultB20Rom();

    std::printf("\n=== %s ===\n", paced ? "emulator paced at 9600 baud"
                                        : "emulator unpaced (host and pseudo-terminal only)");
    // A real adapter, powered by DTR and RTS, starts afresh with every
    // session; the emulator sees that only if it catches the moment the port
    // is closed, which back-to-back runs leave too short. So power it up by
    // hand once it has taken every byte sent so far.
    const ds2480::TrafficMeter sent;
    auto powerUp = [&server, &sent] {
        const auto giveUp = Clock::now() + std::chrono::seconds(1);
        while (server.bytesReceived() < static_cast<long>(sent.traffic().bytesWritten) &&
               Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.withBus([](bus::Bus&, ds2480emu::Ds2480Emulator& chip) { chip.powerUp(); });
    };
    print("One read-out (DMLEstablishSession + DMLReadTture), conversion wait excluded:",
          measure(
              powerUp, [&] { return readOut(rom); }, readOutMinimum(rom)),
          paced);
    print("Session start and adapter detection alone (DMLEstablishSession + TMEndSession):",
          measure(powerUp, setupOnly, setupMinimum()), paced);

    std::uint8_t code = 0;
    std::int32_t handle = 0;
    onewire::DMLEstablishSession(0, kType, code, handle);
    print("One bus search finding both sensors (TMSearch, bit by bit), session already set up:",
          measure([] {}, [&] { return code == 0 && searchTwo(handle); }), paced);
    if (code == 0) TMEndSession(handle);
    server.stop();
}

}  // namespace

int main() {
    // Each reading of the tick count moves it on by 100 ms: the 1.8 s
    // conversion wait passes in a few dozen reads.
    const onewire::ScopedTickSource fast(
        [ticks = std::uint32_t{0}]() mutable { return ticks += 100; });
    run(true);
    run(false);
    std::printf(
        "\nThe detect sequence also holds fixed pauses the line rate does not count:\n"
        "a 10 ms break once queued output has drained, 2 ms after it, and 3 ms\n"
        "after the timing byte has left the port.\n");
    return 0;
}
