#include "adapter/ds2480/ds2480_session.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "adapter/diagnostics.h"
#include "adapter/ds2480/protocol.h"
#include "adapter/results.h"

namespace kv517::ds2480 {

namespace r = adapter::result;
namespace p = protocol;

Ds2480Session::Ds2480Session(std::unique_ptr<Transport> transport, std::string device,
                             std::chrono::milliseconds timeout, Traffic* traffic)
    : transport_(std::move(transport)),
      device_(std::move(device)),
      timeout_(timeout),
      traffic_(traffic) {}

std::int16_t resetResult(std::uint8_t reply) {
    switch (protocol::decodeResetReply(reply)) {
        case protocol::ResetReply::Shorted:
            return r::kBusShorted;
        case protocol::ResetReply::NoPresence:
            return r::kNoPresence;
        case protocol::ResetReply::NotAReset:
            return r::kEchoMismatch;
        case protocol::ResetReply::Presence:
        case protocol::ResetReply::AlarmingPresence:
            break;
    }
    return r::kOk;
}

std::int16_t Ds2480Session::exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in,
                                     Clock::time_point deadline) {
    if (lost_) return r::kPortLost;
    if (!transport_->isOpen()) return r::kInvalidSession;
    if (desync_) {
        if (const auto res = settle(deadline); res != r::kOk) return res;
    }
    // Whatever waits unread now answers nothing we are about to send: the
    // surplus of an earlier reply, or noise. Taken as the next reply, it
    // would shift every reply after it by as many bytes.
    if (!out.empty()) transport_->flushInput();
    IoStatus status = transport_->write(out, deadline);
    if (status == IoStatus::Ok && traffic_) traffic_->bytesWritten += out.size();
    std::size_t got = 0;
    if (status == IoStatus::Ok && !in.empty()) {
        if (traffic_ && !out.empty()) ++traffic_->roundTrips;
        status = transport_->read(in, deadline, got);
        if (traffic_) traffic_->bytesRead += got;
    }
    switch (status) {
        case IoStatus::Ok:
            timedOut_ = false;
            return r::kOk;
        case IoStatus::Lost:
            lost_ = true;
            return r::kPortLost;
        case IoStatus::Timeout:
            break;
    }
    return timeOut();
}

std::int16_t Ds2480Session::timeOut() {
    desync_ = true;
    timedOut_ = true;
    mode_ = Mode::Unknown;
    return r::kTimeout;
}

std::int16_t Ds2480Session::refuseTraffic() const { return lost_ ? r::kPortLost : r::kNotSetUp; }

std::int16_t Ds2480Session::settle(Clock::time_point deadline) {
    std::array<std::uint8_t, 16> drop{};
    for (;;) {
        std::size_t got = 0;
        const auto until = std::min(deadline, Clock::now() + kQuiet);
        const IoStatus status = transport_->read(drop, until, got);
        if (status == IoStatus::Lost) {
            lost_ = true;
            return r::kPortLost;
        }
        if (Clock::now() >= deadline) return timeOut();  // an adapter that never stops talking
        if (status == IoStatus::Timeout && got == 0) {
            desync_ = false;
            return r::kOk;
        }
    }
}

std::int16_t Ds2480Session::detectOnce(Clock::time_point deadline, bool& answered) {
    answered = false;
    if (transport_->sendBreak(deadline) == IoStatus::Lost) {
        lost_ = true;
        return r::kPortLost;
    }
    if (desync_) {
        // The break has reset the chip, but replies to the attempt that
        // timed out may still be on their way.
        if (const auto res = settle(deadline); res != r::kOk) return res;
    }
    transport_->flushInput();
    mode_ = Mode::Command;

    // The timing byte lets the chip measure our bit time; it sends nothing
    // back. The chip needs a gap on the line before the next command, so the
    // pause starts only once the byte has left the port.
    const std::array<std::uint8_t, 1> timing{p::kResetRegular};
    if (const auto res = exchange(timing, {}, deadline); res != r::kOk) return res;
    switch (transport_->drain(deadline)) {
        case IoStatus::Ok:
            break;
        case IoStatus::Lost:
            lost_ = true;
            return r::kPortLost;
        case IoStatus::Timeout:
            return timeOut();
    }
    std::this_thread::sleep_for(kAfterTiming);

    const auto commands = p::detectCommands();
    std::array<std::uint8_t, 5> replies{};
    std::int16_t res = exchange(commands, std::span(replies).first(1), deadline);
    // A chip that missed the break takes the timing byte for a reset and
    // answers it: skip that reply.
    if (res == r::kOk && p::decodeResetReply(replies[0]) != p::ResetReply::NotAReset) {
        answered = true;
        res = exchange({}, std::span(replies).first(1), deadline);
    }
    if (res == r::kOk) {
        answered = true;
        res = exchange({}, std::span(replies).subspan(1), deadline);
    }
    if (res == r::kOk && !p::detectRepliesOk(replies)) res = r::kNoAdapter;
    // Whatever came instead of the replies may go on coming.
    if (res != r::kOk) desync_ = true;
    return res;
}

std::int16_t Ds2480Session::setup() {
    if (lost_) return r::kPortLost;
    if (!transport_->isOpen()) return r::kInvalidSession;
    const auto perAttempt = timeout_ / kDetectAttempts;
    bool answered = false;
    std::int16_t res = r::kNoAdapter;
    for (int attempt = 0; attempt < kDetectAttempts && res != r::kPortLost; ++attempt) {
        res = detectOnce(Clock::now() + perAttempt, answered);
        if (res == r::kOk) {
            setUp_ = true;
            return r::kOk;
        }
    }
    if (res == r::kPortLost) {
        adapter::diagnosef("kv517: %s: the port went away during the adapter check",
                           device_.c_str());
        return res;
    }
    adapter::diagnosef("kv517: %s: no adapter answering (%s)", device_.c_str(),
                       answered ? "its replies are not those of a DS2480B" : "no reply at all");
    return r::kNoAdapter;
}

std::int16_t Ds2480Session::valid() {
    // Answered from what the session has seen, without asking the chip: a
    // question on the line would cost a round trip between every two steps
    // of a reading, and every exchange checks its replies anyway.
    if (lost_) return r::kPortLost;
    if (!transport_->isOpen()) return r::kInvalidSession;
    if (transport_->hungUp()) {
        lost_ = true;
        return r::kPortLost;
    }
    return timedOut_ ? r::kTimeout : r::kOk;
}

std::int16_t Ds2480Session::access(const kv517::RomCode& rom) {
    if (!setUp_) return refuseTraffic();
    std::vector<std::uint8_t> data{kMatchRom};
    data.insert(data.end(), rom.begin(), rom.end());

    // Reset, data mode and Match ROM go out together: one wait instead of two.
    std::vector<std::uint8_t> out;
    if (mode_ != Mode::Command) out.push_back(p::kCommandMode);
    out.push_back(p::kResetRegular);
    out.push_back(p::kDataMode);
    const auto escaped = p::escapeData(data);
    out.insert(out.end(), escaped.begin(), escaped.end());

    std::vector<std::uint8_t> replies(1 + data.size());
    if (traffic_) ++traffic_->resets;
    if (const auto res = exchange(out, replies, deadline()); res != r::kOk) return res;
    mode_ = Mode::Data;
    if (const auto res = resetResult(replies[0]); res != r::kOk) return res;
    if (!std::equal(data.begin(), data.end(), replies.begin() + 1)) return r::kEchoMismatch;
    return r::kOk;
}

std::int16_t Ds2480Session::touchByte(std::uint8_t byte) {
    std::array<std::uint8_t, 1> bytes{byte};
    if (const auto res = touchBlock(bytes); res < 0) return res;
    return bytes[0];
}

std::int16_t Ds2480Session::touchBlock(std::span<std::uint8_t> bytes) {
    if (!setUp_) return refuseTraffic();
    // The whole block goes out at once and its replies come back in one wait.
    std::vector<std::uint8_t> out;
    if (mode_ == Mode::Unknown) out.push_back(p::kCommandMode);
    if (mode_ != Mode::Data) out.push_back(p::kDataMode);
    const auto escaped = p::escapeData(bytes);
    out.insert(out.end(), escaped.begin(), escaped.end());
    if (const auto res = exchange(out, bytes, deadline()); res != r::kOk) return res;
    mode_ = Mode::Data;
    return static_cast<std::int16_t>(bytes.size());
}

std::int16_t Ds2480Session::end() {
    if (!transport_->isOpen()) return r::kInvalidSession;
    // Leave the chip in command mode for whoever opens the port next; an
    // adapter powered by DTR and RTS is reset by the close anyway.
    if (!lost_ && mode_ != Mode::Command) {
        const std::array<std::uint8_t, 1> command{p::kCommandMode};
        if (transport_->write(command, Clock::now() + timeout_) == IoStatus::Ok && traffic_)
            traffic_->bytesWritten += command.size();
    }
    transport_->close();
    return r::kOk;
}

}  // namespace kv517::ds2480
