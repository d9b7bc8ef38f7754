#pragma once
// A backend's bound on every bus operation of the sessions it opens from now
// on, and the scoped form in which tests shorten it.

#include <atomic>
#include <chrono>

namespace kv517::adapter {

class OperationTimeout {
  public:
    constexpr explicit OperationTimeout(std::chrono::milliseconds initial) : ms_(initial.count()) {}
    std::chrono::milliseconds get() const { return std::chrono::milliseconds(ms_.load()); }
    std::chrono::milliseconds exchange(std::chrono::milliseconds timeout) {
        return std::chrono::milliseconds(ms_.exchange(timeout.count()));
    }

  private:
    std::atomic<long long> ms_;
};

// Puts another time-out in force while it lives, then the previous one back.
class ScopedOperationTimeout {
  public:
    ScopedOperationTimeout(OperationTimeout& setting, std::chrono::milliseconds timeout)
        : setting_(setting), previous_(setting.exchange(timeout)) {}
    ~ScopedOperationTimeout() { setting_.exchange(previous_); }
    ScopedOperationTimeout(const ScopedOperationTimeout&) = delete;
    ScopedOperationTimeout& operator=(const ScopedOperationTimeout&) = delete;

  private:
    OperationTimeout& setting_;
    std::chrono::milliseconds previous_;
};

}  // namespace kv517::adapter
