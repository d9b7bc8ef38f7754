#include "onewire/ticks.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

namespace kv517::onewire {

namespace {
// One thread uses these; an empty source means the system clock.
struct Injected {
    TickSource source;
    TickSleeper sleeper;
};

Injected& injected() {
    static Injected state;
    return state;
}
}  // namespace

std::uint32_t systemTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
    return static_cast<std::uint32_t>(ms);  // wraps every 49.7 days, like the original count
}

std::uint32_t currentTicks() {
    const Injected& state = injected();
    return state.source ? state.source() : systemTicks();
}

void sleepTicks(std::uint32_t ms) {
    const Injected& state = injected();
    if (!state.source)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else if (state.sleeper)
        state.sleeper(ms);
}

ScopedTickSource::ScopedTickSource(TickSource source, TickSleeper sleeper)
    : previousSource_(std::exchange(injected().source, std::move(source))),
      previousSleeper_(std::exchange(injected().sleeper, std::move(sleeper))) {}

ScopedTickSource::~ScopedTickSource() {
    injected().source = std::move(previousSource_);
    injected().sleeper = std::move(previousSleeper_);
}

}  // namespace kv517::onewire
