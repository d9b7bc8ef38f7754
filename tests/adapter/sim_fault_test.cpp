// Fault injection and call counters of the simulated bus.

#include <gtest/gtest.h>

#include "adapter/bus/ds18x20.h"
#include "adapter/results.h"
#include "sim_fixture.h"
#include "support/case_name.h"

namespace kv517::test {
namespace {

namespace result = adapter::result;
using sim::Op;

// A code of the DS18B20 family with serial 9; the demo port answers any code of that family, so
// reads of it succeed end to end.
const kv517::RomCode kRom = bus::makeRom(kv517::kFamilyDs18b20, 9);

// Maps an operation to the trace field of its first call in readSensor: Valid to the check after
// Convert T, and TouchByte to the convert byte, since that is the first TouchByte made. Search has
// no field and gives 0.
std::int32_t resultOf(const ReadTrace& trace, Op op) {
    switch (op) {
        case Op::StartSession:
            return trace.start;
        case Op::Setup:
            return trace.setup;
        case Op::Valid:
            return trace.validAfterConvert;
        case Op::Rom:
            return trace.rom;
        case Op::Access:
            return trace.access;
        case Op::TouchByte:
            return trace.convert;
        case Op::EndSession:
            return trace.end;
        case Op::Search:
            break;  // a read does not search
    }
    return 0;
}

struct FaultCase {
    const char* name;
    Op op;
    std::int32_t result;
};

class InjectedFault : public SimTest, public ::testing::WithParamInterface<FaultCase> {};

// An injection with no count and no repeat mode hits the first call of the operation, and that
// result is read back from the trace.
TEST_P(InjectedFault, FirstCallGivesTheChosenResult) {
    const FaultCase& c = GetParam();
    sim::failCall(c.op, c.result);
    const ReadTrace trace = readSensor(sim::kDemoPort, kRom);
    EXPECT_EQ(resultOf(trace, c.op), c.result);
}

// Injected values need not be error codes: 0, 2 and -1 must come back unchanged, just as a named
// result does.
INSTANTIATE_TEST_SUITE_P(
    Operations, InjectedFault,
    ::testing::Values(FaultCase{"StartSession", Op::StartSession, result::kPortBusy},
                      FaultCase{"Setup", Op::Setup, 0}, FaultCase{"Valid", Op::Valid, 2},
                      FaultCase{"Rom", Op::Rom, -1},
                      FaultCase{"Access", Op::Access, result::kNoPresence},
                      FaultCase{"TouchByte", Op::TouchByte, result::kTimeout},
                      FaultCase{"EndSession", Op::EndSession, result::kPortLost}),
    kv517::test::CaseName());

TEST_F(SimTest, OnceHitsOnlyTheNthCallFromThenOnHitsEveryLaterOne) {
    // Access call 2 is the second select of the read. TouchByte call 3 is the first scratchpad
    // slot, since the convert and read-command bytes are calls 1 and 2, so all nine slots fail. In
    // the next read the counts go on: Access call 3 is clean, while TouchByte call 12 and later
    // still fail.
    sim::failCall(Op::Access, result::kNoPresence, 2, sim::Repeat::Once);
    sim::failCall(Op::TouchByte, result::kTimeout, 3, sim::Repeat::FromThenOn);
    const ReadTrace trace = readSensor(sim::kDemoPort, kRom);
    EXPECT_EQ(trace.access, result::kOk);
    EXPECT_EQ(trace.secondAccess, result::kNoPresence);
    EXPECT_GE(trace.convert, 0);
    EXPECT_GE(trace.readCommand, 0);
    for (std::int16_t byte : trace.scratchpad) EXPECT_EQ(byte, result::kTimeout);

    const ReadTrace next = readSensor(sim::kDemoPort, kRom);
    EXPECT_EQ(next.access, result::kOk) << "a Once fault is used up";
    EXPECT_EQ(next.convert, result::kTimeout);
}

// The second failCall replaces the first for Setup instead of waiting behind it.
TEST_F(SimTest, LaterInjectionForTheSameCallWins) {
    sim::failCall(Op::Setup, result::kNoAdapter);
    sim::failCall(Op::Setup, result::kTimeout);
    EXPECT_EQ(readSensor(sim::kDemoPort, kRom).setup, result::kTimeout);
}

TEST_F(SimTest, RomFaultIsRaisedOnTheChosenCall) {
    // The throw leaves TMRom as an exception rather than a result, and only the second call
    // throws; the third succeeds and the session still ends normally.
    sim::throwInRom(2);
    const std::int32_t handle = TMExtendedStartSession(sim::kDemoPort, sim::kType, nullptr);
    std::array<std::uint8_t, adapter::kStateBufferSize> state{};
    std::array<std::uint16_t, 8> words{0x28};
    EXPECT_EQ(TMRom(handle, state.data(), words.data()), result::kOk);
    EXPECT_THROW(TMRom(handle, state.data(), words.data()), std::runtime_error);
    EXPECT_EQ(TMRom(handle, state.data(), words.data()), result::kOk);
    EXPECT_EQ(TMEndSession(handle), result::kOk);
}

TEST_F(SimTest, CountsEveryCallOfAWholeRead) {
    readSensor(sim::kDemoPort, kRom);
    EXPECT_EQ(sim::callCount(Op::StartSession), 1);
    EXPECT_EQ(sim::callCount(Op::Setup), 1);
    EXPECT_EQ(sim::callCount(Op::Rom), 1);
    EXPECT_EQ(sim::callCount(Op::Access), 2);
    EXPECT_EQ(sim::callCount(Op::Valid), 1);
    // One convert byte, one read command and nine scratchpad slots.
    EXPECT_EQ(sim::callCount(Op::TouchByte), 11);
    EXPECT_EQ(sim::callCount(Op::EndSession), 1);
}

// The fault, counters, attached device, shorted flag and open session of the first scope must all
// be gone when it ends, while the bus objects themselves stay at the same address.
TEST(ScopedSimulation, UndoesFaultsCountersSessionsAndBusesWhenItGoes) {
    bus::Bus* demoBus = nullptr;
    std::int32_t left = 0;
    {
        const sim::ScopedSimulation simulation;
        sim::failCall(Op::Setup, result::kNoAdapter, 1, sim::Repeat::FromThenOn);
        sim::bus(20).attach(std::make_shared<bus::Ds18b20>(kRom));
        sim::bus(sim::kDemoPort).setShorted(true);
        demoBus = &sim::bus(sim::kDemoPort);
        left = TMExtendedStartSession(20, sim::kType, nullptr);
        ASSERT_GE(left, 1);
    }
    EXPECT_EQ(sim::callCount(Op::StartSession), 0);
    EXPECT_TRUE(sim::bus(20).devices().empty());
    EXPECT_FALSE(sim::bus(sim::kDemoPort).shorted());
    EXPECT_EQ(&sim::bus(sim::kDemoPort), demoBus) << "buses live for the run";
    EXPECT_NE(sim::demoPopulation(sim::kDemoPort), nullptr);
    // The demo port keeps its built-in population after a reset; test ports have none.
    EXPECT_EQ(sim::demoPopulation(sim::kFirstTestPort), nullptr);

    const sim::ScopedSimulation next;
    // A handle from an earlier simulation is not valid in the next one.
    EXPECT_EQ(TMValidSession(left), result::kInvalidSession);
    const ReadTrace trace = readSensor(sim::kDemoPort, kRom);
    EXPECT_EQ(trace.setup, result::kOk) << "the injected fault went with its simulation";
    EXPECT_EQ(trace.access, result::kOk);
}

}  // namespace
}  // namespace kv517::test
