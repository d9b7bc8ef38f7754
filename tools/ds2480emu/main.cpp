// ds2480emu: a DS2480B serial 1-Wire adapter with two temperature sensors,
// on a pseudo-terminal, for trying kv517 without hardware. See README.md.

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "tools/ds2480emu/pty_server.h"
#include "tools/ds2480emu/sensors.h"

namespace {

using namespace kv517;

// Printed after every error message by usage() and alone on standard output by --help. Its
// defaults match the initial raw array in main().
const char* kUsage =
    "usage: ds2480emu [options]\n"
    "  --b20 ID          identity of the DS18B20, as in the settings file\n"
    "  --s20 ID          identity of the DS18S20\n"
    "  --b20-raw MMLL    its raw temperature, MSB then LSB in hex (default 0191: 25.0625 degC)\n"
    "  --s20-raw MMLL    (default 0032: 25.0 degC)\n"
    "  --no-presence     every reset finds an empty bus\n"
    "  --short           the bus is shorted\n"
    "  --garbage         every reply byte is garbled\n"
    "  --silent-after N  answer nothing after N bytes\n"
    "  --close-after N   close the port after N bytes\n"
    "  --pace            reply no faster than a 9600-baud line\n";

// Exits with status 2 for a bad command line, apart from the status 1 main() returns when no
// pseudo-terminal can be opened.
[[noreturn]] void usage(const char* problem) {
    std::fprintf(stderr, "ds2480emu: %s\n%s", problem, kUsage);
    std::exit(2);
}

// Needs exactly four characters with nothing left after the hex digits. "0191" gives MSB 0x01 and
// LSB 0x91. The range check also refuses a leading minus, which strtoul wraps to a huge value.
bool parseRaw(const char* text, std::uint8_t& msb, std::uint8_t& lsb) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (std::strlen(text) != 4 || *end != '\0' || value > 0xFFFF) return false;
    msb = static_cast<std::uint8_t>(value >> 8);
    lsb = static_cast<std::uint8_t>(value & 0xFF);
    return true;
}

// Refuses empty text, trailing characters and negative numbers by exiting through usage(). Zero is
// allowed: "--silent-after 0" answers nothing from the first byte on.
long parseCount(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0) usage("a byte count must be a whole number");
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    kv517::RomCode b20Rom = ds2480emu::defaultB20Rom();
    kv517::RomCode s20Rom = ds2480emu::defaultS20Rom();
    // DS18B20 MSB and LSB, then DS18S20 MSB and LSB, indexed by the --b20-raw and --s20-raw
    // handling below.
    std::uint8_t raw[4] = {0x01, 0x91, 0x00, 0x32};
    bool noPresence = false, shorted = false, garbage = false, pace = false;
    // -1 leaves these faults off, since the server treats a negative count that way.
    long silentAfter = -1, closeAfter = -1;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Advances i past the value it returns, so the loop does not read that value as an option.
        // On the last argument it exits through usage().
        auto value = [&]() -> const char* {
            if (!hasValue) usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--b20" || arg == "--s20") {
            const auto rom = ds2480emu::parseChipIdentity(value());
            if (!rom) usage("an identity is 16 hexadecimal digits, CRC first, family code last");
            (arg == "--b20" ? b20Rom : s20Rom) = *rom;
        } else if (arg == "--b20-raw" || arg == "--s20-raw") {
            // Index 0 holds the DS18B20 pair and index 2 the DS18S20 pair.
            const int at = arg == "--b20-raw" ? 0 : 2;
            if (!parseRaw(value(), raw[at], raw[at + 1]))
                usage("a raw temperature is four hexadecimal digits, MSB first");
        } else if (arg == "--no-presence") {
            noPresence = true;
        } else if (arg == "--short") {
            shorted = true;
        } else if (arg == "--garbage") {
            garbage = true;
        } else if (arg == "--silent-after") {
            silentAfter = parseCount(value());
        } else if (arg == "--close-after") {
            closeAfter = parseCount(value());
        } else if (arg == "--pace") {
            pace = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            usage(("unknown option " + arg).c_str());
        }
    }

    // Block the stop signals before the server thread starts, so only
    // sigtimedwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ds2480emu::PtyServer server({.paceAtLineRate = pace});
    // The sensors and their temperatures are set under the server's lock before start(), so the
    // first byte from a program already finds them on the bus.
    server.withBus([&](bus::Bus& bus, ds2480emu::Ds2480Emulator&) {
        const auto sensors = ds2480emu::attachSensors(bus, b20Rom, s20Rom);
        sensors.b20->setRawTemperature(raw[0], raw[1]);
        sensors.s20->setRawTemperature(raw[2], raw[3]);
    });
    server.setNoPresence(noPresence);
    server.setShorted(shorted);
    server.setGarbage(garbage);
    server.goSilentAfter(silentAfter);
    server.closeAfter(closeAfter);
    try {
        // Throws std::runtime_error when no pseudo-terminal can be opened. The blocked signals
        // stay blocked on this path too.
        server.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ds2480emu: %s\n", e.what());
        return 1;
    }

    // The first line holds only the slave path, ahead of the settings block.
    std::printf("%s\n", server.slavePath().c_str());
    std::printf(
        "DS2480B adapter emulated on %s; stop it with Ctrl+C.\n"
        "Settings for kv517ini.txt:\n"
        "  [adapter]\n  type=5\n  port=0\n  device=%s\n"
        "  [chips]\n  0=%s\n  1=%s\n",
        server.slavePath().c_str(), server.slavePath().c_str(),
        ds2480emu::chipIdentity(b20Rom).c_str(), ds2480emu::chipIdentity(s20Rom).c_str());
    // Standard output is fully buffered when it is not a terminal, so it is flushed before the
    // loop that may wait indefinitely.
    std::fflush(stdout);

    const timespec tick{0, 200'000'000};
    while (!server.closed()) {
        // sigtimedwait returns the signal number on SIGINT, SIGTERM or SIGHUP and -1 on each 200
        // ms timeout. The loop also ends when --close-after has made the server close its port.
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) break;
    }
    // Joins the serving thread and closes the master side before exiting with status 0.
    server.stop();
    return 0;
}
