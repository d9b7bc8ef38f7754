/*
 * Builds the HTML report page as a vector of lines and updates it on each logging pass. Every pass
 * rewrites the time-stamp line; when there are readings, the ring slot at the index gets a history
 * line and a neighbouring line gets the newest marker. The ring index counts up to kSlots-1 and
 * wraps to 0. checkPassFits validates the index and the line count before applyPass writes
 * anything, so a short page or a bad index throws without a partial update.
 */
#include "report/history.h"

#include <algorithm>
#include <stdexcept>

namespace kv517::report {

std::vector<std::string> reportTemplate() {
    return {
        "<html>",
        "<head>",
        "</head>",
        "<body>",
        "Hello Gentle Reader. File updated at....<br>",
        "{{First reading is AFTER first timeout}}",
        "<br><br>",
        "Recent temperatures....",
        "<br><br>",
        "t0<br>",
        "t1<br>",
        "t2<br>",
        "t3<br>",
        "t4<br>",
        "t5<br>",
        "t6<br>",
        "t7<br>",
        "t8<br>",
        "<br>End of report",
        "<br><br>",
        "crt",
        "</body>",
        "</html>",
    };
}

std::string timeStampLine(std::string_view stamp) {
    std::string line = "- - - - ";
    line += stamp;
    return line;
}

std::string historyLine(std::string_view label0, std::string_view label1, std::string_view stamp) {
    std::string line;
    line += label0;
    line += "  ";
    line += label1;
    line += "  --at--  ";
    line += stamp;
    line += "<br>";
    return line;
}

// For the last slot the marker goes back to the first slot line, overwriting the oldest entry with
// a note that the newest is at the bottom; otherwise it lands on the line just after the slot
// written.
RingWrite ringLines(std::uint8_t ringIndex) {
    const int slot = ringIndex;
    if (slot + 1 < kSlots)
        return {kFirstSlotLine + slot, kFirstSlotLine + slot + 1, "^^^ Newest<br>"};
    return {kFirstSlotLine + slot, kFirstSlotLine, "(Newest at bottom)<br>"};
}

std::uint8_t nextRingIndex(std::uint8_t ringIndex) {
    return ringIndex + 1 < kSlots ? static_cast<std::uint8_t>(ringIndex + 1) : 0;
}

void checkPassFits(std::size_t lineCount, std::uint8_t ringIndex, bool withReadings) {
    if (ringIndex >= kSlots) {
        throw std::runtime_error("History position " + std::to_string(ringIndex) +
                                 " is out of range");
    }
    const RingWrite ring = ringLines(ringIndex);
    int highest = kTimeStampLine;
    // Without readings only the time-stamp line is written, so it alone sets the needed length.
    if (withReadings) highest = std::max({highest, ring.historyLine, ring.markerLine});
    const auto needed = static_cast<std::size_t>(highest) + 1;
    if (lineCount < needed) {
        throw std::runtime_error("The report text has " + std::to_string(lineCount) +
                                 " lines; a logging pass needs " + std::to_string(needed));
    }
}

void applyPass(std::vector<std::string>& lines, std::uint8_t ringIndex, std::string_view stamp,
               const std::optional<PassReadings>& readings) {
    checkPassFits(lines.size(), ringIndex, readings.has_value());
    lines[kTimeStampLine] = timeStampLine(stamp);
    if (readings) {
        const RingWrite ring = ringLines(ringIndex);
        lines[static_cast<std::size_t>(ring.historyLine)] =
            historyLine(readings->sensor0, readings->sensor1, stamp);
        lines[static_cast<std::size_t>(ring.markerLine)] = ring.marker;
    }
}

}  // namespace kv517::report
