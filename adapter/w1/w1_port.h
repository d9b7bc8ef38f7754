#pragma once
// Port type 7: the Linux kernel's own 1-Wire bus masters (w1-gpio, ds2482,
// ds2490 and the rest), driven through the kernel's 1-Wire netlink
// connector. Port N is the kernel's w1_bus_master<N>.
//
// Results of TMExtendedStartSession on this type (all negative):
//   kNoSuchPort       port numbers below 1 (masters are numbered from 1)
//   kNoKernelSupport  no 1-Wire netlink support loaded in the running
//                     kernel, or none in reach from this network namespace
//   kNoAccess         the netlink socket was refused
//   kPortError        the socket could not be opened for another reason
// A failed start, and a failed TMSetup, write "kv517: w1_bus_master<N>:
// <cause>" to standard error.
//
// Results of the session operations, besides 1 for success:
//   kNoSuchPort   TMSetup: the kernel lists no master N
//   kNoKernelSupport, kNoAccess  TMSetup: the kernel refused the request
//   kNoPresence   TMAccess: the reset found no device on the bus
//   kBusShorted   TMAccess: the line read back low throughout Match ROM
//   kEchoMismatch the bus gave back bytes that cannot follow those sent
//   kBusSearched  TMTouchByte: the kernel searched the bus since TMAccess
//   kKernelRefused  the kernel answered a command with an error status
//   kTimeout      the kernel did not answer within the operation time-out
//   kPortLost     the master went away (unplugged, driver unloaded)
//   kNotSetUp     TMAccess or TMTouchByte before a successful TMSetup
//   kInvalidSession  an operation after TMEndSession

#include <chrono>
#include <functional>
#include <memory>

#include "adapter/operation_timeout.h"
#include "adapter/port_session.h"
#include "adapter/w1/netlink_transport.h"
#include "adapter/w1/transport.h"
#include "common/scoped_seam.h"

namespace kv517::w1 {

extern const kv517::adapter::PortType kPortType;

inline constexpr std::int16_t kPortTypeNumber = 7;

// Bound on every bus operation; two seconds unless a test shortens it. The
// kernel may hold the bus for a family driver's conversion (up to 750 ms)
// before it runs our command.
inline adapter::OperationTimeout operationTimeout{std::chrono::seconds(2)};

// The kernel answers the master list while our request is being sent, so
// waiting longer than this for it only delays the failure.
inline constexpr std::chrono::milliseconds kListTimeout{300};

struct OpenedTransport {
    std::unique_ptr<Transport> transport;  // null on failure
    OpenError error = OpenError::None;
    int sysErrno = 0;
};

using TransportFactory = std::function<OpenedTransport()>;

// Where sessions on port type 7 take their transport from: the kernel's
// netlink connector unless a test has put a factory of its own in place.
TransportFactory& transportFactorySeam();
using ScopedTransportFactory = ScopedSeam<TransportFactory, &transportFactorySeam>;

}  // namespace kv517::w1
