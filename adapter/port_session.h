#pragma once
// The interface between the adapter library and its backends. A backend
// registers one port type; the library opens a PortSession for every
// TMExtendedStartSession on that type and forwards the session's
// operations to it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapter/one_wire.h"
#include "adapter/results.h"

namespace kv517::adapter {

class PortSession {
  public:
    virtual ~PortSession() = default;
    virtual std::int16_t setup() = 0;
    virtual std::int16_t valid() = 0;
    // A chance to refuse a ROM code before it is used; most backends accept.
    virtual std::int16_t rom(const RomCode&) { return result::kOk; }
    virtual std::int16_t access(const RomCode& rom) = 0;
    virtual std::int16_t touchByte(std::uint8_t byte) = 0;
    // Search ROM over the whole bus (search.h): every ROM code met, CRCs
    // unchecked. kOk with nothing found when no device answers the reset.
    // An adapter type that cannot search keeps this answer.
    virtual std::int16_t search(std::vector<RomCode>& found) {
        found.clear();
        return result::kNotSupported;
    }
    // Frees the port; the library drops the session whatever this returns.
    virtual std::int16_t end() = 0;
};

struct OpenResult {
    std::int32_t result = 0;  // 0 or a negative start result (results.h)
    std::unique_ptr<PortSession> session;
};

struct PortType {
    std::int16_t type;
    OpenResult (*open)(std::int32_t portNum);
};

// The built-in backends are listed in backends.cpp (a static registrar would
// be dropped by the linker from a static library). Tests may add fakes here;
// a type registered twice replaces the earlier entry.
void registerPortType(const PortType& type);

// Optional device path for a port type, from the settings file: when set,
// the backend opens it in place of the path derived from the port number.
void setPortDevice(std::int16_t portType, std::string path);
std::string portDevice(std::int16_t portType);

}  // namespace kv517::adapter
