#pragma once
// Collects the adapter library's cause lines for as long as it lives,
// each with its line end, as standard error would show them.

#include <string>
#include <utility>

#include "adapter/diagnostics.h"

namespace kv517::test {

class CollectedDiagnostics {
  public:
    CollectedDiagnostics() : sink_([this](const std::string& line) { text_ += line + '\n'; }) {}

    // The lines so far; the collection starts empty again.
    std::string take() { return std::exchange(text_, std::string()); }

  private:
    std::string text_;
    kv517::adapter::ScopedDiagnosticSink sink_;
};

}  // namespace kv517::test
