// Saving the report through a folder where anyone may plant links and files, like /tmp.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/history.h"
#include "report/report_file.h"
#include "support/case_name.h"
#include "support/planted.h"
#include "support/scratch_folder.h"

namespace kv517::test {
namespace {

// The folders of a save: shared (01777, like /tmp), mine (the user's own)
// with a file of the user's in it, and open (0777 but not sticky).
struct Scene {
    // root is declared first so the three folder paths built from it see it already set.
    fs::path root;
    OtherUser other;
    fs::path shared = root / "shared";
    fs::path mine = root / "mine";
    fs::path open = root / "open";

    // Made by the test process, so the link belongs to the user who saves.
    void myLink(const std::string& target, const fs::path& at) const {
        fs::create_symlink(target, at);
    }
    // The link is planted as the other user and so belongs to them.
    void othersLink(const std::string& target, const fs::path& at) const {
        plantLink(other, target, at);
    }
    // Gives the shared folder to the other user, so their links become the folder owner's own.
    void handSharedFolderToOther() const {
        EXPECT_EQ(::chown(shared.c_str(), other.uid, other.gid), 0);
    }
    // Mode 0666 lets the user write the planted file, so a refusal cannot come from file rights.
    void othersFile(const fs::path& at, const std::string& bytes) const {
        plantFile(other, at, bytes);
        EXPECT_EQ(::chmod(at.c_str(), 0666), 0);
    }
};

// What snapshot records for one entry; comparing owner and mode as well as contents shows that no
// owner or mode changed.
struct Entry {
    uid_t owner;
    mode_t mode;
    std::string contents;  // a link's target, a file's bytes
    bool operator==(const Entry&) const = default;
};
// The mode prints in octal and contents are cut to 40 characters to keep failure messages short.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "owner " << e.owner << " mode " << std::oct << e.mode << std::dec << " '"
              << e.contents.substr(0, 40) << "'";
}

// Every entry under root, to show that nothing was written but the one
// file meant: no temporary file, no other target, no owner changed.
std::map<std::string, Entry> snapshot(const fs::path& root) {
    std::map<std::string, Entry> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat and not stat, so a link is recorded as the link itself, with its own owner, and
        // not as its target.
        EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
        // A link is recorded by its target, a regular file by its bytes, and a folder by an empty
        // string.
        std::string contents = S_ISLNK(st.st_mode)   ? fs::read_symlink(entry.path()).string()
                               : S_ISREG(st.st_mode) ? readBytes(entry.path())
                                                     : std::string();
        // Keys are paths relative to root, so snapshots of the same layout compare equal.
        entries[fs::relative(entry.path(), root).string()] = {st.st_uid, st.st_mode, contents};
    }
    return entries;
}

// One planted layout: lay builds it and returns the report path; written names the one file
// expected to change.
struct PlantCase {
    const char* name;
    // Lays out the links and files and gives the report path, under root.
    std::function<fs::path(const Scene&)> lay;
    // The file that gets the page, under root; nullptr: the save is refused.
    const char* written;
};
void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class SharedFolderSave : public ScratchFolder, public ::testing::WithParamInterface<PlantCase> {
  protected:
    // The scratch folder must exist before the scene is laid out in it; without a second user the
    // test is skipped.
    void SetUp() override {
        ScratchFolder::SetUp();
        const std::optional<OtherUser> other = otherUser();
        if (!other) GTEST_SKIP() << whyNoOtherUser();
        scene.emplace(Scene{dir, *other});
        makeSharedFolder(scene->shared);
        for (const fs::path& folder : {scene->mine, scene->open}) fs::create_directory(folder);
        // Set explicitly, since create_directory obeys the umask and could leave the folder less
        // open.
        fs::permissions(scene->open, fs::perms(0777));
        writeBytes(scene->mine / "notes.txt", oldBytes);
    }
    std::optional<Scene> scene;
};

TEST_P(SharedFolderSave, UsesOnlyTheUsersOrTheFolderOwnersEntries) {
    const PlantCase& c = GetParam();
    const std::string path = c.lay(*scene).string();
    // The snapshot is taken after laying out and before saving, so only the save's own changes can
    // differ.
    std::map<std::string, Entry> expected = snapshot(dir);
    const std::vector<std::string> lines = report::reportTemplate();
    if (c.written) {
        EXPECT_NO_THROW(report::saveReport(lines, path));
        // at throws if the file is not in the snapshot, so the written file must already exist;
        // only its contents may change, while owner and mode must stay.
        expected.at(c.written).contents = report::reportBytes(lines);
    } else {
        EXPECT_THAT([&] { report::saveReport(lines, path); },
                    ::testing::ThrowsMessage<std::runtime_error>(
                        ::testing::StrEq("Cannot create file " + path)));
    }
    // Equal snapshots show that nothing else was written, created, removed or given to another
    // owner.
    EXPECT_EQ(snapshot(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SharedFolderSave,
    ::testing::Values(PlantCase{"PlantedLinkToMyFileIsRefused",
                                [](const Scene& s) {
                                    // A link that another user planted in the sticky folder,
                                    // pointing at the user's own file, must not be followed.
                                    s.othersLink("../mine/notes.txt", s.shared / "report.htm");
                                    return s.shared / "report.htm";
                                },
                                nullptr},
                      PlantCase{"MyOwnLinkIsFollowed",
                                [](const Scene& s) {
                                    // The user's own link in the shared folder is followed to the
                                    // file in mine.
                                    s.myLink("../mine/notes.txt", s.shared / "report.htm");
                                    return s.shared / "report.htm";
                                },
                                "mine/notes.txt"},
                      PlantCase{"FolderOwnersLinkIsFollowed",
                                [](const Scene& s) {
                                    // The folder's owner planted the link, so it is followed like
                                    // the user's own.
                                    s.handSharedFolderToOther();
                                    s.othersLink("../mine/notes.txt", s.shared / "report.htm");
                                    return s.shared / "report.htm";
                                },
                                "mine/notes.txt"},
                      PlantCase{"PlantedLinkFurtherOnTheChainIsRefused",
                                [](const Scene& s) {
                                    // The first link is the user's, but the second hop is a link
                                    // the other user planted in the shared folder, so the whole
                                    // chain is refused.
                                    s.myLink("../shared/hop", s.mine / "report.htm");
                                    s.othersLink("../mine/notes.txt", s.shared / "hop");
                                    return s.mine / "report.htm";
                                },
                                nullptr},
                      PlantCase{"OthersFileIsLeftAlone",
                                [](const Scene& s) {
                                    // The other user's file in the sticky folder is not written
                                    // even though its mode allows it.
                                    s.othersFile(s.shared / "report.htm", "their page\n");
                                    return s.shared / "report.htm";
                                },
                                nullptr},
                      PlantCase{"OthersFileAtTheEndOfMyLinkIsLeftAlone",
                                [](const Scene& s) {
                                    s.othersFile(s.shared / "theirs.htm", "their page\n");
                                    // The user's own link does not make the other user's file at
                                    // its end usable.
                                    s.myLink("../shared/theirs.htm", s.mine / "report.htm");
                                    return s.mine / "report.htm";
                                },
                                nullptr},
                      PlantCase{"OthersFileInAFolderThatIsNotStickyKeepsItsOwner",
                                [](const Scene& s) {
                                    // In a folder that is open but not sticky, the other user's
                                    // file is written in place and still belongs to them.
                                    s.othersFile(s.open / "report.htm", "their page\n");
                                    return s.open / "report.htm";
                                },
                                "open/report.htm"}),
    CaseName());

}  // namespace
}  // namespace kv517::test
