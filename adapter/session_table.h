#pragma once
// The library's table of open sessions and of the backends that serve them.
// Handles start at 1 and count up without reuse during a run, so an ended
// session's handle stays invalid.

#include <cstdint>
#include <span>

#include "adapter/port_session.h"

namespace kv517::adapter {

// Backends compiled into the library (backends.cpp).
std::span<const PortType* const> builtinPortTypes();

// The backend of `type`, or null. Type 0 never has one.
const PortType* findPortType(std::int16_t type);

// Opens a session through the backend: the handle (>= 1) or a negative start result.
std::int32_t openSession(std::int32_t portNum, std::int16_t portType);

// The open session behind `handle`, or null.
PortSession* findSession(std::int32_t handle);

// Removes the session from the table, returning it so its end() can run.
std::unique_ptr<PortSession> takeSession(std::int32_t handle);

// Drops every open session of `portType` without ending it: what a test
// left open when it stopped half-way (the scoped seams call this).
void dropSessions(std::int16_t portType);

std::size_t openSessionCount();

}  // namespace kv517::adapter
