#pragma once
// The simulated bus, port type 99: a backend without hardware, used by the
// tests and for trying the program. Its ports are listed in sim_control.h.

#include "adapter/port_session.h"

namespace kv517::sim {

extern const kv517::adapter::PortType kPortType;

}  // namespace kv517::sim
