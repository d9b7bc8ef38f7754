/*
 * Opens sessions for port type 7. openPort turns down port numbers below 1 and writes a cause
 * line. Otherwise it takes a transport from the factory, which opens the netlink connector unless
 * it has been replaced. If that fails, it reports a start refusal built from the OpenError. On
 * success the transport goes to a W1Session with the operation time-out and a master-list wait of
 * at most kListTimeout.
 */
#include "adapter/w1/w1_port.h"

#include <string>
#include <utility>

#include "adapter/diagnostics.h"
#include "adapter/results.h"
#include "adapter/w1/w1_session.h"

namespace kv517::w1 {

namespace {

OpenedTransport openKernel() {
    auto opened = NetlinkTransport::open();
    return {std::move(opened.transport), opened.error, opened.sysErrno};
}

adapter::StartRefusal refusal(OpenError error) {
    namespace r = adapter::result;
    switch (error) {
        case OpenError::NoW1Support:
            return {r::kNoKernelSupport,
                    "no 1-Wire support in the running kernel: /proc/net/connector lists no w1 "
                    "(load the bus master's driver: w1-gpio, ds2482 or ds2490)"};
        case OpenError::NoConnector:
            return {r::kNoKernelSupport,
                    "no 1-Wire support in reach: the kernel has no netlink connector, or KV517 "
                    "runs in a network namespace of its own (a container)"};
        case OpenError::NoPermission:
            return {r::kNoAccess,
                    "permission denied opening a netlink socket (a security policy forbids it)"};
        case OpenError::Other:
        case OpenError::None:
            break;
    }
    // Other, None and any value not listed fall through to the generic port error.
    return {r::kPortError, "cannot open a netlink socket", true};
}

adapter::OpenResult openPort(std::int32_t portNum) {
    adapter::OpenResult result;
    if (portNum < 1) {
        adapter::diagnosef(
            "kv517: port %d: no such bus master (masters are numbered from 1: w1_bus_master1)",
            portNum);
        result.result = adapter::result::kNoSuchPort;
        return result;
    }
    OpenedTransport opened = transportFactorySeam()();
    if (!opened.transport) {
        result.result = adapter::refuseStart("w1_bus_master" + std::to_string(portNum),
                                             refusal(opened.error), opened.sysErrno);
        return result;
    }
    // With the default two-second time-out, the list wait is 300 ms; a test that shortens the
    // time-out to 100 ms shortens both waits to 100 ms.
    result.session =
        std::make_unique<W1Session>(std::move(opened.transport), portNum, operationTimeout.get(),
                                    std::min(operationTimeout.get(), kListTimeout));
    return result;
}

}  // namespace

const kv517::adapter::PortType kPortType{kPortTypeNumber, &openPort};

TransportFactory& transportFactorySeam() {
    // The factory is built on the first call. The returned reference lets a caller assign another
    // factory, which every later openPort then calls.
    static TransportFactory factory = openKernel;
    return factory;
}

}  // namespace kv517::w1
