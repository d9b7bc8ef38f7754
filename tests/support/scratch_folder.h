#pragma once
// A fresh folder per test for the file-saving tests, with helpers to fill
// and inspect it, a disk that fills up, and a way to save as an ordinary user.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fileio/fd.h"
#include "support/file_bytes.h"

namespace kv517::test {

namespace fs = std::filesystem;

// Its listing shows any temporary file left behind.
class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv517-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    static std::set<std::string> listing(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Lays out in dir places where no file can be saved, links followed or
    // not, and gives their paths: none at all, a missing folder, a folder
    // (named with and without a slash after it), a pipe, a link to the
    // folder, and a place where even root cannot create a file.
    std::vector<std::string> nowhereToSave() const {
        fs::create_directory(dir / "folder");
        EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
        fs::create_symlink("folder", dir / "to-folder");
        return {"",
                (dir / "missing" / "file").string(),
                (dir / "folder").string(),
                (dir / "folder").string() + "/",
                (dir / "pipe").string(),
                (dir / "to-folder").string(),
                "/proc/kv517-file"};
    }

    fs::path dir;
    const std::string oldBytes =
        "the old contents, longer than the new ones so that a "
        "missing truncation shows\n" +
        std::string(2000, 'x') + "\nend of the old contents\n";
    const std::string newBytes = "<html>\r\nthe new contents\r\n</html>\r\n";
};

// Writes at most `limit` bytes in all, then fails like a full disk; counts
// its calls in `calls` when given.
inline fileio::WriteFunction fullDiskAfter(std::size_t limit, std::shared_ptr<int> calls = {}) {
    auto written = std::make_shared<std::size_t>(0);
    return [=](int fd, const void* data, std::size_t size) -> ssize_t {
        if (calls) ++*calls;
        const std::size_t room = limit - *written;
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = ::write(fd, data, std::min(size, room));
        if (n > 0) *written += static_cast<std::size_t>(n);
        return n;
    };
}

// The user the ordinary-user tests act as.
inline constexpr uid_t kNobody = 65534;

// Runs job in a child that has given up root for kNobody; the child's exit
// code is what job returns.
inline int runAsNobody(const std::function<int()>& job) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        ::_exit(job());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kv517::test
