#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Stamps the report text and, when labels are given (sensor access on),
// enters the history line and the marker. Every line it would touch is
// checked first: when the text is too short, or ringIndex is above 8, it
// throws std::runtime_error and leaves the lines as they were.
// Error text: "The report text has N lines; a logging pass needs M".
void applyPass(std::vector<std::string>& lines, std::uint8_t ringIndex, std::string_view stamp,
               const std::optional<std::pair<std::string, std::string>>& labels);

}  // namespace kv517::report
