#pragma once
// The time-out to hand poll() so that it wakes at a deadline.

#include <chrono>

namespace kv517::adapter {

// Milliseconds left to the deadline, rounded up so that poll() never
// returns just short of it and spins; at most a minute.
inline int pollTimeoutMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

}  // namespace kv517::adapter
