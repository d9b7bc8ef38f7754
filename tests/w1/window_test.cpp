// The window's read buttons and logging pass on a kernel bus master: the
// fake kernel in place of the netlink connector, and this machine's own
// kernel, which has no 1-Wire support loaded.

#include <gtest/gtest.h>

#include "kernel_bus.h"
#include "support/adapter_window.h"
#include "support/collected_diagnostics.h"
#include "this_kernel.h"

using kv517::test::kSessionErrorBox;
using kv517::test::readErrorBox;
using kv517::test::WindowHarness;
using W1Window = kv517::test::AdapterWindow<kv517::test::KernelBus>;

TEST_F(W1Window, ReadButtonsShowBothFamiliesInBothUnits) {
    expectReadButtonsShowTheWorkedReadings();
}

TEST_F(W1Window, LoggingPassReadsBothSensorsIntoTheReport) {
    expectLoggingPassReadsBothSensorsIntoTheReport();
}

TEST_F(W1Window, SearchDuringAReadingShowsTheStepItBroke) {
    start();
    backend.kernel.searchBeforeMessage(4);  // just before Read Scratchpad
    WindowHarness::click(h.window->buReadTture1);
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{readErrorBox(8, -21)});
    EXPECT_EQ(h.label(1), "-999.00");
}

TEST(W1WindowOnThisKernel, WithoutKernelSupportTheSessionMessageComesWithItsCause) {
    if (kv517::test::kernelHasW1())
        GTEST_SKIP() << "this machine's kernel has its 1-Wire support loaded";

    WindowHarness h;
    h.writeSettingsFor(
        {"type=7", "port=1"},
        kv517::settings::chipIdFromRom(kv517::bus::makeRom(kv517::kFamilyDs18b20, 1)),
        kv517::settings::chipIdFromRom(kv517::bus::makeRom(kv517::kFamilyDs18s20, 2)));
    h.start();
    kv517::test::CollectedDiagnostics diagnostics;
    WindowHarness::click(h.window->buDoIt);
    const std::string lines = diagnostics.take();
    EXPECT_TRUE(lines.starts_with("kv517: w1_bus_master1: no 1-Wire support ")) << lines;
    EXPECT_EQ(h.boxTexts(), (std::vector<std::string>{kSessionErrorBox, kSessionErrorBox}));
    EXPECT_EQ(h.line(9), "One moment...  One moment...  --at--  14/03/2024 14:05:00 <br>");
}
