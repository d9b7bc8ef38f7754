// The DS2480B session against an adapter whose replies the input bends.
// The input is a script read byte by byte: which operation to run next
// (setup, valid, access, touch byte, a block of bytes, end, or a whole
// temperature reading with its block of further scratchpad bytes),
// and, for every write, break and read the session makes, what the line
// does with it: nothing, corrupt a reply byte, cut a reply short, let part
// of it arrive late, add bytes after it, replace it by arbitrary bytes,
// time out, or lose the port. The replies themselves come from the adapter
// emulator with two sensors on its bus, so unbent input reaches every
// step of a reading.
//
// Checked after every operation: the result is one the operation documents;
// a lost port stays lost; and a success rests on a consistent reply: the
// complete reply to the bytes just written, nothing left over from earlier
// traffic, of the shape the operation expects.

#include "adapter/ds2480/ds2480_session.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "adapter/bus/bus.h"
#include "adapter/ds2480/protocol.h"
#include "adapter/ds2480/transport.h"
#include "adapter/results.h"
#include "check.h"
#include "tools/ds2480emu/emulator.h"
#include "tools/ds2480emu/sensors.h"

// The session pauses a few milliseconds after the timing byte so that the
// chip sees a gap on the line. There is no line here, and the pause would
// only slow every input down, so sleeping returns at once.
extern "C" int nanosleep(const struct timespec*, struct timespec*) { return 0; }

namespace {

namespace r = kv517::adapter::result;
namespace p = kv517::ds2480::protocol;
using kv517::ds2480::Clock;
using kv517::ds2480::IoStatus;

// The input, one byte at a time; past its end every byte is 0, which means
// "no fault" wherever the line asks.
class Script {
  public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool done() const { return pos_ >= size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A byte that arrived, with the write it answers.
struct Arrived {
    std::uint8_t byte;
    unsigned write;
};

class BentLine final : public kv517::ds2480::Transport {
  public:
    BentLine(Script& script, kv517::bus::Bus& bus) : script_(script), emu_(bus) {}

    IoStatus write(std::span<const std::uint8_t> bytes, Clock::time_point) override {
        if (lost_) return IoStatus::Lost;
        if (bytes.empty()) return IoStatus::Ok;
        ++writes_;
        consumed_.clear();
        const std::uint8_t fault = script_.next();
        switch (fault % 16) {
            case 8:
                return lose();
            case 9:
                sawTimeout_ = true;
                return IoStatus::Timeout;  // nothing reached the chip
        }
        std::vector<std::uint8_t> replies;
        emu_.feed(bytes, replies);
        const std::size_t at = replies.empty() ? 0 : script_.next() % (replies.size() + 1);
        switch (fault % 16) {
            case 10:  // one byte garbled
                if (at < replies.size()) replies[at] ^= script_.next() | 1;
                break;
            case 11:  // the rest never comes
                replies.resize(at);
                break;
            case 12:  // the rest comes late: after a read has timed out
                for (std::size_t i = at; i < replies.size(); ++i) {
                    late_.push_back({replies[i], writes_});
                }
                replies.resize(at);
                break;
            case 13:  // bytes after the reply
            case 14:  // something else entirely
                if (fault % 16 == 14) replies.clear();
                for (int n = script_.next() % 12; n > 0; --n) replies.push_back(script_.next());
                break;
            default:
                break;
        }
        for (const auto b : replies) pending_.push_back({b, writes_});
        if (trace_) {
            std::fprintf(stderr, "write %u:", writes_);
            for (const auto b : bytes) std::fprintf(stderr, " %02X", b);
            std::fprintf(stderr, " -> fault %d:", fault % 16);
            for (const auto b : replies) std::fprintf(stderr, " %02X", b);
            std::fprintf(stderr, "\n");
        }
        return IoStatus::Ok;
    }

    IoStatus read(std::span<std::uint8_t> out, Clock::time_point, std::size_t& got) override {
        got = 0;
        if (lost_) return IoStatus::Lost;
        if (lateDue_) {
            pending_.insert(pending_.end(), late_.begin(), late_.end());
            late_.clear();
            lateDue_ = false;
        }
        if (script_.next() % 32 == 31) return lose();
        while (got < out.size() && !pending_.empty()) {
            out[got++] = pending_.front().byte;
            consumed_.push_back(pending_.front());
            pending_.pop_front();
        }
        if (got < out.size()) {
            sawTimeout_ = true;
            lateDue_ = !late_.empty();  // they missed this read and come with the next
        }
        if (trace_) {
            std::fprintf(stderr, "read %zu:", out.size());
            for (std::size_t i = 0; i < got; ++i) std::fprintf(stderr, " %02X", out[i]);
            std::fprintf(stderr, "\n");
        }
        return got == out.size() ? IoStatus::Ok : IoStatus::Timeout;
    }

    IoStatus drain(Clock::time_point) override {
        if (lost_) return IoStatus::Lost;
        switch (script_.next() % 16) {
            case 14:
                sawTimeout_ = true;
                return IoStatus::Timeout;
            case 15:
                return lose();
            default:
                return IoStatus::Ok;
        }
    }

    void flushInput() override { pending_.clear(); }

    IoStatus sendBreak(Clock::time_point) override {
        if (lost_) return IoStatus::Lost;
        switch (script_.next() % 16) {
            case 14:  // the chip missed it
                return IoStatus::Ok;
            case 15:
                return lose();
            default:
                emu_.powerUp();
                return IoStatus::Ok;
        }
    }

    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    // Asked without traffic: a port is hung up once it has been lost.
    bool hungUp() override { return lost_; }

    // What the session read since its last write, and whether all of it
    // answers that write.
    const std::vector<Arrived>& consumed() const { return consumed_; }
    bool allAnswerLastWrite(std::size_t count) const {
        if (consumed_.size() < count) return false;
        for (std::size_t i = consumed_.size() - count; i < consumed_.size(); ++i) {
            if (consumed_[i].write != writes_) return false;
        }
        return true;
    }
    bool lost() const { return lost_; }
    unsigned writes() const { return writes_; }
    bool takeTimeout() { return std::exchange(sawTimeout_, false); }

  private:
    IoStatus lose() {
        lost_ = true;
        return IoStatus::Lost;
    }

    Script& script_;
    kv517::ds2480emu::Ds2480Emulator emu_;
    std::deque<Arrived> pending_;
    std::vector<Arrived> late_;
    bool lateDue_ = false;
    std::vector<Arrived> consumed_;
    unsigned writes_ = 0;
    bool lost_ = false;
    bool sawTimeout_ = false;
    bool open_ = true;
    // KV517_FUZZ_TRACE=1 shows the traffic of one input, to follow a finding.
    bool trace_ = std::getenv("KV517_FUZZ_TRACE") != nullptr;
};

class Run {
  public:
    Run(const std::uint8_t* data, std::size_t size) : script_(data, size) {
        kv517::ds2480emu::attachSensors(bus_, b20_, s20_);
        auto line = std::make_unique<BentLine>(script_, bus_);
        line_ = line.get();
        session_ = std::make_unique<kv517::ds2480::Ds2480Session>(
            std::move(line), "/dev/fuzz", std::chrono::milliseconds(100), nullptr);
    }

    void go() {
        constexpr int kMaxOperations = 48;
        for (int n = 0; n < kMaxOperations && !script_.done(); ++n) {
            switch (script_.next() % 7) {
                case 0:
                    checkSetup(session_->setup());
                    break;
                case 1:
                    checkValid();
                    break;
                case 2:
                    checkAccess(nextRom());
                    break;
                case 3:
                    checkTouch(script_.next());
                    break;
                case 4:
                    checkEnd(session_->end());
                    break;
                case 5:
                    reading(nextRom());
                    break;
                case 6: {
                    std::vector<std::uint8_t> bytes(script_.next() % 12);
                    for (auto& b : bytes) b = script_.next();
                    checkBlock(bytes);
                    break;
                }
            }
        }
        checkEnd(session_->end());
    }

  private:
    kv517::RomCode nextRom() {
        switch (script_.next() % 4) {
            case 0:
                return b20_;
            case 1:
                return s20_;
            case 2: {
                kv517::RomCode rom;
                for (auto& b : rom) b = script_.next();
                return rom;
            }
            default:  // a ROM code that needs escaping in data mode
                return {0x28, 0xE3, 0xE3, 0x00, 0x00, 0x00, 0x00, 0xE3};
        }
    }

    // As a temperature reading goes: select, Convert T, select, Read
    // Scratchpad, two data bytes, the other seven as a block; it stops at the
    // first failure.
    void reading(const kv517::RomCode& rom) {
        if (!checkAccess(rom) || !checkTouch(kv517::kConvertT) || !checkAccess(rom) ||
            !checkTouch(kv517::kReadScratchpad) || !checkTouch(0xFF) || !checkTouch(0xFF)) {
            return;
        }
        checkBlock(std::vector<std::uint8_t>(7, 0xFF));
    }

    // What every operation's result must agree with: a port once lost stays
    // lost, a closed session does nothing, a time-out was one.
    enum class Timeout { ThisOperation, Earlier };
    void checkCommon(std::int16_t result, Timeout timeout = Timeout::ThisOperation) {
        const bool timedOut = line_->takeTimeout();
        everTimedOut_ = everTimedOut_ || timedOut;
        if (result == r::kTimeout) {
            KV517_FUZZ_CHECK(timeout == Timeout::ThisOperation ? timedOut : everTimedOut_);
        }
        if (result == r::kPortLost) KV517_FUZZ_CHECK(line_->lost());
        if (ended_) {
            KV517_FUZZ_CHECK(result == r::kInvalidSession || result == r::kPortLost ||
                             result == r::kNotSetUp);
        } else if (line_->lost()) {
            KV517_FUZZ_CHECK(result == r::kPortLost || (!setUp_ && result == r::kNotSetUp));
        }
    }

    void checkSetup(std::int16_t result) {
        checkCommon(result);
        KV517_FUZZ_CHECK(result == r::kOk || result == r::kNoAdapter || result == r::kPortLost ||
                         result == r::kInvalidSession);
        if (result != r::kOk) return;
        // The detect replies, whole, in answer to the detect commands.
        const auto& got = line_->consumed();
        KV517_FUZZ_CHECK(line_->allAnswerLastWrite(5));
        const std::array<std::uint8_t, 5> replies{
            got[got.size() - 5].byte, got[got.size() - 4].byte, got[got.size() - 3].byte,
            got[got.size() - 2].byte, got[got.size() - 1].byte};
        KV517_FUZZ_CHECK(p::detectRepliesOk(replies));
        setUp_ = true;
    }

    // The check may ask the chip, or answer from what the session has seen
    // so far, a time-out included.
    void checkValid() {
        const unsigned writesBefore = line_->writes();
        const std::int16_t result = session_->valid();
        const bool asked = line_->writes() != writesBefore;
        checkCommon(result, asked ? Timeout::ThisOperation : Timeout::Earlier);
        KV517_FUZZ_CHECK(result == r::kOk || result == r::kEchoMismatch || result == r::kTimeout ||
                         result == r::kPortLost || result == r::kInvalidSession);
        if (result != r::kOk || !asked) return;
        KV517_FUZZ_CHECK(line_->consumed().size() == 1 && line_->allAnswerLastWrite(1));
        KV517_FUZZ_CHECK(p::configReadValue(line_->consumed()[0].byte) == std::uint8_t{0});
    }

    bool checkAccess(const kv517::RomCode& rom) {
        const std::int16_t result = session_->access(rom);
        checkCommon(result);
        KV517_FUZZ_CHECK(result == r::kOk || result == r::kNotSetUp || result == r::kNoPresence ||
                         result == r::kBusShorted || result == r::kEchoMismatch ||
                         result == r::kTimeout || result == r::kPortLost ||
                         result == r::kInvalidSession);
        if (!setUp_) KV517_FUZZ_CHECK(result != r::kOk);
        const auto& got = line_->consumed();
        if (result == r::kNoPresence || result == r::kBusShorted) {
            KV517_FUZZ_CHECK(!got.empty() && line_->allAnswerLastWrite(got.size()));
            KV517_FUZZ_CHECK(
                p::decodeResetReply(got[0].byte) ==
                (result == r::kNoPresence ? p::ResetReply::NoPresence : p::ResetReply::Shorted));
        }
        if (result != r::kOk) return false;
        // Presence, then Match ROM and the ROM code echoed as they were sent.
        KV517_FUZZ_CHECK(got.size() == 10 && line_->allAnswerLastWrite(10));
        const auto presence = p::decodeResetReply(got[0].byte);
        KV517_FUZZ_CHECK(presence == p::ResetReply::Presence ||
                         presence == p::ResetReply::AlarmingPresence);
        KV517_FUZZ_CHECK(got[1].byte == kv517::kMatchRom);
        for (std::size_t i = 0; i < rom.size(); ++i) KV517_FUZZ_CHECK(got[2 + i].byte == rom[i]);
        return true;
    }

    // A data operation fails only for a cause it may give, and runs only on
    // a session that is set up.
    bool dataOperationRan(std::int16_t result) {
        checkCommon(result);
        if (result < 0) {
            KV517_FUZZ_CHECK(result == r::kNotSetUp || result == r::kTimeout ||
                             result == r::kPortLost || result == r::kInvalidSession);
            return false;
        }
        KV517_FUZZ_CHECK(setUp_);
        return true;
    }

    bool checkTouch(std::uint8_t byte) {
        const std::int16_t result = session_->touchByte(byte);
        if (!dataOperationRan(result)) return false;
        KV517_FUZZ_CHECK(result <= 0xFF);
        KV517_FUZZ_CHECK(line_->consumed().size() == 1 && line_->allAnswerLastWrite(1));
        KV517_FUZZ_CHECK(line_->consumed()[0].byte == result);
        return true;
    }

    // Every byte of a block comes back from the reply to that block, in order.
    bool checkBlock(std::vector<std::uint8_t> bytes) {
        const std::size_t count = bytes.size();
        const std::int16_t result = session_->touchBlock(bytes);
        if (!dataOperationRan(result)) return false;
        KV517_FUZZ_CHECK(static_cast<std::size_t>(result) == count);
        if (count == 0) return true;  // nothing to send, nothing to read
        const auto& got = line_->consumed();
        KV517_FUZZ_CHECK(got.size() == count && line_->allAnswerLastWrite(count));
        for (std::size_t i = 0; i < count && i < got.size(); ++i)
            KV517_FUZZ_CHECK(bytes[i] == got[i].byte);
        return true;
    }

    void checkEnd(std::int16_t result) {
        line_->takeTimeout();
        KV517_FUZZ_CHECK(result == (ended_ ? r::kInvalidSession : r::kOk));
        ended_ = true;
    }

    Script script_;
    kv517::bus::Bus bus_;
    kv517::RomCode b20_ = kv517::ds2480emu::defaultB20Rom();
    kv517::RomCode s20_ = kv517::ds2480emu::defaultS20Rom();
    BentLine* line_ = nullptr;
    std::unique_ptr<kv517::ds2480::Ds2480Session> session_;
    bool setUp_ = false;  // a setup has succeeded
    bool everTimedOut_ = false;
    bool ended_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run(data, size).go();
    return 0;
}
