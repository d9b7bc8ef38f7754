// The 1-Wire netlink framing from byte arrays: requests laid out as the
// kernel's headers define them, replies shaped as the kernel sends them, and
// every length that overruns what arrived refused.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "adapter/w1/netlink_protocol.h"
#include "support/case_name.h"

namespace nl = kv517::w1::netlink;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The expected bytes below are written out for a little-endian host, the
// byte order of every field on the machines the tests run on.
bool littleEndian() { return std::endian::native == std::endian::little; }

const Bytes kRom{0x28, 0xFF, 0x4C, 0x02, 0x15, 0x14, 0x01, 0x71};

}  // namespace

TEST(W1Protocol, RequestsHaveTheKernelsLayout) {
    if (!littleEndian()) GTEST_SKIP() << "expected bytes are little-endian";
    // nlmsghdr: len, type NLMSG_DONE, flags, seq, port; cn_msg: idx 3, val 1,
    // seq, ack, len, flags; w1_netlink_msg: type, status, len, id.
    // clang-format off
    const Bytes list{
        48, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0,                          // nlmsghdr
        3,  0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0x80, 12, 0, 0, 0,          // cn_msg
        6,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                      // LIST_MASTERS
    };
    // clang-format on
    EXPECT_EQ(nl::listMastersRequest(7, 0x8000'0007u), list);

    Bytes match{0x55};
    match.insert(match.end(), kRom.begin(), kRom.end());
    const nl::Command commands[] = {{nl::Cmd::Reset, {}}, {nl::Cmd::Touch, match}};
    // clang-format off
    Bytes access{
        65, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0,                          // nlmsghdr
        3,  0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 2, 3, 4, 29, 0, 0, 0,             // cn_msg
        4,  0, 17, 0, 2, 0, 0, 0, 0, 0, 0, 0,                                     // MASTER_CMD, master 2
        5,  0, 0, 0,                                                              // RESET
        4,  0, 9, 0,                                                              // TOUCH, 9 bytes
    };
    // clang-format on
    access.insert(access.end(), match.begin(), match.end());
    EXPECT_EQ(nl::masterCommandRequest(9, 0x04030201u, 2, commands), access);
}

TEST(W1Protocol, ReadsTheKernelsReplies) {
    if (!littleEndian()) GTEST_SKIP() << "expected bytes are little-endian";
    // A TOUCH data reply: ack = seq + 1, the bytes read back in the command.
    // clang-format off
    const Bytes touch{
        53, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0,                          // nlmsghdr
        3,  0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 17, 0, 0, 0,            // cn_msg
        4,  0, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0,                                      // MASTER_CMD, master 1
        4,  0, 1, 0, 0x91,                                                        // TOUCH, 1 byte
    };
    // clang-format on
    const auto decoded = nl::decodeDatagram(touch);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1u);
    const nl::ConnectorMessage& cn = decoded->front();
    EXPECT_TRUE(cn.isW1());
    EXPECT_EQ(cn.seq, 9u);
    EXPECT_EQ(cn.ack, 10u);
    ASSERT_EQ(cn.messages.size(), 1u);
    EXPECT_EQ(cn.messages[0].type, nl::MsgType::MasterCmd);
    EXPECT_EQ(nl::masterOf(cn.messages[0]), 1u);
    EXPECT_EQ(nl::decodeCommands(cn.messages[0].data),
              (std::vector<nl::Command>{{nl::Cmd::Touch, {0x91}}}));

    // The empty header the kernel sends ahead of the replies to a lone
    // TOUCH: no 1-Wire id, nothing in it.
    Bytes empty(36, 0);
    empty[0] = 36;
    empty[4] = 3;
    const auto blank = nl::decodeDatagram(empty);
    ASSERT_TRUE(blank);
    ASSERT_EQ(blank->size(), 1u);
    EXPECT_FALSE(blank->front().isW1());
    EXPECT_TRUE(blank->front().messages.empty());

    // LIST_MASTERS: u32 ids.
    EXPECT_EQ(nl::decodeMasterIds(Bytes{3, 0, 0, 0, 1, 0, 0, 0}),
              (std::vector<std::uint32_t>{3, 1}));
}

TEST(W1Protocol, BundledHeadersComeBackAsTheyWereSent) {
    nl::ConnectorMessage status{3, 1, 40, 0x8000'0028u, nl::kBundle, {}};
    status.messages.push_back({nl::MsgType::MasterCmd, 0xFF, nl::masterId(4),
                               nl::encodeCommands(std::vector<nl::Command>{{nl::Cmd::Reset, {}}})});
    nl::ConnectorMessage data = status;
    data.ack = 41;
    data.messages[0].status = 0;
    data.messages[0].data =
        nl::encodeCommands(std::vector<nl::Command>{{nl::Cmd::Touch, {1, 2, 3}}});
    data.messages.push_back({nl::MsgType::ListMasters, 0, {}, {1, 0, 0, 0}});
    const std::vector<nl::ConnectorMessage> both{status, data};
    EXPECT_EQ(nl::decodeDatagram(nl::encodeDatagram(both, 40)), both);
}

struct Corruption {
    const char* name;
    std::size_t offset;  // of a 16- or 32-bit length field in the access request
    std::uint32_t value;
    bool wide;
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class W1ProtocolOverrun : public ::testing::TestWithParam<Corruption> {};

TEST_P(W1ProtocolOverrun, IsRefused) {
    const Corruption& c = GetParam();
    const nl::Command commands[] = {{nl::Cmd::Reset, {}}, {nl::Cmd::Touch, {0x55, 1, 2}}};
    Bytes request = nl::masterCommandRequest(1, 2, 1, commands);
    ASSERT_TRUE(nl::decodeDatagram(request));
    if (c.wide) {
        std::memcpy(request.data() + c.offset, &c.value, 4);
    } else {
        const auto v = static_cast<std::uint16_t>(c.value);
        std::memcpy(request.data() + c.offset, &v, 2);
    }
    const auto decoded = nl::decodeDatagram(request);
    if (c.offset >= 48) {
        // A command length is the message's own business.
        ASSERT_TRUE(decoded);
        EXPECT_FALSE(nl::decodeCommands(decoded->front().messages.front().data));
    } else {
        EXPECT_FALSE(decoded);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, W1ProtocolOverrun,
                         ::testing::Values(Corruption{"NlmsgLenPastTheDatagram", 0, 200, true},
                                           Corruption{"NlmsgLenShorterThanItsHeader", 0, 8, true},
                                           Corruption{"CnLenPastTheNlmsg", 32, 40, false},
                                           Corruption{"MsgLenPastTheCn", 38, 20, false},
                                           Corruption{"CmdLenPastTheMsg", 54, 9, false}),
                         kv517::test::CaseName());

TEST(W1Protocol, ConnectorListNamesTheOneWireCallback) {
    struct Case {
        const char* text;
        bool w1;
    };
    const Case cases[] = {
        {"Name            ID\ncn_proc         1:1\n", false},
        {"Name            ID\ncn_proc         1:1\nw1              3:1\n", true},
        {"Name ID\nw1x 3:1\n", false},
        {"Name ID\n   w1\t3:1", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nl::connectorListsW1(c.text), c.w1);
    }
}

TEST(W1Protocol, SearchRepliesGiveRomCodesFamilyFirst) {
    if (!littleEndian()) GTEST_SKIP() << "expected bytes are little-endian";
    using Rom = std::array<std::uint8_t, 8>;
    const Rom ds18b20{0x28, 0xFF, 0x4C, 0x02, 0x15, 0x14, 0x01, 0x71};
    const Rom ds18s20{0x10, 0x6B, 0x9E, 0x1C, 0x02, 0x08, 0x00, 0x6F};
    Bytes two(ds18b20.begin(), ds18b20.end());
    two.insert(two.end(), ds18s20.begin(), ds18s20.end());
    struct Case {
        const char* name;
        Bytes data;
        std::optional<std::vector<Rom>> ids;
    };
    const Case cases[] = {
        {"no device", {}, std::vector<Rom>{}},
        {"two devices", two, std::vector<Rom>{ds18b20, ds18s20}},
        {"part of a code", Bytes(two.begin(), two.end() - 3), std::nullopt},
        {"less than one code", Bytes(ds18b20.begin(), ds18b20.begin() + 7), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nl::decodeSearchIds(c.data), c.ids);
    }
}
