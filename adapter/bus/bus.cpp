/*
 * Passes each master operation to every attached device and combines their answers by AND, as an
 * open-drain line does, so any device driving 0 wins. The short flag overrides the result only
 * after the devices have seen the slot. A triplet is three single slots on this same bus.
 */
#include "adapter/bus/bus.h"

#include <algorithm>

namespace kv517::bus {

void Bus::attach(std::shared_ptr<Device> device) {
    // Null pointers are dropped, so the loops below can dereference every entry.
    if (device) devices_.push_back(std::move(device));
}

void Bus::detach(const Device* device) {
    std::erase_if(devices_, [device](const auto& d) { return d.get() == device; });
}

void Bus::detachAll() { devices_.clear(); }

ResetResult Bus::reset() {
    // Every device sees the reset pulse, also the ones that stay silent, so
    // each drops whatever selection it was in.
    bool presence = false;
    // The device's reset() comes before the OR, so no device is skipped once presence is already
    // true.
    for (const auto& device : devices_) presence = device->reset() || presence;
    if (shorted_) return ResetResult::Short;
    return presence ? ResetResult::Presence : ResetResult::NoPresence;
}

std::uint8_t Bus::touchByte(std::uint8_t out) {
    std::uint8_t line = out;
    for (const auto& device : devices_) line &= device->touchByte(out);
    return shorted_ ? 0 : line;
}

bool Bus::touchBit(bool out) {
    bool line = out;
    // The device call comes first for the same reason as in reset().
    for (const auto& device : devices_) line = device->touchBit(out) && line;
    return line && !shorted_;
}

adapter::Triplet Bus::triplet(bool preferred) {
    adapter::Triplet seen;
    seen.bit = touchBit(true);
    seen.complement = touchBit(true);
    seen.direction = adapter::tripletDirection(seen.bit, seen.complement, preferred);
    touchBit(seen.direction);
    return seen;
}

}  // namespace kv517::bus
