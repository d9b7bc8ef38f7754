#pragma once
// The millisecond tick count the conversion wait measures, on a 32-bit
// counter that wraps, and the sleep the wait takes between two readings of
// it. Tests put a source of their own in place so they need not wait.

#include <cstdint>
#include <functional>

#include "common/scoped_seam.h"

namespace kv517::onewire {

using TickSource = std::function<std::uint32_t()>;
// Lets about `ms` milliseconds pass.
using TickSleeper = std::function<void(std::uint32_t ms)>;

// Monotonic milliseconds, truncated to 32 bits.
std::uint32_t systemTicks();

// The tick count of the source in force.
std::uint32_t currentTicks();
// Sleeps `ms` milliseconds on the system clock; with an injected source it
// calls that source's sleeper, or returns at once when it has none.
void sleepTicks(std::uint32_t ms);

// The source and sleeper in force, used by one thread.
struct InjectedTicks {
    TickSource source;
    TickSleeper sleeper;
};
InjectedTicks& injectedTicksSeam();

// Puts `source` (and `sleeper`) in place of the system clock for as long as
// it lives, then the previous ones back. An empty source means the system
// clock; a source without a sleeper never sleeps, so a wait on it passes as
// fast as the source moves.
class ScopedTickSource : public ScopedSeam<InjectedTicks, &injectedTicksSeam> {
  public:
    explicit ScopedTickSource(TickSource source, TickSleeper sleeper = {});
};

}  // namespace kv517::onewire
