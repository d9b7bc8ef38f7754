#pragma once
// The fake kernel with a DS18B20 and a DS18S20 on its master 1, in place of
// the kernel's netlink connector for port type 7 while it lives. Time-outs
// are short (yet long enough for a loaded machine running sanitizers) and
// the conversion wait passes at once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "adapter/bus/ds18x20.h"
#include "adapter/session_table.h"
#include "adapter/w1/w1_port.h"
#include "fake_kernel.h"
#include "onewire/ticks.h"

namespace kv517::test {

class KernelBus {
  public:
    static constexpr std::int16_t kType = w1::kPortTypeNumber;
    static constexpr std::chrono::milliseconds kTimeout{300};

    KernelBus() : seam(kernel.factory()), timeout(kTimeout) {
        kernel.withBus([this](bus::Bus& bus) {
            bus.attach(b20);
            bus.attach(s20);
        });
    }

    ~KernelBus() { adapter::dropSessions(kType); }

    void setRaw(bool isB20, std::uint8_t msb, std::uint8_t lsb) {
        kernel.withBus([&](bus::Bus&) {
            if (isB20)
                b20->setRawTemperature(msb, lsb);
            else
                s20->setRawTemperature(msb, lsb);
        });
    }

    // The identity as the settings file writes it: CRC byte first.
    static std::string identity(const RomCode& rom) {
        static const char* const kHex = "0123456789ABCDEF";
        std::string text;
        for (auto it = rom.rbegin(); it != rom.rend(); ++it) {
            text += kHex[*it >> 4];
            text += kHex[*it & 15];
        }
        return text;
    }

    RomCode b20Rom = bus::makeRom(kFamilyDs18b20, 0x0114'1502'4CFFu);
    RomCode s20Rom = bus::makeRom(kFamilyDs18s20, 0x0008'00FF'3B2Cu);
    std::shared_ptr<bus::Ds18b20> b20 = std::make_shared<bus::Ds18b20>(b20Rom);
    std::shared_ptr<bus::Ds18s20> s20 = std::make_shared<bus::Ds18s20>(s20Rom);
    FakeKernel kernel;
    w1::ScopedTransportFactory seam;
    w1::ScopedOperationTimeout timeout;
    std::uint32_t ticks = 0;
    onewire::ScopedTickSource tickSource{[this] { return ticks += 100; }};
};

}  // namespace kv517::test
