// The window's read buttons and logging pass on a DS2480B adapter: the
// emulated one on a pseudo-terminal, named by the `device` setting.

#include <gtest/gtest.h>

#include "emulated_adapter.h"
#include "support/adapter_window.h"
#include "support/collected_diagnostics.h"

using kv517::test::kSessionErrorBox;
using kv517::test::readErrorBox;
using kv517::test::WindowHarness;
using Clock = std::chrono::steady_clock;
using Ds2480Window = kv517::test::AdapterWindow<kv517::test::EmulatedAdapter>;

TEST_F(Ds2480Window, ReadButtonsShowBothFamiliesInBothUnits) {
    expectReadButtonsShowTheWorkedReadings();
}

TEST_F(Ds2480Window, LoggingPassReadsBothSensorsIntoTheReport) {
    expectLoggingPassReadsBothSensorsIntoTheReport();
}

// Every fault's codes are checked below the window (pty_backend_test); here
// one of them shows that the window puts them into its message and carries
// on. Setup takes the first 6 bytes of a session and the first selection
// the next 11, so a count of 17 strikes at Convert T, just after the first
// selection.
TEST_F(Ds2480Window, FaultMidReadingShowsItsCodesAndCarriesOn) {
    start();
    backend.server.goSilentAfter(17);
    const auto began = Clock::now();
    WindowHarness::click(h.window->buReadTture0);
    EXPECT_LT(Clock::now() - began, kv517::test::EmulatedAdapter::kLongestFailure);
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{readErrorBox(5, -15)});
    EXPECT_EQ(h.label(0), "-999.00");
    EXPECT_EQ(kv517::adapter::openSessionCount(), 0u);

    h.boxes.clear();
    backend.server.goSilentAfter(-1);
    WindowHarness::click(h.window->buReadTture0);
    EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
    EXPECT_EQ(h.label(0), "25.06");
}

TEST_F(Ds2480Window, UnpluggedOrBusyAdapterGivesTheSessionMessage) {
    startWith({"type=5", "port=0", "device=/dev/kv517-unplugged"});
    kv517::test::CollectedDiagnostics diagnostics;
    WindowHarness::click(h.window->buReadTture0);
    EXPECT_EQ(diagnostics.take(),
              "kv517: /dev/kv517-unplugged: no such device (is the adapter plugged in, and is this "
              "its name?)\n");
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{kSessionErrorBox});

    // A logging pass carries on past both failed readings and saves the report.
    h.boxes.clear();
    WindowHarness::click(h.window->buDoIt);
    (void)diagnostics.take();
    EXPECT_EQ(h.boxTexts(), (std::vector<std::string>{kSessionErrorBox, kSessionErrorBox}));
    EXPECT_EQ(h.line(9), "One moment...  One moment...  --at--  14/03/2024 14:05:00 <br>");
    EXPECT_NE(kv517::test::readBytes(h.reportPath()).find(h.line(9)), std::string::npos);
}
