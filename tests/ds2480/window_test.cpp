// The window's read buttons and logging pass on a DS2480B adapter: the
// emulated one on a pseudo-terminal, named by the `device` setting.

#include <gtest/gtest.h>

#include "emulated_adapter.h"
#include "support/collected_diagnostics.h"
#include "support/window_harness.h"
#include "support/worked_readings.h"

using kv517::test::EmulatedAdapter;
using kv517::test::WindowHarness;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kSessionError =
    "DMLEstablishSession reported an error. Try again. It may simply be that MicroLan was busy.";

std::string readError(int code, int result) {
    return "Problem encountered reading DS1820. QMV Error: " + std::to_string(code) +
           " , Dallas error: " + std::to_string(result);
}

void writeSettings(WindowHarness& h, const EmulatedAdapter& emu, const std::string& device,
                   const std::string& unit = "c") {
    h.writeSettings({"[adapter]", "type=5", "port=0", "device=" + device, "[chips]",
                     "0=" + kv517::ds2480emu::chipIdentity(emu.b20Rom),
                     "1=" + kv517::ds2480emu::chipIdentity(emu.s20Rom), "1Wire Enabled=y",
                     "[units]", "tture=" + unit, "[output]", "pathandname=" + h.reportPath(),
                     "freq=1"});
}

}  // namespace

TEST(Ds2480Window, ReadButtonsShowBothFamiliesInBothUnits) {
    for (const kv517::test::WorkedReading& c : kv517::test::kWorkedReadings) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.text0);
        WindowHarness h;
        EmulatedAdapter emu;
        emu.setRaw(true, c.msb0, c.lsb0);
        emu.setRaw(false, c.msb1, c.lsb1);
        writeSettings(h, emu, emu.server.slavePath(), c.unit);
        h.start();
        WindowHarness::click(h.window->buReadTture0);
        WindowHarness::click(h.window->buReadTture1);
        EXPECT_EQ(h.label(0), c.text0);
        EXPECT_EQ(h.label(1), c.text1);
        EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
    }
}

TEST(Ds2480Window, LoggingPassReadsBothSensorsIntoTheReport) {
    WindowHarness h;
    EmulatedAdapter emu;
    writeSettings(h, emu, emu.server.slavePath());
    h.start();
    WindowHarness::click(h.window->buDoIt);
    const std::string history = "25.06  25.00  --at--  14/03/2024 14:05:00 <br>";
    EXPECT_EQ(h.line(9), history);
    EXPECT_NE(WindowHarness::readFile(h.reportPath()).find(history + "\r\n"), std::string::npos);
    EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
}

// Every fault's codes are checked below the window (pty_backend_test); here
// one of them shows that the window puts them into its message and carries
// on. Setup takes the first 6 bytes of a session and the first selection
// the next 11, so a count of 17 strikes at Convert T, just after the first
// selection.
TEST(Ds2480Window, FaultMidReadingShowsItsCodesAndCarriesOn) {
    WindowHarness h;
    EmulatedAdapter emu;
    writeSettings(h, emu, emu.server.slavePath());
    h.start();
    emu.server.goSilentAfter(17);
    const auto start = Clock::now();
    WindowHarness::click(h.window->buReadTture0);
    EXPECT_LT(Clock::now() - start, EmulatedAdapter::kLongestFailure);
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{readError(5, -15)});
    EXPECT_EQ(h.label(0), "-999.00");
    EXPECT_EQ(kv517::adapter::openSessionCount(), 0u);

    h.boxes.clear();
    emu.server.goSilentAfter(-1);
    WindowHarness::click(h.window->buReadTture0);
    EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
    EXPECT_EQ(h.label(0), "25.06");
}

TEST(Ds2480Window, UnpluggedOrBusyAdapterGivesTheSessionMessage) {
    WindowHarness h;
    EmulatedAdapter emu;
    writeSettings(h, emu, "/dev/kv517-unplugged");
    h.start();
    kv517::test::CollectedDiagnostics diagnostics;
    WindowHarness::click(h.window->buReadTture0);
    EXPECT_EQ(diagnostics.take(),
              "kv517: /dev/kv517-unplugged: no such device (is the adapter plugged in, and is this "
              "its name?)\n");
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{kSessionError});

    // A logging pass carries on past both failed readings and saves the report.
    h.boxes.clear();
    WindowHarness::click(h.window->buDoIt);
    (void)diagnostics.take();
    EXPECT_EQ(h.boxTexts(), (std::vector<std::string>{kSessionError, kSessionError}));
    EXPECT_EQ(h.line(9), "One moment...  One moment...  --at--  14/03/2024 14:05:00 <br>");
    EXPECT_NE(WindowHarness::readFile(h.reportPath()).find(h.line(9)), std::string::npos);
}
