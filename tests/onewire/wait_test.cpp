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
    void TearDown() override { setTickSource({}); }

    // Runs the wait on a counter that starts at `first` and moves `step` per reading.
    void runFrom(std::uint32_t first, std::uint32_t step) {
        setTickSource([this, now = first, step]() mutable {
            readings_.push_back(now);
            const std::uint32_t reading = now;
            now += step;
            return reading;
        });
        WaitForConversion();
    }

    // Splits the readings into pauses: each starts with one reading and ends
    // at the first reading strictly more than its length later.
    void expectPausesEachLastStrictlyLonger() {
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
            EXPECT_LE(elapsed - step_, length) << "the pause went on after it was over";
        }
        EXPECT_EQ(i, readings_.size()) << "readings after the last pause";
    }

    std::vector<std::uint32_t> readings_;
    std::uint32_t step_ = 1;
};

TEST_F(WaitForConversionTest, PausesSpanTheTickCounterWrap) {
    runFrom(0xFFFFFF00u, step_);
    ASSERT_EQ(readings_.front(), 0xFFFFFF00u);
    EXPECT_LT(readings_.back(), 0x1000u) << "the counter wrapped during the wait";
    expectPausesEachLastStrictlyLonger();
    // A length plus two readings per pause: 1800 ms of counting in all.
    EXPECT_EQ(readings_.size(), 1800u + 2 * std::size(kPauses));
}

TEST_F(WaitForConversionTest, CoarseTicksStillWaitStrictlyLonger) {
    // A counter that moves 16 ms at a time, as coarse system ticks do.
    step_ = 16;
    for (const std::uint32_t first : {0u, 0xFFFFFE70u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(::testing::Message() << "first tick " << first);
        readings_.clear();
        runFrom(first, step_);
        expectPausesEachLastStrictlyLonger();
    }
}

// The only test that spends the real 1.8 s.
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
