#pragma once
// A second user, for the tests that need another user's links and files.

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace kv517::test {

struct OtherUser {
    uid_t uid;
    gid_t gid;
};

namespace detail {

inline constexpr const char* kOtherUserName = "kv517-test-other";

// The command's exit status, or -1 when it could not be started.
inline int runSbin(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // useradd lies in sbin, which a test's PATH need not name.
    const std::string program = "/usr/sbin/" + args[0];
    pid_t child = 0;
    const int started =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline std::optional<OtherUser> lookUpOtherUser() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(kOtherUserName, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return OtherUser{found->pw_uid, found->pw_gid};
}

// One account shared by every test process: made when missing and removed
// when the process that made it ends. Test processes may run side by side,
// so one that finds the account made by another uses it as it is; the tests
// need only its numbers, which stay good for the files handed to it.
class OtherUserAccount {
  public:
    static const OtherUserAccount& get() {
        static const OtherUserAccount account;
        return account;
    }
    std::optional<OtherUser> user;
    std::string whyMissing;

  private:
    OtherUserAccount() {
        if (::geteuid() != 0) {
            whyMissing = "needs root to make a second user and hand files to it";
            return;
        }
        // Another process may make the account, or remove it, between our
        // look and our useradd: look again, a few times.
        int status = 0;
        for (int attempt = 0; attempt < 5 && !user; ++attempt) {
            user = lookUpOtherUser();
            if (user) return;
            // No group of its own: one made or removed by a process beside
            // this one would make useradd refuse the name.
            status = runSbin({"useradd", "--system", "--no-create-home", "--no-user-group",
                              "--shell", "/usr/sbin/nologin", kOtherUserName});
            if (status < 0) break;
            made_ = status == 0;
            user = lookUpOtherUser();
        }
        if (!user)
            whyMissing =
                std::string("no second user: useradd ") + kOtherUserName +
                (status < 0 ? " could not be run" : " exited with " + std::to_string(status));
    }
    ~OtherUserAccount() {
        if (made_) runSbin({"userdel", kOtherUserName});
    }
    OtherUserAccount(const OtherUserAccount&) = delete;
    OtherUserAccount& operator=(const OtherUserAccount&) = delete;
    bool made_ = false;
};

}  // namespace detail

// The second user, or nothing where there is none (not root, no useradd);
// whyNoOtherUser() then says why, for GTEST_SKIP.
inline std::optional<OtherUser> otherUser() { return detail::OtherUserAccount::get().user; }
inline const std::string& whyNoOtherUser() { return detail::OtherUserAccount::get().whyMissing; }

}  // namespace kv517::test
