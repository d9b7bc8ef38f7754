#pragma once
// How far past an operation's own deadline a test on a real device or socket
// lets it end, for a loaded machine running sanitizers.

#include <chrono>

namespace kv517::test {

inline constexpr std::chrono::seconds kDeadlineMargin{5};

}  // namespace kv517::test
