// Port type 7 on this machine's own kernel, with no fake in between. The
// machines the tests run on have no 1-Wire support loaded: the start must
// fail at once with the cause named, and a real netlink request that nobody
// answers must end at the master list's short deadline.

#include <gtest/gtest.h>

#include <chrono>

#include "adapter/results.h"
#include "adapter/session_table.h"
#include "adapter/tmex.h"
#include "adapter/w1/netlink_transport.h"
#include "adapter/w1/w1_port.h"
#include "onewire/session.h"
#include "support/collected_diagnostics.h"
#include "support/deadline_margin.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "this_kernel.h"

namespace r = kv517::adapter::result;
namespace w1 = kv517::w1;
using Clock = std::chrono::steady_clock;
using kv517::test::kernelHasW1;

TEST(W1Kernel, WithoutOneWireSupportTheStartFailsAtOnceNamingTheCause) {
    if (kernelHasW1()) GTEST_SKIP() << "this machine's kernel has its 1-Wire support loaded";
    kv517::test::CollectedDiagnostics diagnostics;
    EXPECT_EQ(TMExtendedStartSession(1, w1::kPortTypeNumber, nullptr), r::kNoKernelSupport);
    const std::string line = diagnostics.take();
    EXPECT_TRUE(line.starts_with("kv517: w1_bus_master1: no 1-Wire support ")) << line;
    EXPECT_EQ(kv517::adapter::openSessionCount(), 0u);
}

// Past the connector check, a real netlink socket and a request that the
// kernel takes and never answers.
TEST(W1Kernel, UnansweredRequestOnARealSocketEndsAtTheListDeadline) {
    if (kernelHasW1()) GTEST_SKIP() << "this machine's kernel would answer";
    const kv517::test::TempDir dir;
    const std::string list = dir.file("connectors");
    kv517::test::writeBytes(list, "Name            ID\nw1              3:1\n");
    w1::ScopedTransportFactory seam([list] {
        auto opened = w1::NetlinkTransport::open(list);
        return w1::OpenedTransport{std::move(opened.transport), opened.error, opened.sysErrno};
    });

    kv517::test::CollectedDiagnostics diagnostics;
    std::uint8_t code = 0xEE;
    std::int32_t handle = 0;
    const auto start = Clock::now();
    kv517::onewire::DMLEstablishSession(1, w1::kPortTypeNumber, code, handle);
    const auto took = Clock::now() - start;
    const std::string line = diagnostics.take();

    EXPECT_TRUE(line.starts_with("kv517: w1_bus_master1: ")) << line;
    EXPECT_LT(took, w1::kListTimeout + kv517::test::kDeadlineMargin);
    EXPECT_EQ(kv517::adapter::openSessionCount(), 0u);
    if (code == 1) {
        // The sandbox refused the socket itself: that too must be named.
        EXPECT_TRUE(handle == r::kNoAccess || handle == r::kNoKernelSupport) << handle;
        GTEST_SKIP() << "the sandbox refused the netlink socket: " << line;
    }
    EXPECT_EQ(code, 2);
    if (handle == r::kNoKernelSupport) {
        // Another network namespace: the kernel refused the send.
        EXPECT_NE(line.find("network namespace"), std::string::npos) << line;
        GTEST_SKIP() << "the kernel refused the send from this network namespace: " << line;
    }
    EXPECT_EQ(handle, r::kTimeout);
    EXPECT_EQ(line,
              "kv517: w1_bus_master1: the kernel's 1-Wire connector did not answer (is "
              "the module wire loaded?)\n");
}
