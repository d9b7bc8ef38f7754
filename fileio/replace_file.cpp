#include "fileio/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "fileio/fd.h"
#include "fileio/paths.h"

namespace kv517::fileio {

namespace {

// Removes the temporary file unless it has taken the old file's place.
class TempFile {
  public:
    TempFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!committed_) ::unlink(name_.c_str());
    }
    Fd& fd() { return fd_; }
    bool commitAs(const std::string& target) {
        committed_ = ::rename(name_.c_str(), target.c_str()) == 0;
        return committed_;
    }

  private:
    std::string name_;
    Fd fd_;
    bool committed_ = false;
};

ReplaceResult writeAndRename(TempFile& temp, const std::string& target, std::string_view bytes,
                             const ReplaceOptions& options) {
    if (!writeAll(temp.fd().get(), bytes, options.write) ||
        (options.sync && ::fsync(temp.fd().get()) != 0) || !temp.fd().close() ||
        !temp.commitAs(target))
        return ReplaceResult::WriteFailed;
    return ReplaceResult::Replaced;
}

}  // namespace

ReplaceResult replaceFile(const std::string& path, std::string_view bytes,
                          const ReplaceOptions& options) {
    if (path.empty() || path.back() == '/') return ReplaceResult::CannotCreate;
    const std::optional<std::string> target = saveTarget(path, options);
    if (!target) return ReplaceResult::CannotCreate;

    // Mode and kind are those of the file as read, through any link.
    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) return ReplaceResult::CannotCreate;
    const mode_t mode = replacing ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    std::string name = *target + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        // A file the user may write in a folder the user may not (a web
        // root prepared by its admin) can still be written, in place.
        if (replacing && options.inPlaceWhereNoReplacement && (errno == EACCES || errno == EPERM))
            return rewriteInPlace(*target, bytes, options);
        return ReplaceResult::CannotCreate;
    }
    TempFile temp(std::move(name), fd);

    // Owner first: a change of owner clears set-id bits that fchmod restores.
    if (options.keepOwner && replacing &&
        (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // A copy that cannot have the old owner could lock its readers out.
        if (options.inPlaceWhereNoReplacement) return rewriteInPlace(*target, bytes, options);
        return ReplaceResult::CannotCreate;
    }
    // mkstemp makes the file 0600, which other readers could not read.
    if (::fchmod(fd, mode) != 0) return ReplaceResult::CannotCreate;
    return writeAndRename(temp, *target, bytes, options);
}

}  // namespace kv517::fileio
