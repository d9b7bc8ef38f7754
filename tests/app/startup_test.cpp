// Start-up runs of the window against settings files.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <filesystem>

#include "report/credit.h"
#include "settings/chip_id.h"
#include "support/window_harness.h"

using kv517::app::BoxKind;
using kv517::app::Toolkit;
using kv517::test::WindowHarness;

namespace {

// The three chip messages are copied into std::string so they compare directly with the entries of
// boxTexts().
const std::string kFamily = kv517::settings::kFamilyCodeMessage;
const std::string kFirst = kv517::settings::kFirstChipMessage;
const std::string kSecond = kv517::settings::kSecondChipMessage;

// Gives each shown box's waited flag in the order the boxes appeared, so a test can tell which
// boxes held start-up until closed and which closed at once.
std::vector<bool> waited(const WindowHarness& h) {
    std::vector<bool> w;
    for (const auto& b : h.boxes) w.push_back(b.waited);
    return w;
}

}  // namespace

TEST(Startup, FirstStartWritesDefaultsAndRunsQuietly) {
    WindowHarness h;
    // No settings file exists yet, so this start writes the defaults and shows no box.
    auto& w = h.start();
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_FALSE(Toolkit::endRequested());
    EXPECT_TRUE(std::filesystem::is_regular_file(h.settingsPath()));
    EXPECT_EQ(w.windowTitle().toStdString(), "KV517 25 Aug 06");
    // Nothing has set the output file, so the label still shows its own name as its text.
    EXPECT_EQ(w.laOutputFile->text().toStdString(), "laOutputFile");
    EXPECT_EQ(h.line(20), kv517::report::creditLine());
    // The memo's text is set without undo history, so it has 23 blocks and nothing to undo.
    EXPECT_EQ(w.Memo1->document()->blockCount(), 23);
    EXPECT_EQ(w.Memo1->document()->availableUndoSteps(), 0);
    EXPECT_TRUE(w.rbCelsius->isChecked());
    EXPECT_FALSE(w.oneWireEnabled());
    EXPECT_EQ(w.Timer1.interval(), 1000);
    EXPECT_TRUE(w.Timer1.enabled());
}

TEST(Startup, UneditedDefaultFileShowsOneWaitingBoxThenEndsWithoutAPass) {
    WindowHarness h;
    // The second start reads the file this first start wrote, so the window and the boxes it
    // collected are discarded first.
    h.start();  // writes the default file
    h.boxes.clear();
    h.window.reset();
    // A tick while the first box is open must run no pass.
    h.onBox = [&h](const auto&) { h.window->Timer1.fire(); };
    // The default file has placeholders in every field, so each check in turn shows its message.
    auto& w = h.start();
    EXPECT_EQ(h.boxTexts(), (std::vector<std::string>{"The adapter type must be a number",
                                                      "The adapter port must be a number", kFamily,
                                                      kFirst, kFamily, kSecond}));
    // Only the first message waits; the end is requested after it, so every later box closes at
    // once.
    EXPECT_EQ(waited(h), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_TRUE(Toolkit::endRequested());
    EXPECT_EQ(h.line(5), "{{First reading is AFTER first timeout}}");
    EXPECT_TRUE(w.Panel1->isVisibleTo(&w));
}

TEST(Startup, InvalidValuesShowTheFirstMessageOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        std::vector<std::string> boxes;
        std::vector<bool> waited;
    };
    // Only the messages of the first bad value wait; once the end is requested, any later messages
    // are still shown but close at once, as in the case with both identities missing.
    const std::vector<Case> cases = {
        {"placeholder first identity",
         {"[adapter]", "type=99", "port=0", "[chips]", "0=you must put 16 hex characters here",
          "1=5E0000071C4A9B28"},
         {kFamily, kFirst},
         {true, true}},
        {"only the port",
         {"[adapter]", "type=99", "port=x", "[chips]", "0=5E0000071C4A9B28", "1=5E0000071C4A9B28"},
         {"The adapter port must be a number"},
         {true}},
        {"both identities missing",
         {"[adapter]", "type=5", "port=0"},
         {kFamily, kFirst, kFamily, kSecond},
         {true, true, false, false}},
        {"second identity begins with you and ends in 28",
         {"[adapter]", "type=5", "port=0", "[chips]", "0=5E0000071C4A9B28", "1=you0000000000028"},
         {kSecond},
         {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h;
        // Section names and keys are written in lower case here; ValidFileSetsEveryField shows
        // that a mixed-case spelling is read the same.
        h.writeSettings(c.settings);
        h.start();
        EXPECT_EQ(h.boxTexts(), c.boxes);
        EXPECT_EQ(waited(h), c.waited);
        EXPECT_TRUE(Toolkit::endRequested());
    }
}

TEST(Startup, ValidFileSetsEveryField) {
    WindowHarness h;
    // Section and key names are matched without regard to case, spaces around '=' are allowed, and
    // text after the 16 hex characters is ignored. A leading '$' or '0x' marks hex: port '$A' is
    // 10, and freq '0x1E' is 30.
    h.writeSettings({"[Adapter]", "Type=99", "port = $A", "[chips]", "0=5E0000071C4A9B28 kitchen",
                     "1=a1000800ff3b2c10", "1WIRE ENABLED=yes", "[units]", "tture=F", "[output]",
                     "pathandname=/srv/www/t.htm", "freq=0x1E"});
    auto& w = h.start();
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_FALSE(Toolkit::endRequested());
    EXPECT_EQ(w.adapterType(), 99);
    EXPECT_EQ(w.adapterPort(), 10);
    // The 16 hex characters are read in pairs from the left and stored from the last byte
    // backwards: '5E' becomes byte 7 and '28' becomes byte 0.
    EXPECT_EQ(w.chipRom(0),
              (std::array<std::uint8_t, 8>{0x28, 0x9B, 0x4A, 0x1C, 0x07, 0x00, 0x00, 0x5E}));
    EXPECT_EQ(w.chipRom(1),
              (std::array<std::uint8_t, 8>{0x10, 0x2C, 0x3B, 0xFF, 0x00, 0x08, 0x00, 0xA1}));
    EXPECT_TRUE(w.rbFahrenheit->isChecked());
    EXPECT_FALSE(w.rbCelsius->isChecked());
    EXPECT_EQ(w.laOutputFile->text().toStdString(), "/srv/www/t.htm");
    // A freq of 30 gives 300000 ms, which is 10000 ms per unit.
    EXPECT_EQ(w.Timer1.interval(), 300000);
    EXPECT_TRUE(w.oneWireEnabled());
    EXPECT_EQ(h.line(20), kv517::report::creditLine());
}

TEST(Startup, ErrorsRaisedByAStepAreShownAndLeaveTheStateReached) {
    struct Case {
        const char* name;
        std::string freq;
        std::string chip0;
        std::string box;
        std::array<std::uint8_t, 8> rom0;
    };
    // At 10000 ms per unit, a freq of 214749 would be 2147490000 ms, just past the largest 32-bit
    // signed value. A freq of 214748 would still fit.
    const std::vector<Case> cases = {
        {"freq above range", "214749", "5E0000071C4A9B28", "Range check error.", {}},
        {"freq below zero", "-1", "5E0000071C4A9B28", "Range check error.", {}},
        {"pair not hexadecimal",
         "1",
         "5E00000G1C4A9B28",
         "'$0G' is not a valid integer value.",
         {0, 0, 0, 0, 0, 0, 0, 0x5E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h;
        h.writeSettings({"[adapter]", "type=99", "port=0", "[chips]", "0=" + c.chip0,
                         "1=A1000800FF3B2C10", "1wire enabled=y", "[output]", "freq=" + c.freq});
        auto& w = h.start();
        // A failing step shows one error box and does not request the end, so the window keeps
        // running in whatever state the step reached.
        ASSERT_EQ(h.boxes.size(), 1u);
        EXPECT_EQ(h.boxes[0].kind, BoxKind::Error);
        EXPECT_EQ(h.boxTexts()[0], c.box);
        EXPECT_FALSE(Toolkit::endRequested());
        EXPECT_EQ(h.line(20), "crt");
        // In the freq cases chip 0 is valid but its bytes stay zero, so the frequency fails before
        // any identity is parsed. In the hex case, '5E', '00' and '00' are stored before '0G'
        // fails.
        EXPECT_EQ(w.chipRom(0), c.rom0);
        EXPECT_EQ(w.chipRom(1), (std::array<std::uint8_t, 8>{}));
        EXPECT_TRUE(w.startupEnded());
    }
}

TEST(Startup, AnythingThrownIsShownInTheErrorBox) {
    WindowHarness h;
    // Type 'xx' makes the first box the adapter-type message; the handler throws from inside it.
    h.writeSettings({"[adapter]", "type=xx"});
    bool thrown = false;
    h.onBox = [&thrown](const kv517::app::BoxShown&) {
        // std::exchange returns the old value, so only the first box throws and the error box that
        // follows is shown normally.
        if (!std::exchange(thrown, true)) throw 42;  // not derived from std::exception
    };
    auto& w = h.start();
    ASSERT_EQ(h.boxes.size(), 2u);
    EXPECT_EQ(h.boxes[1].kind, BoxKind::Error);
    // An exception of a type not derived from std::exception still reaches the error box, with the
    // fixed text and a full stop.
    EXPECT_EQ(h.boxes[1].text, Toolkit::kUnexpectedError + QLatin1Char('.'));
    EXPECT_TRUE(w.startupEnded());
}

TEST(Startup, RangeErrorLeavesTheLoopAtItsDesignIntervalWithSensorsOff) {
    WindowHarness h;
    // The file asks for sensors on and a frequency out of range.
    h.writeSettings({"[adapter]", "type=99", "port=0", "[chips]", "0=5E0000071C4A9B28",
                     "1=A1000800FF3B2C10", "1wire enabled=y", "[output]", "freq=214749"});
    auto& w = h.start();
    // The range error comes before the interval and the 1-Wire setting are applied, so the timer
    // keeps its 1000 ms and the sensors stay off.
    EXPECT_EQ(w.Timer1.interval(), 1000);
    EXPECT_TRUE(w.Timer1.ticking());
    EXPECT_FALSE(w.oneWireEnabled());
}

TEST(Startup, DefaultFileCannotBeWritten) {
    WindowHarness h;
    // A directory at the settings path makes writing the default file fail.
    std::filesystem::create_directory(h.settingsPath());  // a folder in the way
    auto& w = h.start();
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxTexts()[0], "Unable to write to " + h.settingsPath() + ".");
    EXPECT_EQ(h.line(20), "crt");
    EXPECT_TRUE(w.startupEnded());
}

TEST(Startup, QuitEndsWithoutTouchingAnyFile) {
    WindowHarness h;
    // Settings point at the demo port, so any session that started would be counted by the
    // simulator.
    h.writeValidSettings(kv517::sim::kDemoPort);
    const std::string before = kv517::test::readBytes(h.settingsPath());
    auto& w = h.start();
    WindowHarness::click(w.buQuit);
    EXPECT_TRUE(Toolkit::endRequested());
    EXPECT_TRUE(h.boxes.empty());
    // The settings file is compared byte for byte, and there must be no report file and no
    // session, so quitting reads nothing from the adapter and writes nothing.
    EXPECT_EQ(kv517::test::readBytes(h.settingsPath()), before);
    EXPECT_FALSE(std::filesystem::exists(h.reportPath()));
    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::StartSession), 0);
}
