#pragma once
// A model of one 1-Wire bus: devices, reset with presence, and time slots
// on an open-drain (wired-AND) line, eight at a time as bytes or one at a
// time, as Search ROM needs them. The simulated
// adapter and the emulators of real adapters put it behind their own
// protocols.

#include <cstdint>
#include <memory>
#include <vector>

#include "adapter/search.h"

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
    // One time slot: the master writes `out` (true: a write-1 slot, which is
    // also a read slot). Returns false when the device pulls the line low. A
    // device that speaks only whole bytes leaves single slots alone.
    virtual bool touchBit(bool out) {
        (void)out;
        return true;
    }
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
    bool touchBit(bool out);
    // Search ROM's three slots: the bit and its complement as the devices
    // still in the search drive them, then the direction tripletDirection()
    // picks.
    adapter::Triplet triplet(bool preferred);

  private:
    std::vector<std::shared_ptr<Device>> devices_;
    bool shorted_ = false;
};

}  // namespace kv517::bus
