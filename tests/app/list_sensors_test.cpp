// kv517 --list-sensors: the description rules, the listing through the
// simulated bus, the emulated DS2480B adapter and the fake kernel, and the
// program itself run without a display.

#include "app/list_sensors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "adapter/bus/demo_population.h"
#include "adapter/bus/rom_device.h"
#include "adapter/port_session.h"
#include "adapter/sim/sim_control.h"
#include "app/command_line.h"
#include "ds2480/emulated_adapter.h"
#include "settings/chip_id.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "w1/kernel_bus.h"

// The process environment, copied and filtered before the program is spawned.
extern char** environ;

namespace kv517::test {
namespace {

using app::SensorReading;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Fixed codes for the two families the program reads; the listings below show their chip ids with
// the bytes in reverse order.
const RomCode kB20{0x28, 0x9B, 0x4A, 0x1C, 0x07, 0x00, 0x00, 0x53};
const RomCode kS20{0x10, 0x2C, 0x3B, 0xFF, 0x00, 0x08, 0x00, 0x59};
// Family 0x3A is not one the program reads, so it is listed without a reading.
const RomCode kSwitch = bus::makeRom(0x3A, 0x000000BEEF);

// An identity, the reading taken for it if any, and the text describeDevice must give.
struct DescribeCase {
    const char* name;
    RomCode rom;
    std::optional<SensorReading> reading;
    const char* expected;
};

class Describe : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, GivesTheLineAfterTheIdentity) {
    EXPECT_EQ(app::describeDevice(GetParam().rom, GetParam().reading), GetParam().expected);
}

// Fills SensorReading in field order; only the read error and the two raw bytes vary between
// cases.
SensorReading raw(std::uint8_t msb, std::uint8_t lsb, std::uint8_t readError = 0) {
    return {0, 1, readError, 0, msb, lsb};
}

// Worked: 0x0191 is 401/16 = 25.0625, shown as 25.06; 0xFF5E is -162/16 = -10.125, rounded away
// from zero to -10.13; 0x0032 is 50/2 = 25.00; 0x0550 is 1360/16 = 85.00. A read error of 128
// still shows the temperature, while 9 reports the failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, Describe,
    ::testing::Values(
        DescribeCase{"Ds18b20", kB20, raw(0x01, 0x91), "DS18B20 25.06 C"},
        DescribeCase{"Ds18b20HalfRoundsAwayFromZero", kB20, raw(0xFF, 0x5E), "DS18B20 -10.13 C"},
        DescribeCase{"Ds18s20", kS20, raw(0x00, 0x32), "DS18S20 25.00 C"},
        DescribeCase{"Ds18s20Negative", kS20, raw(0xFF, 0xCE), "DS18S20 -25.00 C"},
        DescribeCase{"PowerOnValue", kB20, raw(0x05, 0x50), "DS18B20 85.00 C"},
        DescribeCase{"OnlyTheSessionEndFailed", kB20, raw(0x01, 0x91, 128), "DS18B20 25.06 C"},
        DescribeCase{"ReadingFailed", kS20, SensorReading{0, 1, 9, -15, 0, 0},
                     "DS18S20 not read (error 9, Dallas error -15)"},
        DescribeCase{"NoSession", kB20, SensorReading{1, -2, 0, 0, 0, 0},
                     "DS18B20 not read (no session, Dallas error -2)"},
        DescribeCase{"OtherFamily", kSwitch, std::nullopt, "family 3A, not a temperature sensor"}),
    kv517::test::CaseName());

// The identity is the eight ROM bytes in hex from last to first: kB20 ends in 0x53 and starts with
// 0x28, which gives 53…28.
TEST(ListingLine, IdentityAsTheSettingsWantItThenTheDescription) {
    EXPECT_EQ(app::listingLine(kB20, "DS18B20 23.50 C"), "530000071C4A9B28 DS18B20 23.50 C");
    EXPECT_EQ(app::listingLine(kS20, "DS18S20 -0.50 C"), "59000800FF3B2C10 DS18S20 -0.50 C");
}

// A device of a family the program does not read.
class PlainDevice final : public bus::RomDevice {
  public:
    using RomDevice::RomDevice;

  protected:
    // Function commands do nothing, and every read slot gives 0xFF.
    void functionReset() override {}
    std::uint8_t functionByte(std::uint8_t) override { return 0xFF; }
};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads back from the start of a file this test wrote to, then closes it, so each FILE can be read
// only once.
std::string readAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Runs the listing in-process, with temporary files standing in for standard output and error, and
// returns the exit status and both texts.
Outcome listSensors(const std::string& settingsPath) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome run;
    run.status = app::listSensors(settingsPath, out, err);
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

// A settings file with `adapterLines` in its adapter section.
std::string settingsFile(const std::vector<std::string>& adapterLines) {
    // Lines end in CR LF, and a [chips] section with one entry follows the adapter lines.
    std::string text = "[adapter]\r\n";
    for (const std::string& line : adapterLines) text += line + "\r\n";
    return text + "[chips]\r\n0=xx\r\n";
}

std::string settingsFor(const std::string& type, const std::string& port) {
    return settingsFile({"type=" + type, "port=" + port});
}

class ListSensors : public ::testing::Test {
  protected:
    // Overwrites the fixture's one settings file each time, so a test can list with several
    // settings in turn.
    Outcome listWith(const std::string& settings) {
        writeBytes(path, settings);
        return listSensors(path);
    }

    // `backend` holds its two sensors at their worked readings.
    void expectBothSensorsListed(const test::TwoSensorAdapter& backend) {
        // The DS18S20 line comes before the DS18B20 one, and both show the worked values of the
        // description cases; standard error is printed if the status is wrong.
        const Outcome run = listWith(settingsFile(backend.settingsLines()));
        EXPECT_EQ(run.status, app::kExitListed) << run.err;
        EXPECT_EQ(run.out, settings::chipIdFromRom(backend.s20Rom) + " DS18S20 25.00 C\n" +
                               settings::chipIdFromRom(backend.b20Rom) + " DS18B20 25.06 C\n");
    }

    // Resets the simulated buses and counters for each test.
    sim::ScopedSimulation simulation;
    TempDir dir;
    std::string path = dir.file("kv517ini.txt");
    std::uint32_t ticks = 0;
    // Each reading of the tick source returns the previous value plus 100, whatever the real clock
    // does.
    onewire::ScopedTickSource tickSource{[this] { return ticks += 100; }};
};

TEST_F(ListSensors, DemoBusListsItsTwoSensorsWithFreshReadings) {
    const Outcome run = listWith(settingsFor("99", "0"));
    EXPECT_EQ(run.status, app::kExitListed);
    EXPECT_EQ(run.err, "");
    // Search order: the families part at bit 3, where 0x10 has a 0.
    const auto s20 = bus::DemoPopulation::demoS20Rom();
    const auto b20 = bus::DemoPopulation::demoB20Rom();
    std::vector<std::string> lines;
    // Splits the output into lines at each newline.
    for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << run.out;
    // The chip ids of the demo DS18S20 and DS18B20, in the order the search finds them.
    const std::string heads[] = {"59000800FF3B2C10 DS18S20 ", "530000071C4A9B28 DS18B20 "};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(lines[i]);
        ASSERT_TRUE(lines[i].starts_with(heads[i]));
        ASSERT_TRUE(lines[i].ends_with(" C"));
        // stod stops at the space before C and keeps just the temperature.
        const double celsius = std::stod(lines[i].substr(heads[i].size()));
        EXPECT_GE(celsius, 14.5);
        EXPECT_LE(celsius, 25.5);
    }
    // Non-zero conversion counts show the listing converted on the bus instead of showing stored
    // values.
    EXPECT_NE(sim::demoPopulation(sim::kDemoPort)->sensor(s20)->conversions(), 0);
    EXPECT_NE(sim::demoPopulation(sim::kDemoPort)->sensor(b20)->conversions(), 0);
}

TEST_F(ListSensors, OtherFamiliesAreListedButNeverRead) {
    sim::bus(20).attach(std::make_shared<PlainDevice>(kSwitch));
    const Outcome run = listWith(settingsFor("$63", "20"));  // the number rule: $63 is 99
    EXPECT_EQ(run.status, app::kExitListed);
    EXPECT_EQ(run.out, settings::chipIdFromRom(kSwitch) + " family 3A, not a temperature sensor\n");
    // No byte was exchanged with the device: listing it needed only the search.
    EXPECT_EQ(sim::callCount(sim::Op::TouchByte), 0);
}

TEST_F(ListSensors, ExitStatusAndCauseForEachKindOfTrouble) {
    struct Case {
        const char* name;
        std::string settings;  // empty: no file
        int status;
        const char* cause;  // what standard error must hold
    };
    const Case cases[] = {
        {"EmptyBus", settingsFor("99", "3"), app::kExitBusEmpty,
         "no device answered on the bus of adapter type 99, port 3"},
        {"ShortedBus", settingsFor("99", "4"), app::kExitAdapterUnusable,
         "the bus search failed: the 1-Wire bus is shorted (Dallas error -13)"},
        {"NoAdapter", settingsFor("99", "1"), app::kExitAdapterUnusable,
         "DMLEstablishSession reported an error on adapter type 99, port 1: no such port or "
         "device (Dallas error -2)"},
        {"SetupFails", settingsFor("99", "2"), app::kExitAdapterUnusable,
         "no adapter answering on the port (Dallas error -11)"},
        {"NoSuchType", settingsFor("0", "0"), app::kExitAdapterUnusable,
         "no such adapter type (Dallas error -1)"},
        {"TypeNotANumber", settingsFor("you must put number here", "0"), app::kExitAdapterUnusable,
         "The adapter type must be a number"},
        {"PortMissing", "[adapter]\r\ntype=99\r\n", app::kExitAdapterUnusable,
         "The adapter port must be a number"},
        {"NoFile", "", app::kExitAdapterUnusable, "no settings file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so the NoFile case really has no file, since earlier cases wrote one.
        std::filesystem::remove(path);
        const Outcome run = c.settings.empty() ? listSensors(path) : listWith(c.settings);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // Only part of the message is required; standard error may carry more text around the
        // cause.
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    }
}

TEST_F(ListSensors, EmulatedAdapterNamedByItsDeviceListsBothSensors) {
    // Serves as a TwoSensorAdapter: it supplies the settings lines and the two codes the listing
    // is checked against.
    EmulatedAdapter emulated;
    // Only the settings file names the device.
    const adapter::ScopedPortDevice unnamed(EmulatedAdapter::kType, "");
    expectBothSensorsListed(emulated);
}

TEST_F(ListSensors, KernelBusMasterListsBothSensors) {
    // The same check through the kernel bus master in place of an adapter.
    const test::KernelBus k;
    expectBothSensorsListed(k);
}

// The program itself, with no display and no platform named: any start of
// the window toolkit's GUI would fail there.
Outcome runProgram(const std::vector<std::string>& args, const std::string& folder) {
    // The child gets this process's environment without the display and platform variables, so any
    // GUI start fails instead of finding a screen.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
            entry.starts_with("QT_QPA_PLATFORM="))
            continue;
        env.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // argv[0] is the built binary's path, and posix_spawn does not search PATH, so the path must
    // work as given.
    std::vector<std::string> argStrings{KV517_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string outPath = folder + "/stdout";
    const std::string errPath = folder + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error go to fresh files in the folder, which are read back
    // after it exits.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Outcome run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number rather than setting errno.
    if (spawned != 0) {
        run.err = std::string("cannot start the program: ") + std::strerror(spawned);
        return run;
    }
    int status = 0;
    // Waits again if a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets 128 plus the signal number, as shells report it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readBytes(outPath);
    run.err = readBytes(errPath);
    return run;
}

TEST(ListSensorsProgram, RunsWithoutADisplayThroughTheEmulatedAdapter) {
    TempDir dir;
    // A pseudo-terminal server running the DS2480B emulator, with one device of a family the
    // program does not read on its bus; its slave path is the device named in the settings.
    ds2480emu::PtyServer server;
    server.withBus([](bus::Bus& bus, ds2480emu::Ds2480Emulator&) {
        bus.attach(std::make_shared<PlainDevice>(kSwitch));
    });
    server.start();
    const std::string settings = dir.file("kv517ini.txt");
    writeBytes(settings, settingsFile({"type=5", "port=0", "device=" + server.slavePath()}));

    // Here the option and its value are two arguments; the next run joins them with = and puts
    // them in the other order.
    const Outcome listed = runProgram({"--list-sensors", "--settings", settings}, dir.path());
    EXPECT_EQ(listed.status, app::kExitListed) << listed.err;
    EXPECT_EQ(listed.out,
              settings::chipIdFromRom(kSwitch) + " family 3A, not a temperature sensor\n");
    // Stopped before the next runs, which use the simulated type 99 and need no server.
    server.stop();

    writeBytes(settings, settingsFor("99", "3"));
    const Outcome empty = runProgram({"--settings=" + settings, "--list-sensors"}, dir.path());
    EXPECT_EQ(empty.status, app::kExitBusEmpty);
    EXPECT_EQ(empty.out, "");

    const Outcome help = runProgram({"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--list-sensors"), std::string::npos);
    const Outcome version = runProgram({"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("kv517 ")) << version.out;
    // A misspelled option exits with kExitUsage, writes one line to standard error and writes
    // nothing to standard output.
    const Outcome wrong = runProgram({"--list-sensor"}, dir.path());
    EXPECT_EQ(wrong.status, app::kExitUsage);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(std::count(wrong.err.begin(), wrong.err.end(), '\n'), 1) << wrong.err;
}

}  // namespace
}  // namespace kv517::test
