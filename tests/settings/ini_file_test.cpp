/*
 * Exercises IniFile against real files in a temporary folder. It covers reads that fall back to
 * defaults, integer parsing, the value length limit, and writes that create or edit a file while
 * keeping its line ends, comments and permissions. Failed writes must leave things as they were.
 * The fixture builds one IniFile for a path that does not exist yet. Tests then rewrite the file's
 * bytes directly between calls, so each call must read the file afresh. Random and very large
 * content show that reads stay bounded and fast.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "ini_samples.h"
#include "support/file_bytes.h"
#include "support/planted.h"
#include "support/temp_dir.h"

namespace kv517::settings {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

class IniFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir.file("kv517ini.txt");
    // Declared after path because members initialise in declaration order and this one needs path.
    IniFile ini{path};

    // Counts entries in the temporary folder; a count of 1 shows a write left no temporary file
    // behind.
    std::size_t entriesInDir() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()));
    }
};

TEST_F(IniFileTest, CreatingTheObjectTouchesNothing) {
    EXPECT_EQ(ini.path(), path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniFileTest, NoUsableFileGivesDefaults) {
    EXPECT_EQ(ini.readString("adapter", "type", "xx"), "xx");
    EXPECT_EQ(ini.readInteger("output", "freq", 30), 30);
    std::filesystem::create_directory(path);  // a folder of that name is no file
    EXPECT_EQ(ini.readString("adapter", "type", "xx"), "xx");
}

TEST_F(IniFileTest, ReadIntegerTakesCStyleHexAndDefaultsOtherwise) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Hex is read after a 0x, 0X or $ prefix, and decimal otherwise. Bare hex digits, trailing
    // text, a lone prefix, or a sign or blank after the prefix give the default. Leading blanks
    // and surrounding double quotes are dropped first, so " 0x1E" and "\"0x1E\"" both give 30.
    const Case cases[] = {
        {"0x1E", 30},       {"0X1e", 30},       {"$1E", 30},  {"30", 30},
        {"1E", -7},         {"30s", -7},        {"", -7},     {"0", 0},
        {"214748", 214748}, {"214749", 214749}, {"-1", -1},   {"0x", -7},
        {"0x-1", -7},       {" 0x1E", 30},      {"0x 1", -7}, {"\"0x1E\"", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(path, std::string("[output]\r\nfreq=") + c.text + "\r\n");
        EXPECT_EQ(ini.readInteger("output", "freq", -7), c.expected);
    }
    writeBytes(path, "[output]\r\n");
    // A section without the key also gives the default.
    EXPECT_EQ(ini.readInteger("output", "freq", -7), -7);
}

TEST_F(IniFileTest, ValuesArriveAsThroughAOneKilobyteBuffer) {
    // The length 10 keeps the NUL byte and the text after it in the file; the literal alone would
    // stop at the NUL.
    writeBytes(path,
               "[a]\nlong=" + std::string(5000, 'v') + "\n" + std::string("nul=ab\0cd\n", 10));
    // Values are cut to kMaxValueLength characters, and a NUL byte ends a value, so nul reads as
    // ab.
    EXPECT_EQ(ini.readString("a", "long", ""), std::string(kMaxValueLength, 'v'));
    EXPECT_EQ(ini.readString("a", "nul", ""), "ab");
}

TEST_F(IniFileTest, WritesCreateEditAndKeepTheFileStyle) {
    ini.writeString("Adapter", "type", "7");
    // Written as -2147483647 - 1 because 2147483648 does not fit an int before negation.
    ini.writeInteger("adapter", "port", -2147483647 - 1);
    ini.writeString("ADAPTER", "TYPE", "8");
    // Names match regardless of case, and the first spelling written is kept. A new file uses
    // CRLF, and the int32 minimum is written in full.
    EXPECT_EQ(readBytes(path), "[Adapter]\r\ntype=8\r\nport=-2147483648\r\n");

    writeBytes(path, "; kept\n[chips]\n0=old\n");
    ini.writeString("chips", "0", "5E0000071C4A9B28");
    // Editing an existing file keeps its LF line ends and its comment line.
    EXPECT_EQ(readBytes(path), "; kept\n[chips]\n0=5E0000071C4A9B28\n");
    EXPECT_EQ(entriesInDir(), 1u) << "no temporary file left behind";
}

TEST_F(IniFileTest, WriteKeepsTheFilePermissions) {
    writeBytes(path, "[a]\nk=1\n");
    ::chmod(path.c_str(), 0640);
    ini.writeString("a", "k", "2");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared; they must still be 0640 after the write.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, FailedWriteSaysWhereAndLeavesThingsAsTheyWere) {
    std::filesystem::create_directory(path);
    try {
        ini.writeString("adapter", "type", "7");
        ADD_FAILURE() << "write into a folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The folder in the way is the only entry, so no temporary file was left.
    EXPECT_EQ(entriesInDir(), 1u);

    // Even root cannot create files here, so the temporary file fails.
    IniFile inProc("/proc/kv517ini.txt");
    EXPECT_THROW(inProc.writeInteger("output", "freq", 30), std::runtime_error);
    const std::string comm = readBytes("/proc/self/comm");
    // This file exists but cannot be written through IniFile. The write must throw and leave the
    // contents as read before.
    IniFile existing("/proc/self/comm");
    EXPECT_THROW(existing.writeString("a", "k", "v"), std::runtime_error);
    EXPECT_EQ(readBytes("/proc/self/comm"), comm);
}

// A link another user planted at the settings path in a shared folder is
// not replaced: its target was just read, and the new file would show that
// file's contents to anyone at the path.
TEST_F(IniFileTest, AnotherUsersLinkInASharedFolderIsNotReplaced) {
    const std::optional<test::OtherUser> other = test::otherUser();
    // A second account is needed to own the link; without one the test is skipped.
    if (!other) GTEST_SKIP() << test::whyNoOtherUser();
    namespace fs = std::filesystem;
    const fs::path shared = dir.path() / "shared";
    const fs::path secret = dir.path() / "private" / "notes.txt";
    fs::create_directories(secret.parent_path());
    fs::permissions(secret.parent_path(), fs::perms(0700));
    test::makeSharedFolder(shared);
    writeBytes(secret.string(), "private notes\n");
    const fs::path planted = shared / "kv517ini.txt";
    // The link is owned by the other user and points into a folder only this user can enter.
    ASSERT_NO_FATAL_FAILURE(test::plantLink(*other, secret, planted));

    IniFile settings(planted.string());
    try {
        settings.writeString("adapter", "type", "99");
        ADD_FAILURE() << "another user's link was replaced";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("Unable to write to " + planted.string()).c_str());
    }
    EXPECT_EQ(fs::read_symlink(planted), secret);
    EXPECT_EQ(readBytes(secret.string()), "private notes\n");
    // The shared folder holds only the link, so the failed write left no temporary file there
    // either.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
}

// Whatever the file holds, reading gives values or defaults. Writes over
// such content are checked in memory (ini_text_test); a few go to disk here.
TEST_F(IniFileTest, AnyContentReadsSafely) {
    // A fixed seed makes every round repeatable when a failure is traced.
    std::mt19937 random(517);
    for (int round = 0; round < 300; ++round) {
        const std::string content = testing::randomIniText(random, 600);
        SCOPED_TRACE(testing::shown(content));
        writeBytes(path, content);
        // However long the stored value, a read returns at most kMaxValueLength characters.
        EXPECT_LE(ini.readString("a", "k", "d").size(), kMaxValueLength);
        (void)ini.readInteger("a", "k", 0);
        // Every 30th round also writes to disk, and the value must read back at once whatever text
        // surrounded it.
        if (round % 30 == 0) {
            ini.writeString("a", "k", "v");
            ASSERT_EQ(ini.readString("a", "k", "d"), "v");
        }
    }
}

// Big enough that a scan going back over the line would take minutes.
TEST_F(IniFileTest, HugeLinesStayLinear) {
    const std::string chunk(1024 * 1024, 'x');
    {
        std::ofstream out(path, std::ios::binary);
        out << "[a]\r\nk=1\r\nbig=";
        for (int i = 0; i < 16; ++i) out << chunk;
        out << "\r\n[b]\r\nk=2";
    }
    // Sixteen 1 MiB chunks form one 16 MiB value line. The read must still cut it to
    // kMaxValueLength and then find the section after it.
    EXPECT_EQ(ini.readString("a", "big", "").size(), kMaxValueLength);
    EXPECT_EQ(ini.readString("b", "k", ""), "2");
    std::filesystem::remove(path);
    {
        std::ofstream out(path, std::ios::binary);  // no line end, no closing bracket
        out << "[";
        for (int i = 0; i < 16; ++i) out << chunk;
    }
    // A 16 MiB header with no closing bracket opens no section, so the default comes back.
    EXPECT_EQ(ini.readString("a", "k", "d"), "d");
}

}  // namespace
}  // namespace kv517::settings
