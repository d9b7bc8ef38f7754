/*
 * Tests rewriteInPlace, which writes new contents into an existing file at its own path.
 * ReplaceOptions passes in reserve and write functions so that running out of space and failed
 * writes can be injected. The scratch folder fixture supplies the folder and the old and new
 * contents; each test writes the old bytes, calls the rewrite and reads the file back. Failures
 * must leave the old bytes whole and no extra entry in the folder. The last fixture repeats this
 * on a real full 64 KiB tmpfs mounted in a private mount namespace, skipping where that cannot be
 * set up.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "fileio/replace_file.h"
#include "support/planted.h"
#include "support/scratch_folder.h"

namespace kv517::test {
namespace {

using fileio::ReplaceOptions;
using fileio::ReplaceResult;
using fileio::ReserveFunction;
using fileio::rewriteInPlace;
using fileio::WriteFunction;

// A reserve function that fails every call, setting errno to the given code.
ReserveFunction reserveFails(int error) {
    return [error](int, off_t) {
        errno = error;
        return -1;
    };
}

class RewriteInPlace : public ScratchFolder {
  protected:
    std::string path() const { return (dir / "page").string(); }
    // Longer than oldBytes by 3001 bytes, so rewriting with it has to grow the file.
    const std::string longer = oldBytes + std::string(3000, 'n') + "\n";
};

TEST_F(RewriteInPlace, CutsOrExtendsToTheNewLength) {
    // newBytes, the longer page and the old bytes themselves, each with the default reserving and
    // again with reserving reported unsupported.
    for (const std::string* bytes : {&newBytes, &longer, &oldBytes}) {
        SCOPED_TRACE(bytes->size());
        writeBytes(path(), oldBytes);
        EXPECT_EQ(rewriteInPlace(path(), *bytes), ReplaceResult::Replaced);
        EXPECT_EQ(readBytes(path()), *bytes);
        // And where the file system cannot reserve space ahead.
        writeBytes(path(), oldBytes);
        EXPECT_EQ(rewriteInPlace(path(), *bytes, {.reserve = reserveFails(EOPNOTSUPP)}),
                  ReplaceResult::Replaced);
        EXPECT_EQ(readBytes(path()), *bytes);
    }
    // Rewriting to nothing leaves an empty file rather than failing.
    EXPECT_EQ(rewriteInPlace(path(), ""), ReplaceResult::Replaced);
    EXPECT_EQ(readBytes(path()), "");
}

TEST_F(RewriteInPlace, FullDiskBeforeTheFirstOldByteGoesLeavesTheOldContents) {
    struct Case {
        const char* name;
        ReserveFunction reserve;
        WriteFunction write;
    };
    // Shared, so the count survives the copies made of the write function as it goes into the
    // options.
    auto calls = std::make_shared<int>(0);
    // The 3001 bytes that lie past the end of the old contents.
    const std::size_t tail = longer.size() - oldBytes.size();
    const Case cases[] = {
        {"no room to reserve", reserveFails(ENOSPC), fullDiskAfter(SIZE_MAX, calls)},
        {"write fails at once", {}, fullDiskAfter(0)},
        {"no reserving, the disk fills at once", reserveFails(EOPNOTSUPP), fullDiskAfter(0)},
        {"no reserving, the disk fills in the tail", reserveFails(ENOSYS), fullDiskAfter(tail / 2)},
        {"no reserving, the disk fills after the tail", reserveFails(EINVAL), fullDiskAfter(tail)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), oldBytes);
        const ReplaceOptions options{.write = c.write, .reserve = c.reserve};
        EXPECT_EQ(rewriteInPlace(path(), longer, options), ReplaceResult::WriteFailed);
        EXPECT_EQ(readBytes(path()), oldBytes);
    }
    // The first case's write function counts its calls here; the check below expects none.
    EXPECT_EQ(*calls, 0) << "nothing is written when the space cannot be had";
    // No temporary or partial file is left beside the page.
    EXPECT_EQ(listing(dir), std::set<std::string>{"page"});
}

TEST_F(RewriteInPlace, OnlyAnExistingRegularFile) {
    fs::create_directory(dir / "folder");
    fs::create_symlink("page", dir / "link");
    EXPECT_EQ(rewriteInPlace((dir / "missing").string(), newBytes), ReplaceResult::CannotCreate);
    EXPECT_EQ(rewriteInPlace((dir / "folder").string(), newBytes), ReplaceResult::CannotCreate);
    // An empty path is refused like a missing file.
    EXPECT_EQ(rewriteInPlace("", newBytes), ReplaceResult::CannotCreate);
    writeBytes(path(), oldBytes);
    // Without followLinks a symbolic link is refused and its target left as it was.
    EXPECT_EQ(rewriteInPlace((dir / "link").string(), newBytes), ReplaceResult::CannotCreate);
    EXPECT_EQ(readBytes(path()), oldBytes);
    EXPECT_EQ(rewriteInPlace((dir / "link").string(), newBytes, {.followLinks = true}),
              ReplaceResult::Replaced);
    EXPECT_EQ(readBytes(path()), newBytes);
    // With followLinks the target is rewritten and the link itself stays a link.
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
}

// The rewrite that stands in where no replacement can be made judges what
// it opens as the replacement does: another user's file in a shared folder,
// or one reached through their link there, is left alone.
TEST_F(RewriteInPlace, LeavesAnotherUsersEntriesInASharedFolderAlone) {
    const std::optional<OtherUser> other = otherUser();
    // Needs a second user account to own the planted entries; skips otherwise.
    if (!other) GTEST_SKIP() << whyNoOtherUser();
    const fs::path shared = dir / "shared";
    makeSharedFolder(shared);
    writeBytes(path(), oldBytes);
    // The link belongs to the other user and points at the test's own page, one folder up.
    ASSERT_NO_FATAL_FAILURE(plantLink(*other, "../page", shared / "planted"));
    ASSERT_NO_FATAL_FAILURE(plantFile(*other, shared / "theirs", oldBytes));

    EXPECT_EQ(rewriteInPlace((shared / "planted").string(), newBytes, {.followLinks = true}),
              ReplaceResult::CannotCreate);
    EXPECT_EQ(rewriteInPlace((shared / "theirs").string(), newBytes), ReplaceResult::CannotCreate);
    EXPECT_EQ(readBytes(path()), oldBytes);
    EXPECT_EQ(readBytes(shared / "theirs"), oldBytes);
    // Only the rule stood in the way.
    EXPECT_EQ(rewriteInPlace((shared / "theirs").string(), newBytes, {.guardSharedFolders = false}),
              ReplaceResult::Replaced);
    // The rewrite of theirs left no new entry in the shared folder.
    EXPECT_EQ(listing(shared), (std::set<std::string>{"planted", "theirs"}));
}

// A real full disk: a 64 KiB file system of its own, mounted in a mount
// namespace of this process so that nothing outlives the test.
class RewriteOnFullDisk : public RewriteInPlace, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        RewriteInPlace::SetUp();
        // Skips rather than fails where this process may not make a mount namespace or mount.
        if (::unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "no small file system here (unshare: " << std::strerror(errno) << ")";
        // Marks every mount private first, so the tmpfs over dir does not propagate out of this
        // namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "no small file system here (mount: " << std::strerror(errno) << ")";
        mounted = true;
        // The page is written before the filler, so it already exists on the small disk and only
        // growing it finds no room.
        writeBytes(path(), oldBytes);
        // Fill the rest, a page at a time, until the disk says no more.
        const std::string page(4096, 'f');
        std::ofstream filler(dir / "filler", std::ios::binary);
        // The write and flush run in the condition until the stream fails, so the loop body stays
        // empty.
        while (filler.write(page.data(), static_cast<std::streamsize>(page.size())).flush()) {
        }
    }
    void TearDown() override {
        // Unmounts only what SetUp mounted, detached so it goes through even if something still
        // holds the file system.
        if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
        RewriteInPlace::TearDown();
    }
    bool mounted = false;
};

TEST_P(RewriteOnFullDisk, LongerPageLeavesTheOldOneWhole) {
    // Fallocate keeps the default reserving; the other parameter makes reserving report
    // unsupported.
    const ReplaceOptions options{.reserve = std::string(GetParam()) == "Fallocate"
                                                ? ReserveFunction()
                                                : reserveFails(EOPNOTSUPP)};
    // Three tries in a row, so a failed rewrite must not use up space or change what the next
    // attempt meets.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(rewriteInPlace(path(), longer, options), ReplaceResult::WriteFailed);
        EXPECT_EQ(readBytes(path()), oldBytes);
    }
    // A page that needs no more room than the old one still goes in.
    EXPECT_EQ(rewriteInPlace(path(), newBytes, options), ReplaceResult::Replaced);
    EXPECT_EQ(readBytes(path()), newBytes);
}

// Names each case after its parameter.
INSTANTIATE_TEST_SUITE_P(Reserving, RewriteOnFullDisk,
                         ::testing::Values("Fallocate", "WritingTheTailFirst"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kv517::test
