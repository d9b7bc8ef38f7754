#pragma once
// Where a replacement goes and what mode a new file gets.

#include <sys/types.h>

#include <optional>
#include <string>

namespace kv517::fileio {

// path itself, or the end of its chain of symbolic links (which need not
// exist yet); nothing for a loop or an unreadable link.
std::optional<std::string> finalTarget(std::string path);

// The process umask, read without changing it.
mode_t currentUmask();

}  // namespace kv517::fileio
