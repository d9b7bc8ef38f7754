#pragma once
// The report page's lines: the template, the time stamp, the history ring
// and what one logging pass writes into them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv517::report {

// Report line numbers count from 0.
constexpr int kTimeStampLine = 5;
constexpr int kFirstSlotLine = 9;
constexpr int kSlots = 9;
constexpr int kCreditLine = 20;

// The 23 lines of the report page as the program starts with it.
std::vector<std::string> reportTemplate();

// "- - - - " and the stamp.
std::string timeStampLine(std::string_view stamp);

// Both sensors' captions, separators, the stamp and "<br>".
std::string historyLine(std::string_view label0, std::string_view label1, std::string_view stamp);

// Where a pass with ring position ringIndex (0..8) puts its history line and
// which marker goes into the slot after it.
struct RingWrite {
    int historyLine;
    int markerLine;
    std::string marker;
};
RingWrite ringLines(std::uint8_t ringIndex);

// The ring position after a saved pass: 0..7 step on, 8 (or anything
// larger) goes back to 0.
std::uint8_t nextRingIndex(std::uint8_t ringIndex);

// Both sensors' captions as the window shows them after a pass's read-outs.
struct PassReadings {
    std::string sensor0;
    std::string sensor1;
};

// Throws std::runtime_error unless the report text has every line a pass at
// ringIndex touches: the time stamp line, and with readings the history line
// and the marker after it. Error texts: "The report text has N lines; a
// logging pass needs M", and for ringIndex above 8 "History position N is
// out of range".
void checkPassFits(std::size_t lineCount, std::uint8_t ringIndex, bool withReadings);

// Stamps the report text and, when readings are given (sensor access on),
// enters the history line and the marker. It checks first, as checkPassFits
// does, and throws leaving the lines as they were.
void applyPass(std::vector<std::string>& lines, std::uint8_t ringIndex, std::string_view stamp,
               const std::optional<PassReadings>& readings);

}  // namespace kv517::report
