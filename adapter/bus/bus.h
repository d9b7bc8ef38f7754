#pragma once
// A model of one 1-Wire bus at byte level: devices, reset with presence,
// and byte time slots on an open-drain (wired-AND) line. The simulated
// adapter and the emulators of real adapters put it behind their own
// protocols.

#include <cstdint>
#include <memory>
#include <vector>

namespace kv517::bus {

enum class ResetResult { Presence, NoPresence, Short };

class Device {
  public:
    virtual ~Device() = default;
    // A reset pulse. Returns true when the device answers with a presence pulse.
    virtual bool reset() = 0;
    // Eight time slots: the master writes `out` (0xFF to read). Returns the
    // byte the device drives; bits it leaves alone read as 1.
    virtual std::uint8_t touchByte(std::uint8_t out) = 0;
};

class Bus {
  public:
    void attach(std::shared_ptr<Device> device);
    void detach(const Device* device);
    void detachAll();
    const std::vector<std::shared_ptr<Device>>& devices() const { return devices_; }

    // A shorted bus reads 0 in every slot and reports Short on reset.
    void setShorted(bool shorted) { shorted_ = shorted; }
    bool shorted() const { return shorted_; }

    ResetResult reset();
    // The wired-AND of what the master sends and what every device drives.
    std::uint8_t touchByte(std::uint8_t out);

  private:
    std::vector<std::shared_ptr<Device>> devices_;
    bool shorted_ = false;
};

}  // namespace kv517::bus
