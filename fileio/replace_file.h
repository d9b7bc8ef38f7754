#pragma once
// Replacing a file's whole contents, so that a failure leaves the old file as it was.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fileio/fd.h"

namespace kv517::fileio {

// Reserves disk space for the first length bytes of fd without changing its
// size; 0, or -1 with errno set. fallocate by default.
using ReserveFunction = std::function<int(int fd, off_t length)>;

struct ReplaceOptions {
    // On: when path is a symbolic link, the link stays and the end of its
    // chain is replaced (and created when missing). Off: a link at path is
    // replaced by a plain file, and its target keeps its contents.
    bool followLinks = false;
    // On: a replacement of a file that belongs to another user or group gets
    // that owner and group, and where the process cannot give them, the old
    // file is rewritten in place instead (if allowed below) or refused. Off:
    // the replacement belongs to the process.
    bool keepOwner = false;
    // On: an existing file in a folder where no file may be created is
    // rewritten in place rather than refused.
    bool inPlaceWhereNoReplacement = false;
    // On: in a shared folder (sticky and writable by all, like /tmp) a link
    // or file that belongs neither to the process's effective user nor to
    // the folder's owner is not followed, replaced or rewritten: the path
    // cannot be created. Otherwise a link or file planted there by another
    // user could steer the save onto any file the process may write. The
    // rule is the kernel's protected_symlinks and protected_regular, which
    // do not see a link read here or a rename over a file; it holds for
    // root too and whatever the machine's sysctls say (shared_folder.h).
    bool guardSharedFolders = true;
    // fsync the new contents before they take the old ones' place, so that
    // a power loss cannot leave an empty file behind the rename.
    bool sync = true;
    WriteFunction write{};      // empty: ::write
    ReserveFunction reserve{};  // empty: fallocate
};

enum class ReplaceResult {
    Replaced,
    // No file could be made or opened there: a missing folder, an empty path,
    // no right, a folder or other non-regular file in the way, a link loop,
    // another user's link or file in a shared folder.
    CannotCreate,
    // A write came up short (a full disk), or the flush, close or rename failed.
    WriteFailed,
};

// Writes bytes to a temporary file beside the file (its name plus ".XXXXXX")
// and renames it over the file, so readers see the old contents or the whole
// new ones. A failure removes the temporary file. An existing file keeps its
// mode; a new one gets 0666 less the umask. Further hard links keep the old
// contents. The folder is never created.
ReplaceResult replaceFile(const std::string& path, std::string_view bytes,
                          const ReplaceOptions& options = {});

// Rewrites an existing regular file in place: for where no replacement can
// stand in for it. The space for the new contents is taken before the first
// old byte is overwritten, so a full disk leaves the old contents whole; a
// write failing after that leaves a mix. Only the link, shared-folder and
// sync options and the injected functions apply. The file is opened without
// following a link and judged again as opened, so nothing swapped in after
// the check is written.
ReplaceResult rewriteInPlace(const std::string& path, std::string_view bytes,
                             const ReplaceOptions& options = {});

}  // namespace kv517::fileio
