/*
 * Runs one complete sensor read through the adapter's entry points, records each step's result,
 * and turns the recorded read slots back into scratchpad bytes. readSensor keeps going after a
 * failed step, so tests can see what every later call does on top of it. Only a failed start ends
 * the read early.
 */
#include "sim_fixture.h"

namespace kv517::test {

std::array<std::uint8_t, 9> ReadTrace::bytes() const {
    std::array<std::uint8_t, 9> out{};
    // A trace from a failed start has no slots, so all nine bytes stay zero.
    for (std::size_t i = 0; i < out.size() && i < scratchpad.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(scratchpad[i] & 0xFF);
    }
    return out;
}

ReadTrace readSensor(std::int32_t port, const kv517::RomCode& rom) {
    // Static, so every read in the process shares one buffer; a refused TMRom leaves the previous
    // read's code in it.
    static std::array<std::uint8_t, adapter::kStateBufferSize> stateBuffer{};
    std::array<std::uint16_t, 8> romWords{};
    for (std::size_t i = 0; i < rom.size(); ++i) romWords[i] = rom[i];

    ReadTrace trace;
    trace.start = TMExtendedStartSession(port, sim::kType, nullptr);
    if (trace.start < 0) return trace;
    const std::int32_t handle = trace.start;
    trace.setup = TMSetup(handle);
    trace.rom = TMRom(handle, stateBuffer.data(), romWords.data());
    trace.access = TMAccess(handle, stateBuffer.data());
    trace.convert = TMTouchByte(handle, 0x44);
    trace.validAfterConvert = TMValidSession(handle);
    trace.secondAccess = TMAccess(handle, stateBuffer.data());
    trace.readCommand = TMTouchByte(handle, 0xBE);
    for (int i = 0; i < 9; ++i) trace.scratchpad.push_back(TMTouchByte(handle, 0xFF));
    trace.end = TMEndSession(handle);
    return trace;
}

}  // namespace kv517::test
