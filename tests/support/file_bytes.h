#pragma once
// A whole file's bytes read and written in one call, for the tests that lay
// out files and check what became of them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kv517::test {

// Empty where there is no file to read.
inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A new file each time: rewriting one in place makes ext4 flush it on close.
inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kv517::test
