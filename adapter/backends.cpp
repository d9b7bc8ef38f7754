// The backends built into the library, one line each. A static registrar
// in each backend would be dropped by the linker, hence this table.

#include <array>

#include "adapter/ds2480/ds2480_port.h"
#include "adapter/session_table.h"
#include "adapter/sim/sim_port.h"
#include "adapter/w1/w1_port.h"

namespace kv517::adapter {

std::span<const PortType* const> builtinPortTypes() {
    static constexpr std::array kTypes{
        &kv517::sim::kPortType,
        &kv517::ds2480::kPortType,
        &kv517::w1::kPortType,
    };
    return kTypes;
}

}  // namespace kv517::adapter
