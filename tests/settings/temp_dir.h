#pragma once
// A fresh folder per test, removed afterwards, so tests never share files.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace kv517::settings::testing {

class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("kv517-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// A new file each time: rewriting one in place makes ext4 flush it on close.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Line ends made visible, for failure messages.
inline std::string shown(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n\n";
        else
            out += c;
    }
    return out;
}

// Text made mostly of the characters the INI format cares about, and every
// third time of any bytes at all.
inline std::string randomIniText(std::mt19937& random, std::size_t maxLength) {
    static const std::string alphabet("[]=;\"' \t\r\n\0akK$0x1\xff\xc3", 20);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<int> byte(0, 255);
    const bool anyBytes = pick(random) % 3 == 0;
    std::string text(length(random), '\0');
    for (char& c : text) c = anyBytes ? static_cast<char>(byte(random)) : alphabet[pick(random)];
    return text;
}

}  // namespace kv517::settings::testing
