#pragma once
// The loop timer: created enabled at 1000 ms; an interval of 0 gives no
// ticks at all (a bare QTimer would fire continuously); enabling, or
// changing the interval while enabled, starts the countdown afresh.

#include <QTimer>
#include <functional>

namespace kv517::app {

class LoopTimer {
  public:
    LoopTimer();

    void setOnTick(std::function<void()> onTick) { onTick_ = std::move(onTick); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    int interval() const { return interval_; }
    void setInterval(int ms);

    // Whether ticks are coming, and in how many milliseconds the next is due.
    bool ticking() const { return timer_.isActive(); }
    int remainingTime() const { return timer_.remainingTime(); }

    // Delivers one tick now, as the timer would (tests).
    void fire();

  private:
    void restart();

    QTimer timer_;
    std::function<void()> onTick_;
    bool enabled_ = true;
    int interval_ = 1000;
};

}  // namespace kv517::app
