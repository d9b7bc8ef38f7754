/*
 * Drives DMLReadTture through a scripted fake port and checks its outputs and the exact order of
 * port operations. A full reading selects the sensor, validates, sends ConvertT and waits, then
 * selects again and reads the nine scratchpad bytes. The fake's tick source makes the wait pass at
 * once. The tests inject a failing result at each step, optionally also failing End, and check the
 * read error code, AdapterResult, the bytes kept so far and that the session ends exactly once.
 * Other tests cover CRC checking over the whole scratchpad and a fault thrown inside Rom.
 */
#include "onewire/read_transaction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include "adapter/results.h"
#include "onewire/session.h"
#include "onewire/ticks.h"
#include "support/fake_port.h"

namespace kv517::onewire {
namespace {

using test::fakePort;
using Op = test::PortOp;
namespace result = kv517::adapter::result;

// The same code must reach both Rom calls, once before ConvertT and once before the scratchpad
// read.
constexpr std::array<std::uint8_t, 8> kSensor{0x28, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
constexpr std::int32_t kCallerValue = 4242;  // AdapterResult as the caller left it

// Every operation of a fully successful reading, in order. The fake touches
// byte by byte, so the seven further scratchpad bytes are seven touches.
const std::vector<Op> kFullReading{
    Op::Rom,    Op::Access, Op::Valid, Op::Touch, Op::Wait,  Op::Valid, Op::Rom,
    Op::Access, Op::Valid,  Op::Touch, Op::Touch, Op::Valid, Op::Touch, Op::Touch,
    Op::Touch,  Op::Touch,  Op::Touch, Op::Touch, Op::Touch, Op::Touch, Op::End};

struct Outcome {
    std::uint8_t msb = 0;
    std::uint8_t lsb = 0;
    std::uint8_t readError = 0;
    std::int32_t adapterResult = kCallerValue;
};

class ReadTransaction : public ::testing::Test {
  protected:
    // A real session on the fake port. The log is cleared afterwards so compared logs start at the
    // transaction.
    void SetUp() override {
        std::uint8_t code = 99;
        DMLEstablishSession(0, test::kFakePortType, code, handle_);
        ASSERT_EQ(code, kSessionOk);
        fakePort().log.clear();
    }

    Outcome read() {
        Outcome out;
        // Preset to 0x5A so an output the transaction forgets to clear or set shows up.
        out.msb = out.lsb = out.readError = 0x5A;  // the transaction must clear these
        DMLReadTture(out.msb, out.lsb, out.readError, out.adapterResult, handle_, kSensor);
        return out;
    }

    test::ScopedFakePort fake_;
    std::int32_t handle_ = -1;
    // Declared after fake_ so the fast tick source is in force for every read.
    ScopedTickSource ticks_ = test::fastTicks();
};

TEST_F(ReadTransaction, SuccessReadsBothBytesAndLeavesAdapterResultAlone) {
    const Outcome out = read();
    EXPECT_EQ(out.readError, kReadOk);
    EXPECT_EQ(out.adapterResult, kCallerValue);
    EXPECT_EQ(out.lsb, 0x91);
    EXPECT_EQ(out.msb, 0x01);
    EXPECT_EQ(fakePort().log, kFullReading);
    // ConvertT 0x44, Read Scratchpad 0xBE, then nine 0xFF read slots for the nine scratchpad
    // bytes.
    EXPECT_EQ(fakePort().sent, (std::vector<std::uint8_t>{0x44, 0xBE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(fakePort().roms, (std::vector<std::array<std::uint8_t, 8>>{kSensor, kSensor}));
}

TEST_F(ReadTransaction, CommandsFailOnlyOnNegativeResults) {
    // Results of 0 and 0x7FFF both count as success for Touch, since only negative ones fail it.
    fakePort().results[{Op::Touch, 1}] = 0;
    fakePort().results[{Op::Touch, 2}] = 0x7FFF;
    EXPECT_EQ(read().readError, kReadOk);
}

TEST_F(ReadTransaction, DataBytesAreTheLowEightBitsOfTheResult) {
    fakePort().scratchpad = test::FakePort::scratchpadOf(0x34, 0x00);
    // Touch 3 is the first data byte: 0x1234 keeps 0x34, and 0x0100 for the MSB keeps 0x00. The
    // scratchpad holds the same two bytes, so the CRC passes only when just the low eight bits are
    // used.
    fakePort().results[{Op::Touch, 3}] = 0x1234;
    fakePort().results[{Op::Touch, 4}] = 0x0100;
    const Outcome out = read();
    EXPECT_EQ(out.readError, kReadOk);
    EXPECT_EQ(out.lsb, 0x34);
    EXPECT_EQ(out.msb, 0x00);
}

// One failing operation, named by its kind and by which call of that kind.
struct Failure {
    const char* name;
    Op op;
    int call;
    std::int16_t result;
    std::uint8_t readError;
    std::uint8_t msb;
    std::uint8_t lsb;
};

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.name; }

// Touch 1 is ConvertT, 2 is Read Scratchpad, and 3 through 11 are the nine data bytes. A byte read
// before the failure is kept, e.g. LSB 0x91 once Touch 3 succeeded. For Rom, 0 counts as failure,
// unlike for Touch.
const Failure kFailures[] = {
    {"FirstRom", Op::Rom, 1, result::kBadArgument, 3, 0, 0},
    {"FirstAccess", Op::Access, 1, result::kNoPresence, 4, 0, 0},
    {"ValidAfterSelect", Op::Valid, 1, 0, 14, 0, 0},
    {"ConvertT", Op::Touch, 1, result::kEchoMismatch, 5, 0, 0},
    {"ValidAfterWait", Op::Valid, 2, result::kInvalidSession, 46, 0, 0},
    {"SecondRom", Op::Rom, 2, 0, 3, 0, 0},
    {"SecondAccess", Op::Access, 2, result::kBusShorted, 4, 0, 0},
    {"ValidAfterReselect", Op::Valid, 3, 2, 62, 0, 0},
    {"ReadScratchpad", Op::Touch, 2, result::kTimeout, 8, 0, 0},
    {"FirstByte", Op::Touch, 3, -1, 9, 0, 0},
    {"ValidBetweenBytes", Op::Valid, 4, result::kNoAdapter, 78, 0, 0x91},
    {"SecondByte", Op::Touch, 4, result::kPortLost, 10, 0, 0x91},
    {"ThirdByte", Op::Touch, 5, result::kTimeout, 11, 0x01, 0x91},
    {"CrcByte", Op::Touch, 11, result::kPortLost, 11, 0x01, 0x91},
};

// The operations up to and including the failing one, then the session end.
std::vector<Op> opsUntil(Op op, int call) {
    // For Valid call 2 the walk copies Rom, Access, Valid, Touch, Wait, Valid and stops, then End
    // is added. For Touch 11 it copies the whole reading, whose last step is already End.
    std::vector<Op> ops;
    int seen = 0;
    for (Op next : kFullReading) {
        ops.push_back(next);
        if (next == op && ++seen == call) break;
    }
    ops.push_back(Op::End);
    return ops;
}

class FailingStep : public ReadTransaction,
                    public ::testing::WithParamInterface<std::tuple<Failure, std::int16_t>> {};

TEST_P(FailingStep, SkipsTheRestEndsOnceAndReportsTheFirstFailure) {
    const auto& [failure, endResult] = GetParam();
    fakePort().results[{failure.op, failure.call}] = failure.result;
    fakePort().results[{Op::End, 1}] = endResult;

    const Outcome out = read();

    const bool endFailed = endResult != result::kOk;
    // A failing End adds 128 and takes AdapterResult over. FirstAccess with End kPortLost gives 4
    // + 128 = 132 and kPortLost.
    EXPECT_EQ(out.readError, failure.readError + (endFailed ? 128 : 0));
    EXPECT_EQ(out.adapterResult, endFailed ? endResult : failure.result);
    EXPECT_EQ(out.msb, failure.msb);
    EXPECT_EQ(out.lsb, failure.lsb);
    EXPECT_EQ(fakePort().log, opsUntil(failure.op, failure.call));
}

// Each of the 14 failures is combined with three End results. End returning 0 counts as failed,
// just like kPortLost.
INSTANTIATE_TEST_SUITE_P(Steps, FailingStep,
                         ::testing::Combine(::testing::ValuesIn(kFailures),
                                            ::testing::Values(result::kOk, 0, result::kPortLost)),
                         [](const auto& info) {
                             const std::int16_t end = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) +
                                    (end == result::kOk ? ""
                                     : end == 0         ? "_End0"
                                                        : "_EndNegative");
                         });

// Scratchpads that arrive whole: the CRC over all nine bytes decides.
struct Pad {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint8_t readError;
};

void PrintTo(const Pad& pad, std::ostream* os) { *os << pad.name; }

std::vector<std::uint8_t> flipped(std::size_t byte, std::uint8_t bits) {
    auto pad = test::FakePort::scratchpadOf(0x91, 0x01);
    pad[byte] ^= bits;
    return pad;
}

// With the default two temperature bytes, each flipped bit below breaks the CRC.
const Pad kPads[] = {
    // Match ROM selected nobody: the read slots find the bus idle.
    {"MissingSensorAllOnes", std::vector<std::uint8_t>(9, 0xFF), kScratchpadCrcFailed},
    {"TemperatureBitFlipped", flipped(0, 0x01), kScratchpadCrcFailed},
    {"ConfigurationBitFlipped", flipped(4, 0x20), kScratchpadCrcFailed},
    {"CrcBitFlipped", flipped(8, 0x80), kScratchpadCrcFailed},
    // A bus held low reads all zeros, whose CRC is 0 as well: the CRC check
    // alone lets them through (the reserved bytes of a real scratchpad are
    // never zero, and the reset before the read would have seen a short).
    {"AllZerosPassTheirCrc", std::vector<std::uint8_t>(9, 0x00), kReadOk},
};

class ScratchpadCheck : public ReadTransaction,
                        public ::testing::WithParamInterface<std::tuple<Pad, std::int16_t>> {};

// Bytes are read and the session ended before the CRC is judged. So the log is always the full
// reading, and the raw bytes are reported even when the CRC fails.
TEST_P(ScratchpadCheck, CrcOverAllNineBytesDecidesAfterEveryStep) {
    const auto& [pad, endResult] = GetParam();
    fakePort().scratchpad = pad.bytes;
    fakePort().results[{Op::End, 1}] = endResult;

    const Outcome out = read();

    const bool endFailed = endResult != result::kOk;
    EXPECT_EQ(out.readError, pad.readError + (endFailed ? 128 : 0));
    // AdapterResult goes to kScratchpadCrc only for a CRC failure with a good End. A failed End
    // overrides it, and success leaves the caller's value.
    EXPECT_EQ(out.adapterResult, endFailed                  ? endResult
                                 : pad.readError == kReadOk ? kCallerValue
                                                            : result::kScratchpadCrc);
    EXPECT_EQ(out.lsb, pad.bytes[0]);
    EXPECT_EQ(out.msb, pad.bytes[1]);
    EXPECT_EQ(fakePort().log, kFullReading);
}

INSTANTIATE_TEST_SUITE_P(Pads, ScratchpadCheck,
                         ::testing::Combine(::testing::ValuesIn(kPads),
                                            ::testing::Values(result::kOk, result::kPortLost)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == result::kOk ? "" : "_EndFails");
                         });

// A reading that failed only at End still delivers its bytes, with error 128 alone.
TEST_F(ReadTransaction, OnlyTheEndFailingKeepsTheReading) {
    fakePort().results[{Op::End, 1}] = result::kPortLost;
    const Outcome out = read();
    EXPECT_EQ(out.readError, 128);
    EXPECT_EQ(out.adapterResult, result::kPortLost);
    EXPECT_EQ(out.lsb, 0x91);
    EXPECT_EQ(out.msb, 0x01);
    EXPECT_EQ(fakePort().log, kFullReading);
}

TEST_F(ReadTransaction, FaultInsideRomIsReportedAsRomFailure) {
    // An exception thrown from Rom is caught, reported as error 3 with kInternalFault, and the
    // session still ends.
    fakePort().throws = {Op::Rom};
    const Outcome out = read();
    EXPECT_EQ(out.readError, 3);
    EXPECT_EQ(out.adapterResult, result::kInternalFault);
    EXPECT_EQ(fakePort().log, (std::vector<Op>{Op::Rom, Op::End}));
}

}  // namespace
}  // namespace kv517::onewire
