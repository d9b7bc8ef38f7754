/*
 * Tests mayUseEntry, which decides from stat data alone whether a user may use a folder entry, and
 * folderOf, which takes the folder part of a path. The rule cases build both stat structs by hand,
 * so no files are touched. Per the table, an entry in a sticky folder writable by others is usable
 * only if the user or the folder's owner owns it. Root gets no exception, while folders that are
 * not sticky or not writable by others allow any entry.
 */
#include "fileio/shared_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace kv517::test {
namespace {

using fileio::folderOf;
using fileio::mayUseEntry;

// Plain uids: root and three ordinary users.
constexpr uid_t kRoot = 0;
constexpr uid_t kMe = 1000;
constexpr uid_t kOther = 1001;
constexpr uid_t kThird = 1002;

struct RuleCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    mode_t entryKind;
    uid_t entryOwner;
    uid_t user;
    bool mayUse;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class SharedFolderRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SharedFolderRule, UsesOnlyWhatTheUserOrTheFolderOwnerOwnsThere) {
    const RuleCase& c = GetParam();
    // Only st_mode and st_uid are filled, so mayUseEntry must decide from type, permission bits
    // and owners alone.
    struct stat folder {};
    folder.st_mode = S_IFDIR | c.folderMode;
    folder.st_uid = c.folderOwner;
    struct stat entry {};
    // Every entry gets 0777, so only its kind and owner vary between cases.
    entry.st_mode = c.entryKind | 0777;
    entry.st_uid = c.entryOwner;
    EXPECT_EQ(mayUseEntry(entry, folder, c.user), c.mayUse);
}

// 01775 is sticky, but others cannot write there, so another user's link is allowed. 01733 lets
// others write into a sticky root folder, so a link planted there by kOther is refused even when
// root asks.
INSTANTIATE_TEST_SUITE_P(
    Entries, SharedFolderRule,
    ::testing::Values(
        RuleCase{"OthersLinkInAPrivateFolder", 0755, kOther, S_IFLNK, kOther, kMe, true},
        RuleCase{"OthersLinkInAFolderWritableByAllButNotSticky", 0777, kRoot, S_IFLNK, kOther, kMe,
                 true},
        RuleCase{"OthersLinkInAStickyFolderOnlyItsGroupWrites", 01775, kRoot, S_IFLNK, kOther, kMe,
                 true},
        RuleCase{"OwnLinkInTmp", 01777, kRoot, S_IFLNK, kMe, kMe, true},
        RuleCase{"FolderOwnersLinkInTmp", 01777, kRoot, S_IFLNK, kRoot, kMe, true},
        RuleCase{"FolderOwnersLinkInAnotherUsersSharedFolder", 01777, kOther, S_IFLNK, kOther, kMe,
                 true},
        RuleCase{"PlantedLinkInTmp", 01777, kRoot, S_IFLNK, kOther, kMe, false},
        RuleCase{"PlantedLinkInTmpForRoot", 01777, kRoot, S_IFLNK, kOther, kRoot, false},
        RuleCase{"PlantedLinkInRootsOwnSharedFolder", 01733, kRoot, S_IFLNK, kOther, kRoot, false},
        RuleCase{"PlantedLinkInAThirdUsersSharedFolderForRoot", 01777, kThird, S_IFLNK, kOther,
                 kRoot, false},
        RuleCase{"OwnFileInTmp", 01777, kRoot, S_IFREG, kMe, kMe, true},
        RuleCase{"FolderOwnersFileInTmp", 01777, kRoot, S_IFREG, kRoot, kMe, true},
        RuleCase{"OthersFileInTmp", 01777, kRoot, S_IFREG, kOther, kMe, false},
        RuleCase{"OthersFileInTmpForRoot", 01777, kRoot, S_IFREG, kOther, kRoot, false},
        RuleCase{"OthersFileInAFolderWritableByAllButNotSticky", 0777, kRoot, S_IFREG, kOther, kMe,
                 true}),
    CaseName());

TEST(SharedFolderRule, FolderOfAPath) {
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/tmpKV517.htm", "/tmp"}, {"/tmpKV517.htm", "/"},     {"report.htm", "."},
        {"www/report.htm", "www"},     {"../a/b/c.htm", "../a/b"},
    };
    // A bare name gives "." and a top-level path gives "/". Relative prefixes such as "../a/b" are
    // kept as written.
    for (const auto& [path, folder] : cases) EXPECT_EQ(folderOf(path), folder) << path;
}

}  // namespace
}  // namespace kv517::test
