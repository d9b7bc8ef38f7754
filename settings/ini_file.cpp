#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <utility>

#include "settings/ini_text.h"
#include "settings/number_rule.h"

namespace kv517::settings {
namespace {

enum class FileState { Read, Missing, Unusable };

struct FileContents {
    FileState state = FileState::Missing;
    std::string text;
    mode_t mode = 0;
};

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// O_NONBLOCK so that a pipe of that name cannot stall start-up; only a
// regular file is read.
FileContents readRegularFile(const std::string& path) {
    FileContents contents;
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        contents.state =
            errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unusable;
        return contents;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        contents.state = FileState::Unusable;
        return contents;
    }
    contents.mode = st.st_mode & 07777;
    contents.text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            contents.state = FileState::Unusable;
            return contents;
        }
        contents.text.append(buffer, static_cast<std::size_t>(got));
    }
    contents.state = FileState::Read;
    return contents;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Writes text beside path and renames it over path; false leaves path as it was.
bool replaceFile(const std::string& path, std::string_view text, std::optional<mode_t> keepMode) {
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return false;
    }
    if (raw < 0) return false;
    Fd fd(raw);
    const bool written = (!keepMode || ::fchmod(fd.get(), *keepMode) == 0) &&
                         writeAll(fd.get(), text) && ::fsync(fd.get()) == 0 &&
                         ::close(fd.release()) == 0;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string asReceived(std::string_view value) {
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, kMaxValueLength));
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

const std::string& IniFile::path() const { return path_; }

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const FileContents contents = readRegularFile(path_);
    if (contents.state != FileState::Read) return asReceived(defaultValue);
    return asReceived(FindIniValue(contents.text, section, key).value_or(defaultValue));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    std::string text = ReadString(section, key, "");
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.replace(0, 2, "$");
    }
    return ParseNumber(text).value_or(defaultValue);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const FileContents contents = readRegularFile(path_);
    // An existing file we cannot read must not be replaced by one holding only this value.
    if (contents.state == FileState::Unusable) {
        throw std::runtime_error("Unable to write to " + path_);
    }
    const std::string text = SetIniValue(contents.text, section, key, value);
    std::optional<mode_t> keepMode;
    if (contents.state == FileState::Read) keepMode = contents.mode;
    if (!replaceFile(path_, text, keepMode)) {
        throw std::runtime_error("Unable to write to " + path_);
    }
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

}  // namespace kv517::settings
