#include "onewire/session.h"

#include "adapter/port_session.h"
#include "adapter/results.h"

namespace kv517::onewire {

std::array<std::uint16_t, 8> RomWords{};
std::array<std::uint8_t, kv517::adapter::kStateBufferSize> StateBuffer{};

void setAdapterDevice(std::int32_t portType, const std::string& path) {
    kv517::adapter::setPortDevice(static_cast<std::int16_t>(portType), path);
}

void DMLEstablishSession(std::int32_t portNum, std::int32_t portType, std::uint8_t& sessionFailed,
                         std::int32_t& sessionHandle) {
    sessionFailed = kSessionOk;
    // The library takes the port type as 16 bits; larger settings wrap.
    sessionHandle = TMExtendedStartSession(portNum, static_cast<std::int16_t>(portType), nullptr);
    if (sessionHandle < 0) {
        sessionFailed = kStartFailed;
        return;
    }
    const std::int32_t setup = TMSetup(sessionHandle);
    if (setup != kv517::adapter::result::kOk) {
        // The handle is about to be replaced by the setup result; end the
        // session now, or a serial port would stay held and every later
        // start would report it busy.
        TMEndSession(sessionHandle);
        sessionFailed = kSetupFailed;
        sessionHandle = setup;
    }
}

std::uint8_t DMLSelectChip(std::int32_t sessionHandle, const RomCode& rom,
                           std::int32_t& adapterResult, std::int32_t& lastResult) {
    for (std::size_t i = 0; i < rom.size(); ++i) RomWords[i] = rom[i];

    try {
        lastResult = TMRom(sessionHandle, StateBuffer.data(), RomWords.data());
    } catch (...) {
        lastResult = kv517::adapter::result::kInternalFault;
    }
    if (lastResult != kv517::adapter::result::kOk) {
        adapterResult = lastResult;
        return kRomFailed;
    }

    lastResult = TMAccess(sessionHandle, StateBuffer.data());
    if (lastResult != kv517::adapter::result::kOk) {
        adapterResult = lastResult;
        return kAccessFailed;
    }
    return kSelected;
}

}  // namespace kv517::onewire
