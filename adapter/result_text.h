#pragma once
// Short texts for the adapter library's results, for the lines a
// command-line tool writes to standard error.

#include <cstdint>

namespace kv517::adapter {

// What a result means, e.g. "the 1-Wire bus is shorted"; "unknown result"
// for a value the library never gives.
const char* resultText(std::int32_t result);

}  // namespace kv517::adapter
