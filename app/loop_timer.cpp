#include "app/loop_timer.h"

namespace kv517::app {

LoopTimer::LoopTimer() {
    // A coarse timer may fire up to 5 % early; a tick is due a full interval on.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    restart();
}

void LoopTimer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
}

void LoopTimer::setInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    restart();
}

void LoopTimer::fire() {
    if (onTick_) onTick_();
}

void LoopTimer::restart() {
    timer_.stop();
    if (enabled_ && interval_ > 0) timer_.start(interval_);
}

}  // namespace kv517::app
