#include "onewire/read_transaction.h"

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
    t.end();
}

void WaitForConversion() {
    static constexpr std::uint32_t kPausesMs[] = {400, 400, 400, 400, 200};
    for (const std::uint32_t length : kPausesMs) {
        const std::uint32_t start = currentTicks();
        // Unsigned subtraction keeps the elapsed time right across the wrap.
        while (static_cast<std::uint32_t>(currentTicks() - start) <= length) {
        }
    }
}

}  // namespace kv517::onewire
