// The bus search: the algorithm over a scripted line, and TMSearch on the
// simulated bus, whose test ports hold what each case attaches.

#include "adapter/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <vector>

#include "adapter/bus/crc8.h"
#include "adapter/bus/demo_population.h"
#include "adapter/bus/ds18x20.h"
#include "adapter/tmex.h"
#include "sim_fixture.h"
#include "support/case_name.h"
#include "support/collected_diagnostics.h"

namespace kv517::test {
namespace {

namespace result = adapter::result;

// A sensor that stops driving the line after a number of single slots, or
// stops answering resets after a number of them: a loose contact.
class FadingSensor : public bus::Device {
  public:
    // With the default of 1000 resets, only the slot limit matters unless a case sets a lower
    // reset count.
    FadingSensor(const RomCode& rom, int slots, int resets = 1000)
        : sensor_(rom), slotsLeft_(slots), resetsLeft_(resets) {}
    bool reset() override {
        sensor_.reset();
        // The inner sensor is reset every time, so its ROM-layer state starts over. Because of the
        // post-decrement, resets = 1 answers only the first reset.
        return resetsLeft_-- > 0;
    }
    // Whole bytes pass straight through and are not counted; only single slots through touchBit
    // use up slotsLeft_.
    std::uint8_t touchByte(std::uint8_t out) override { return sensor_.touchByte(out); }
    // A sensor with no slots left reads 1, the same as a line nobody drives under wired-AND.
    bool touchBit(bool out) override { return slotsLeft_-- > 0 ? sensor_.touchBit(out) : true; }

  private:
    bus::Ds18b20 sensor_;
    int slotsLeft_;
    int resetsLeft_;
};

RomCode b20(std::uint64_t serial) { return bus::makeRom(kFamilyDs18b20, serial); }
RomCode s20(std::uint64_t serial) { return bus::makeRom(kFamilyDs18s20, serial); }

// Codes that agree on their first 40 bits or more in bus order, both families.
std::vector<RomCode> tenWithSharedPrefixes() {
    std::vector<RomCode> roms;
    for (std::uint64_t k = 0; k < 10; ++k) {
        // k changes serial bits 36 to 39, and odd k also flips bit 47; makeRom moves serial bit b
        // to ROM bit b + 8. Codes for k 0 to 6 are DS18B20 and the rest DS18S20.
        const std::uint64_t serial = 0x5A5A5A5A'5AULL ^ (k << 36) ^ ((k & 1) << 47);
        roms.push_back(k < 7 ? b20(serial) : s20(serial));
    }
    return roms;
}

// Search order: bit 0 of the family code decides first.
bool searchOrder(const RomCode& a, const RomCode& b) {
    // Bits are compared in the order the search visits them, byte 0 bit 0 first, and a 0 sorts
    // ahead of a 1.
    for (int i = 0; i < 64; ++i) {
        const int bitA = (a[i / 8] >> (i % 8)) & 1;
        const int bitB = (b[i / 8] >> (i % 8)) & 1;
        if (bitA != bitB) return bitA < bitB;
    }
    return false;
}

struct SearchCase {
    const char* name;
    std::int32_t port;
    std::function<void(bus::Bus&)> populate;
    std::int16_t expected;       // TMSearch's result
    std::vector<RomCode> found;  // the good codes, in any order
};

class BusSearch : public SimTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(BusSearch, FindsEveryGoodCodeInSearchOrder) {
    const SearchCase& c = GetParam();
    // Cases on ports that the simulation fills itself pass no populate.
    if (c.populate) c.populate(sim::bus(c.port));
    const std::int32_t handle = TMExtendedStartSession(c.port, sim::kType, nullptr);
    ASSERT_GE(handle, 1);
    ASSERT_EQ(TMSetup(handle), result::kOk);
    std::vector<RomCode> found(16);
    const std::int16_t n = TMSearch(handle, found.data(), 16);
    EXPECT_EQ(n, c.expected);
    // The order check uses searchOrder, while the set comparison ignores both order and repeats.
    if (n >= 0) {
        found.resize(static_cast<std::size_t>(n));
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), searchOrder));
        EXPECT_EQ(std::set<RomCode>(found.begin(), found.end()),
                  std::set<RomCode>(c.found.begin(), c.found.end()));
    }
    EXPECT_EQ(TMEndSession(handle), result::kOk);
}

void attach(bus::Bus& bus, const std::vector<RomCode>& roms) {
    for (const RomCode& rom : roms) {
        if (rom[0] == kFamilyDs18s20)
            bus.attach(std::make_shared<bus::Ds18s20>(rom));
        else
            bus.attach(std::make_shared<bus::Ds18b20>(rom));
    }
}

const RomCode kOne = b20(0x0517'2480);
const RomCode kOther = s20(0x0517'1820);

INSTANTIATE_TEST_SUITE_P(
    Cases, BusSearch,
    ::testing::Values(
        SearchCase{"OneSensor", 10, [](bus::Bus& b) { attach(b, {kOne}); }, 1, {kOne}},
        SearchCase{"TwoSensors",
                   10,
                   [](bus::Bus& b) {
                       attach(b, {kOne, kOther});
                   },
                   2,
                   {kOne, kOther}},
        SearchCase{"TenWithSharedPrefixes", 10,
                   [](bus::Bus& b) { attach(b, tenWithSharedPrefixes()); }, 10,
                   tenWithSharedPrefixes()},
        SearchCase{"SameSensorTwiceCountsOnce",
                   10,
                   [](bus::Bus& b) {
                       // Two copies of one code drive identically, so the search sees a single
                       // device.
                       attach(b, {kOne, kOne});
                   },
                   1,
                   {kOne}},
        SearchCase{"EmptyBus", 10, nullptr, 0, {}},
        SearchCase{"EmptyBusPort", sim::kEmptyBusPort, nullptr, 0, {}},
        SearchCase{"ShortedBus", sim::kShortedBusPort, nullptr, result::kBusShorted, {}},
        SearchCase{"ShortedWithSensors",
                   10,
                   [](bus::Bus& b) {
                       attach(b, {kOne});
                       // The short is set after attaching, so it wins over sensors that are
                       // present.
                       b.setShorted(true);
                   },
                   result::kBusShorted,
                   {}},
        SearchCase{"SensorFallsSilentInMidPass",
                   10,
                   [](bus::Bus& b) { b.attach(std::make_shared<FadingSensor>(kOne, 100)); },
                   result::kSearchFailed,
                   {}},
        SearchCase{"SecondSensorFallsSilentInItsPass",
                   10,
                   [](bus::Bus& b) {
                       attach(b, {kOne});
                       // The two part ways at bit 8; 200 slots see the first pass
                       // through, the second loses it before the parting.
                       b.attach(std::make_shared<FadingSensor>(b20(0x0517'2481), 200));
                   },
                   result::kSearchFailed,
                   {}},
        SearchCase{"SensorGoneBeforeTheNextPass",
                   10,
                   [](bus::Bus& b) {
                       // Each sensor answers only its first reset, and the case expects the search
                       // to fail rather than return a partial list.
                       b.attach(std::make_shared<FadingSensor>(kOne, 10000, 1));
                       b.attach(std::make_shared<FadingSensor>(kOther, 10000, 1));
                   },
                   result::kSearchFailed,
                   {}},
        SearchCase{"DemoBusFindsItsTwoFixedSensors",
                   sim::kDemoPort,
                   nullptr,
                   2,
                   {bus::DemoPopulation::demoB20Rom(), bus::DemoPopulation::demoS20Rom()}},
        SearchCase{"AdapterThatTimesOut", sim::kTimeoutPort, nullptr, result::kTimeout, {}}),
    kv517::test::CaseName());

// Only the CRC byte of the second code is altered. The search leaves that code out and writes one
// diagnostic line.
TEST_F(SimTest, CodesThatFailTheirCrcAreLeftOutAndSaidSo) {
    RomCode bad = kOther;
    bad[7] ^= 0x01;
    attach(sim::bus(10), {kOne, bad});
    CollectedDiagnostics diagnostics;
    const std::int32_t handle = TMExtendedStartSession(10, sim::kType, nullptr);
    ASSERT_EQ(TMSetup(handle), result::kOk);
    std::array<RomCode, 4> found{};
    // The left-out code is not counted in the result either.
    EXPECT_EQ(TMSearch(handle, found.data(), 4), 1);
    EXPECT_EQ(found[0], kOne);
    EXPECT_EQ(diagnostics.take(),
              "kv517: bus search: 1 ROM code failed the CRC check and was left out (noise on the "
              "bus?)\n");
    EXPECT_EQ(TMEndSession(handle), result::kOk);
}

TEST_F(SimTest, SearchCountsBeyondCapacityAndChecksItsArguments) {
    attach(sim::bus(10), tenWithSharedPrefixes());
    const std::int32_t handle = TMExtendedStartSession(10, sim::kType, nullptr);
    std::array<RomCode, 3> found{};
    // A search before TMSetup is refused with kNotSetUp.
    EXPECT_EQ(TMSearch(handle, found.data(), 3), result::kNotSetUp);
    ASSERT_EQ(TMSetup(handle), result::kOk);
    // All ten devices are counted even though only three fit; the array receives the first three
    // in search order.
    EXPECT_EQ(TMSearch(handle, found.data(), 3), 10);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), searchOrder));
    // A null array with capacity 0 just counts the devices. A null array with room, or a negative
    // capacity, is refused.
    EXPECT_EQ(TMSearch(handle, nullptr, 0), 10);
    EXPECT_EQ(TMSearch(handle, nullptr, 1), result::kBadArgument);
    EXPECT_EQ(TMSearch(handle, found.data(), -1), result::kBadArgument);
    // The next Search operation of the simulation fails with kPortLost, and TMSearch passes that
    // code on unchanged.
    sim::failCall(sim::Op::Search, result::kPortLost, sim::callCount(sim::Op::Search) + 1);
    EXPECT_EQ(TMSearch(handle, found.data(), 3), result::kPortLost);
    EXPECT_EQ(TMEndSession(handle), result::kOk);
    // Once the session has ended, its handle is refused.
    EXPECT_EQ(TMSearch(handle, found.data(), 3), result::kInvalidSession);
}

TEST_F(SimTest, SensorsFoundBySearchReadLikeAnyOther) {
    const std::int32_t handle = TMExtendedStartSession(sim::kDemoPort, sim::kType, nullptr);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(TMSetup(handle), result::kOk);
    std::array<RomCode, 4> found{};
    const std::int16_t count = TMSearch(handle, found.data(), 4);
    // readSensor takes a port rather than this handle, so the session is ended first.
    ASSERT_EQ(TMEndSession(handle), result::kOk);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(
        std::set<RomCode>(found.begin(), found.begin() + count),
        (std::set<RomCode>{bus::DemoPopulation::demoB20Rom(), bus::DemoPopulation::demoS20Rom()}));
    for (const RomCode& rom : std::vector<RomCode>(found.begin(), found.begin() + count)) {
        SCOPED_TRACE(::testing::PrintToString(rom));
        const ReadTrace trace = readSensor(sim::kDemoPort, rom);
        const auto pad = trace.bytes();
        EXPECT_EQ(bus::crc8(pad), 0);
        const auto raw = static_cast<std::int16_t>(pad[1] << 8 | pad[0]);
        const double celsius = rom[0] == kFamilyDs18b20 ? raw / 16.0 : raw / 2.0;
        EXPECT_GE(celsius, 14.5);
        EXPECT_LE(celsius, 25.5);
    }
}

// A line that plays back what each triplet sees; the direction is the
// triplet's own choice.
class ScriptedLine : public adapter::SearchLine {
  public:
    std::function<std::int16_t(int pass)> start = [](int) { return result::kOk; };
    std::function<std::int16_t(int pass, int bit, adapter::Triplet&)> slots;
    std::function<std::int16_t(int pass)> end = [](int) { return result::kOk; };

    // passes is incremented before start is called, so the first pass is numbered 1.
    std::int16_t startPass() override { return start(++passes); }
    std::int16_t triplet(bool preferred, adapter::Triplet& seen) override {
        // bit_ keeps counting across passes; % 64 turns it into the position within the current
        // pass.
        const std::int16_t res = slots(passes, bit_++ % 64, seen);
        // Direction uses the library's own rule, so only what the devices drive is scripted.
        seen.direction = adapter::tripletDirection(seen.bit, seen.complement, preferred);
        return res;
    }
    std::int16_t endPass() override { return end(passes); }

    int passes = 0;

  private:
    int bit_ = 0;
};

TEST(SearchAlgorithm, StopsAtTheFirstFailureOfTheLine) {
    struct Case {
        const char* name;
        std::function<void(ScriptedLine&)> script;
        std::int16_t expected;
        std::size_t found;
    };
    // Bit 0 with complement 1 in every slot is one device whose code is all zeros.
    const auto agreeing = [](int, int, adapter::Triplet& seen) {
        seen = {false, true, false};
        return result::kOk;
    };
    const Case cases[] = {
        {"ResetTimesOut", [](ScriptedLine& l) { l.start = [](int) { return result::kTimeout; }; },
         result::kTimeout, 0},
        {"TripletLosesThePort",
         [](ScriptedLine& l) {
             l.slots = [](int, int bit, adapter::Triplet& seen) {
                 seen = {false, true, false};
                 // The port is lost at bit 17 of the first pass, so searchBus returns that code
                 // before finding anything.
                 return bit == 17 ? result::kPortLost : result::kOk;
             };
         },
         result::kPortLost, 0},
        {"EndOfPassEchoesWrong",
         [](ScriptedLine& l) { l.end = [](int) { return result::kEchoMismatch; }; },
         result::kEchoMismatch, 0},
        {"OneDeviceAllZeros", [](ScriptedLine&) {}, result::kOk, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.slots = agreeing;
        c.script(line);
        std::vector<RomCode> found;
        EXPECT_EQ(adapter::searchBus(line, found), c.expected);
        EXPECT_EQ(found.size(), c.found);
    }
}

TEST(SearchAlgorithm, ALineThatDisagreesEverywhereCannotKeepItGoing) {
    ScriptedLine line;
    // Bit and complement are 0 in every slot, so every slot looks like a split. The search stops
    // after kMaxSearchDevices codes and reports kSearchFailed.
    line.slots = [](int, int, adapter::Triplet& seen) {
        seen = {false, false, false};
        return result::kOk;
    };
    std::vector<RomCode> found;
    EXPECT_EQ(adapter::searchBus(line, found), result::kSearchFailed);
    EXPECT_EQ(found.size(), adapter::kMaxSearchDevices);
}

TEST(SearchAlgorithm, TripletDirection) {
    // bit, complement, preferred -> direction
    EXPECT_FALSE(adapter::tripletDirection(false, true, true));
    EXPECT_TRUE(adapter::tripletDirection(true, false, false));
    EXPECT_FALSE(adapter::tripletDirection(false, false, false));
    EXPECT_TRUE(adapter::tripletDirection(false, false, true));
    // When both are 1, the direction is 1 whatever the preference.
    EXPECT_TRUE(adapter::tripletDirection(true, true, false));
}

}  // namespace
}  // namespace kv517::test
