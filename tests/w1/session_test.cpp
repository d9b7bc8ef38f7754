// Port type 7 end to end against the fake kernel: the program's own session
// and read routines, the messages they put on the connector, and the result
// each kind of trouble gives.

#include "onewire/session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <set>

#include "adapter/results.h"
#include "adapter/tmex.h"
#include "kernel_bus.h"
#include "onewire/read_transaction.h"
#include "support/case_name.h"
#include "support/collected_diagnostics.h"

namespace r = kv517::adapter::result;
namespace nl = kv517::w1::netlink;
using kv517::test::KernelBus;
using kv517::test::kUntouched;
using kv517::test::Reading;

TEST(W1Backend, WorkedReadingsOfBothFamilies) {
    KernelBus k;
    kv517::test::expectRawReadings(k);
}

// The kernel holds the bus for one message at a time, so a selection is one
// message: reset and Match ROM with nothing in between.
TEST(W1Backend, SelectionIsOneMessageAndEveryByteOneMore) {
    KernelBus k;
    ASSERT_EQ(k.read(k.b20Rom).readError, 0);
    std::vector<std::uint8_t> match{0x55};
    match.insert(match.end(), k.b20Rom.begin(), k.b20Rom.end());
    const std::vector<nl::Command> select{{nl::Cmd::Reset, {}}, {nl::Cmd::Touch, match}};
    const auto log = k.kernel.commandLog();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], select);
    EXPECT_EQ(log[1], (std::vector<nl::Command>{{nl::Cmd::Touch, {0x44}}}));
    EXPECT_EQ(log[2], select);
    EXPECT_EQ(log[3], (std::vector<nl::Command>{{nl::Cmd::Touch, {0xBE}}}));
    for (std::size_t i = 4; i < log.size(); ++i)
        EXPECT_EQ(log[i], (std::vector<nl::Command>{{nl::Cmd::Touch, {0xFF}}})) << i;
}

struct FaultCase {
    const char* name;
    std::function<void(KernelBus&)> fault;
    bool afterSetup;  // switched on once the session is set up
    std::uint8_t sessionCode;
    std::int32_t handle;  // on a failed session
    std::uint8_t readError;
    std::int32_t adapterResult;
    std::string cause;  // the line on standard error, if any
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class W1BackendFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(W1BackendFault, GivesItsResult) {
    const FaultCase& c = GetParam();
    KernelBus k;
    if (!c.afterSetup) c.fault(k);
    kv517::test::CollectedDiagnostics diagnostics;
    const Reading got = k.read(k.b20Rom, [&] {
        if (c.afterSetup) c.fault(k);
    });
    EXPECT_EQ(got.sessionCode, c.sessionCode);
    if (c.sessionCode != 0) {
        EXPECT_EQ(got.handle, c.handle);
    } else {
        EXPECT_EQ(got.readError, c.readError);
        EXPECT_EQ(got.adapterResult, c.adapterResult);
    }
    EXPECT_EQ(diagnostics.take(),
              c.cause.empty() ? "" : "kv517: w1_bus_master1: " + c.cause + "\n");
    EXPECT_EQ(kv517::adapter::openSessionCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, W1BackendFault,
    ::testing::Values(
        FaultCase{"NoSuchMaster",
                  [](KernelBus& k) {
                      k.kernel.setMasters({3, 2});
                  },
                  false, 2, r::kNoSuchPort, 0, 0,
                  "no such bus master (the kernel has w1_bus_master3, w1_bus_master2)"},
        FaultCase{"NoMasterAtAll", [](KernelBus& k) { k.kernel.setMasters({}); }, false, 2,
                  r::kNoSuchPort, 0, 0, "no such bus master (the kernel has none)"},
        FaultCase{"ConnectorSilent", [](KernelBus& k) { k.kernel.setSilent(true); }, false, 2,
                  r::kTimeout, 0, 0,
                  "the kernel's 1-Wire connector did not answer (is the module wire loaded?)"},
        FaultCase{"EmptyBus",
                  [](KernelBus& k) { k.kernel.withBus([](auto& b) { b.detachAll(); }); }, false, 0,
                  0, 4, r::kNoPresence, ""},
        FaultCase{"ShortedBus",
                  [](KernelBus& k) { k.kernel.withBus([](auto& b) { b.setShorted(true); }); },
                  false, 0, 0, 4, r::kBusShorted, ""},
        FaultCase{"GarbledEcho", [](KernelBus& k) { k.kernel.setTouchXor(0x01); }, false, 0, 0, 4,
                  r::kEchoMismatch, ""},
        FaultCase{"CommandRefused", [](KernelBus& k) { k.kernel.setCommandStatus(EINVAL); }, false,
                  0, 0, 4, r::kKernelRefused, ""},
        FaultCase{"MasterUnplugged", [](KernelBus& k) { k.kernel.setMasters({}); }, true, 0, 0, 4,
                  r::kPortLost, ""},
        FaultCase{"KernelStopsAnswering", [](KernelBus& k) { k.kernel.setSilent(true); }, true, 0,
                  0, 4, r::kTimeout, ""}),
    kv517::test::CaseName());

struct SearchCase {
    const char* name;
    int message;  // the search runs before this master command message
    std::uint8_t readError;
    std::int32_t adapterResult;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class W1BackendSearch : public ::testing::TestWithParam<SearchCase> {};

// Messages of a reading: 1 selection, 2 Convert T, 3 selection again,
// 4 Read Scratchpad, 5 and on the data bytes. A search before a selection
// does no harm; after one, the next byte may reach another sensor or none.
TEST_P(W1BackendSearch, BetweenTwoCommandsFailsTheStepAfterIt) {
    const SearchCase& c = GetParam();
    KernelBus k;
    k.setRaw(false, 0x00, 0x32);
    k.kernel.searchBeforeMessage(c.message);
    const Reading got = k.read(k.s20Rom);
    EXPECT_EQ(k.kernel.searchCount(), 1u);
    EXPECT_EQ(got.readError, c.readError);
    EXPECT_EQ(got.adapterResult, c.adapterResult);
    if (c.readError == 0) {
        EXPECT_EQ(got.lsb, 0x32);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, W1BackendSearch,
    ::testing::Values(SearchCase{"BeforeTheSelection", 1, 0, kUntouched},
                      SearchCase{"BeforeConvertT", 2, 5, r::kBusSearched},
                      SearchCase{"DuringTheWait", 3, 0, kUntouched},
                      SearchCase{"BeforeReadScratchpad", 4, 8, r::kBusSearched},
                      SearchCase{"BeforeTheFirstByte", 5, 9, r::kBusSearched},
                      SearchCase{"BeforeTheSecondByte", 6, 10, r::kBusSearched}),
    kv517::test::CaseName());

// Where the search count cannot be read, nothing tells a reading that the
// kernel searched between two of its messages: both sensors still read, yet
// a search just before Read Scratchpad goes unnoticed: the scratchpad read
// is that of the sensor the search ended on, the DS18B20, which was never
// told to convert and still holds its power-on 85 degC, with a good CRC.
TEST(W1Backend, WithTheSearchCountHiddenASearchGoesUnnoticed) {
    {
        KernelBus k;
        k.kernel.setSearchCountHidden(true);
        ASSERT_EQ(k.kernel.visibleSearchCount(), std::nullopt);
        kv517::test::expectRawReadings(k);
    }
    KernelBus k;
    k.kernel.setSearchCountHidden(true);
    k.kernel.searchBeforeMessage(4);
    const Reading got = k.read(k.s20Rom);
    EXPECT_EQ(k.kernel.searchCount(), 1u);
    EXPECT_EQ(got.readError, 0);
    EXPECT_EQ(got.adapterResult, kUntouched);
    EXPECT_EQ(got.msb, 0x05);
    EXPECT_EQ(got.lsb, 0x50);
}

// The DS2490 driver reports presence on every reset, and touches cannot tell
// a missing device: an empty bus passes the selection and reads all ones,
// which the scratchpad's CRC-8 refuses.
TEST(W1Backend, Ds2490OnAnEmptyBusFailsTheScratchpadCrc) {
    KernelBus k;
    k.kernel.setAlwaysPresence(true);
    k.kernel.withBus([](auto& b) { b.detachAll(); });
    const Reading got = k.read(k.b20Rom);
    EXPECT_EQ(got.sessionCode, 0);
    EXPECT_EQ(got.readError, 12);
    EXPECT_EQ(got.adapterResult, r::kScratchpadCrc);
}

struct BusSearchCase {
    const char* name;
    std::function<void(KernelBus&)> arrange;
    std::int16_t result;     // what TMSearch returns
    bool bothSensors;        // the two sensors are what it found
    const char* causeLines;  // what it said about codes it dropped
};

void PrintTo(const BusSearchCase& c, std::ostream* os) { *os << c.name; }

class W1BackendBusSearch : public ::testing::TestWithParam<BusSearchCase> {};

// The kernel walks the bus for one SEARCH command and lists what it met.
TEST_P(W1BackendBusSearch, ListsTheGoodCodes) {
    const BusSearchCase& c = GetParam();
    KernelBus k;
    c.arrange(k);
    kv517::test::CollectedDiagnostics diagnostics;
    const std::int32_t session = TMExtendedStartSession(1, KernelBus::kType, nullptr);
    ASSERT_GT(session, 0);
    ASSERT_EQ(TMSetup(session), 1);
    std::array<kv517::RomCode, 4> found{};
    EXPECT_EQ(TMSearch(session, found.data(), 4), c.result);
    if (c.bothSensors) {
        EXPECT_EQ(std::set<kv517::RomCode>(found.begin(), found.begin() + 2),
                  (std::set<kv517::RomCode>{k.b20Rom, k.s20Rom}));
    }
    EXPECT_EQ(diagnostics.take(), c.causeLines);
    const std::vector<nl::Command> search{{nl::Cmd::Search, {}}};
    EXPECT_EQ(k.kernel.commandLog(), std::vector<std::vector<nl::Command>>{search});
    EXPECT_EQ(TMEndSession(session), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buses, W1BackendBusSearch,
    ::testing::Values(
        BusSearchCase{"BothSensors", [](KernelBus&) {}, 2, true, ""},
        BusSearchCase{"EmptyBus",
                      [](KernelBus& k) { k.kernel.withBus([](auto& b) { b.detachAll(); }); }, 0,
                      false, ""},
        BusSearchCase{"CorruptRomCrcLeftOut",
                      [](KernelBus& k) {
                          auto rom = kv517::bus::makeRom(kv517::kFamilyDs18b20, 0x1234'5678u);
                          rom[7] ^= 0x5A;
                          k.kernel.withBus([&](auto& b) {
                              b.attach(std::make_shared<kv517::bus::Ds18b20>(rom));
                          });
                      },
                      2, true,
                      "kv517: bus search: 1 ROM code failed the CRC check and was left out "
                      "(noise on the bus?)\n"},
        BusSearchCase{"ErrorStatus", [](KernelBus& k) { k.kernel.setCommandStatus(EINVAL); },
                      r::kKernelRefused, false, ""}),
    kv517::test::CaseName());

TEST(W1Backend, PortZeroAndTrafficBeforeSetupAreRefused) {
    KernelBus k;
    kv517::test::CollectedDiagnostics diagnostics;
    EXPECT_EQ(TMExtendedStartSession(0, KernelBus::kType, nullptr), r::kNoSuchPort);
    EXPECT_EQ(diagnostics.take(),
              "kv517: port 0: no such bus master (masters are numbered from 1: w1_bus_master1)\n");

    const std::int32_t session = TMExtendedStartSession(1, KernelBus::kType, nullptr);
    ASSERT_GT(session, 0);
    EXPECT_EQ(TMTouchByte(session, 0x44), r::kNotSetUp);
    EXPECT_EQ(TMValidSession(session), 1);
    EXPECT_EQ(TMEndSession(session), 1);
    EXPECT_EQ(TMEndSession(session), r::kInvalidSession);
    EXPECT_TRUE(k.kernel.commandLog().empty());
}
