#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "fileio/fd.h"
#include "fileio/replace_file.h"
#include "settings/ini_text.h"
#include "settings/number_rule.h"

namespace kv517::settings {
namespace {

enum class FileState { Read, Missing, Unusable };

struct FileContents {
    FileState state = FileState::Missing;
    std::string text;
};

// O_NONBLOCK so that a pipe of that name cannot stall start-up; only a
// regular file is read.
FileContents readRegularFile(const std::string& path) {
    FileContents contents;
    const fileio::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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

std::string asReceived(std::string_view value) {
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, kMaxValueLength));
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

const std::string& IniFile::path() const { return path_; }

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const FileContents contents = readRegularFile(path_);
    if (contents.state != FileState::Read) return asReceived(defaultValue);
    return asReceived(findIniValue(contents.text, section, key).value_or(defaultValue));
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    std::string text = readString(section, key, "");
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.replace(0, 2, "$");
    }
    return parseNumber(text).value_or(defaultValue);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const FileContents contents = readRegularFile(path_);
    // An existing file we cannot read must not be replaced by one holding only this value.
    if (contents.state == FileState::Unusable) {
        throw std::runtime_error("Unable to write to " + path_);
    }
    const std::string text = setIniValue(contents.text, section, key, value);
    // The settings file is the program's own: a link in its place gives way
    // to a plain file, and the file belongs to whoever last saved it. In a
    // shared folder another user's link is refused, as its target was just
    // read: replacing it would publish that file's contents at the path.
    const fileio::ReplaceOptions options{.followLinks = false,
                                         .keepOwner = false,
                                         .inPlaceWhereNoReplacement = false,
                                         .guardSharedFolders = true,
                                         .sync = true};
    if (fileio::replaceFile(path_, text, options) != fileio::ReplaceResult::Replaced) {
        throw std::runtime_error("Unable to write to " + path_);
    }
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

}  // namespace kv517::settings
