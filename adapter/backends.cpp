// The backends built into the library, one line each. A static registrar
// in each backend would be dropped by the linker, hence this table.

#include <array>

#include "adapter/session_table.h"
#include "adapter/sim/sim_port.h"
#if __has_include("ds2480/ds2480_port.h")
#include "ds2480/ds2480_port.h"
#define KV517_HAVE_DS2480 1
#endif

namespace kv517::adapter {

std::span<const PortType* const> builtinPortTypes() {
    static constexpr std::array kTypes{
        &kv517::sim::kPortType,
#ifdef KV517_HAVE_DS2480
        &kv517::ds2480::kPortType,
#endif
    };
    return kTypes;
}

}  // namespace kv517::adapter
