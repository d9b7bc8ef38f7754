// Whole readings on the simulated bus: the session, the transaction and the
// decoders together, against sensors and adapter faults of the bus model.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "adapter/bus/ds18x20.h"
#include "adapter/results.h"
#include "adapter/session_table.h"
#include "adapter/sim/sim_control.h"
#include "onewire/decode.h"
#include "onewire/read_transaction.h"
#include "onewire/session.h"
#include "onewire/ticks.h"
#include "support/case_name.h"
#include "support/read_sensor.h"

namespace kv517::onewire {
namespace {

namespace result = kv517::adapter::result;

constexpr std::int32_t kTestPort = kv517::sim::kFirstTestPort;

using test::kUntouched;
using test::Reading;

// A reading on the simulated bus, as the read-out makes it.
Reading readSensor(std::int32_t port, const RomCode& rom) {
    return test::readSensor(kv517::sim::kType, port, rom);
}

class SimReading : public ::testing::Test {
  protected:
    void TearDown() override {
        EXPECT_EQ(kv517::adapter::openSessionCount(), 0u) << "a session was left open";
    }

    kv517::sim::ScopedSimulation simulation_;
    ScopedTickSource ticks_{[t = std::uint32_t{0}]() mutable { return t += 401; }};

    const RomCode b20_ = kv517::bus::makeRom(kFamilyDs18b20, 0x00000A1B2C3D);
    const RomCode s20_ = kv517::bus::makeRom(kFamilyDs18s20, 0x0000004E5F60);
};

TEST_F(SimReading, ReadsEachSensorOfABusByItsOwnCode) {
    auto b20 = std::make_shared<kv517::bus::Ds18b20>(b20_);
    auto s20 = std::make_shared<kv517::bus::Ds18s20>(s20_);
    b20->setCelsius(25.0625);
    s20->setCelsius(-10.5);
    kv517::sim::bus(kTestPort).attach(b20);
    kv517::sim::bus(kTestPort).attach(s20);

    const Reading first = readSensor(kTestPort, b20_);
    ASSERT_EQ(first.readError, kReadOk);
    EXPECT_EQ(first.adapterResult, kUntouched);
    EXPECT_EQ(TtureFromFamily28(first.msb, first.lsb), 25.0625);

    const Reading second = readSensor(kTestPort, s20_);
    ASSERT_EQ(second.readError, kReadOk);
    EXPECT_EQ(TtureFromFamily10(second.msb, second.lsb), -10.5);

    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::EndSession), 2);
    EXPECT_EQ(b20->conversions(), 1);
    EXPECT_EQ(s20->conversions(), 1);
}

// Of two sensors on one bus one is gone: the other's presence pulse lets the
// reading go on, Match ROM selects nobody and the read slots find the bus
// idle, all ones, which would decode as -0.0625 or -0.5 degrees.
TEST_F(SimReading, AMissingSensorFailsTheScratchpadCheck) {
    auto b20 = std::make_shared<kv517::bus::Ds18b20>(b20_);
    auto s20 = std::make_shared<kv517::bus::Ds18s20>(s20_);
    kv517::sim::bus(kTestPort).attach(b20);
    kv517::sim::bus(kTestPort + 1).attach(s20);
    const struct {
        std::int32_t port;
        RomCode missing;
    } cases[] = {{kTestPort, s20_}, {kTestPort + 1, b20_}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "family " << int(c.missing[0]) << " missing");
        const Reading r = readSensor(c.port, c.missing);
        EXPECT_EQ(r.readError, kScratchpadCrcFailed);
        EXPECT_EQ(r.adapterResult, result::kScratchpadCrc);
        EXPECT_EQ(r.lsb, 0xFF);
        EXPECT_EQ(r.msb, 0xFF);
    }
    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::EndSession), 2);
}

TEST_F(SimReading, SensorThatNeverConvertsReadsItsPowerOnValue) {
    const Reading r = readSensor(kv517::sim::kNoConversionPort, b20_);
    ASSERT_EQ(r.readError, kReadOk);
    EXPECT_EQ(TtureFromFamily28(r.msb, r.lsb), 85.0);
}

struct Scenario {
    const char* name;
    std::int32_t port;
    std::uint8_t sessionCode;
    std::int32_t handleOrResult;  // the handle output on a failed session, else AdapterResult
    std::uint8_t readError;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

class SimScenario : public SimReading, public ::testing::WithParamInterface<Scenario> {};

TEST_P(SimScenario, ReportsTheFailingStep) {
    const Scenario& s = GetParam();
    const Reading r = readSensor(s.port, b20_);
    EXPECT_EQ(r.sessionCode, s.sessionCode);
    if (s.sessionCode != kSessionOk) {
        EXPECT_EQ(r.handle, s.handleOrResult);
        return;
    }
    EXPECT_EQ(r.readError, s.readError);
    EXPECT_EQ(r.adapterResult, s.handleOrResult);
    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::EndSession), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SimScenario,
    ::testing::Values(
        Scenario{"NoAdapter", kv517::sim::kNoAdapterPort, kStartFailed, result::kNoSuchPort, 0},
        Scenario{"SetupFails", kv517::sim::kSetupFailsPort, kSetupFailed, result::kNoAdapter, 0},
        Scenario{"EmptyBus", kv517::sim::kEmptyBusPort, kSessionOk, result::kNoPresence, 4},
        Scenario{"ShortedBus", kv517::sim::kShortedBusPort, kSessionOk, result::kBusShorted, 4},
        Scenario{"AdapterLost", kv517::sim::kAdapterLostPort, kSessionOk, result::kPortLost, 46},
        Scenario{"EndFails", kv517::sim::kEndFailsPort, kSessionOk, result::kPortLost, 128},
        Scenario{"Timeout", kv517::sim::kTimeoutPort, kSessionOk, result::kTimeout, 5}),
    kv517::test::CaseName());

TEST_F(SimReading, FailedSetupLeavesThePortFreeForTheNextReading) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(::testing::Message() << "attempt " << attempt);
        const Reading r = readSensor(kv517::sim::kSetupFailsPort, b20_);
        EXPECT_EQ(r.sessionCode, kSetupFailed);
        EXPECT_EQ(r.handle, result::kNoAdapter) << "not busy: the earlier session was ended";
    }
    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::EndSession), 2);
}

TEST_F(SimReading, FaultRaisedInTheSecondRomIsCaught) {
    kv517::sim::throwInRom(2);
    const Reading r = readSensor(kv517::sim::kDemoPort, b20_);
    EXPECT_EQ(r.readError, 3);
    EXPECT_EQ(r.adapterResult, result::kInternalFault);
    EXPECT_EQ(kv517::sim::callCount(kv517::sim::Op::EndSession), 1);
}

}  // namespace
}  // namespace kv517::onewire
