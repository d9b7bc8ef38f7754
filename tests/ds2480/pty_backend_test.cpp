// Port type 5 end to end: the program's own session and read routines
// against the emulated adapter on a real pseudo-terminal.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "adapter/ds2480/serial_transport.h"
#include "adapter/results.h"
#include "adapter/tmex.h"
#include "emulated_adapter.h"
#include "onewire/read_transaction.h"
#include "onewire/session.h"
#include "support/case_name.h"
#include "support/collected_diagnostics.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace r = kv517::adapter::result;
using kv517::test::EmulatedAdapter;
using kv517::test::Reading;
using Clock = std::chrono::steady_clock;

TEST(Ds2480Pty, WorkedReadingsOfBothFamilies) {
    // The adapter starts its pseudo-terminal server and names it as the port-type-5 device for as
    // long as it lives.
    EmulatedAdapter emu;
    // One adapter for all: every reading opens and ends its own session.
    kv517::test::expectRawReadings(emu);
}

TEST(Ds2480Pty, SensorMissingFromTheBusFailsTheScratchpadCheck) {
    EmulatedAdapter emu;
    kv517::RomCode gone = emu.s20Rom;
    // Changing one bit of the ROM matches neither sensor, so no device answers the selection.
    gone[1] ^= 0x01;
    const Reading got = emu.read(gone);
    EXPECT_EQ(got.readError, kv517::onewire::kScratchpadCrcFailed);
    EXPECT_EQ(got.adapterResult, r::kScratchpadCrc);
    // Even a failed reading must end its session.
    EXPECT_EQ(kv517::adapter::openSessionCount(), 0u);
}

// A nonzero sessionCode means the session failed to start, and handle then holds the result code.
// Otherwise the reading ran, and readError and adapterResult are checked.
struct FaultCase {
    const char* name;
    bool afterSetup;  // switched on once the session is set up
    std::function<void(kv517::ds2480emu::PtyServer&)> fault;
    std::uint8_t sessionCode;
    std::int32_t handle;  // on a failed session
    std::uint8_t readError;
    std::int32_t adapterResult;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Ds2480PtyFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Ds2480PtyFault, GivesItsResultQuickly) {
    const FaultCase& c = GetParam();
    EmulatedAdapter emu;
    // Faults that must hit the session's own setup are switched on before the reading starts. The
    // rest go in through the callback that the reading calls once setup is done.
    if (!c.afterSetup) c.fault(emu.server);
    const auto start = Clock::now();
    kv517::test::CollectedDiagnostics diagnostics;
    const Reading got = emu.read(emu.b20Rom, [&] {
        if (c.afterSetup) c.fault(emu.server);
    });
    const auto took = Clock::now() - start;
    const std::string err = diagnostics.take();

    EXPECT_EQ(got.sessionCode, c.sessionCode);
    if (c.sessionCode != 0) {
        EXPECT_EQ(got.handle, c.handle);
        // A failed session writes a diagnostic line naming the pseudo-terminal.
        EXPECT_NE(err.find("kv517: " + emu.server.slavePath() + ": "), std::string::npos) << err;
    } else {
        EXPECT_EQ(got.readError, c.readError);
        EXPECT_EQ(got.adapterResult, c.adapterResult);
    }
    // One operation runs into its time-out at most, setup's retries included.
    EXPECT_LT(took, EmulatedAdapter::kLongestFailure);
    EXPECT_EQ(kv517::adapter::openSessionCount(), 0u);
}

// After setup the host has sent 6 bytes; the first selection sends 11 more,
// Convert T 1, the second selection 12, Read Scratchpad and the two
// temperature bytes 3: 33 in all before the block of the other seven.
INSTANTIATE_TEST_SUITE_P(
    Faults, Ds2480PtyFault,
    ::testing::Values(FaultCase{"NoPresence", false, [](auto& s) { s.setNoPresence(true); }, 0, 0,
                                4, r::kNoPresence},
                      FaultCase{"BusShorted", false, [](auto& s) { s.setShorted(true); }, 0, 0, 4,
                                r::kBusShorted},
                      FaultCase{"SilentAdapter", false, [](auto& s) { s.goSilentAfter(0); }, 2,
                                r::kNoAdapter, 0, 0},
                      FaultCase{"GarbageReplies", false, [](auto& s) { s.setGarbage(true); }, 2,
                                r::kNoAdapter, 0, 0},
                      FaultCase{"ClosedDuringSetup", false, [](auto& s) { s.closeAfter(3); }, 2,
                                r::kPortLost, 0, 0},
                      FaultCase{"SilentAtFirstSelection", true, [](auto& s) { s.goSilentAfter(0); },
                                0, 0, 4, r::kTimeout},
                      FaultCase{"SilentAfterFirstSelection", true,
                                [](auto& s) { s.goSilentAfter(11); }, 0, 0, 5, r::kTimeout},
                      FaultCase{"SilentAtFurtherScratchpadBytes", true,
                                [](auto& s) { s.goSilentAfter(33); }, 0, 0, 11, r::kTimeout},
                      FaultCase{"GarbageMidReading", true, [](auto& s) { s.setGarbage(true); }, 0,
                                0, 4, r::kEchoMismatch},
                      FaultCase{"ClosedMidReading", true, [](auto& s) { s.closeAfter(11); }, 0, 0,
                                5, r::kPortLost}),
    kv517::test::CaseName());

// An adapter unplugged between two steps is seen by the session check
// alone, which sends nothing.
TEST(Ds2480Pty, SessionCheckSeesTheAdapterGoWithoutTraffic) {
    EmulatedAdapter emu;
    // 0xEE is preset so that the check for 0 shows the call wrote the code.
    std::uint8_t code = 0xEE;
    std::int32_t handle = 0;
    kv517::onewire::DMLEstablishSession(0, EmulatedAdapter::kType, code, handle);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(TMValidSession(handle), r::kOk);
    const long sent = emu.server.bytesReceived();
    // Stopping the server closes the far end without any byte from the host.
    emu.server.stop();
    EXPECT_EQ(TMValidSession(handle), r::kPortLost);
    // An unchanged byte count shows TMValidSession found the loss without writing anything.
    EXPECT_EQ(emu.server.bytesReceived(), sent);
    // Ending a session whose port is gone still succeeds.
    EXPECT_EQ(TMEndSession(handle), r::kOk);
}

TEST(Ds2480Pty, SilentAdapterFailsByTheDefaultDeadline) {
    EmulatedAdapter emu;
    // Puts back the default operation time-out in place of the short test one, for this scope.
    const kv517::adapter::ScopedOperationTimeout byDefault(kv517::ds2480::operationTimeout,
                                                           kv517::ds2480::kDefaultOperationTimeout);
    emu.server.goSilentAfter(0);
    const auto start = Clock::now();
    kv517::test::CollectedDiagnostics diagnostics;
    const Reading got = emu.read(emu.b20Rom);
    (void)diagnostics.take();
    const auto took = Clock::now() - start;
    EXPECT_EQ(got.sessionCode, 2);
    EXPECT_EQ(got.handle, r::kNoAdapter);
    // Taking more than 900 ms shows the default deadline was in force. The upper bound allows two
    // one-second deadlines, matching setup's retry, plus the margin for a loaded machine.
    EXPECT_GT(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, 2 * std::chrono::seconds(1) + EmulatedAdapter::kMargin);
}

TEST(Ds2480Pty, PortHeldByAnotherProgramIsBusy) {
    EmulatedAdapter emu;
    // A second open of the same pseudo-terminal holds it, as another program would.
    auto other = kv517::ds2480::SerialTransport::open(emu.server.slavePath());
    ASSERT_TRUE(other.transport);
    kv517::test::CollectedDiagnostics diagnostics;
    const Reading got = emu.read(emu.b20Rom);
    EXPECT_EQ(diagnostics.take(),
              "kv517: " + emu.server.slavePath() + ": port busy (another program is using it)\n");
    EXPECT_EQ(got.sessionCode, 1);
    EXPECT_EQ(got.handle, r::kPortBusy);

    other.transport.reset();
    // Once the other holder closes, a reading succeeds, so a busy port leaves nothing behind.
    EXPECT_EQ(emu.read(emu.b20Rom).readError, 0);
}

// Runs in a child process (with an emulator of its own), which gives up
// root, or the device's mode bits, so that opening the device is refused as
// for a user outside dialout.
TEST(Ds2480PtyDeathTest, NoPermissionNamesTheGroupToJoin) {
    // The threadsafe style re-runs the test binary for the child, so the child starts its own
    // emulator.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EmulatedAdapter emu;
    const std::string path = emu.server.slavePath();
    auto refusedStart = [&] {
        // As root, the child drops all groups and takes uid and gid 65534; as anyone else, it
        // clears the device's mode bits. Either way, opening the device is refused.
        if (getuid() == 0) {
            // Exit code 3 marks a child that could not give up its rights, so it cannot pass for a
            // wrong result (1) or success (0).
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        } else if (chmod(path.c_str(), 0) != 0) {
            _exit(3);
        }
        const Reading got = emu.read(emu.b20Rom);
        _exit(got.sessionCode == 1 && got.handle == r::kNoAccess ? 0 : 1);
    };
    // Passes only when the child exits 0 and its stderr names the pty device and the dialout
    // group.
    EXPECT_EXIT(
        refusedStart(), ::testing::ExitedWithCode(0),
        "kv517: /dev/pts/[0-9]+: permission denied \\(is your user in the group dialout\\?\\)");
}

TEST(Ds2480Pty, StartFailuresNameTheDeviceAndTheCause) {
    const kv517::test::TempDir dir;
    const std::string plainFile = dir.file("not-a-tty");
    kv517::test::writeBytes(plainFile, "x");

    struct Case {
        std::string device;
        std::int32_t port;
        std::int32_t result;
        std::string line;
    };
    // An explicit device is used as given. With no device, port 4000 becomes /dev/ttyUSB4000 and a
    // negative port gets its own message. A regular file opens but fails as a serial port with
    // ENOTTY's text.
    const Case cases[] = {
        {"/dev/kv517-no-such-adapter", 0, r::kNoSuchPort,
         "kv517: /dev/kv517-no-such-adapter: no such device (is the adapter plugged in, and is "
         "this its name?)\n"},
        {"", 4000, r::kNoSuchPort,
         "kv517: /dev/ttyUSB4000: no such device (is the adapter plugged in, and is this its "
         "name?)\n"},
        {"", -1, r::kNoSuchPort, "kv517: port -1: no such device (port numbers start at 0)\n"},
        {plainFile, 0, r::kPortError,
         "kv517: " + plainFile + ": cannot use it as a serial port: " + std::strerror(ENOTTY) +
             "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Sets the device of port type 5 for this case only.
        const kv517::adapter::ScopedPortDevice device(EmulatedAdapter::kType, c.device);
        kv517::test::CollectedDiagnostics diagnostics;
        const Reading got = kv517::test::readSensor(EmulatedAdapter::kType, c.port, {});
        EXPECT_EQ(diagnostics.take(), c.line);
        EXPECT_EQ(got.sessionCode, 1);
        EXPECT_EQ(got.handle, c.result);
    }
}

TEST(Ds2480Pty, OpenErrorsSortIntoTheCausesAUserCanFix) {
    using kv517::ds2480::OpenError;
    // EBUSY and EWOULDBLOCK both mean the port is held elsewhere, and permission errors are kept
    // apart so the user can be told which group to join. Any errno not listed sorts as Other.
    const std::pair<int, OpenError> cases[] = {
        {ENOENT, OpenError::NoSuchDevice}, {ENODEV, OpenError::NoSuchDevice},
        {ENXIO, OpenError::NoSuchDevice},  {EACCES, OpenError::NoPermission},
        {EPERM, OpenError::NoPermission},  {EBUSY, OpenError::Busy},
        {EWOULDBLOCK, OpenError::Busy},    {EIO, OpenError::Other},
        {ENOTTY, OpenError::Other},
    };
    for (const auto& [err, expected] : cases)
        EXPECT_EQ(kv517::ds2480::classifyOpenErrno(err), expected) << err;
}

TEST(Ds2480Pty, SearchFindsBothSensorsOfTheEmulator) {
    EmulatedAdapter emulated;
    // A null third argument is passed; the session runs on the emulator's pseudo-terminal.
    const std::int32_t handle = TMExtendedStartSession(0, EmulatedAdapter::kType, nullptr);
    ASSERT_GE(handle, 1);
    ASSERT_EQ(TMSetup(handle), r::kOk);
    std::array<kv517::RomCode, 4> found{};
    // There is room for four ROMs, and exactly two must be found.
    ASSERT_EQ(TMSearch(handle, found.data(), 4), 2);
    // The search order is not fixed, so the two found ROMs are compared as a set.
    EXPECT_EQ(std::set<kv517::RomCode>(found.begin(), found.begin() + 2),
              (std::set<kv517::RomCode>{emulated.b20Rom, emulated.s20Rom}));
    EXPECT_EQ(TMEndSession(handle), r::kOk);
}
