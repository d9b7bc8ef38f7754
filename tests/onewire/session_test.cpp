/*
 * Covers DMLEstablishSession and DMLSelectChip on the fake port. Opening a session runs start and
 * then Setup; a refused start gives kStartFailed with the start result in the handle. A failed
 * Setup gives kSetupFailed, puts the Setup result in the handle and ends the session. Selection
 * runs Rom then Access. A failure or a fault thrown in Rom stops before Access, and only failures
 * write AdapterResult.
 */
#include "onewire/session.h"

#include <gtest/gtest.h>

#include "adapter/results.h"
#include "adapter/tmex.h"
#include "support/fake_port.h"

namespace kv517::onewire {
namespace {

using test::fakePort;
using test::kFakePortType;
using Op = test::PortOp;
namespace result = kv517::adapter::result;

// Two distinct codes, so successive selections can be told apart in the fake's record.
constexpr RomCode kSensorA{0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
constexpr RomCode kSensorB{0x10, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0xFF};

TEST(DMLEstablishSession, OpensAndSetsUpASession) {
    const test::ScopedFakePort fake;
    std::uint8_t code = 99;
    std::int32_t handle = -1;
    DMLEstablishSession(0, kFakePortType, code, handle);
    EXPECT_EQ(code, kSessionOk);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(fakePort().log, std::vector<Op>{Op::Setup});
    EXPECT_EQ(TMEndSession(handle), result::kOk);
}

// 120 + 0x10000 keeps 120 in its low 16 bits, so the fake type is still found.
TEST(DMLEstablishSession, PortTypeIsNarrowedTo16Bits) {
    const test::ScopedFakePort fake;
    std::uint8_t code = 99;
    std::int32_t handle = -1;
    DMLEstablishSession(0, kFakePortType + 0x10000, code, handle);
    EXPECT_EQ(code, kSessionOk);
    EXPECT_EQ(fakePort().count(Op::Setup), 1);
    TMEndSession(handle);
}

TEST(DMLEstablishSession, RefusedStartGivesCode1WithoutSetup) {
    const test::ScopedFakePort fake;
    fakePort().startResult = result::kPortBusy;
    std::uint8_t code = 99;
    // The handle is preset to 7 to show the start result, kPortBusy, is written over it.
    std::int32_t handle = 7;
    DMLEstablishSession(0, kFakePortType, code, handle);
    EXPECT_EQ(code, kStartFailed);
    EXPECT_EQ(handle, result::kPortBusy);
    EXPECT_TRUE(fakePort().log.empty());
}

class FailedSetup : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(FailedSetup, GivesCode2WithTheSetupResultAndEndsTheSession) {
    const test::ScopedFakePort fake;
    fakePort().results[{Op::Setup, 1}] = GetParam();
    std::uint8_t code = 99;
    std::int32_t handle = 7;
    DMLEstablishSession(0, kFakePortType, code, handle);
    EXPECT_EQ(code, kSetupFailed);
    EXPECT_EQ(handle, GetParam());
    // After a failed Setup the session is ended at once, so no open session is left behind.
    EXPECT_EQ(fakePort().log, (std::vector<Op>{Op::Setup, Op::End}));
}

// Test names allow only letters, digits and underscores, so -32768 is named Minus32768.
INSTANTIATE_TEST_SUITE_P(Results, FailedSetup, ::testing::Values(0, 2, result::kNoAdapter, -32768),
                         [](const auto& info) {
                             const int setup = info.param;
                             return setup < 0 ? "Minus" + std::to_string(-setup)
                                              : std::to_string(setup);
                         });

// A live session on the fake backend for the selection tests.
class DMLSelectChipTest : public ::testing::Test {
  protected:
    // Opens a session per test and clears the log so it holds only selection steps.
    void SetUp() override {
        std::uint8_t code = 99;
        DMLEstablishSession(0, kFakePortType, code, handle_);
        ASSERT_EQ(code, kSessionOk);
        fakePort().log.clear();
    }
    void TearDown() override { TMEndSession(handle_); }

    std::uint8_t select(const RomCode& rom) {
        return DMLSelectChip(handle_, rom, adapterResult_, lastResult_);
    }

    test::ScopedFakePort fake_;
    std::int32_t handle_ = -1;
    // Seeded with 4242 to show a successful selection never writes it.
    std::int32_t adapterResult_ = 4242;  // whatever the caller left there
    std::int32_t lastResult_ = 0;
};

TEST_F(DMLSelectChipTest, SuccessLeavesAdapterResultAlone) {
    EXPECT_EQ(select(kSensorA), kSelected);
    EXPECT_EQ(adapterResult_, 4242);
    EXPECT_EQ(lastResult_, result::kOk);
    EXPECT_EQ(fakePort().log, (std::vector<Op>{Op::Rom, Op::Access}));
}

// Access is skipped once Rom fails, so only Rom is logged.
TEST_F(DMLSelectChipTest, RomFailureGives3WithoutAccess) {
    fakePort().results[{Op::Rom, 1}] = result::kBadArgument;
    EXPECT_EQ(select(kSensorA), kRomFailed);
    EXPECT_EQ(adapterResult_, result::kBadArgument);
    EXPECT_EQ(fakePort().log, std::vector<Op>{Op::Rom});
}

TEST_F(DMLSelectChipTest, AccessFailureGives4) {
    fakePort().results[{Op::Access, 1}] = result::kNoPresence;
    EXPECT_EQ(select(kSensorA), kAccessFailed);
    EXPECT_EQ(adapterResult_, result::kNoPresence);
    EXPECT_EQ(lastResult_, result::kNoPresence);
}

// A thrown fault is turned into kRomFailed with kInternalFault, and Access never runs.
TEST_F(DMLSelectChipTest, FaultInsideRomGives3WithInternalFault) {
    fakePort().throws = {Op::Rom};
    EXPECT_EQ(select(kSensorA), kRomFailed);
    EXPECT_EQ(adapterResult_, result::kInternalFault);
    EXPECT_EQ(fakePort().count(Op::Access), 0);
}

TEST_F(DMLSelectChipTest, EachSelectionAddressesItsOwnCode) {
    ASSERT_EQ(select(kSensorA), kSelected);
    ASSERT_EQ(select(kSensorB), kSelected);
    EXPECT_EQ(fakePort().roms, (std::vector<std::array<std::uint8_t, 8>>{kSensorA, kSensorB}));
    // RomWords must hold the most recent code word by word, not the first one selected.
    for (std::size_t i = 0; i < kSensorB.size(); ++i)
        EXPECT_EQ(RomWords[i], kSensorB[i]) << "word " << i;
}

}  // namespace
}  // namespace kv517::onewire
