#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "onewire/read_transaction.h"
#include "onewire/ticks.h"

namespace kv517::onewire {
namespace {

constexpr std::uint32_t kPauses[] = {400, 400, 400, 400, 200};

class WaitForConversionTest : public ::testing::Test {
  protected:
    // Runs the wait on a counter that starts at `first` and moves `step` per
    // reading, without sleeping.
    void runFrom(std::uint32_t first, std::uint32_t step) {
        const ScopedTickSource ticks([this, now = first, step]() mutable {
            readings_.push_back(now);
            const std::uint32_t reading = now;
            now += step;
            return reading;
        });
        WaitForConversion();
    }

    // Runs the wait on a clock that only sleeping moves on, from `first`, as
    // seen through a counter that shows it in steps of `granularity`.
    void runSleepingFrom(std::uint32_t first, std::uint32_t granularity) {
        std::uint32_t now = first;
        const ScopedTickSource ticks(
            [this, &now, granularity] {
                readings_.push_back(now - now % granularity);
                return readings_.back();
            },
            [this, &now](std::uint32_t ms) {
                sleeps_.push_back(ms);
                now += ms;
            });
        WaitForConversion();
    }

    // Splits the readings into pauses: each starts with one reading and ends
    // at the first reading strictly more than its length later, at most
    // `overrun` after that length has passed.
    void expectPausesEachLastStrictlyLonger(std::uint32_t overrun) {
        std::size_t i = 0;
        for (const std::uint32_t length : kPauses) {
            SCOPED_TRACE(::testing::Message() << "pause starting at reading " << i);
            ASSERT_LT(i, readings_.size());
            const std::uint32_t start = readings_[i++];
            std::uint32_t elapsed = 0;
            while (i < readings_.size()) {
                elapsed = readings_[i++] - start;
                if (elapsed > length) break;
            }
            EXPECT_GT(elapsed, length);
            EXPECT_LE(elapsed, length + overrun) << "the pause went on after it was over";
        }
        EXPECT_EQ(i, readings_.size()) << "readings after the last pause";
    }

    std::vector<std::uint32_t> readings_;
    std::vector<std::uint32_t> sleeps_;
};

TEST_F(WaitForConversionTest, PausesSpanTheTickCounterWrap) {
    runFrom(0xFFFFFF00u, 1);
    ASSERT_EQ(readings_.front(), 0xFFFFFF00u);
    EXPECT_LT(readings_.back(), 0x1000u) << "the counter wrapped during the wait";
    expectPausesEachLastStrictlyLonger(1);
    // A length plus two readings per pause: 1800 ms of counting in all.
    EXPECT_EQ(readings_.size(), 1800u + 2 * std::size(kPauses));
}

TEST_F(WaitForConversionTest, CoarseTicksStillWaitStrictlyLonger) {
    // A counter that moves 16 ms at a time, as coarse system ticks do.
    for (const std::uint32_t first : {0u, 0xFFFFFE70u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(::testing::Message() << "first tick " << first);
        readings_.clear();
        runFrom(first, 16);
        expectPausesEachLastStrictlyLonger(16);
    }
}

TEST_F(WaitForConversionTest, SleepsToTheEndOfEachPauseInsteadOfSpinning) {
    runSleepingFrom(0xFFFFFF00u, 1);
    // Per pause: its start, one reading before the sleep, one after it.
    EXPECT_EQ(readings_.size(), 3 * std::size(kPauses));
    EXPECT_EQ(sleeps_, (std::vector<std::uint32_t>{401, 401, 401, 401, 201}));
    expectPausesEachLastStrictlyLonger(1);
}

TEST_F(WaitForConversionTest, SleepingOnCoarseTicksStillWaitsStrictlyLonger) {
    for (const std::uint32_t first : {0u, 5u, 0xFFFFFE70u, 0xFFFFFFF7u}) {
        SCOPED_TRACE(::testing::Message() << "first tick " << first);
        readings_.clear();
        sleeps_.clear();
        runSleepingFrom(first, 16);
        expectPausesEachLastStrictlyLonger(16);
        // Every reading that does not end its pause is followed by a sleep.
        EXPECT_EQ(sleeps_.size(), readings_.size() - 2 * std::size(kPauses));
    }
}

// The only test that spends the real 1.8 s: the system clock and real sleeps.
TEST_F(WaitForConversionTest, RealClock_LastsMoreThan1800ms) {
    using Clock = std::chrono::steady_clock;
    const auto before = Clock::now();
    WaitForConversion();
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    EXPECT_GE(waited.count(), 1800);
}

}  // namespace
}  // namespace kv517::onewire
