#pragma once
// Port type 5: DS2480B serial 1-Wire adapters (the DS9097U kind and the
// USB-serial adapters built on the same chip), driven from user space.
//
// Port N is /dev/ttyUSB<N>; the setting `device` in section `adapter` names
// any other path, best one under /dev/serial/by-id/.
//
// Results of TMExtendedStartSession on this type (all negative):
//   kNoSuchPort  the device does not exist (adapter unplugged, wrong number)
//   kNoAccess    permission denied (the user is not in the group dialout)
//   kPortBusy    another program or session holds the port
//   kPortError   the device exists but is no serial port, or cannot be set up
// A failed start also writes "kv517: <device>: <cause>" to standard error.
//
// Results of the session operations, besides 1 for success:
//   kNoAdapter    TMSetup: nothing on the port answers like a DS2480B
//   kNoPresence   TMAccess: the reset found no device on the bus
//   kBusShorted   TMAccess: the reset found the bus shorted
//   kEchoMismatch a reply other than the one the sent bytes call for
//   kTimeout      the adapter did not answer within the operation time-out
//   kPortLost     the port went away (unplugged); the session stays dead
//   kNotSetUp     TMAccess or TMTouchByte before a successful TMSetup
//   kInvalidSession  TMEndSession on a port already closed

#include <chrono>
#include <string>

#include "adapter/ds2480/ds2480_session.h"
#include "adapter/operation_timeout.h"
#include "adapter/port_session.h"

namespace kv517::ds2480 {

extern const kv517::adapter::PortType kPortType;

inline constexpr std::int16_t kPortTypeNumber = 5;

// Bound on every operation of the sessions opened from now on.
inline constexpr std::chrono::milliseconds kDefaultOperationTimeout{1000};
inline adapter::OperationTimeout operationTimeout{kDefaultOperationTimeout};

// The device path for a port number, with the `device` setting applied.
std::string devicePath(std::int32_t portNum);

// Serial traffic of all sessions on this type from the meter's creation
// on. Read it on the thread that runs the sessions.
class TrafficMeter {
  public:
    TrafficMeter();
    Traffic traffic() const;

  private:
    Traffic start_;
};

}  // namespace kv517::ds2480
