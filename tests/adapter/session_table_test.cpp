// The library core: starting sessions, handles, busy ports, the state buffer
// and the guard around backends.

#include "adapter/session_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "adapter/results.h"
#include "sim_fixture.h"
#include "support/case_name.h"
#include "support/fake_port.h"

namespace kv517::test {
namespace {

namespace result = adapter::result;

// One refused start: the adapter type and port passed in, and the result TMExtendedStartSession
// must return instead of a handle.
struct StartCase {
    const char* name;
    std::int16_t type;
    std::int32_t port;
    std::int32_t expected;
};

class StartSession : public SimTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartSession, FailsWithTheCauseAndOpensNothing) {
    const StartCase& c = GetParam();
    // The options argument is null in every case; the second check shows that a refused start
    // leaves no entry in the session table.
    EXPECT_EQ(TMExtendedStartSession(c.port, c.type, nullptr), c.expected);
    EXPECT_EQ(adapter::openSessionCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartSession,
    ::testing::Values(StartCase{"TypeZero", 0, 0, result::kNoSuchPortType},
                      StartCase{"UnknownType", 1, 0, result::kNoSuchPortType},
                      StartCase{"NegativeType", -99, 0, result::kNoSuchPortType},
                      StartCase{"SimNoAdapter", sim::kType, sim::kNoAdapterPort,
                                result::kNoSuchPort},
                      StartCase{"SimGapInPorts", sim::kType, 9, result::kNoSuchPort},
                      StartCase{"SimPortTooHigh", sim::kType, 100, result::kNoSuchPort},
                      StartCase{"SimNegativePort", sim::kType, -1, result::kNoSuchPort}),
    kv517::test::CaseName());

// Ending a session does not free its number: the second handle must be larger than the first, even
// though the first was ended before the second start.
TEST_F(SimTest, HandlesCountUpAndAreNeverReused) {
    const std::int32_t first = TMExtendedStartSession(sim::kDemoPort, sim::kType, nullptr);
    ASSERT_GE(first, 1);
    ASSERT_EQ(TMEndSession(first), result::kOk);
    const std::int32_t second = TMExtendedStartSession(sim::kDemoPort, sim::kType, nullptr);
    EXPECT_GT(second, first);
    EXPECT_EQ(TMEndSession(second), result::kOk);
}

// Busy is per port, not per type: port 11 opens while 10 is held, and 10 opens again once its
// holder has ended.
TEST_F(SimTest, PortHeldByAnOpenSessionIsBusyUntilItEnds) {
    const std::int32_t held = TMExtendedStartSession(10, sim::kType, nullptr);
    ASSERT_GE(held, 1);
    EXPECT_EQ(TMExtendedStartSession(10, sim::kType, nullptr), result::kPortBusy);
    const std::int32_t other = TMExtendedStartSession(11, sim::kType, nullptr);
    EXPECT_GE(other, 1);
    EXPECT_EQ(TMEndSession(held), result::kOk);
    const std::int32_t again = TMExtendedStartSession(10, sim::kType, nullptr);
    EXPECT_GE(again, 1);
    TMEndSession(other);
    TMEndSession(again);
}

TEST_F(SimTest, FailedEndStillFreesThePortAndTheHandle) {
    // The simulated backend fails its first EndSession with kPortLost; TMEndSession passes that
    // result on, but the table still drops the session, so the same port opens again.
    sim::failCall(sim::Op::EndSession, result::kPortLost);
    const std::int32_t handle = TMExtendedStartSession(10, sim::kType, nullptr);
    ASSERT_GE(handle, 1);
    EXPECT_EQ(TMEndSession(handle), result::kPortLost);
    EXPECT_EQ(adapter::openSessionCount(), 0u);
    EXPECT_EQ(TMValidSession(handle), result::kInvalidSession);
    const std::int32_t again = TMExtendedStartSession(10, sim::kType, nullptr);
    EXPECT_GE(again, 1);
    EXPECT_EQ(TMEndSession(again), result::kOk);
}

TEST_F(SimTest, EveryOperationRefusesAHandleThatIsNotOpen) {
    const std::int32_t ended = TMExtendedStartSession(10, sim::kType, nullptr);
    ASSERT_EQ(TMEndSession(ended), result::kOk);
    std::array<std::uint8_t, adapter::kStateBufferSize> state{};
    // Only the first word is set and the rest are zero; the values do not matter, since each call
    // must be refused before the handle reaches a backend.
    std::array<std::uint16_t, 8> words{0x28};
    // A handle that was valid and has ended, zero, a negative number and one never issued.
    for (std::int32_t handle : {ended, 0, -1, 123456}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(TMSetup(handle), result::kInvalidSession);
        EXPECT_EQ(TMValidSession(handle), result::kInvalidSession);
        EXPECT_EQ(TMRom(handle, state.data(), words.data()), result::kInvalidSession);
        EXPECT_EQ(TMAccess(handle, state.data()), result::kInvalidSession);
        EXPECT_EQ(TMTouchByte(handle, 0xFF), result::kInvalidSession);
        EXPECT_EQ(TMEndSession(handle), result::kInvalidSession);
    }
    // Only the genuine end at the top reached the backend; none of the refused TMEndSession calls
    // did.
    EXPECT_EQ(sim::callCount(sim::Op::EndSession), 1);
}

// Fixture with an open, set-up session on port 10 and two sensors with serials 1 and 2 on that
// bus, so a test can see which one an Access selected.
class StateBuffer : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        handle = TMExtendedStartSession(10, sim::kType, nullptr);
        // A fatal failure here skips the test body, and TearDown still ends whatever handle was
        // stored.
        ASSERT_GE(handle, 1);
        ASSERT_EQ(TMSetup(handle), result::kOk);
        sim::bus(10).attach(sensorA);
        sim::bus(10).attach(sensorB);
    }
    void TearDown() override {
        TMEndSession(handle);
        SimTest::TearDown();
    }
    // Widens each ROM byte into its own 16-bit word, the form TMRom takes.
    static std::array<std::uint16_t, 8> words(const kv517::RomCode& rom) {
        std::array<std::uint16_t, 8> w{};
        for (std::size_t i = 0; i < 8; ++i) w[i] = rom[i];
        return w;
    }

    std::int32_t handle = 0;
    std::array<std::uint8_t, adapter::kStateBufferSize> state{};
    std::shared_ptr<bus::Ds18b20> sensorA = std::make_shared<bus::Ds18b20>(bus::makeRom(0x28, 1));
    std::shared_ptr<bus::Ds18b20> sensorB = std::make_shared<bus::Ds18b20>(bus::makeRom(0x28, 2));
};

TEST_F(StateBuffer, AccessNeedsARomTakenIntoTheBuffer) {
    auto w = words(sensorA->rom());
    // The buffer starts zeroed and no TMRom has filled it yet, so Access has no code to address
    // and gets the same result as a null buffer.
    EXPECT_EQ(TMAccess(handle, state.data()), result::kBadArgument);
    EXPECT_EQ(TMAccess(handle, nullptr), result::kBadArgument);
    EXPECT_EQ(TMRom(handle, nullptr, w.data()), result::kBadArgument);
    EXPECT_EQ(TMRom(handle, state.data(), nullptr), result::kBadArgument);
    // All four refusals come from the adapter layer; none reached the simulated Access.
    EXPECT_EQ(sim::callCount(sim::Op::Access), 0);
}

TEST_F(StateBuffer, AccessAddressesTheLastRomTakenAndOnlyItsLowBytesCount) {
    auto wa = words(sensorA->rom());
    // Putting 0xAB in the high byte of every word must not change which device is selected.
    for (auto& word : wa) word |= 0xAB00;
    ASSERT_EQ(TMRom(handle, state.data(), wa.data()), result::kOk);
    ASSERT_EQ(TMAccess(handle, state.data()), result::kOk);
    EXPECT_TRUE(sensorA->selected());

    // A refused or faulting TMRom leaves the earlier code in the buffer.
    auto wb = words(sensorB->rom());
    // Rom calls are counted per simulation: the TMRom above was call 1, so call 2 returns
    // kBadArgument, call 3 throws, and the call near the end is call 4 and gets through.
    sim::failCall(sim::Op::Rom, result::kBadArgument, 2);
    sim::throwInRom(3);
    EXPECT_EQ(TMRom(handle, state.data(), wb.data()), result::kBadArgument);
    EXPECT_THROW(TMRom(handle, state.data(), wb.data()), std::runtime_error);
    ASSERT_EQ(TMAccess(handle, state.data()), result::kOk);
    EXPECT_TRUE(sensorA->selected());
    EXPECT_FALSE(sensorB->selected());

    ASSERT_EQ(TMRom(handle, state.data(), wb.data()), result::kOk);
    ASSERT_EQ(TMAccess(handle, state.data()), result::kOk);
    EXPECT_TRUE(sensorB->selected());
}

// Runs without the simulation fixture, on a fake port type that records the bytes it is sent and
// can be told to throw from chosen operations.
TEST(Backend, FaultsInsideOperationsBecomeResultsAndEndStillFrees) {
    const ScopedFakePort fake;
    const std::int32_t handle = TMExtendedStartSession(0, kFakePortType, nullptr);
    ASSERT_GE(handle, 1);
    // 0x1BE is wider than a byte; only 0xBE is sent and echoed. Likewise -1 goes out as 0xFF.
    EXPECT_EQ(TMTouchByte(handle, 0x1BE), 0xBE);
    TMTouchByte(handle, -1);
    EXPECT_EQ(fakePort().sent, (std::vector<std::uint8_t>{0xBE, 0xFF}))
        << "only the low eight bits reach the bus";

    std::array<std::uint8_t, adapter::kStateBufferSize> state{};
    std::array<std::uint16_t, 8> words{};
    ASSERT_EQ(TMRom(handle, state.data(), words.data()), result::kOk);
    // From here each listed backend operation throws, and the adapter turns each exception into
    // kInternalFault instead of letting it out.
    fakePort().throws = {PortOp::Setup, PortOp::Valid, PortOp::Access, PortOp::Touch, PortOp::End};
    EXPECT_EQ(TMSetup(handle), result::kInternalFault);
    EXPECT_EQ(TMValidSession(handle), result::kInternalFault);
    EXPECT_EQ(TMAccess(handle, state.data()), result::kInternalFault);
    EXPECT_EQ(TMTouchByte(handle, 0x44), result::kInternalFault);
    EXPECT_EQ(TMEndSession(handle), result::kInternalFault);
    // The throwing End was still called exactly once, and the session was dropped anyway: the next
    // start succeeds with a higher handle.
    EXPECT_EQ(fakePort().count(PortOp::End), 1);
    fakePort().throws.clear();
    const std::int32_t again = TMExtendedStartSession(0, kFakePortType, nullptr);
    EXPECT_GT(again, handle);
    EXPECT_EQ(TMEndSession(again), result::kOk);
}

TEST(Backend, ScopedTypeAndDeviceTakeTheirSessionsAndPutBackWhatWasThere) {
    // Outer device setting for the fake type, which the inner one shadows and must restore.
    const adapter::ScopedPortDevice outer(kFakePortType, "/dev/outer");
    std::int32_t left = 0;
    {
        const ScopedFakePort fake;
        const adapter::ScopedPortDevice inner(kFakePortType, "/dev/inner");
        EXPECT_EQ(adapter::portDevice(kFakePortType), "/dev/inner");
        // Left open on purpose, so the end of the fake port's scope can be checked.
        left = TMExtendedStartSession(0, kFakePortType, nullptr);
        ASSERT_GE(left, 1);
    }
    EXPECT_EQ(adapter::portDevice(kFakePortType), "/dev/outer");
    // When ScopedFakePort goes, its session leaves the table without the backend's End being
    // called, and the type is no longer registered, so a start on it fails.
    EXPECT_EQ(TMValidSession(left), result::kInvalidSession) << "dropped without ending";
    EXPECT_EQ(fakePort().count(PortOp::End), 0);
    EXPECT_EQ(TMExtendedStartSession(0, kFakePortType, nullptr), result::kNoSuchPortType);
}

}  // namespace
}  // namespace kv517::test
