#pragma once
// An in-memory transport with the emulator at its far end, for the session
// paths a pseudo-terminal cannot show on demand: a reply corrupted in one
// place, the port vanishing at one exact write, arbitrary bytes back. Reads
// never wait: a reply that is not there is a time-out at once.

#include <deque>
#include <functional>
#include <vector>

#include "adapter/ds2480/transport.h"
#include "tools/ds2480emu/emulator.h"

namespace kv517::test {

class LoopbackTransport final : public ds2480::Transport {
  public:
    explicit LoopbackTransport(bus::Bus& bus) : emu(bus) {}

    ds2480::IoStatus write(std::span<const std::uint8_t> bytes,
                           ds2480::Clock::time_point) override {
        if (!open || lostAtWrite == 0) return ds2480::IoStatus::Lost;
        if (lostAtWrite > 0) --lostAtWrite;
        written.insert(written.end(), bytes.begin(), bytes.end());
        std::vector<std::uint8_t> replies;
        if (!silent) emu.feed(bytes, replies);
        if (rewrite) rewrite(bytes, replies);
        pending.insert(pending.end(), replies.begin(), replies.end());
        return ds2480::IoStatus::Ok;
    }

    ds2480::IoStatus read(std::span<std::uint8_t> out, ds2480::Clock::time_point,
                          std::size_t& got) override {
        got = 0;
        if (beforeRead) beforeRead();
        if (!open) return ds2480::IoStatus::Lost;
        while (got < out.size() && !pending.empty()) {
            out[got++] = pending.front();
            pending.pop_front();
        }
        return got == out.size() ? ds2480::IoStatus::Ok : ds2480::IoStatus::Timeout;
    }

    ds2480::IoStatus drain(ds2480::Clock::time_point) override {
        drainedAfter.push_back(written.size());
        return open ? drainStatus : ds2480::IoStatus::Lost;
    }

    void flushInput() override { pending.clear(); }

    ds2480::IoStatus sendBreak(ds2480::Clock::time_point) override {
        ++breaks;
        if (breakReachesChip) emu.powerUp();
        return open ? ds2480::IoStatus::Ok : ds2480::IoStatus::Lost;
    }

    void close() override { open = false; }
    bool isOpen() const override { return open; }
    bool hungUp() override { return hangUp; }

    ds2480emu::Ds2480Emulator emu;
    std::vector<std::uint8_t> written;
    std::deque<std::uint8_t> pending;
    // Changes the replies to the bytes just sent, in flight.
    std::function<void(std::span<const std::uint8_t> sent, std::vector<std::uint8_t>& replies)>
        rewrite;
    bool silent = false;
    std::function<void()> beforeRead;  // lets late replies arrive
    long lostAtWrite = -1;             // the write with this index (from 0) finds the port gone
    int breaks = 0;
    std::vector<std::size_t> drainedAfter;  // bytes written by each drain
    ds2480::IoStatus drainStatus = ds2480::IoStatus::Ok;
    bool breakReachesChip = true;
    bool hangUp = false;  // the adapter unplugged, seen without traffic
    bool open = true;
};

}  // namespace kv517::test
