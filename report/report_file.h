#pragma once
// Saving the report page: its bytes, and the file they replace.

#include <string>
#include <vector>

#include "fileio/replace_file.h"

namespace kv517::report {

using fileio::ReserveFunction;
using fileio::WriteFunction;

struct SaveOptions {
    // fsync the new page before it replaces the old one, so that a power
    // loss cannot leave an empty report behind the rename.
    bool syncToDisk = true;
    WriteFunction write{};      // empty: ::write
    ReserveFunction reserve{};  // empty: fallocate, for the in-place rewrite
};

// The bytes of the report file: every line followed by CR LF, nothing else.
std::string reportBytes(const std::vector<std::string>& lines);

// Saves the report lines (already in the locale's 8-bit encoding) at path.
//
// The page is written to a temporary file beside the report (path plus
// ".XXXXXX") and renamed over it, so readers of the report always see
// either the old page or the whole new one. A failed save removes the
// temporary file and leaves the old report untouched. The folder is never
// created.
//
// Two cases rewrite the report in place, since a replacement cannot stand
// in for the old file there: an existing report in a folder where no file
// may be created, and an existing report owned by someone whose ownership
// the process cannot give a new file. The space for the new page is taken
// before the old one is overwritten, so a full disk leaves the old page.
//
// A new report gets 0666 minus the umask; a replaced one keeps its mode. When path is a symbolic
// link the link stays and its final target is replaced, so a report linked
// into a web root keeps being published there. Further hard links to the
// old report keep the old page.
//
// In a shared folder (sticky and writable by all, like /tmp) a link is
// followed, and an existing report replaced or rewritten, only when it
// belongs to the user KV517 runs as (its effective uid) or to the folder's
// owner. Every link on the chain is judged in the folder it lies in (a
// relative link's too), and the file at its end in its own; root gets no
// exemption, and the machine's fs.protected_* sysctls do not matter. So a
// link another user planted in /tmp, aiming at a file of the user's (or
// of root's), fails the save rather than replacing that file.
//
// Throws std::runtime_error:
//   "Cannot create file <path>"  the temporary file cannot be made (missing
//       folder, empty path, no right), path names a folder or another
//       non-regular file, or another user's link or file in a shared folder
//       is on the way;
//   "Stream write error"  a write came up short, or the flush, close or
//       rename failed.
void saveReport(const std::vector<std::string>& lines, const std::string& path);
void saveReport(const std::vector<std::string>& lines, const std::string& path,
                const SaveOptions& options);

}  // namespace kv517::report
