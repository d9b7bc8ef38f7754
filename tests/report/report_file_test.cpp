/*
 * Checks saveReport, which writes the report lines to a file, each line ended by CR LF. Whatever
 * was there before is replaced whole. An existing file keeps its mode and owner, a symbolic link
 * is written through to its target, and no other entry is left in the folder. A file that cannot
 * be created raises "Cannot create file" with the path. A failed write raises "Stream write error"
 * and leaves the old page as it was. Two cases run the save as an ordinary user to show a report
 * can be rewritten in place.
 */
#include "report/report_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/history.h"
#include "support/scratch_folder.h"

namespace kv517::report {
namespace {

namespace fs = std::filesystem;
using test::fullDiskAfter;
using test::readBytes;
using test::writeBytes;

// Each test works in its own scratch folder; oldPage uses CR LF too and is much longer than any
// new page.
class ReportFileTest : public test::ScratchFolder {
  protected:
    const std::vector<std::string> lines = reportTemplate();
    const std::string oldPage =
        "<html>\r\nthe page of the last pass, longer than the new one "
        "so that a missing truncation shows\r\n" +
        std::string(2000, 'x') + "\r\n</html>\r\n";
};

TEST_F(ReportFileTest, WritesEveryLineWithCrLf) {
    const fs::path report = dir / "report.html";
    saveReport(lines, report.string());
    const std::string bytes = readBytes(report);
    // The expected bytes are a reference file from the test data folder, so the CR LF line ends
    // and the line order are compared byte for byte.
    EXPECT_EQ(bytes, readBytes(fs::path(KV517_TEST_DATA_DIR) / "template.html"));
    EXPECT_EQ(bytes.substr(0, 8), "<html>\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "</html>\r\n");
    // Only the report is listed: no temporary or backup file is left beside it.
    EXPECT_EQ(listing(dir), std::set<std::string>{"report.html"});
}

TEST_F(ReportFileTest, ReplacesALongerPageWhole) {
    const fs::path report = dir / "report.html";
    writeBytes(report, oldPage);
    // The same full replacement must hold with syncing to disk turned off.
    saveReport(lines, report.string(), {.syncToDisk = false, .write = {}});
    EXPECT_EQ(readBytes(report), reportBytes(lines));
    EXPECT_EQ(listing(dir), std::set<std::string>{"report.html"});
}

TEST_F(ReportFileTest, EmptyTextGivesEmptyFile) {
    const fs::path report = dir / "report.html";
    writeBytes(report, oldPage);
    // No lines give zero bytes, not a lone CR LF, and the old page is gone.
    saveReport({}, report.string());
    EXPECT_EQ(readBytes(report), "");
}

TEST_F(ReportFileTest, NewFileIsReadableByOthers) {
    // The umask is fixed at 022 so that the expected mode 0644 does not depend on the caller's
    // umask; it is restored straight after.
    const mode_t saved = ::umask(022);
    saveReport(lines, (dir / "report.html").string());
    ::umask(saved);
    EXPECT_EQ(fs::status(dir / "report.html").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(ReportFileTest, ReplacedFileKeepsItsMode) {
    const fs::path report = dir / "report.html";
    writeBytes(report, oldPage);
    // 0640 differs from what a new file gets under umask 022, so the check shows the old mode was
    // kept rather than reset.
    ASSERT_EQ(::chmod(report.c_str(), 0640), 0);
    saveReport(lines, report.string());
    struct stat st {};
    ASSERT_EQ(::stat(report.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A report linked into a web root: the link stays, its target gets the page.
TEST_F(ReportFileTest, WritesThroughASymbolicLink) {
    fs::create_directory(dir / "data");
    fs::create_directory(dir / "www");
    writeBytes(dir / "data" / "report.html", oldPage);
    fs::create_symlink("../data/report.html", dir / "www" / "index.html");
    saveReport(lines, (dir / "www" / "index.html").string());
    // The link itself is still a link and neither folder gains an entry, so the page went into the
    // target and not into a file put in place of the link.
    EXPECT_TRUE(fs::is_symlink(dir / "www" / "index.html"));
    EXPECT_EQ(readBytes(dir / "data" / "report.html"), reportBytes(lines));
    EXPECT_EQ(listing(dir / "www"), std::set<std::string>{"index.html"});
    EXPECT_EQ(listing(dir / "data"), std::set<std::string>{"report.html"});
}

TEST_F(ReportFileTest, DanglingLinkCreatesItsTarget) {
    // With the target missing, saving through the link creates the target and keeps the link.
    fs::create_symlink(dir / "target.html", dir / "link.html");
    saveReport(lines, (dir / "link.html").string());
    EXPECT_TRUE(fs::is_symlink(dir / "link.html"));
    EXPECT_EQ(readBytes(dir / "target.html"), reportBytes(lines));
}

TEST_F(ReportFileTest, CannotCreate) {
    // A link that points to itself is added to the paths that cannot be saved to.
    std::vector<std::string> paths = nowhereToSave();
    fs::create_symlink("loop", dir / "loop");
    paths.push_back((dir / "loop").string());
    const std::set<std::string> before = listing(dir);
    for (const std::string& path : paths) {
        SCOPED_TRACE("path '" + path + "'");
        EXPECT_THAT([&] { saveReport(lines, path); },
                    testing::ThrowsMessage<std::runtime_error>(
                        testing::StrEq("Cannot create file " + path)));
        // A refused save must leave no partial or temporary file in the scratch folder or in its
        // "folder" subfolder.
        EXPECT_EQ(listing(dir), before);
        EXPECT_TRUE(listing(dir / "folder").empty());
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Every way a write can fail is the file layer's to show; here, that a
// failed one reaches the user as the stream error and leaves the old page.
TEST_F(ReportFileTest, FailedWriteIsAStreamErrorAndLeavesTheOldPage) {
    const fs::path report = dir / "report.html";
    writeBytes(report, oldPage);
    EXPECT_THAT(
        [&] {
            // Syncing stays on while the write option is given fullDiskAfter(100), so the write
            // fails after part of the page; the old page must survive whole.
            saveReport(lines, report.string(), {true, fullDiskAfter(100)});
        },
        testing::ThrowsMessage<std::runtime_error>(testing::StrEq("Stream write error")));
    EXPECT_EQ(readBytes(report), oldPage);
    EXPECT_EQ(listing(dir), std::set<std::string>{"report.html"});
}

// Runs a save as an ordinary user: as root, in a child that gives root up.
bool savesAsOrdinaryUser(const std::vector<std::string>& lines, const std::string& path) {
    // The save is turned into an exit status so that it can also run in a child process.
    const auto save = [&] {
        try {
            saveReport(lines, path);
            return 0;
        } catch (...) {
            return 1;
        }
    };
    // Only root runs it in a child that gives up root; any other user runs it here.
    return (::geteuid() == 0 ? test::runAsNobody(save) : save()) == 0;
}

TEST_F(ReportFileTest, WritableReportInAFolderWithoutWriteRightIsRewrittenInPlace) {
    const fs::path www = dir / "www";
    fs::create_directory(www);
    const fs::path report = www / "report.htm";
    writeBytes(report, oldPage);
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(www, fs::perms(0555));  // root ignores it; the child does not
    fs::permissions(report, fs::perms(0666));

    // With www read-only for the child, no new entry can be made there, so success means the
    // existing file was written in place.
    EXPECT_TRUE(savesAsOrdinaryUser(lines, report.string()));
    EXPECT_EQ(readBytes(report), reportBytes(lines));
    EXPECT_EQ(listing(www), std::set<std::string>{"report.htm"});
    // Write rights are put back so the scratch folder can be cleaned up.
    fs::permissions(www, fs::perms(0755));
}

TEST_F(ReportFileTest, ReportOfAnotherOwnerKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the report to another owner";
    const fs::path www = dir / "www";
    fs::create_directory(www);
    const fs::path report = www / "report.htm";
    writeBytes(report, oldPage);
    fs::permissions(dir, fs::perms(0755));
    // www is open to all, so the child could have replaced the file with a new one of its own.
    fs::permissions(www, fs::perms(0777));
    fs::permissions(report, fs::perms(0666));

    EXPECT_TRUE(savesAsOrdinaryUser(lines, report.string()));
    EXPECT_EQ(readBytes(report), reportBytes(lines));
    struct stat st {};
    ASSERT_EQ(::stat(report.c_str(), &st), 0);
    // Owner still root: the file was rewritten in place, not replaced by a file owned by the
    // child.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(listing(www), std::set<std::string>{"report.htm"});
}

}  // namespace
}  // namespace kv517::report
