// Logging passes: time stamp, history ring, the report file and the loop button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>

#include "support/planted.h"
#include "support/window_harness.h"

using kv517::app::BoxKind;
using kv517::test::WindowHarness;

namespace {

// Every test here drives this simulated port, and attachSensors puts its sensors on the same one,
// so a pass that reads the settings' port finds them.
constexpr int kPort = kv517::sim::kFirstTestPort;

// The two sensors of writeValidSettings: 25.06 and 25.00 degrees.
void attachSensors() {
    // The DS18B20 is attached first and the DS18S20 second, which makes them sensor 0 and sensor
    // 1. Their ROM codes are the identities the settings name; the hand-written chip strings
    // further down show them byte-reversed in hex.
    auto b20 = std::make_shared<kv517::bus::Ds18b20>(
        kv517::RomCode{0x28, 0x9B, 0x4A, 0x1C, 0x07, 0x00, 0x00, 0x5E});
    b20->setRawTemperature(0x01, 0x91);
    auto s20 = std::make_shared<kv517::bus::Ds18s20>(
        kv517::RomCode{0x10, 0x2C, 0x3B, 0xFF, 0x00, 0x08, 0x00, 0xA1});
    s20->setRawTemperature(0x00, 0x32);
    kv517::sim::bus(kPort).attach(b20);
    kv517::sim::bus(kPort).attach(s20);
}

// Typing as the user does, one key at a time.
void type(QWidget* widget, const QString& text) {
    // Each character is sent as a press and a release that carry only text and no key code, so the
    // memo inserts it as user input that goes onto its undo stack, unlike setPlainText.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The saved report must equal the memo's first 23 lines, each ended by CR LF, byte for byte. So
// the file starts with <html> and ends with </html>, as the first test checks.
std::string expectedFile(const WindowHarness& h) {
    std::string bytes;
    for (int i = 0; i < 23; ++i) bytes += h.line(i) + "\r\n";
    return bytes;
}

}  // namespace

TEST(Loop, PassWithSensorsOffStampsAndSaves) {
    WindowHarness h;
    h.writeValidSettings(kPort, "c", "", "n");
    auto& w = h.start();
    WindowHarness::click(w.buDoIt);
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_FALSE(w.Panel1->isVisibleTo(&w));
    EXPECT_EQ(h.line(5), "- - - - 14/03/2024 14:05:00 ");
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(h.line(9 + slot), "t" + std::to_string(slot) + "<br>");
    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::StartSession), 0);
    const std::string file = kv517::test::readBytes(h.reportPath());
    EXPECT_EQ(file, expectedFile(h));
    EXPECT_EQ(file.substr(0, 8), "<html>\r\n");
    EXPECT_EQ(file.substr(file.size() - 9), "</html>\r\n");
    EXPECT_EQ(w.ringIndex(), 1);
}

TEST(Loop, HistoryRingThroughNinthAndTenthPass) {
    WindowHarness h;
    h.writeValidSettings(kPort, "c");
    auto& w = h.start();
    attachSensors();
    // Pass k is one timer tick at 14:00 plus k times 5 minutes: pass 1 stamps 14:05:00, pass 9
    // stamps 14:45:00 and pass 10 stamps 14:50:00.
    auto pass = [&](int k) {
        h.clock = QDateTime(QDate(2024, 3, 14), QTime(14, 0, 0)).addSecs(300 * k);
        w.Timer1.fire();
    };
    const std::string history = "25.06  25.00  --at--  14/03/2024 ";
    pass(1);
    EXPECT_FALSE(w.Panel1->isVisibleTo(&w));
    EXPECT_EQ(h.line(9), history + "14:05:00 <br>");
    EXPECT_EQ(h.line(10), "^^^ Newest<br>");
    EXPECT_EQ(h.line(11), "t2<br>");
    // Passes 2 to 9 fill slots 1 to 8. After the ninth the index wraps to 0, and slot 0 gets the
    // bottom marker over pass 1's 14:05 reading.
    for (int k = 2; k <= 9; ++k) pass(k);
    EXPECT_EQ(w.ringIndex(), 0);
    EXPECT_EQ(h.line(9), "(Newest at bottom)<br>");
    EXPECT_EQ(h.line(10), history + "14:10:00 <br>");
    EXPECT_EQ(h.line(17), history + "14:45:00 <br>");
    // Pass 10 writes slot 0 and moves the marker to slot 1, over 14:10, so the oldest reading left
    // is 14:15 in slot 2.
    pass(10);
    EXPECT_EQ(w.ringIndex(), 1);
    EXPECT_EQ(h.line(5), "- - - - 14/03/2024 14:50:00 ");
    EXPECT_EQ(h.line(9), history + "14:50:00 <br>");
    EXPECT_EQ(h.line(10), "^^^ Newest<br>");
    EXPECT_EQ(h.line(11), history + "14:15:00 <br>");
    EXPECT_EQ(kv517::test::readBytes(h.reportPath()), expectedFile(h));
    EXPECT_TRUE(h.boxes.empty());
    // Passes leave no undo steps behind to pile up, or to undo them away.
    EXPECT_EQ(w.Memo1->document()->availableUndoSteps(), 0);
}

// A report folder that does not exist makes the save fail. The failed pass must leave the ring
// index at 0 so the next pass reuses slot 0.
TEST(Loop, FailedSaveKeepsTheSlotForTheNextPass) {
    WindowHarness h;
    const std::string folder = h.folder() + "/www";
    const std::string path = folder + "/report.htm";
    h.writeValidSettings(kPort, "c", path);
    auto& w = h.start();
    attachSensors();
    // Ticks and clicks behind the open error box start no pass of their own.
    h.onBox = [&w](const auto&) {
        // These calls run while the error box is shown, inside the failing pass. A pass they
        // started would add boxes or move the ring index, and the checks below rule both out.
        w.Timer1.fire();
        w.buDoIt->click();
    };
    w.Timer1.fire();
    h.onBox = nullptr;
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(h.boxTexts()[0], "Cannot create file " + path + ".");
    EXPECT_EQ(w.ringIndex(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder));  // a missing folder is not created
    EXPECT_TRUE(w.Timer1.ticking());

    // Once the folder exists the next tick saves. The harness clock stood at 14:05:00, so slot 0
    // now reads 14:05:10.
    std::filesystem::create_directory(folder);
    h.clock = h.clock.addSecs(10);
    w.Timer1.fire();
    EXPECT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(w.ringIndex(), 1);
    EXPECT_EQ(h.line(9), "25.06  25.00  --at--  14/03/2024 14:05:10 <br>");
    EXPECT_EQ(h.line(10), "^^^ Newest<br>");
    EXPECT_EQ(kv517::test::readBytes(path), expectedFile(h));
    // The folder holds one entry, so the save leaves no other file beside the report.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// The report path in a shared folder like /tmp, where another user has put
// a link to a file of ours: the pass fails as for a file that cannot be
// made, and the file keeps its contents.
TEST(Loop, LinkPlantedByAnotherUserFailsThePass) {
    const std::optional<kv517::test::OtherUser> other = kv517::test::otherUser();
    if (!other) GTEST_SKIP() << kv517::test::whyNoOtherUser();
    WindowHarness h;
    const std::filesystem::path shared = h.folder() + "/shared";
    const std::string mine = h.folder() + "/mine.txt";
    const std::string path = (shared / "report.htm").string();
    kv517::test::makeSharedFolder(shared);
    std::ofstream(mine) << "mine\n";
    // The link belongs to the other user, sits in a folder that user can write to, and points at
    // our mine.txt.
    ASSERT_NO_FATAL_FAILURE(kv517::test::plantLink(*other, mine, path));
    h.writeValidSettings(kPort, "c", path);
    auto& w = h.start();
    attachSensors();
    WindowHarness::click(w.buDoIt);
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxTexts()[0], "Cannot create file " + path + ".");
    EXPECT_EQ(w.ringIndex(), 0);
    EXPECT_EQ(kv517::test::readBytes(mine), "mine\n");
    // Only the planted link is left in the shared folder, so the failed pass made no file there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 1);
}

TEST(Loop, LoopButtonStopsAndRestarts) {
    WindowHarness h;
    h.writeValidSettings(kPort);
    auto& w = h.start();
    // Stopping disables the timer and flips the caption. Do Once still runs a full pass, moving
    // the ring index to 1, without restarting the timer.
    WindowHarness::click(w.buOnOff);
    EXPECT_EQ(w.buOnOff->text().toStdString(), "Start Loop");
    EXPECT_FALSE(w.Timer1.enabled());
    EXPECT_FALSE(w.Timer1.ticking());
    WindowHarness::click(w.buDoIt);  // still runs a pass while stopped
    EXPECT_EQ(w.ringIndex(), 1);
    EXPECT_FALSE(w.Timer1.ticking());
    WindowHarness::click(w.buOnOff);
    EXPECT_EQ(w.buOnOff->text().toStdString(), "Stop Loop");
    EXPECT_TRUE(w.Timer1.ticking());
    EXPECT_EQ(w.Timer1.interval(), 10000);
    // A full interval from the click, give or take a loaded machine's few seconds.
    EXPECT_GT(w.Timer1.remainingTime(), 10000 - 5000);
}

// With no adapter, each sensor read in a pass fails with its own box, and the pass writes the
// labels' waiting text into the history line.
TEST(Loop, NoPassStartsInsideAnother) {
    WindowHarness h;
    h.writeValidSettings(kv517::sim::kNoAdapterPort);
    auto& w = h.start();
    // While each read-out's box is open the timer ticks and the user clicks "Do Once".
    h.onBox = [&w](const auto&) {
        w.Timer1.fire();
        w.buDoIt->click();
    };
    w.Timer1.fire();
    EXPECT_EQ(h.boxes.size(), 2u);  // one per sensor, no pass of its own
    EXPECT_EQ(w.ringIndex(), 1);
    EXPECT_EQ(h.line(9), "One moment...  One moment...  --at--  14/03/2024 14:05:00 <br>");
    EXPECT_EQ(h.line(10), "^^^ Newest<br>");
    EXPECT_EQ(h.line(11), "t2<br>");
}

TEST(Loop, ShortenedReportTextIsRefusedBeforeReading) {
    WindowHarness h;
    h.writeValidSettings(kPort);
    auto& w = h.start();
    attachSensors();
    // A five-line memo is refused: the pass stops with an error before any session, stamp or save,
    // and the memo keeps the text as set.
    w.Memo1->setPlainText("<html>\n<body>\nmine\n</body>\n</html>");
    w.Timer1.fire();
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::StartSession), 0);
    EXPECT_FALSE(std::filesystem::exists(h.reportPath()));
    EXPECT_EQ(w.ringIndex(), 0);
    EXPECT_EQ(w.Memo1->toPlainText().toStdString(), "<html>\n<body>\nmine\n</body>\n</html>");
}

TEST(Loop, FirstStartLoopSavesNothingAndShowsNothing) {
    WindowHarness h;
    auto& w = h.start();  // no settings file: defaults written, nothing read
    w.Timer1.fire();
    w.Timer1.fire();
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(h.line(5), "- - - - 14/03/2024 14:05:00 ");
    EXPECT_EQ(w.ringIndex(), 0);
}

TEST(Loop, EmptyReportPathFromTheSettingsFileIsReported) {
    WindowHarness h;
    // The chip strings are the ROM codes attachSensors uses, byte-reversed in hex, so the sensors
    // are found and only the save can fail.
    h.writeSettings({"[adapter]", "type=99", "port=" + std::to_string(kPort), "[chips]",
                     "0=5E0000071C4A9B28", "1=A1000800FF3B2C10", "1Wire Enabled=y", "[output]",
                     "pathandname=", "freq=1"});
    auto& w = h.start();
    attachSensors();
    EXPECT_EQ(w.laOutputFile->text().toStdString(), "");
    w.Timer1.fire();
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(h.boxTexts()[0], "Cannot create file .");
    EXPECT_EQ(w.ringIndex(), 0);
    // The pass still writes the reading and the marker into the memo. Only the ring index stays at
    // 0, so the next pass writes slot 0 again.
    EXPECT_EQ(h.line(10), "^^^ Newest<br>");
    EXPECT_TRUE(w.Timer1.ticking());
}

TEST(Loop, UserTypingStaysUndoableWhilePassesLeaveNoUndoStep) {
    WindowHarness h;
    h.writeValidSettings(kPort, "c", "", "n");
    auto& w = h.start();
    QTextDocument* document = w.Memo1->document();
    EXPECT_FALSE(document->isUndoAvailable()) << "the credit line cannot be undone away";
    QTextCursor cursor(document->findBlockByNumber(19));
    cursor.movePosition(QTextCursor::EndOfBlock);
    w.Memo1->setTextCursor(cursor);

    type(w.Memo1, "mine");
    EXPECT_EQ(h.line(19), "<br><br>mine");
    w.Memo1->undo();
    EXPECT_EQ(h.line(19), "<br><br>");
    w.Memo1->redo();
    EXPECT_EQ(h.line(19), "<br><br>mine");

    w.Timer1.fire();
    EXPECT_EQ(h.line(5), "- - - - 14/03/2024 14:05:00 ");
    // The pass empties the undo history, so the earlier typing can no longer be undone. The saved
    // file keeps that typing on its own CR LF line.
    EXPECT_FALSE(document->isUndoAvailable());
    EXPECT_NE(kv517::test::readBytes(h.reportPath()).find("<br><br>mine\r\n"), std::string::npos);

    // Typing after the pass undoes back to the pass's text, never past it.
    type(w.Memo1, " too");
    EXPECT_EQ(h.line(19), "<br><br>mine too");
    w.Memo1->undo();
    EXPECT_EQ(h.line(19), "<br><br>mine");
    EXPECT_FALSE(document->isUndoAvailable());
    EXPECT_EQ(h.line(5), "- - - - 14/03/2024 14:05:00 ");
}

TEST(Loop, TimeStampFollowsTheLocale) {
    struct Case {
        QLocale locale;
        QTime time;
        const char* line5;
    };
    // The UK case keeps a four-digit year and 24-hour time. The US and German cases show two-digit
    // years, and the US ones check that hour 21 gives 9 PM and hour 0 gives 12 AM.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QTime(9, 5, 7),
         "- - - - 14/03/2024 09:05:07 "},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(21, 5, 7),
         "- - - - 3/14/24 9:05:07 PM "},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(0, 5, 7),
         "- - - - 3/14/24 12:05:07 AM "},
        {QLocale(QLocale::German, QLocale::Germany), QTime(9, 5, 7), "- - - - 14.03.24 09:05:07 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line5);
        WindowHarness h;
        h.writeValidSettings(kPort, "c", "", "n");
        // The locale is set before the harness starts the window and lasts only for this
        // iteration. Each case gets a fresh harness and fresh settings.
        const kv517::app::ScopedLocale locale(c.locale);
        h.clock = QDateTime(QDate(2024, 3, 14), c.time);
        auto& w = h.start();
        w.Timer1.fire();
        EXPECT_EQ(h.line(5), c.line5);
    }
}
