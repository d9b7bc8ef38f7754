// The DS2480B session over an in-memory line: the exact bytes it sends, the
// replies it checks and the result it gives for each kind of trouble.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "adapter/ds2480/ds2480_session.h"
#include "adapter/results.h"
#include "loopback_transport.h"
#include "support/collected_diagnostics.h"
#include "tools/ds2480emu/sensors.h"

namespace r = kv517::adapter::result;
using kv517::ds2480::Ds2480Session;
using kv517::test::LoopbackTransport;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Every test gets a bus with two sensors (rom and the emulator's default S20 code) and a session
// with a 50 ms timeout that counts into traffic. The sensors member keeps handles to the emulated
// devices so a test can read their scratchpads.
class Ds2480SessionTest : public ::testing::Test {
  protected:
    Ds2480SessionTest() {
        sensors = kv517::ds2480emu::attachSensors(bus, rom, kv517::ds2480emu::defaultS20Rom());
        auto owned = std::make_unique<LoopbackTransport>(bus);
        line = owned.get();
        session = std::make_unique<Ds2480Session>(std::move(owned), "/dev/test",
                                                  std::chrono::milliseconds(50), &traffic);
    }

    // Sets the session up and forgets the bytes that took.
    void setUp() {
        // Spelled setUp, not SetUp, so gtest never runs it: tests call it themselves, and a
        // failing ASSERT here returns from this helper only, not from the test.
        ASSERT_EQ(session->setup(), r::kOk);
        line->written.clear();
    }

    // Appends the Match ROM command 0x55 and the eight bytes of rom to the given prefix. The
    // result is the exact byte run that one access(rom) writes after that prefix.
    Bytes matchRom(Bytes head) const {
        head.push_back(0x55);
        head.insert(head.end(), rom.begin(), rom.end());
        return head;
    }

    kv517::bus::Bus bus;
    // Declared ahead of sensors, so it already holds its value when the constructor body passes it
    // to attachSensors.
    kv517::RomCode rom = kv517::ds2480emu::defaultB20Rom();
    kv517::ds2480emu::Sensors sensors;
    kv517::ds2480::Traffic traffic;
    LoopbackTransport* line = nullptr;
    std::unique_ptr<Ds2480Session> session;
};

}  // namespace

TEST_F(Ds2480SessionTest, SetupIsBreakTimingByteAndDetect) {
    // One break and six bytes. The replies to the five bytes after the timing byte arrive in a
    // single round trip of five bytes.
    EXPECT_EQ(session->setup(), r::kOk);
    EXPECT_EQ(line->breaks, 1);
    EXPECT_EQ(line->written, (Bytes{0xC1, 0x17, 0x45, 0x5B, 0x0F, 0x91}));
    // The pause after the timing byte counts only once it is on the line.
    EXPECT_EQ(line->drainedAfter, (std::vector<std::size_t>{1}));
    EXPECT_EQ(traffic.roundTrips, 1u);
    EXPECT_EQ(traffic.bytesRead, 5u);
}

TEST_F(Ds2480SessionTest, SetupSkipsTheReplyOfAChipThatMissedTheBreak) {
    Bytes ignored;
    // Feeding the timing byte beforehand moves the emulated chip out of power-up. With the break
    // kept from it, the chip then answers the setup's timing byte as well, and setup must still
    // pass on its first break.
    line->emu.feed(Bytes{0xC1}, ignored);  // past its power-up state
    line->breakReachesChip = false;
    EXPECT_EQ(session->setup(), r::kOk);
    EXPECT_EQ(line->breaks, 1);
}

TEST_F(Ds2480SessionTest, SetupRetriesAfterOneGarbledReply) {
    int batches = 0;
    // Garbles the third reply of the first non-empty batch only. The counter moves only on batches
    // with replies, so the retry after the second break goes through untouched.
    line->rewrite = [&batches](auto, Bytes& replies) {
        if (!replies.empty() && batches++ == 0) replies[2] ^= 0x10;
    };
    EXPECT_EQ(session->setup(), r::kOk);
    EXPECT_EQ(line->breaks, 2);
}

TEST_F(Ds2480SessionTest, LateRepliesOfATimedOutAttemptAreDropped) {
    // The first detect replies come only after the second break, ahead of
    // anything the chip sends after it.
    Bytes held;
    line->rewrite = [&held](auto, Bytes& replies) {
        // Takes the first five-byte batch away, so the first attempt times out waiting for it.
        if (held.empty() && replies.size() == 5) held.swap(replies);
    };
    line->beforeRead = [this, &held] {
        // Once the second break is out, puts the held replies in front of anything the session
        // reads next. The extra byte makes the size six, so this happens once.
        if (line->breaks == 2 && held.size() == 5) {
            line->pending.insert(line->pending.begin(), held.begin(), held.end());
            held.push_back(0);  // released once
        }
    };
    ASSERT_EQ(session->setup(), r::kOk);
    EXPECT_EQ(line->breaks, 2);
    // An access that passes shows the stale replies were dropped, not read as answers to later
    // bytes.
    EXPECT_EQ(session->access(rom), r::kOk);
}

TEST_F(Ds2480SessionTest, SetupFailures) {
    struct Case {
        const char* name;
        std::function<void(LoopbackTransport&)> fault;
        std::int16_t result;
        int breaks;
        const char* stderrLine;
        // What the session check says after the failed setup: a time-out
        // anywhere in it, draining included, counts until traffic goes through.
        std::int16_t validAfter;
    };
    const Case cases[] = {
        {"silent", [](LoopbackTransport& t) { t.silent = true; }, r::kNoAdapter, 3,
         "kv517: /dev/test: no adapter answering (no reply at all)\n", r::kTimeout},
        {"garbage", [](LoopbackTransport& t) { t.emu.setGarbage(true); }, r::kNoAdapter, 3,
         "kv517: /dev/test: no adapter answering (its replies are not those of a DS2480B)\n",
         r::kOk},
        {"loopback plug",
         [](LoopbackTransport& t) {
             // Each reply batch is a copy of the bytes sent. No diagnostic text is checked for
             // this case.
             t.rewrite = [](auto sent, Bytes& b) { b.assign(sent.begin(), sent.end()); };
         },
         r::kNoAdapter, 3, nullptr, r::kOk},
        {"unplugged", [](LoopbackTransport& t) { t.lostAtWrite = 0; }, r::kPortLost, 1,
         "kv517: /dev/test: the port went away during the adapter check\n", r::kPortLost},
        {"gone while draining",
         [](LoopbackTransport& t) { t.drainStatus = kv517::ds2480::IoStatus::Lost; }, r::kPortLost,
         1, "kv517: /dev/test: the port went away during the adapter check\n", r::kPortLost},
        {"output never drains",
         [](LoopbackTransport& t) { t.drainStatus = kv517::ds2480::IoStatus::Timeout; },
         r::kNoAdapter, 3, "kv517: /dev/test: no adapter answering (no reply at all)\n",
         r::kTimeout},
    };
    // Each case builds its own empty bus, line and session with a 30 ms timeout and plants one
    // fault. It then checks the result, the number of setup attempts (counted as breaks), the
    // diagnostic line and what later calls report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv517::bus::Bus emptyBus;
        auto owned = std::make_unique<LoopbackTransport>(emptyBus);
        LoopbackTransport& t = *owned;
        c.fault(t);
        Ds2480Session s(std::move(owned), "/dev/test", std::chrono::milliseconds(30), nullptr);
        kv517::test::CollectedDiagnostics diagnostics;
        EXPECT_EQ(s.setup(), c.result);
        const std::string err = diagnostics.take();
        EXPECT_EQ(t.breaks, c.breaks);
        EXPECT_EQ(s.valid(), c.validAfter);
        if (c.stderrLine) {
            EXPECT_EQ(err, c.stderrLine);
        }
        // After a failed setup, access and touchByte refuse with kNotSetUp, except that a lost
        // port is reported as lost.
        EXPECT_EQ(s.access(rom), c.result == r::kPortLost ? r::kPortLost : r::kNotSetUp);
        EXPECT_EQ(s.touchByte(0xFF), c.result == r::kPortLost ? r::kPortLost : r::kNotSetUp);
    }
}

// A whole reading, in the order the read transaction calls: the session
// checks cost nothing on the line, and the seven further scratchpad bytes
// go out as one block.
TEST_F(Ds2480SessionTest, ReadingTrafficIsByteExact) {
    setUp();
    EXPECT_EQ(session->access(rom), r::kOk);
    // No 0xE3 in front of this first access, since setup leaves the session knowing the adapter is
    // in command mode.
    EXPECT_EQ(line->written, matchRom({0xC1, 0xE1}));
    // valid() writes nothing; the full comparison of line->written below bears that out.
    EXPECT_EQ(session->valid(), r::kOk);
    EXPECT_EQ(session->touchByte(0x44), 0x44);
    EXPECT_EQ(session->valid(), r::kOk);
    EXPECT_EQ(session->access(rom), r::kOk);
    EXPECT_EQ(session->valid(), r::kOk);
    EXPECT_EQ(session->touchByte(0xBE), 0xBE);
    // The two single reads return scratchpad bytes 0 and 1. The block then brings bytes 2 to 8,
    // compared below with the emulated sensor's own scratchpad.
    EXPECT_EQ(session->touchByte(0xFF), 0x91);
    EXPECT_EQ(session->valid(), r::kOk);
    EXPECT_EQ(session->touchByte(0xFF), 0x01);
    Bytes rest(7, 0xFF);
    EXPECT_EQ(session->touchBlock(rest), 7);
    const auto pad = sensors.b20->scratchpad();
    EXPECT_EQ(rest, Bytes(pad.begin() + 2, pad.end()));

    Bytes all;
    // The second access starts with 0xE3 because the Convert T byte left the adapter in data mode.
    for (const Bytes& part : {matchRom({0xC1, 0xE1}), Bytes{0x44}, matchRom({0xE3, 0xC1, 0xE1}),
                              Bytes{0xBE, 0xFF, 0xFF}, Bytes(7, 0xFF)})
        all.insert(all.end(), part.begin(), part.end());
    EXPECT_EQ(line->written, all);
    EXPECT_EQ(traffic.resets, 2u);
    // One round trip for setup and seven for the reading: two accesses, four single bytes and the
    // block.
    EXPECT_EQ(traffic.roundTrips, 8u) << "setup included";
    // The six setup bytes, then everything the reading wrote.
    EXPECT_EQ(traffic.bytesWritten, 6 + all.size());

    EXPECT_EQ(session->end(), r::kOk);
    EXPECT_EQ(line->written.back(), 0xE3);  // leaves the chip in command mode
    EXPECT_FALSE(line->open);
    // A second end() finds no session left to close.
    EXPECT_EQ(session->end(), r::kInvalidSession);
}

TEST_F(Ds2480SessionTest, CommandCodeIsDoubledInDataMode) {
    // The serial puts the command-mode byte 0xE3 twice into the ROM, as the expected bytes below
    // show.
    const auto odd = kv517::bus::makeRom(kv517::kFamilyDs18b20, 0x0000'00E3'00E3);
    bus.attach(std::make_shared<kv517::bus::Ds18b20>(odd));
    setUp();
    ASSERT_EQ(session->access(odd), r::kOk);
    // In data mode each 0xE3 goes out twice; every other byte, Match ROM included, goes once.
    EXPECT_EQ(line->written, (Bytes{0xC1, 0xE1, 0x55, 0x28, 0xE3, 0xE3, 0x00, 0xE3, 0xE3, 0x00,
                                    0x00, 0x00, odd[7]}));
    line->written.clear();
    EXPECT_EQ(session->touchByte(0xE3), 0xE3);
    EXPECT_EQ(line->written, (Bytes{0xE3, 0xE3}));
    line->written.clear();
    Bytes block{0xE3, 0x00, 0xE3};
    EXPECT_EQ(session->touchBlock(block), 3);
    EXPECT_EQ(line->written, (Bytes{0xE3, 0xE3, 0x00, 0xE3, 0xE3}));
    // The doubling is on the line only: the block gets one reply per data byte, equal to the three
    // sent.
    EXPECT_EQ(block, (Bytes{0xE3, 0x00, 0xE3}));
}

TEST_F(Ds2480SessionTest, AccessFailures) {
    struct Case {
        const char* name;
        std::function<void(LoopbackTransport&, kv517::bus::Bus&)> fault;
        std::int16_t result;
    };
    const Case cases[] = {
        {"no presence", [](auto& t, auto&) { t.emu.setNoPresence(true); }, r::kNoPresence},
        {"empty bus", [](auto&, auto& b) { b.detachAll(); }, r::kNoPresence},
        {"shorted", [](auto&, auto& b) { b.setShorted(true); }, r::kBusShorted},
        {"echo bit flipped",
         [](auto& t, auto&) { t.rewrite = [](auto, Bytes& b) { b.at(4) ^= 0x04; }; },
         r::kEchoMismatch},
        {"no reset reply",
         [](auto& t, auto&) { t.rewrite = [](auto, Bytes& b) { b.at(0) = 0x55; }; },
         r::kEchoMismatch},
        {"reply cut short",
         [](auto& t, auto&) { t.rewrite = [](auto, Bytes& b) { b.pop_back(); }; }, r::kTimeout},
        {"silent", [](auto& t, auto&) { t.silent = true; }, r::kTimeout},
        {"unplugged", [](auto& t, auto&) { t.lostAtWrite = 0; }, r::kPortLost},
    };
    // Each case makes its own bus, line and session. The fault is planted only after a setup that
    // must succeed, so only access() meets it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv517::bus::Bus b;
        kv517::ds2480emu::attachSensors(b, rom, kv517::ds2480emu::defaultS20Rom());
        auto owned = std::make_unique<LoopbackTransport>(b);
        LoopbackTransport& t = *owned;
        Ds2480Session s(std::move(owned), "/dev/test", std::chrono::milliseconds(30), nullptr);
        ASSERT_EQ(s.setup(), r::kOk);
        c.fault(t, b);
        EXPECT_EQ(s.access(rom), c.result);
    }
}

TEST_F(Ds2480SessionTest, RecoversFromATimeout) {
    setUp();
    line->silent = true;
    // Silence makes this exchange time out, and the session keeps reporting that until an exchange
    // goes through.
    EXPECT_EQ(session->touchByte(0x44), r::kTimeout);
    EXPECT_EQ(session->valid(), r::kTimeout) << "until an exchange goes through again";
    line->silent = false;
    line->pending.push_back(0x44);  // the late reply
    line->written.clear();
    // This succeeds only if the stale 0x44 is not taken as a reply to the access's own bytes.
    EXPECT_EQ(session->access(rom), r::kOk);
    EXPECT_EQ(line->written, matchRom({0xE3, 0xC1, 0xE1}));  // mode unknown: command mode first
    EXPECT_EQ(session->valid(), r::kOk);
}

// A byte nobody asked for, noise after the echo of Read Scratchpad, must
// not pass for the temperature's low byte, nor shift the replies after it.
TEST_F(Ds2480SessionTest, SurplusReplyBytesAreNotTakenForTheNextReply) {
    setUp();
    ASSERT_EQ(session->access(rom), r::kOk);
    // Adds the byte 0x5A after the echo, in the batch whose last sent byte is Read Scratchpad.
    line->rewrite = [](auto sent, Bytes& replies) {
        if (sent.back() == 0xBE) replies.push_back(0x5A);
    };
    EXPECT_EQ(session->touchByte(0xBE), 0xBE);
    // 85 degC, the power-on value: no conversion was asked for.
    EXPECT_EQ(session->touchByte(0xFF), 0x50);
    EXPECT_EQ(session->touchByte(0xFF), 0x05);
}

TEST_F(Ds2480SessionTest, AnAdapterThatNeverStopsTalkingTimesOut) {
    setUp();
    line->silent = true;
    EXPECT_EQ(session->touchByte(0x44), r::kTimeout);
    // From now on a 0x55 arrives before every read, so there is always more to drain.
    line->beforeRead = [this] { line->pending.push_back(0x55); };
    // access() has to stop at its own deadline even though bytes keep coming.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session->access(rom), r::kTimeout);
    // Its own 50 ms deadline, with a margin for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Ds2480SessionTest, SessionCheckSeesAHangUpWithoutTraffic) {
    setUp();
    EXPECT_EQ(session->valid(), r::kOk);
    // The hang-up is noticed by valid() alone, with no byte on the line.
    line->hangUp = true;
    EXPECT_EQ(session->valid(), r::kPortLost);
    line->hangUp = false;
    EXPECT_EQ(session->valid(), r::kPortLost) << "a lost port stays lost";
    EXPECT_EQ(session->touchByte(0x44), r::kPortLost);
    EXPECT_TRUE(line->written.empty());
}

TEST_F(Ds2480SessionTest, ALostPortStaysLost) {
    setUp();
    // The first write of the next exchange loses the port.
    line->lostAtWrite = 0;
    EXPECT_EQ(session->touchByte(0x44), r::kPortLost);
    // With the fault removed, every call still reports kPortLost and nothing more is written.
    line->lostAtWrite = -1;
    line->written.clear();
    EXPECT_EQ(session->access(rom), r::kPortLost);
    EXPECT_EQ(session->touchByte(0xFF), r::kPortLost);
    EXPECT_EQ(session->valid(), r::kPortLost);
    EXPECT_TRUE(line->written.empty());
    EXPECT_EQ(session->end(), r::kOk);  // the port is freed all the same
    EXPECT_FALSE(line->open);
}

// Whatever an adapter sends back, every operation returns one of its
// documented results and nothing crashes or hangs.
TEST_F(Ds2480SessionTest, AnyReplyBytesGiveADocumentedResult) {
    // Every value a call may return when it does not return a byte.
    const std::set<std::int16_t> documented{r::kOk,         r::kNoAdapter,    r::kNoPresence,
                                            r::kBusShorted, r::kEchoMismatch, r::kTimeout,
                                            r::kPortLost,   r::kNotSetUp,     r::kInvalidSession};
    // A fixed seed, so a failing round repeats exactly.
    std::mt19937 rng(517);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        kv517::bus::Bus b;
        kv517::ds2480emu::attachSensors(b, rom, kv517::ds2480emu::defaultS20Rom());
        auto owned = std::make_unique<LoopbackTransport>(b);
        LoopbackTransport& t = *owned;
        const int mode = round % 3;  // replace, garble some, or append noise
        // The rewrite shares rng by reference with the loop, so reply faults and the choice of
        // operations come from one stream.
        t.rewrite = [&rng, mode](auto, Bytes& replies) {
            std::uniform_int_distribution<int> byte(0, 255);
            if (mode == 0) {
                // Mode 0 replaces the batch with random bytes, its length drawn from zero to two
                // more than before.
                replies.resize(
                    std::uniform_int_distribution<std::size_t>(0, replies.size() + 2)(rng));
                for (auto& x : replies) x = static_cast<std::uint8_t>(byte(rng));
            } else if (mode == 1) {
                // Mode 1 replaces about one byte in sixteen (16 of 256 draws).
                for (auto& x : replies)
                    if (byte(rng) < 16) x = static_cast<std::uint8_t>(byte(rng));
            } else if (byte(rng) < 32) {
                // Mode 2 appends one noise byte to about one batch in eight (32 of 256 draws).
                replies.push_back(static_cast<std::uint8_t>(byte(rng)));
            }
        };
        // One round in seven loses the port at a random write from 0 to 12.
        if (round % 7 == 0) t.lostAtWrite = std::uniform_int_distribution<long>(0, 12)(rng);
        // A 5 ms timeout keeps the many time-outs across 300 rounds short.
        Ds2480Session s(std::move(owned), "/dev/test", std::chrono::milliseconds(5), nullptr);
        const kv517::test::CollectedDiagnostics diagnostics;  // keeps the cause lines quiet
        for (int op = 0; op < 12; ++op) {
            std::int16_t res = 0;
            switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
                case 0:
                    res = s.setup();
                    break;
                case 1:
                    res = s.valid();
                    break;
                case 2:
                    res = s.access(rom);
                    break;
                default:
                    res = s.touchByte(static_cast<std::uint8_t>(rng()));
                    // A non-negative touchByte result is the byte read, so it is checked for range
                    // and skips the result-code check.
                    if (res >= 0) {
                        EXPECT_LE(res, 255);
                        continue;
                    }
            }
            EXPECT_TRUE(documented.count(res)) << res;
        }
        // end() succeeds whatever state the ops left, and frees the port.
        EXPECT_EQ(s.end(), r::kOk);
    }
}
