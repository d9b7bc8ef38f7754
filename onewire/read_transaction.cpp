#include "onewire/read_transaction.h"

#include <span>

#include "adapter/bus/crc8.h"
#include "adapter/results.h"
#include "adapter/tmex.h"
#include "onewire/session.h"
#include "onewire/ticks.h"

namespace kv517::onewire {

namespace {

constexpr std::int16_t kReadSlot = 0xFF;

// The steps of one transaction share the handle, the outputs and the latest
// library result; each step runs only while nothing has failed yet.
class Transaction {
  public:
    Transaction(std::int32_t handle, std::uint8_t& readError, std::int32_t& adapterResult)
        : handle_(handle), readError_(readError), adapterResult_(adapterResult) {}

    bool ok() const { return readError_ == kReadOk; }

    void select(const RomCode& rom) {
        if (ok()) readError_ = DMLSelectChip(handle_, rom, adapterResult_, result_);
    }

    void checkSession(std::uint8_t code) {
        if (!ok()) return;
        result_ = TMValidSession(handle_);
        if (result_ != kv517::adapter::result::kOk) fail(code);
    }

    // Commands and read slots alike fail only on a negative result; the low
    // eight bits of anything else are the byte the bus gave back.
    void touch(std::int16_t byte, std::uint8_t code, std::uint8_t* into = nullptr) {
        if (!ok()) return;
        result_ = TMTouchByte(handle_, byte);
        if (result_ < 0)
            fail(code);
        else if (into)
            *into = static_cast<std::uint8_t>(result_ & 0xFF);
    }

    // Reads the rest of the scratchpad in one block and checks the CRC over
    // all nine bytes: a block followed by its own CRC sums to 0.
    void checkScratchpad(std::uint8_t lsb, std::uint8_t msb) {
        if (!ok()) return;
        std::array<std::uint8_t, kv517::kScratchpadSize> pad;
        pad.fill(static_cast<std::uint8_t>(kReadSlot));
        const auto rest = std::span(pad).subspan(2);
        result_ = TMTouchBlock(handle_, rest.data(), static_cast<std::int16_t>(rest.size()));
        if (result_ < 0) {
            fail(kFurtherBytesFailed);
            return;
        }
        pad[0] = lsb;
        pad[1] = msb;
        if (kv517::bus::crc8(pad) != 0) {
            result_ = kv517::adapter::result::kScratchpadCrc;
            fail(kScratchpadCrcFailed);
        }
    }

    void wait() {
        if (ok()) WaitForConversion();
    }

    void end() {
        result_ = TMEndSession(handle_);
        if (result_ != kv517::adapter::result::kOk) {
            readError_ = static_cast<std::uint8_t>(readError_ + kEndFailed);
            adapterResult_ = result_;
        }
    }

  private:
    void fail(std::uint8_t code) {
        readError_ = code;
        adapterResult_ = result_;
    }

    std::int32_t handle_;
    std::uint8_t& readError_;
    std::int32_t& adapterResult_;
    std::int32_t result_ = 0;
};

}  // namespace

void DMLReadTture(std::uint8_t& msb, std::uint8_t& lsb, std::uint8_t& readError,
                  std::int32_t& adapterResult, std::int32_t sessionHandle,
                  std::array<std::uint8_t, 8> rom) {
    readError = kReadOk;
    msb = 0;
    lsb = 0;

    Transaction t(sessionHandle, readError, adapterResult);
    t.select(rom);
    t.checkSession(kInvalidAfterSelect);
    t.touch(kConvertT, kConvertFailed);
    t.wait();
    t.checkSession(kInvalidAfterWait);
    t.select(rom);
    t.checkSession(kInvalidAfterReselect);
    t.touch(kReadScratchpad, kReadCommandFailed);
    t.touch(kReadSlot, kFirstByteFailed, &lsb);
    t.checkSession(kInvalidBetweenBytes);
    t.touch(kReadSlot, kSecondByteFailed, &msb);
    t.checkScratchpad(lsb, msb);
    t.end();
}

void WaitForConversion() {
    static constexpr std::uint32_t kPausesMs[] = {400, 400, 400, 400, 200};
    for (const std::uint32_t length : kPausesMs) {
        const std::uint32_t start = currentTicks();
        for (;;) {
            // Unsigned subtraction keeps the elapsed time right across the wrap.
            const auto elapsed = static_cast<std::uint32_t>(currentTicks() - start);
            if (elapsed > length) break;
            // Sleep until the first tick past the length instead of spinning
            // on the count; a sleep cut short or a coarse count only means
            // one more round.
            sleepTicks(length + 1 - elapsed);
        }
    }
}

}  // namespace kv517::onewire
