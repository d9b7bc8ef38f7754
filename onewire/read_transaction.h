#pragma once
// One complete temperature reading of one sensor on a freshly opened
// session: select, Convert T, the fixed conversion wait, select again, Read
// Scratchpad, the nine scratchpad bytes with their CRC check, end of session.

#include <array>
#include <cstdint>

namespace kv517::onewire {

// ReadError codes: the first failing step; 128 is added when the session end
// fails as well. Selection failures give the selection's own 3 or 4.
inline constexpr std::uint8_t kReadOk = 0;
inline constexpr std::uint8_t kConvertFailed = 5;
inline constexpr std::uint8_t kReadCommandFailed = 8;
inline constexpr std::uint8_t kFirstByteFailed = 9;
inline constexpr std::uint8_t kSecondByteFailed = 10;
inline constexpr std::uint8_t kFurtherBytesFailed = 11;  // scratchpad bytes 2 to 8
inline constexpr std::uint8_t kScratchpadCrcFailed = 12;
inline constexpr std::uint8_t kInvalidAfterSelect = 14;
inline constexpr std::uint8_t kInvalidAfterWait = 46;
inline constexpr std::uint8_t kInvalidAfterReselect = 62;
inline constexpr std::uint8_t kInvalidBetweenBytes = 78;
inline constexpr std::uint8_t kEndFailed = 128;

// Reads the scratchpad of sensor `rom` and always ends the session. The
// temperature is its first two bytes; the other seven are read in one block
// so that the CRC can be checked, which tells a missing sensor (its bytes
// all ones) from a reading. `adapterResult` is written only when something
// fails; LSB and MSB hold a reading only when readError is 0 or exactly 128.
// A byte whose read fails stays 0.
void DMLReadTture(std::uint8_t& msb, std::uint8_t& lsb, std::uint8_t& readError,
                  std::int32_t& adapterResult, std::int32_t sessionHandle,
                  std::array<std::uint8_t, 8> rom);

// Waits out a temperature conversion: pauses of 400, 400, 400, 400 and
// 200 ms, each reading currentTicks() until strictly more than its length
// has passed and sleeping between the readings. It processes no window
// events.
void WaitForConversion();

}  // namespace kv517::onewire
