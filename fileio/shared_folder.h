#pragma once
// Which links and files in a shared folder (sticky and writable by all, like /tmp) a save may use.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace kv517::fileio {

// Whether user may follow the link, or replace or rewrite the file, whose
// lstat is entry and which lies in the folder whose stat is folder. In a
// folder that is sticky and writable by all only what belongs to user or
// to the folder's owner may be used; elsewhere anything may. This is the
// kernel's protected_symlinks and protected_regular rule: a save reads
// links itself and renames over files, which the kernel never judges, so
// the save judges them the same way, whatever the machine's sysctls say.
// Root gets no exemption: a link planted in /tmp could aim at any file.
bool mayUseEntry(const struct stat& entry, const struct stat& folder, uid_t user);

// The folder that path names its last entry in ("." for a bare name).
std::string folderOf(const std::string& path);

// mayUseEntry for the entry at path, whose lstat (or fstat) is entry,
// judged in the folder that holds it. A folder that cannot be looked at
// refuses.
bool mayUseEntryAt(const std::string& path, const struct stat& entry, uid_t user);

}  // namespace kv517::fileio
