#pragma once
// The window on an adapter of the backend tests: its read buttons over the
// worked readings and a logging pass, for any adapter. Each backend's
// window test runs these and adds what only its own adapter can show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/chip_id.h"
#include "support/window_harness.h"
#include "support/worked_readings.h"

namespace kv517::test {

// `Adapter` is a TwoSensorAdapter; the window reads its DS18B20 as sensor 0.
template <typename Adapter>
class AdapterWindow : public ::testing::Test {
  protected:
    // A new window on settings that reach the adapter.
    void start(const std::string& unit = "c") { startWith(backend.settingsLines(), unit); }

    // A new window on settings whose adapter section is `adapterLines`.
    void startWith(const std::vector<std::string>& adapterLines, const std::string& unit = "c") {
        h.window.reset();
        h.writeSettingsFor(adapterLines, settings::chipIdFromRom(backend.b20Rom),
                           settings::chipIdFromRom(backend.s20Rom), unit);
        h.start();
    }

    void expectReadButtonsShowTheWorkedReadings() {
        for (const WorkedReading& c : kWorkedReadings) {
            SCOPED_TRACE(std::string(c.unit) + " " + c.text0);
            backend.setRaw(true, c.msb0, c.lsb0);
            backend.setRaw(false, c.msb1, c.lsb1);
            start(c.unit);
            WindowHarness::click(h.window->buReadTture0);
            WindowHarness::click(h.window->buReadTture1);
            EXPECT_EQ(h.label(0), c.text0);
            EXPECT_EQ(h.label(1), c.text1);
            EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
            h.boxes.clear();
        }
    }

    void expectLoggingPassReadsBothSensorsIntoTheReport() {
        start();
        WindowHarness::click(h.window->buDoIt);
        const std::string history = "25.06  25.00  --at--  14/03/2024 14:05:00 <br>";
        EXPECT_EQ(h.line(9), history);
        EXPECT_NE(kv517::test::readBytes(h.reportPath()).find(history + "\r\n"), std::string::npos);
        EXPECT_TRUE(h.boxTexts().empty()) << h.boxTexts().front();
    }

    WindowHarness h;  // made first, so that the adapter's tick source is the one in force
    Adapter backend;
};

}  // namespace kv517::test
