#pragma once
// Another user's links and files in a folder anyone may write to, like /tmp,
// for the tests of saves that must neither follow nor replace them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "support/other_user.h"

namespace kv517::test {

// Sticky and open to all, as /tmp is.
inline void makeSharedFolder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms(01777));
}

// A link at `at` to `target`, owned by `other`. Call it inside
// ASSERT_NO_FATAL_FAILURE where the test depends on the owner.
inline void plantLink(const OtherUser& other, const std::filesystem::path& target,
                      const std::filesystem::path& at) {
    std::filesystem::create_symlink(target, at);
    ASSERT_EQ(::lchown(at.c_str(), other.uid, other.gid), 0) << at;
}

// A file at `at` holding `bytes`, owned by `other`.
inline void plantFile(const OtherUser& other, const std::filesystem::path& at,
                      const std::string& bytes) {
    writeBytes(at, bytes);
    ASSERT_EQ(::chown(at.c_str(), other.uid, other.gid), 0) << at;
}

}  // namespace kv517::test
