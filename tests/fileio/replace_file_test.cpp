/*
 * Exercises replaceFile against a fresh scratch folder per test, checking the file's contents,
 * mode, owner and symlink state afterwards, and using the folder listing to prove no temporary
 * file stays behind. The cases cover the mode of new and existing files, following or replacing
 * symlinks (including dangling ones), paths where nothing can be created, injected write functions
 * that fail or make partial progress, and the owner and in-place policies seen by an ordinary user
 * saving over root's file. The owner cases fork a child that drops to kNobody, so they run only as
 * root.
 */
#include "fileio/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/scratch_folder.h"

namespace kv517::test {
namespace {

using fileio::replaceFile;
using fileio::ReplaceOptions;
using fileio::ReplaceResult;
using fileio::WriteFunction;

// Plain fixture: each test gets its own temporary dir from ScratchFolder, removed in TearDown even
// if a test made it read-only.
class ReplaceFile : public ScratchFolder {};

TEST_F(ReplaceFile, NewFileGetsTheUsualModeAndAnOldOneKeepsItsOwn) {
    // The umask is fixed at 022 so the expected 0644 does not depend on the environment running
    // the tests. It is restored right after the one call that creates a file.
    const mode_t saved = ::umask(022);
    EXPECT_EQ(replaceFile((dir / "new").string(), newBytes), ReplaceResult::Replaced);
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky along with
    // the permissions. A stray special bit would fail this check too.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readBytes(dir / "new"), newBytes);

    writeBytes(dir / "old", oldBytes);
    // 0640 differs from the 0644 a new file gets, so finding it again proves the old mode was
    // carried over rather than recreated.
    ASSERT_EQ(::chmod((dir / "old").c_str(), 0640), 0);
    // With sync turned off the outcome, mode and contents must be the same as with it on.
    EXPECT_EQ(replaceFile((dir / "old").string(), newBytes, {.sync = false}),
              ReplaceResult::Replaced);
    ASSERT_EQ(::stat((dir / "old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(dir / "old"), newBytes);
    // Exactly these two names: a temporary left beside either target would show up here.
    EXPECT_EQ(listing(dir), (std::set<std::string>{"new", "old"}));
}

// One symlink scenario: whether replaceFile is asked to follow links, and whether the link's
// target exists before the call.
struct LinkCase {
    const char* name;
    bool followLinks;
    bool targetExists;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ReplaceThroughLink : public ScratchFolder, public ::testing::WithParamInterface<LinkCase> {};

// Following, the link stays and its target gets the bytes; not following,
// the link gives way to a plain file and its target stays as it was.
TEST_P(ReplaceThroughLink, FollowsOrReplacesTheLink) {
    const LinkCase& c = GetParam();
    fs::create_directory(dir / "data");
    if (c.targetExists) {
        writeBytes(dir / "data" / "target", oldBytes);
        ASSERT_EQ(::chmod((dir / "data" / "target").c_str(), 0640), 0);
    }
    // The link target is relative, so it resolves inside dir to data/target. It dangles when
    // targetExists is false.
    fs::create_symlink("data/target", dir / "link");

    EXPECT_EQ(replaceFile((dir / "link").string(), newBytes, {.followLinks = c.followLinks}),
              ReplaceResult::Replaced);
    EXPECT_EQ(fs::is_symlink(dir / "link"), c.followLinks);
    // Either way, reading the path gives the new bytes. With following they come from the link's
    // target; without it, from the plain file that took the link's place.
    EXPECT_EQ(readBytes(dir / "link"), newBytes);
    if (c.followLinks)
        EXPECT_EQ(readBytes(dir / "data" / "target"), newBytes);
    else
        EXPECT_EQ(fs::exists(dir / "data" / "target"), c.targetExists);
    if (!c.followLinks && c.targetExists) {
        EXPECT_EQ(readBytes(dir / "data" / "target"), oldBytes);
        // The mode is the one the file was read with, through the link.
        EXPECT_EQ(fs::status(dir / "link").permissions(), fs::perms(0640));
    }
    EXPECT_EQ(listing(dir), (std::set<std::string>{"data", "link"}));
    // data holds one file when the target existed or following created it. Only DanglingReplaced
    // leaves it empty.
    EXPECT_EQ(listing(dir / "data").size(), c.targetExists || c.followLinks ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, ReplaceThroughLink,
                         ::testing::Values(LinkCase{"Followed", true, true},
                                           LinkCase{"DanglingFollowed", true, false},
                                           LinkCase{"Replaced", false, true},
                                           LinkCase{"DanglingReplaced", false, false}),
                         kv517::test::CaseName());

TEST_F(ReplaceFile, NowhereToCreateLeavesEverythingAsItWas) {
    const std::vector<std::string> paths = nowhereToSave();
    // A link naming itself can never resolve, so following it reaches no place where the file
    // could be created.
    fs::create_symlink("loop", dir / "loop");
    const std::set<std::string> before = listing(dir);
    // Every path is tried without and then with link following. Each attempt must report
    // CannotCreate and leave both dir and its folder subfolder exactly as listed before.
    for (const bool follow : {false, true}) {
        for (const std::string& path : paths) {
            SCOPED_TRACE("path '" + path + "'" + (follow ? " following links" : ""));
            EXPECT_EQ(replaceFile(path, newBytes, {.followLinks = follow}),
                      ReplaceResult::CannotCreate);
            EXPECT_EQ(listing(dir), before);
            EXPECT_TRUE(listing(dir / "folder").empty());
        }
    }
    EXPECT_EQ(replaceFile((dir / "loop").string(), newBytes, {.followLinks = true}),
              ReplaceResult::CannotCreate);
    EXPECT_EQ(listing(dir), before);
}

// write builds the write function once the content size is known, so a case can fail at a position
// relative to the length. result is what replaceFile must then report.
struct WriteCase {
    const char* name;
    std::function<WriteFunction(std::size_t total)> write;
    ReplaceResult result;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ReplaceWrites : public ScratchFolder, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ReplaceWrites, FailureLeavesTheOldFileAndNoTemporary) {
    const WriteCase& c = GetParam();
    writeBytes(dir / "file", oldBytes);
    // sync stays on so the injected write runs on the full save path.
    const ReplaceOptions options{.sync = true, .write = c.write(newBytes.size())};
    EXPECT_EQ(replaceFile((dir / "file").string(), newBytes, options), c.result);
    // On failure the old bytes must be intact. They are longer than the new ones, so any partial
    // overwrite or early truncation would show.
    EXPECT_EQ(readBytes(dir / "file"), c.result == ReplaceResult::Replaced ? newBytes : oldBytes);
    // Only file remains, so even a failed write leaves no temporary beside it.
    EXPECT_EQ(listing(dir), std::set<std::string>{"file"});
}

// newBytes is 35 bytes, so FullBeforeTheLastByte lets 34 through and fails on the last one. Every
// fullDiskAfter case must end in WriteFailed with the old file intact.
INSTANTIATE_TEST_SUITE_P(
    Writes, ReplaceWrites,
    ::testing::Values(WriteCase{"FullAtOnce", [](std::size_t) { return fullDiskAfter(0); },
                                ReplaceResult::WriteFailed},
                      WriteCase{"FullAfterOneByte", [](std::size_t) { return fullDiskAfter(1); },
                                ReplaceResult::WriteFailed},
                      WriteCase{"FullBeforeTheLastByte",
                                [](std::size_t total) { return fullDiskAfter(total - 1); },
                                ReplaceResult::WriteFailed},
                      WriteCase{"NoProgress",
                                [](std::size_t) -> WriteFunction {
                                    // A write that returns 0 makes no progress. Expecting
                                    // WriteFailed means replaceFile must give up rather than retry
                                    // forever.
                                    return
                                        [](int, const void*, std::size_t) -> ssize_t { return 0; };
                                },
                                ReplaceResult::WriteFailed},
                      WriteCase{"InterruptedAndPartialResumed",
                                [](std::size_t) -> WriteFunction {
                                    // The counter lives in a shared_ptr so every copy of the
                                    // lambda made by std::function counts the same calls.
                                    auto calls = std::make_shared<int>(0);
                                    return [calls](int fd, const void* data,
                                                   std::size_t size) -> ssize_t {
                                        // Odd calls fail with EINTR and even calls write at most 7
                                        // bytes. The 35 new bytes thus need five writes and ten
                                        // calls, and the save must still end in Replaced.
                                        if (++*calls % 2 == 1) {
                                            errno = EINTR;
                                            return -1;
                                        }
                                        return ::write(fd, data, std::min<std::size_t>(size, 7));
                                    };
                                },
                                ReplaceResult::Replaced}),
    kv517::test::CaseName());

// Owner and folder policies, seen by an ordinary user saving over a file of
// root's: a replacement of their own, the old owner kept, or a rewrite in
// place where no replacement may be made.
struct OwnerCase {
    const char* name;
    // keepOwner asks that the file keep its old owner, which nobody cannot give a file it creates.
    bool keepOwner;
    // inPlace allows rewriting the existing file when a replacement cannot be made.
    bool inPlace;
    bool folderWritable;
    ReplaceResult result;
    uid_t owner;  // of the file afterwards, when replaced
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class ReplaceOwner : public ScratchFolder, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(ReplaceOwner, FollowsThePolicyOfTheCall) {
    // Setting up root's file and then switching to kNobody both need root, so other users skip.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the file's owner and as another";
    const OwnerCase& c = GetParam();
    const fs::path folder = dir / "www";
    fs::create_directory(folder);
    writeBytes(folder / "file", oldBytes);
    fs::permissions(dir, fs::perms(0755));
    // A writable folder lets nobody create a replacement. With 0555 only an in-place rewrite can
    // succeed.
    fs::permissions(folder, fs::perms(c.folderWritable ? 0777 : 0555));
    // 0666 lets nobody write into the file itself, and the mode must survive every policy.
    fs::permissions(folder / "file", fs::perms(0666));

    const std::string path = (folder / "file").string();
    const std::string bytes = newBytes;
    const ReplaceOptions options{.keepOwner = c.keepOwner, .inPlaceWhereNoReplacement = c.inPlace};
    // The result travels as the child's exit code, so the enum goes through int on both sides.
    const int result =
        runAsNobody([&] { return static_cast<int>(replaceFile(path, bytes, options)); });
    EXPECT_EQ(result, static_cast<int>(c.result));
    const bool replaced = c.result == ReplaceResult::Replaced;
    EXPECT_EQ(readBytes(folder / "file"), replaced ? newBytes : oldBytes);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A replacement made by nobody belongs to kNobody. An in-place rewrite or a refusal leaves
    // root's uid 0.
    EXPECT_EQ(st.st_uid, replaced ? c.owner : 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(listing(folder), std::set<std::string>{"file"});
}

// For example, OwnerThatCannotBeKeptRefuses wants the owner kept but forbids in-place writing. A
// new file would belong to nobody, so the call must refuse with CannotCreate and leave root's file
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Policies, ReplaceOwner,
    ::testing::Values(
        OwnerCase{"OwnerGoesWithTheProcess", false, false, true, ReplaceResult::Replaced, kNobody},
        OwnerCase{"OwnerKeptInPlace", true, true, true, ReplaceResult::Replaced, 0},
        OwnerCase{"OwnerThatCannotBeKeptRefuses", true, false, true, ReplaceResult::CannotCreate,
                  0},
        OwnerCase{"LockedFolderInPlace", false, true, false, ReplaceResult::Replaced, 0},
        OwnerCase{"LockedFolderRefuses", false, false, false, ReplaceResult::CannotCreate, 0}),
    kv517::test::CaseName());

}  // namespace
}  // namespace kv517::test
