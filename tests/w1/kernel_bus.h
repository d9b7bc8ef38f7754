#pragma once
// The fake kernel with the two sensors on its master 1, in place of the
// kernel's netlink connector for port type 7 while it lives. Time-outs are
// short (yet long enough for a loaded machine running sanitizers).

#include <chrono>
#include <cstdint>

#include "adapter/w1/w1_port.h"
#include "fake_kernel.h"
#include "support/two_sensor_adapter.h"

namespace kv517::test {

class KernelBus : public TwoSensorAdapter {
  public:
    static constexpr std::int16_t kType = w1::kPortTypeNumber;
    static constexpr std::chrono::milliseconds kTimeout{300};

    KernelBus()
        : TwoSensorAdapter(kType, 1, bus::makeRom(kFamilyDs18b20, 0x0114'1502'4CFFu),
                           bus::makeRom(kFamilyDs18s20, 0x0008'00FF'3B2Cu)),
          seam(kernel.factory()),
          timeout(w1::operationTimeout, kTimeout) {
        kernel.withBus([this](bus::Bus& bus) { attachSensors(bus); });
    }

    ~KernelBus() override { adapter::dropSessions(kType); }

    FakeKernel kernel;
    w1::ScopedTransportFactory seam;
    adapter::ScopedOperationTimeout timeout;

  private:
    void holdingBus(const std::function<void()>& change) override {
        kernel.withBus([&](bus::Bus&) { change(); });
    }
};

}  // namespace kv517::test
