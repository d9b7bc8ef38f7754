// Rewriting a file in place without losing it to a full disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "fileio/fd.h"
#include "fileio/paths.h"
#include "fileio/replace_file.h"
#include "fileio/shared_folder.h"

namespace kv517::fileio {

namespace {

enum class Reserved { Yes, Unsupported, Failed };

Reserved reserve(int fd, off_t length, const ReserveFunction& reserveFunction) {
    if (length == 0) return Reserved::Yes;
    for (;;) {
        const int r = reserveFunction ? reserveFunction(fd, length)
                                      : ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
        if (r == 0) return Reserved::Yes;
        if (errno == EINTR) continue;
        return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? Reserved::Unsupported
                                                                         : Reserved::Failed;
    }
}

bool writeAt(int fd, off_t offset, std::string_view bytes, const WriteFunction& write) {
    return ::lseek(fd, offset, SEEK_SET) == offset && writeAll(fd, bytes, write);
}

}  // namespace

ReplaceResult rewriteInPlace(const std::string& path, std::string_view bytes,
                             const ReplaceOptions& options) {
    const std::optional<std::string> target = saveTarget(path, options);
    if (path.empty() || !target) return ReplaceResult::CannotCreate;
    // The entry may have changed since it was judged: a link swapped in is
    // not followed, and what was opened is judged again before a byte goes.
    // O_NONBLOCK: a pipe swapped in must not stall the save.
    Fd fd(::open(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat old {};
    if (fd.get() < 0 || ::fstat(fd.get(), &old) != 0 || !S_ISREG(old.st_mode) ||
        (options.guardSharedFolders && !mayUseEntryAt(*target, old, ::geteuid())))
        return ReplaceResult::CannotCreate;

    const off_t oldSize = old.st_size;
    const auto newSize = static_cast<off_t>(bytes.size());
    std::string_view head = bytes;
    switch (reserve(fd.get(), newSize, options.reserve)) {
        case Reserved::Yes:
            break;
        case Reserved::Failed:
            return ReplaceResult::WriteFailed;
        case Reserved::Unsupported:
            // Take the new space by writing the tail beyond the old end
            // first; a full disk then stops the save before an old byte goes.
            if (newSize > oldSize) {
                if (!writeAt(fd.get(), oldSize, bytes.substr(static_cast<std::size_t>(oldSize)),
                             options.write)) {
                    (void)::ftruncate(fd.get(), oldSize);
                    return ReplaceResult::WriteFailed;
                }
                head = bytes.substr(0, static_cast<std::size_t>(oldSize));
            }
            break;
    }
    if (!writeAt(fd.get(), 0, head, options.write)) {
        // Whatever got past the old end goes again; a failure at the first
        // byte so leaves the old contents whole.
        (void)::ftruncate(fd.get(), oldSize);
        return ReplaceResult::WriteFailed;
    }
    if (::ftruncate(fd.get(), newSize) != 0 || (options.sync && ::fsync(fd.get()) != 0) ||
        !fd.close())
        return ReplaceResult::WriteFailed;
    return ReplaceResult::Replaced;
}

}  // namespace kv517::fileio
