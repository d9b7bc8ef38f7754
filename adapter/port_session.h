#pragma once
// The interface between the adapter library and its backends. A backend
// registers one port type; the library opens a PortSession for every
// TMExtendedStartSession on that type and forwards the session's
// operations to it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
    // Touches the bytes in turn, each replaced by the byte read back: the
    // number of bytes, or the first failing result. Backends that can send
    // a block in one go do so; the rest touch byte by byte.
    virtual std::int16_t touchBlock(std::span<std::uint8_t> bytes) {
        for (std::uint8_t& byte : bytes) {
            const std::int16_t back = touchByte(byte);
            if (back < 0) return back;
            byte = static_cast<std::uint8_t>(back & 0xFF);
        }
        return static_cast<std::int16_t>(bytes.size());
    }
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

// Tests add fakes through this (the built-in backends are listed in
// backends.cpp: a static registrar would be dropped by the linker from a
// static library). While it lives, `type` opens through the fake; when it
// goes, sessions of the type still open are dropped without ending, and the
// backend registered before, if any, serves the type again.
class ScopedPortType {
  public:
    explicit ScopedPortType(const PortType& type);
    ~ScopedPortType();
    ScopedPortType(const ScopedPortType&) = delete;
    ScopedPortType& operator=(const ScopedPortType&) = delete;

  private:
    std::int16_t type_;
    std::optional<PortType> previous_;
};

// Optional device path for a port type, from the settings file: when set,
// the backend opens it in place of the path derived from the port number.
void setPortDevice(std::int16_t portType, std::string path);
std::string portDevice(std::int16_t portType);

// Names a device for a port type while it lives (tests, benchmarks). When it
// goes, sessions of the type still open are dropped without ending, since
// they were opened on its device, and the earlier path comes back.
class ScopedPortDevice {
  public:
    ScopedPortDevice(std::int16_t portType, std::string path);
    ~ScopedPortDevice();
    ScopedPortDevice(const ScopedPortDevice&) = delete;
    ScopedPortDevice& operator=(const ScopedPortDevice&) = delete;

  private:
    std::int16_t type_;
    std::string previous_;
};

}  // namespace kv517::adapter
