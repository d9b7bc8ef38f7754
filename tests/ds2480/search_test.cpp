// The bus search on a DS2480B: single-bit commands against the emulator,
// whose bit commands are time slots on the bus model, over an in-memory line.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "adapter/ds2480/ds2480_session.h"
#include "adapter/results.h"
#include "loopback_transport.h"
#include "onewire/decode.h"
#include "support/case_name.h"
#include "tools/ds2480emu/sensors.h"

namespace r = kv517::adapter::result;
using kv517::RomCode;
using kv517::ds2480::Ds2480Session;
using kv517::test::LoopbackTransport;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Two ROM codes from the emulator's sensor set; the byte-exact pass below uses kB20.
const RomCode kB20 = kv517::ds2480emu::defaultB20Rom();
const RomCode kS20 = kv517::ds2480emu::defaultS20Rom();

// Each test starts with an empty bus and a session on it. Devices attached later are still found,
// because the line works on this same bus object.
class Ds2480Search : public ::testing::Test {
  protected:
    Ds2480Search() { reopen(); }

    // A new session on a fresh line to the same bus.
    void reopen() {
        // The raw pointer is taken before ownership moves into the session, so it is usable only
        // while that session lives; a later reopen() replaces both.
        auto owned = std::make_unique<LoopbackTransport>(bus);
        line = owned.get();
        session = std::make_unique<Ds2480Session>(std::move(owned), "/dev/test",
                                                  std::chrono::milliseconds(50), &traffic);
    }

    // Runs setup, which must succeed, then clears the written bytes and the counters so the checks
    // see only the search pass. The counters are reset in place because the session keeps their
    // address.
    std::int16_t search() {
        EXPECT_EQ(session->setup(), r::kOk);
        line->written.clear();
        traffic = {};
        return session->search(found);
    }

    // Declared first so it is destroyed last: members go in reverse order, so the session and its
    // line, which work on this bus and count into traffic, are gone before either.
    kv517::bus::Bus bus;
    kv517::ds2480::Traffic traffic;
    LoopbackTransport* line = nullptr;
    std::unique_ptr<Ds2480Session> session;
    std::vector<RomCode> found;
};

// One bus population: its devices, whether the bus is shorted, and the result search() must give.
struct Population {
    const char* name;
    std::vector<RomCode> roms;
    bool shorted;
    std::int16_t expected;
};

class Ds2480SearchPopulation : public Ds2480Search,
                               public ::testing::WithParamInterface<Population> {};

TEST_P(Ds2480SearchPopulation, FindsWhatTheBusHolds) {
    const Population& p = GetParam();
    for (const RomCode& rom : p.roms) bus.attach(std::make_shared<kv517::bus::Ds18b20>(rom));
    bus.setShorted(p.shorted);
    EXPECT_EQ(search(), p.expected);
    if (p.expected == r::kOk) {
        EXPECT_EQ(std::set<RomCode>(found.begin(), found.end()),
                  std::set<RomCode>(p.roms.begin(), p.roms.end()));
        // Per device: a reset, then one round trip per triplet and one to
        // close the pass.
        EXPECT_EQ(traffic.resets, p.roms.empty() ? 1u : p.roms.size());
        // For two devices that is 132 round trips and two resets; an empty bus is expected to cost
        // one reset and one round trip.
        EXPECT_EQ(traffic.roundTrips, p.roms.size() * 66 + (p.roms.empty() ? 1 : 0));
    }
}

// Ten codes of one family whose serial values differ only in bits 40 to 43, where k from 0 to 9 is
// XORed in, so the codes agree everywhere else.
std::vector<RomCode> ten() {
    std::vector<RomCode> roms;
    for (std::uint64_t k = 0; k < 10; ++k)
        roms.push_back(kv517::bus::makeRom(kv517::kFamilyDs18b20, 0x77777777ULL ^ (k << 40)));
    return roms;
}

INSTANTIATE_TEST_SUITE_P(Cases, Ds2480SearchPopulation,
                         ::testing::Values(Population{"None", {}, false, r::kOk},
                                           Population{"One", {kB20}, false, r::kOk},
                                           Population{"Two", {kB20, kS20}, false, r::kOk},
                                           Population{"TenWithSharedPrefixes", ten(), false,
                                                      r::kOk},
                                           Population{"Shorted", {kB20}, true, r::kBusShorted}),
                         kv517::test::CaseName());

TEST_F(Ds2480Search, PassIsResetSearchRomThenBitCommandsAndTheModeStaysKnown) {
    bus.attach(std::make_shared<kv517::bus::Ds18b20>(kB20));
    ASSERT_EQ(search(), r::kOk);
    ASSERT_EQ(found, (std::vector<RomCode>{kB20}));
    // Reset, data mode, Search ROM; then command mode and the first two reads.
    EXPECT_EQ(Bytes(line->written.begin(), line->written.begin() + 6),
              (Bytes{0xC1, 0xE1, 0xF0, 0xE3, 0x91, 0x91}));
    // Family 0x28: bit 0 is 0, so the first write slot is a 0.
    EXPECT_EQ(line->written[6], 0x81);

    // A reading right after the search finds the adapter in the mode the session thinks.
    ASSERT_EQ(session->access(kB20), r::kOk);
    // touchByte returns the byte read back, so a command byte comes back as its own echo.
    EXPECT_EQ(session->touchByte(kv517::kReadScratchpad), kv517::kReadScratchpad);
    EXPECT_EQ(session->touchByte(0xFF), 0x50);  // power-on reading, no conversion yet
    // A second search on the same session needs no new setup.
    EXPECT_EQ(session->search(found), r::kOk);
    EXPECT_EQ(found.size(), 1u);
}

TEST_F(Ds2480Search, TroubleOnTheLineGivesItsResult) {
    struct Case {
        const char* name;
        std::function<void(LoopbackTransport&)> trouble;
        std::int16_t expected;
    };
    const Case cases[] = {
        {"GarbledBitReply",
         [](LoopbackTransport& l) {
             l.rewrite = [](auto sent, Bytes& replies) {
                 // Flips the low bit of the reply to a batch that ends with a bit read, so the
                 // slot no longer matches what the session expects.
                 if (sent.back() == 0x91 && !replies.empty()) replies.back() ^= 0x01;
             };
         },
         r::kEchoMismatch},
        {"SearchRomNotEchoed",
         [](LoopbackTransport& l) {
             l.rewrite = [](auto sent, Bytes& replies) {
                 // Replaces the echo of Search ROM with 0x00.
                 if (sent.back() == kv517::kSearchRom) replies.back() = 0x00;
             };
         },
         r::kEchoMismatch},
        {"AdapterFallsSilent", [](LoopbackTransport& l) { l.silent = true; }, r::kTimeout},
        {"PortGoesAway", [](LoopbackTransport& l) { l.lostAtWrite = 5; }, r::kPortLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bus and session for each case, so a fault planted on one line cannot reach the
        // next case.
        bus.detachAll();
        bus.attach(std::make_shared<kv517::bus::Ds18b20>(kB20));
        reopen();
        ASSERT_EQ(session->setup(), r::kOk);
        c.trouble(*line);
        EXPECT_EQ(session->search(found), c.expected);
    }
}

// Without setup the session refuses before touching the line, so nothing is written.
TEST_F(Ds2480Search, NeedsASetUpAdapter) {
    EXPECT_EQ(session->search(found), r::kNotSetUp);
    EXPECT_TRUE(line->written.empty());
}

}  // namespace
