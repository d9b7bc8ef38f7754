/*
 * Checks that resultText gives each listed result code a text that is not the fallback and that no
 * other listed code shares; a set catches any repeat. It also checks that a code outside the list,
 * here -99, gets the text "unknown result".
 */
#include "adapter/result_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "adapter/results.h"

namespace kv517::test {
namespace {

namespace result = adapter::result;

// The command line prints these texts beside the numbers, so a result the
// library can give must never read as "unknown result".
TEST(ResultText, EveryResultTheLibraryGivesHasATextOfItsOwn) {
    const std::int32_t results[] = {
        result::kOk,
        result::kNoSuchPortType,
        result::kNoSuchPort,
        result::kPortBusy,
        result::kNoAccess,
        result::kPortError,
        result::kTooManySessions,
        result::kNoKernelSupport,
        result::kInvalidSession,
        result::kNoAdapter,
        result::kNoPresence,
        result::kBusShorted,
        result::kEchoMismatch,
        result::kTimeout,
        result::kPortLost,
        result::kBadArgument,
        result::kInternalFault,
        result::kNotSetUp,
        result::kScratchpadCrc,
        result::kBusSearched,
        result::kKernelRefused,
        result::kSearchFailed,
        result::kNotSupported,
    };
    std::set<std::string> texts;
    for (const std::int32_t value : results) {
        SCOPED_TRACE(value);
        const std::string text = adapter::resultText(value);
        EXPECT_NE(text, "unknown result");
        // insert reports false in its second member when the text is already present, and the
        // message then names the repeated text.
        EXPECT_TRUE(texts.insert(text).second) << "shared text: " << text;
    }
    EXPECT_STREQ(adapter::resultText(-99), "unknown result");
}

}  // namespace
}  // namespace kv517::test
