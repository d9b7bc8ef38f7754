// The window's read buttons and logging pass on a kernel bus master: the
// fake kernel in place of the netlink connector, and this machine's own
// kernel, which has no 1-Wire support loaded.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "adapter/w1/netlink_protocol.h"
#include "adapter/w1/netlink_transport.h"
#include "kernel_bus.h"
#include "settings/chip_id.h"
#include "support/collected_diagnostics.h"
#include "support/window_harness.h"
#include "support/worked_readings.h"

using kv517::test::KernelBus;
using kv517::test::WindowHarness;

namespace {

const std::string kSessionError =
    "DMLEstablishSession reported an error. Try again. It may simply be that MicroLan was busy.";

std::string readError(int code, int result) {
    return "Problem encountered reading DS1820. QMV Error: " + std::to_string(code) +
           " , Dallas error: " + std::to_string(result);
}

void writeSettings(WindowHarness& h, const kv517::RomCode& rom0, const kv517::RomCode& rom1,
                   const std::string& unit = "c") {
    h.writeSettings({"[adapter]", "type=7", "port=1", "[chips]",
                     "0=" + kv517::settings::chipIdFromRom(rom0),
                     "1=" + kv517::settings::chipIdFromRom(rom1), "1Wire Enabled=y", "[units]",
                     "tture=" + unit, "[output]", "pathandname=" + h.reportPath(), "freq=1"});
}

}  // namespace

TEST(W1Window, ReadButtonsShowBothFamiliesInBothUnits) {
    for (const kv517::test::WorkedReading& c : kv517::test::kWorkedReadings) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.text0);
        WindowHarness h;
        KernelBus k;
        k.setRaw(true, c.msb0, c.lsb0);
        k.setRaw(false, c.msb1, c.lsb1);
        writeSettings(h, k.b20Rom, k.s20Rom, c.unit);
        h.start();
        WindowHarness::click(h.window->buReadTture0);
        WindowHarness::click(h.window->buReadTture1);
        EXPECT_EQ(h.label(0), c.text0);
        EXPECT_EQ(h.label(1), c.text1);
        EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
    }
}

TEST(W1Window, LoggingPassReadsBothSensorsIntoTheReport) {
    WindowHarness h;
    KernelBus k;
    k.setRaw(true, 0x01, 0x91);
    k.setRaw(false, 0x00, 0x32);
    writeSettings(h, k.b20Rom, k.s20Rom);
    h.start();
    WindowHarness::click(h.window->buDoIt);
    const std::string history = "25.06  25.00  --at--  14/03/2024 14:05:00 <br>";
    EXPECT_EQ(h.line(9), history);
    EXPECT_NE(WindowHarness::readFile(h.reportPath()).find(history + "\r\n"), std::string::npos);
    EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
}

TEST(W1Window, SearchDuringAReadingShowsTheStepItBroke) {
    WindowHarness h;
    KernelBus k;
    writeSettings(h, k.b20Rom, k.s20Rom);
    h.start();
    k.kernel.searchBeforeMessage(4);  // just before Read Scratchpad
    WindowHarness::click(h.window->buReadTture1);
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{readError(8, -21)});
    EXPECT_EQ(h.label(1), "-999.00");
}

TEST(W1Window, WithoutKernelSupportTheSessionMessageComesWithItsCause) {
    std::ifstream in(kv517::w1::NetlinkTransport::kConnectorList);
    std::stringstream text;
    text << in.rdbuf();
    if (kv517::w1::netlink::connectorListsW1(text.str()))
        GTEST_SKIP() << "this machine's kernel has its 1-Wire support loaded";

    WindowHarness h;
    writeSettings(h, kv517::bus::makeRom(kv517::kFamilyDs18b20, 1),
                  kv517::bus::makeRom(kv517::kFamilyDs18s20, 2));
    h.start();
    kv517::test::CollectedDiagnostics diagnostics;
    WindowHarness::click(h.window->buDoIt);
    const std::string lines = diagnostics.take();
    EXPECT_EQ(lines.rfind("kv517: w1_bus_master1: no 1-Wire support ", 0), 0u) << lines;
    EXPECT_EQ(h.boxTexts(), (std::vector<std::string>{kSessionError, kSessionError}));
    EXPECT_EQ(h.line(9), "One moment...  One moment...  --at--  14/03/2024 14:05:00 <br>");
}
