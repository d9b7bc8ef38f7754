#include "report/history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/time_stamp.h"
#include "support/case_name.h"

namespace kv517::report {
namespace {

using Lines = std::vector<std::string>;

// Ten passes five minutes apart from 14:00, both sensors read, with a
// day/month/year date and a 24-hour clock.
class WorkedExample : public testing::Test {
  protected:
    // Runs the next `count` passes of the ten.
    void RunPasses(int count) {
        // The readings are already formatted text; applyPass writes them as given.
        static const char* const kSensor0[] = {"21.50", "21.56", "21.63", "21.69", "21.75",
                                               "21.81", "21.88", "21.94", "22.00", "22.06"};
        static const char* const kSensor1[] = {"18.00", "18.00", "18.50", "18.50", "19.00",
                                               "19.00", "19.50", "19.50", "20.00", "20.00"};
        // The 24-hour format gives times such as 14:05:00, so the AM and PM texts never appear in
        // the stamps checked below.
        const TimeStyle style = timeStyleFromFormat("HH:mm:ss t", "AM", "PM");
        for (int pass = passesRun + 1; pass <= passesRun + count; ++pass) {
            // Pass 1 is at 14:05; pass 3 gives 15 minutes, so 14:15:00. Division and remainder by
            // 60 would carry into the hour from pass 12 on.
            const int minutes = 5 * pass;
            const ClockReading clock{2024, 3, 14, 14 + minutes / 60, minutes % 60, 0};
            const std::string stamp = timeStamp("14/03/2024", longTimeText(clock, style));
            applyPass(lines, ring, stamp, PassReadings{kSensor0[pass - 1], kSensor1[pass - 1]});
            // The ring index moves on after every pass, as the program must do, so the next pass
            // writes the next slot.
            ring = nextRingIndex(ring);
        }
        passesRun += count;
    }

    // Every line but the given ones must still read as in the template.
    void ExpectLines(const std::map<int, std::string>& changed) const {
        // A fresh template is the baseline, so any line changed by mistake shows up as a
        // difference.
        const Lines original = reportTemplate();
        ASSERT_EQ(lines.size(), original.size());
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            const auto it = changed.find(i);
            EXPECT_EQ(lines[static_cast<std::size_t>(i)],
                      it == changed.end() ? original[static_cast<std::size_t>(i)] : it->second);
        }
    }

    static std::string Entry(const char* t0, const char* t1, const char* time) {
        // Two spaces between the readings, then "--at--", the date, the time and "<br>".
        return std::string(t0) + "  " + t1 + "  --at--  14/03/2024 " + time + " <br>";
    }

    Lines lines = reportTemplate();
    std::uint8_t ring = 0;
    int passesRun = 0;
};

TEST_F(WorkedExample, AfterThreePasses) {
    RunPasses(3);
    EXPECT_EQ(ring, 3);
    ExpectLines({{5, "- - - - 14/03/2024 14:15:00 "},
                 {9, Entry("21.50", "18.00", "14:05:00")},
                 {10, Entry("21.56", "18.00", "14:10:00")},
                 {11, Entry("21.63", "18.50", "14:15:00")},
                 {12, "^^^ Newest<br>"}});
}

TEST_F(WorkedExample, AfterNinePassesMarkerWrapsToTheTopAndTheTenthTakesTheFirstSlot) {
    RunPasses(9);
    EXPECT_EQ(ring, 0);
    std::map<int, std::string> expected{
        {5, "- - - - 14/03/2024 14:45:00 "},       {9, "(Newest at bottom)<br>"},
        {10, Entry("21.56", "18.00", "14:10:00")}, {11, Entry("21.63", "18.50", "14:15:00")},
        {12, Entry("21.69", "18.50", "14:20:00")}, {13, Entry("21.75", "19.00", "14:25:00")},
        {14, Entry("21.81", "19.00", "14:30:00")}, {15, Entry("21.88", "19.50", "14:35:00")},
        {16, Entry("21.94", "19.50", "14:40:00")}, {17, Entry("22.00", "20.00", "14:45:00")}};
    ExpectLines(expected);

    // The tenth pass writes over the marker, the marker over the oldest entry.
    RunPasses(1);
    EXPECT_EQ(ring, 1);
    expected[5] = "- - - - 14/03/2024 14:50:00 ";
    expected[9] = Entry("22.06", "20.00", "14:50:00");
    expected[10] = "^^^ Newest<br>";
    ExpectLines(expected);
}

TEST(ApplyPass, WithoutSensorAccessOnlyTheStampChanges) {
    Lines lines = reportTemplate();
    // Without readings the ring index 4 is ignored: no slot and no marker line is touched.
    applyPass(lines, 4, "14/03/2024 14:05:00 ", std::nullopt);
    Lines expected = reportTemplate();
    expected[5] = "- - - - 14/03/2024 14:05:00 ";
    EXPECT_EQ(lines, expected);
}

TEST(ApplyPass, KeepsCaptionsAsTheLabelsShowThem) {
    Lines lines = reportTemplate();
    // Captions and a comma separator pass through unchanged, since applyPass only places text and
    // never parses it.
    applyPass(lines, 0, "s ", PassReadings{"One moment...", "-1766,20"});
    EXPECT_EQ(lines[9], "One moment...  -1766,20  --at--  s <br>");
}

// One shortened report: lineCount lines kept, the ring index, whether readings are given, and the
// expected error text.
struct ShortCase {
    const char* name;
    std::size_t lineCount;
    std::uint8_t ring;
    bool withLabels;
    const char* error;  // nullptr: the pass goes through
};

class ShortReport : public testing::TestWithParam<ShortCase> {};

// The user may delete lines; a pass must then refuse before it changes any.
TEST_P(ShortReport, RefusesBeforeChangingAnything) {
    const ShortCase& c = GetParam();
    Lines lines = reportTemplate();
    // Cutting the template short stands for lines deleted by the user.
    lines.resize(c.lineCount);
    const Lines before = lines;
    std::optional<PassReadings> labels;
    if (c.withLabels) labels = PassReadings{"1.00", "2.00"};
    if (c.error == nullptr) {
        // A pass that is allowed must change something, so the test cannot pass by doing nothing.
        EXPECT_NO_THROW(applyPass(lines, c.ring, "stamp ", labels));
        EXPECT_NE(lines, before);
        return;
    }
    EXPECT_THAT([&] { applyPass(lines, c.ring, "stamp ", labels); },
                testing::ThrowsMessage<std::runtime_error>(testing::StrEq(c.error)));
    EXPECT_EQ(lines, before);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShortReport,
    testing::Values(ShortCase{"NoStampLine", 5, 0, false,
                              "The report text has 5 lines; a logging pass needs 6"},
                    ShortCase{"StampLineOnly", 6, 0, false, nullptr},
                    ShortCase{"NoMarkerLine", 10, 0, true,
                              "The report text has 10 lines; a logging pass needs 11"},
                    ShortCase{"MarkerLineLast", 11, 0, true, nullptr},
                    ShortCase{"NoLastSlot", 17, 8, true,
                              "The report text has 17 lines; a logging pass needs 18"},
                    ShortCase{"RingOutOfRange", 23, 9, true, "History position 9 is out of range"}),
    kv517::test::CaseName());

TEST(Ring, MarkerFollowsTheNewestLine) {
    for (std::uint8_t i = 0; i < kSlots; ++i) {
        SCOPED_TRACE("ring index " + std::to_string(i));
        const RingWrite ring = ringLines(i);
        EXPECT_EQ(ring.historyLine, kFirstSlotLine + i);
        if (i < 8) {
            EXPECT_EQ(ring.markerLine, ring.historyLine + 1);
            EXPECT_EQ(ring.marker, "^^^ Newest<br>");
        } else {
            EXPECT_EQ(ring.markerLine, kFirstSlotLine);
            EXPECT_EQ(ring.marker, "(Newest at bottom)<br>");
        }
        EXPECT_EQ(nextRingIndex(i), i < 8 ? i + 1 : 0);
    }
}

}  // namespace
}  // namespace kv517::report
