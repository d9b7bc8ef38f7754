#pragma once
// Inside the simulated bus: every operation reports its call here first.

#include <cstdint>
#include <optional>

#include "adapter/sim/sim_control.h"

namespace kv517::sim {

// Counts the call; returns the injected result when a fault is due, or
// raises the injected TMRom fault.
std::optional<std::int32_t> enterCall(Op op);

}  // namespace kv517::sim
