/*
 * Supplies the millisecond tick count and the sleep that the conversion wait uses. Both come from
 * the system monotonic clock unless the function-local seam state holds an injected source, and
 * each call consults that state afresh, so a ScopedTickSource takes effect immediately.
 */
#include "onewire/ticks.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

namespace kv517::onewire {

InjectedTicks& injectedTicksSeam() {
    static InjectedTicks state;
    return state;
}

std::uint32_t systemTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
    // Truncation keeps only the low 32 bits of the milliseconds: a count of 4294967296 comes back
    // as 0.
    return static_cast<std::uint32_t>(ms);  // wraps every 49.7 days, like the original count
}

std::uint32_t currentTicks() {
    const InjectedTicks& state = injectedTicksSeam();
    return state.source ? state.source() : systemTicks();
}

void sleepTicks(std::uint32_t ms) {
    const InjectedTicks& state = injectedTicksSeam();
    // With no source the real sleep runs even if a sleeper is set.
    if (!state.source)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else if (state.sleeper)
        state.sleeper(ms);
}

ScopedTickSource::ScopedTickSource(TickSource source, TickSleeper sleeper)
    : ScopedSeam({std::move(source), std::move(sleeper)}) {}

}  // namespace kv517::onewire
