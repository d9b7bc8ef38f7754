// Reading one sensor into its label, on the simulated bus.

#include <gtest/gtest.h>

#include <QRadioButton>

#include "adapter/bus/ds18x20.h"
#include "support/window_harness.h"
#include "support/worked_readings.h"

using kv517::sim::Op;
using kv517::test::kSessionErrorBox;
using kv517::test::readErrorBox;
using kv517::test::WindowHarness;

namespace {

constexpr int kPort = kv517::sim::kFirstTestPort;

// Two sensors on a test bus, with the identities that writeValidSettings names.
void attachSensors(std::uint8_t msb0, std::uint8_t lsb0, std::uint8_t msb1, std::uint8_t lsb1) {
    auto b20 = std::make_shared<kv517::bus::Ds18b20>(
        kv517::RomCode{0x28, 0x9B, 0x4A, 0x1C, 0x07, 0x00, 0x00, 0x5E});
    b20->setRawTemperature(msb0, lsb0);
    auto s20 = std::make_shared<kv517::bus::Ds18s20>(
        kv517::RomCode{0x10, 0x2C, 0x3B, 0xFF, 0x00, 0x08, 0x00, 0xA1});
    s20->setRawTemperature(msb1, lsb1);
    kv517::sim::bus(kPort).attach(b20);
    kv517::sim::bus(kPort).attach(s20);
}

}  // namespace

TEST(Readout, ShowsBothFamiliesInBothUnits) {
    // Every worked reading runs on a fresh harness with settings in its own unit, and no read may
    // raise a box.
    for (const kv517::test::WorkedReading& c : kv517::test::kWorkedReadings) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.text0);
        WindowHarness h;
        h.writeValidSettings(kPort, c.unit);
        h.start();
        attachSensors(c.msb0, c.lsb0, c.msb1, c.lsb1);
        WindowHarness::click(h.window->buReadTture0);
        EXPECT_EQ(h.label(0), c.text0);
        EXPECT_EQ(h.label(1), "laTture1");  // the other label is left alone
        WindowHarness::click(h.window->buReadTture1);
        EXPECT_EQ(h.label(1), c.text1);
        EXPECT_EQ(h.label(0), c.text0);
        EXPECT_TRUE(h.boxes.empty());
    }
}

TEST(Readout, DemoBusGivesPlausibleTemperatures) {
    WindowHarness h;
    // The demo port needs no attached sensors, and its readings are checked only for a plausible
    // range.
    h.writeValidSettings(kv517::sim::kDemoPort);
    h.start();
    WindowHarness::click(h.window->buReadTture0);
    WindowHarness::click(h.window->buReadTture1);
    for (int s = 0; s < 2; ++s) {
        const double value = std::stod(h.label(s));
        EXPECT_GT(value, 0.0) << h.label(s);
        EXPECT_LT(value, 40.0) << h.label(s);
    }
    EXPECT_TRUE(h.boxes.empty());
}

TEST(Readout, SessionFailureLeavesTheWaitingText) {
    WindowHarness h;
    h.writeValidSettings(kv517::sim::kNoAdapterPort);
    auto& w = h.start();
    // With no adapter the session fails before any reading, so label 1 keeps its waiting text and
    // the current temperature stays 0.0.
    WindowHarness::click(w.buReadTture1);
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{kSessionErrorBox});
    EXPECT_EQ(h.label(1), "One moment...");
    EXPECT_EQ(w.currentTture(), 0.0);
}

TEST(Readout, TransactionFailureShowsCodesAndTheFailureValue) {
    struct Case {
        const char* unit;
        Op op;
        int nth;
        std::int32_t result;  // also the one the box shows
        int readError;
        const char* text;
    };
    // Whichever call fails, the label shows the failure value -999.00, which in Fahrenheit is -999
    // × 1.8 + 32 = -1766.20. The box carries the read error code and the failing call's result.
    const Case cases[] = {
        {"c", Op::TouchByte, 3, -1, 9, "-999.00"},      // the first scratchpad byte
        {"f", Op::TouchByte, 3, -1, 9, "-1766.20"},     // the failure value in Fahrenheit
        {"c", Op::Valid, 1, 0, 14, "-999.00"},          // a session check that says no
        {"c", Op::TouchByte, 5, -15, 11, "-999.00"},    // the third scratchpad byte
        {"c", Op::EndSession, 1, -16, 128, "-999.00"},  // the end alone: the reading goes too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(readErrorBox(c.readError, c.result));
        WindowHarness h;
        h.writeValidSettings(kPort, c.unit);
        h.start();
        attachSensors(0x01, 0x91, 0x00, 0x32);
        kv517::sim::failCall(c.op, c.result, c.nth);
        WindowHarness::click(h.window->buReadTture0);
        EXPECT_EQ(h.boxTexts(), std::vector<std::string>{readErrorBox(c.readError, c.result)});
        EXPECT_EQ(h.label(0), c.text);
    }
}

// The other sensor's presence pulse carries the reading of a missing one
// through to its scratchpad, which reads all ones: a failure, not -0.50.
TEST(Readout, MissingSensorShowsTheFailureNotATemperature) {
    for (const char* unit : {"c", "f"}) {
        SCOPED_TRACE(unit);
        WindowHarness h;
        h.writeValidSettings(kPort, unit);
        h.start();
        attachSensors(0x01, 0x91, 0x00, 0x32);
        auto& bus = kv517::sim::bus(kPort);
        // Detaching the last device removes sensor 1 and leaves the DS18B20 alone on the bus.
        bus.detach(bus.devices().back().get());  // the DS18S20, sensor 1
        WindowHarness::click(h.window->buReadTture1);
        EXPECT_EQ(h.boxTexts(), std::vector<std::string>{readErrorBox(12, -20)});
        EXPECT_EQ(h.label(1), std::string(unit) == "c" ? "-999.00" : "-1766.20");
        // Clearing the boxes lets the check below prove that sensor 0 reads without one. Its 25.06
        // degrees show as 77.11 in Fahrenheit.
        h.boxes.clear();
        WindowHarness::click(h.window->buReadTture0);
        EXPECT_EQ(h.label(0), std::string(unit) == "c" ? "25.06" : "77.11");
        EXPECT_TRUE(h.boxes.empty());
    }
}

TEST(Readout, UnitChangeShowsFromTheNextReadOn) {
    WindowHarness h;
    h.writeValidSettings(kPort, "c");
    auto& w = h.start();
    attachSensors(0x05, 0x50, 0x00, 0xAA);
    WindowHarness::click(w.buReadTture0);
    // Switching the unit leaves the shown 85.00 as it is. The next read gives 85 × 1.8 + 32 =
    // 185.00.
    w.rbFahrenheit->setChecked(true);
    EXPECT_EQ(h.label(0), "85.00");
    WindowHarness::click(w.buReadTture0);
    EXPECT_EQ(h.label(0), "185.00");
}

TEST(Readout, CommaLocaleShowsADecimalComma) {
    WindowHarness h;
    // The locale is set before the window starts, and the label then uses a comma as its decimal
    // mark.
    const kv517::app::ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    h.writeValidSettings(kPort, "c");
    h.start();
    attachSensors(0x01, 0x78, 0x00, 0x32);
    WindowHarness::click(h.window->buReadTture0);
    EXPECT_EQ(h.label(0), "23,50");
}
