#pragma once

#include <string>

namespace kv517::report {

// The line that start-up puts into line 20 of the report page. Only its
// scrambled form is kept in the program.
std::string creditLine();

}  // namespace kv517::report
