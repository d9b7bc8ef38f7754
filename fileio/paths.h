#pragma once
// Where a replacement goes and what mode a new file gets.

#include <sys/types.h>

#include <optional>
#include <string>

#include "fileio/replace_file.h"

namespace kv517::fileio {

// The file a save of path writes: path itself, or, following links, the
// end of its chain of symbolic links (which need not exist yet). Nothing
// for a loop or an unreadable link, nor, guarding shared folders, for an
// entry on the way that the effective user may not use (mayUseEntry): each
// link of the chain in the folder it lies in, the entry at the end in its own.
std::optional<std::string> saveTarget(std::string path, const ReplaceOptions& options);

// The process umask, read without changing it.
mode_t currentUmask();

}  // namespace kv517::fileio
