#include "onewire/ticks.h"

#include <ctime>
#include <utility>

namespace kv517::onewire {

namespace {
// One thread uses this; an empty function means the system clock.
TickSource& tickSource() {
    static TickSource source;
    return source;
}
}  // namespace

std::uint32_t systemTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
    return static_cast<std::uint32_t>(ms);  // wraps every 49.7 days, like the original count
}

void setTickSource(TickSource source) { tickSource() = std::move(source); }

std::uint32_t currentTicks() {
    const TickSource& source = tickSource();
    return source ? source() : systemTicks();
}

}  // namespace kv517::onewire
