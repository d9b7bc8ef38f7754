#pragma once
// The millisecond tick count the conversion wait measures, on a 32-bit
// counter that wraps. Tests replace the source so they need not wait.

#include <cstdint>
#include <functional>

namespace kv517::onewire {

using TickSource = std::function<std::uint32_t()>;

// Monotonic milliseconds, truncated to 32 bits.
std::uint32_t systemTicks();

// Replaces the source used by WaitForConversion; an empty function restores systemTicks.
void setTickSource(TickSource source);
std::uint32_t currentTicks();

}  // namespace kv517::onewire
