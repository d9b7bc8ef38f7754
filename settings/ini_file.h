#pragma once
// The settings file, one value at a time. Like the profile functions it
// stands in for, every call opens, parses and closes the file; creating the
// object does not touch it. The text format is described in ini_text.h.
//
// Reading never fails: anything that is not a readable regular file (a
// missing file, a folder, a device, a pipe) reads as an empty file, and any
// content gives values or defaults. At most kMaxValueLength characters of a
// value arrive, cut at the first NUL byte as a C string buffer would.
//
// Writing edits the text and replaces the file through a temporary file in
// the same folder, so a failed write leaves the old file as it was. A file's
// permissions are kept; a new file gets the usual ones (0666 less umask).
// A symbolic link at the path is replaced by a plain file on writing. In a
// shared folder (sticky and writable by all, like /tmp) a link or file that
// belongs neither to the user nor to the folder's owner is not written. Each
// write is flushed to disk before the rename, so it costs a disk sync.

#include <cstdint>
#include <string>
#include <string_view>

namespace kv517::settings {

inline constexpr std::size_t kMaxValueLength = 1023;

class IniFile {
  public:
    explicit IniFile(std::string path);

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // A text of more than 2 characters starting "0x" or "0X" is read as hex;
    // otherwise the number rule applies. Not a number (missing included)
    // gives defaultValue.
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;

    // Throws std::runtime_error("Unable to write to <path>") when the file
    // cannot be written; the old file is then unchanged.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);

    const std::string& path() const;

  private:
    std::string path_;
};

}  // namespace kv517::settings
