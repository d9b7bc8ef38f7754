#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kv517::report {

// Writes at most size bytes to fd and returns how many it wrote, or -1 with
// errno set; ::write by default.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

struct SaveOptions {
    // fsync the new page before it replaces the old one, so that a power
    // loss cannot leave an empty report behind the rename.
    bool syncToDisk = true;
    WriteFunction write;  // empty: ::write
};

// The bytes of the report file: every line followed by CR LF, nothing else.
std::string ReportBytes(const std::vector<std::string>& lines);

// Saves the report lines (already in the locale's 8-bit encoding) at path.
//
// The page is written to a temporary file beside the report (path plus
// ".XXXXXX") and renamed over it, so readers of the report always see
// either the old page or the whole new one. A failed save removes the
// temporary file and leaves the old report untouched. The folder is never
// created.
//
// Two cases keep the plain in-place rewrite, since a replacement cannot
// stand in for the old file there: an existing report in a folder where no
// file may be created, and an existing report owned by someone whose
// ownership the process cannot give a new file.
//
// A new report gets 0666 minus the umask; a replaced one keeps its mode. When path is a symbolic
// link the link stays and its final target is replaced, so a report linked
// into a web root keeps being published there. Further hard links to the
// old report keep the old page.
//
// Throws std::runtime_error:
//   "Cannot create file <path>"  the temporary file cannot be made (missing
//       folder, empty path, no right) or path names a folder or another
//       non-regular file;
//   "Stream write error"  a write came up short, or the flush, close or
//       rename failed.
void SaveReport(const std::vector<std::string>& lines, const std::string& path);
void SaveReport(const std::vector<std::string>& lines, const std::string& path,
                const SaveOptions& options);

}  // namespace kv517::report
