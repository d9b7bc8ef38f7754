#include "report/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace kv517::report {
namespace {

constexpr int kMaxLinkHops = 40;

[[noreturn]] void CannotCreate(const std::string& path) {
    throw std::runtime_error("Cannot create file " + path);
}

[[noreturn]] void StreamWriteError() { throw std::runtime_error("Stream write error"); }

// The file that a save replaces: path itself, or the end of its chain of
// symbolic links (which need not exist yet).
std::optional<std::string> FinalTarget(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return std::nullopt;
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) return std::nullopt;
        if (link.front() != '/') {
            const std::size_t slash = path.rfind('/');
            link.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = std::move(link);
    }
    return std::nullopt;
}

// The process umask without changing it: umask() can only be read by
// setting it, which would race with other threads creating files.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 0;
            if (status >> std::oct >> mask) return static_cast<mode_t>(mask & 0777);
            break;
        }
        status.ignore(4096, '\n');
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Removes the temporary file unless the save went through.
class TempFile {
  public:
    explicit TempFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(name_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Commit() { committed_ = true; }

  private:
    std::string name_;
    int fd_;
    bool committed_ = false;
};

void WriteAll(int fd, const std::string& bytes, const WriteFunction& write) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write ? write(fd, bytes.data() + done, bytes.size() - done)
                                : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) StreamWriteError();
        done += static_cast<std::size_t>(n);
    }
}

// Truncates and rewrites the file itself, as a plain save would: used only
// where a replacement file cannot take the old one's place.
void SaveInPlace(const std::string& bytes, const std::string& target, const std::string& path,
                 const SaveOptions& options) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) CannotCreate(path);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    WriteAll(fd, bytes, options.write);
    if (options.syncToDisk && ::fsync(fd) != 0) StreamWriteError();
    closer.fd = -1;
    if (::close(fd) != 0) StreamWriteError();
}

}  // namespace

std::string ReportBytes(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void SaveReport(const std::vector<std::string>& lines, const std::string& path) {
    SaveReport(lines, path, SaveOptions{});
}

void SaveReport(const std::vector<std::string>& lines, const std::string& path,
                const SaveOptions& options) {
    if (path.empty() || path.back() == '/') CannotCreate(path);
    const std::optional<std::string> target = FinalTarget(path);
    if (!target) CannotCreate(path);

    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) CannotCreate(path);
    const mode_t mode = replacing ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());

    const std::string bytes = ReportBytes(lines);
    std::string name = *target + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        // A report the user may write in a folder the user may not (a web
        // root prepared by its admin) is still written, in place.
        if (replacing && (errno == EACCES || errno == EPERM))
            return SaveInPlace(bytes, *target, path, options);
        CannotCreate(path);
    }
    TempFile temp(std::move(name), fd);

    // Owner first: a change of owner clears set-id bits that fchmod restores.
    if (replacing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // A copy we cannot give the old owner could lock the web server
        // out; write the old file in place instead.
        if (::fchown(temp.fd(), old.st_uid, old.st_gid) != 0)
            return SaveInPlace(bytes, *target, path, options);
    }
    // mkstemp makes the file 0600, which a web server could not read.
    if (::fchmod(temp.fd(), mode) != 0) CannotCreate(path);

    WriteAll(temp.fd(), bytes, options.write);
    if (options.syncToDisk && ::fsync(temp.fd()) != 0) StreamWriteError();
    if (!temp.Close()) StreamWriteError();
    if (::rename(temp.name().c_str(), target->c_str()) != 0) StreamWriteError();
    temp.Commit();
}

}  // namespace kv517::report
