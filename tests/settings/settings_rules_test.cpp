/*
 * Checks three settings rules: which unit values mean Fahrenheit, which values switch sensor
 * access on, and how a frequency becomes a timer interval in milliseconds with a range error
 * outside its limits.
 */
#include "settings/settings_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace kv517::settings {
namespace {

TEST(SettingsRules, OnlyAnFMeansFahrenheit) {
    for (const char* value : {"F", "f"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(unitIsFahrenheit(value));
    }
    // Only the single letter counts, so "Fahrenheit", "FF" and a non-ASCII byte are all Celsius.
    for (const char* value : {"Fahrenheit", "C", "c", "", "FF", "\xc6"}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(unitIsFahrenheit(value));
    }
}

TEST(SettingsRules, SensorAccessByTheFirstCharacter) {
    for (const char* value : {"y", "Y", "yes", "Yup"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(oneWireEnabledFrom(value));
    }
    for (const char* value : {"n", "no", "0", "", " y"}) {
        // Leading blanks are not skipped, so " y" is off.
        SCOPED_TRACE(value);
        EXPECT_FALSE(oneWireEnabledFrom(value));
    }
}

TEST(SettingsRules, IntervalIsTenSecondStepsWithinRange) {
    EXPECT_EQ(timerIntervalFromFreq(30), 300000);
    EXPECT_EQ(timerIntervalFromFreq(0), 0);
    // 214748 × 10000 = 2147480000 still fits an int32, while 214749 would give 2147490000, past
    // 2147483647.
    EXPECT_EQ(timerIntervalFromFreq(214748), 2147480000);
    for (const std::int32_t freq : {214749, -1, std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(freq);
        try {
            timerIntervalFromFreq(freq);
            ADD_FAILURE() << "no range error";
        } catch (const std::range_error& e) {
            // The message text is part of the rule and is compared exactly.
            EXPECT_STREQ(e.what(), "Range check error");
        }
    }
}

}  // namespace
}  // namespace kv517::settings
