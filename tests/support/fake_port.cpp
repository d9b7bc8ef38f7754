/*
 * Implements the scripted backend. FakeSession sends every adapter call to the one process-wide
 * FakePort, which logs it and answers from its script. openFake serves that session whenever the
 * fake port type is registered, which ScopedFakePort does before it empties the script and record.
 * fastTicks makes the conversion wait pass at once and marks it in the same log.
 */
#include "support/fake_port.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "adapter/bus/crc8.h"

namespace kv517::test {

namespace {

class FakeSession : public kv517::adapter::PortSession {
  public:
    std::int16_t setup() override { return fakePort().answer(PortOp::Setup, 1); }
    std::int16_t valid() override { return fakePort().answer(PortOp::Valid, 1); }
    std::int16_t rom(const kv517::RomCode& code) override {
        FakePort& port = fakePort();
        port.roms.push_back(code);
        return port.answer(PortOp::Rom, 1);
    }
    std::int16_t access(const kv517::RomCode&) override {
        return fakePort().answer(PortOp::Access, 1);
    }
    // Each 0xFF sent is a read slot. The nth 0xFF sent since the reset reads scratchpad[n-1]: the
    // third reads pad[2], and any past the pad's end read 0xFF.
    std::int16_t touchByte(std::uint8_t byte) override {
        FakePort& port = fakePort();
        port.sent.push_back(byte);
        std::int16_t normal = byte;
        if (byte == 0xFF) {
            const auto slot = static_cast<std::size_t>(
                std::count(port.sent.begin(), port.sent.end(), std::uint8_t{0xFF}) - 1);
            normal = slot < port.scratchpad.size() ? port.scratchpad[slot] : 0xFF;
        }
        return port.answer(PortOp::Touch, normal);
    }
    std::int16_t end() override { return fakePort().answer(PortOp::End, 1); }
};

kv517::adapter::OpenResult openFake(std::int32_t) {
    kv517::adapter::OpenResult opened;
    opened.result = fakePort().startResult;
    // A negative startResult refuses the open and gives no session.
    if (opened.result >= 0) opened.session = std::make_unique<FakeSession>();
    return opened;
}

}  // namespace

// The ninth byte is the CRC of the first eight.
std::vector<std::uint8_t> FakePort::scratchpadOf(std::uint8_t lsb, std::uint8_t msb) {
    std::vector<std::uint8_t> pad{lsb, msb, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10};
    pad.push_back(kv517::bus::crc8(pad));
    return pad;
}

int FakePort::count(PortOp op) const {
    return static_cast<int>(std::count(log.begin(), log.end(), op));
}

std::int16_t FakePort::answer(PortOp op, std::int16_t normal) {
    log.push_back(op);
    if (throws.contains(op)) throw std::runtime_error("fault inside the backend");
    // The op is already logged, so the count is 1-based: the first call looks up key (op, 1).
    const auto scripted = results.find({op, count(op)});
    return scripted == results.end() ? normal : scripted->second;
}

FakePort& fakePort() {
    static FakePort port;
    return port;
}

ScopedFakePort::ScopedFakePort() : type_({kFakePortType, &openFake}) { fakePort() = FakePort{}; }

onewire::ScopedTickSource fastTicks() {
    return onewire::ScopedTickSource([ticks = std::uint32_t{0}]() mutable {
        std::vector<PortOp>& log = fakePort().log;
        // Logs one Wait for each unbroken run of tick reads, not one per read.
        if (log.empty() || log.back() != PortOp::Wait) log.push_back(PortOp::Wait);
        return ticks += 401;
    });
}

}  // namespace kv517::test
