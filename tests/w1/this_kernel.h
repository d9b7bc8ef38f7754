#pragma once
// Whether this machine's own kernel has its 1-Wire connector loaded, for the
// tests that show what happens on a kernel without it.

#include <fstream>
#include <sstream>

#include "adapter/w1/netlink_protocol.h"
#include "adapter/w1/netlink_transport.h"

namespace kv517::test {

inline bool kernelHasW1() {
    std::ifstream in(w1::NetlinkTransport::kConnectorList);
    std::stringstream text;
    text << in.rdbuf();
    return w1::netlink::connectorListsW1(text.str());
}

}  // namespace kv517::test
