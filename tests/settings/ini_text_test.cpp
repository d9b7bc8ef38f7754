/*
 * Tests the in-memory INI functions. findIniValue returns a key's value within a section of a
 * text, or nothing. setIniValue returns a new text with one key set. The find cases fix the
 * parsing rules: names match regardless of case, blanks are trimmed, matched quotes are dropped,
 * comments and keys before any section are ignored, and the first match wins. The set cases show
 * an edit touching only the lines it must, with every result read back through findIniValue.
 * Random texts show that any write reads back and that repeating it changes nothing.
 */
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "ini_samples.h"
#include "support/case_name.h"

namespace kv517::settings {
namespace {

using testing::shown;

struct FindCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

class IniFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(IniFind, FindsTheValueOrNothing) {
    const FindCase& c = GetParam();
    SCOPED_TRACE(shown(c.text));
    const auto found = findIniValue(c.text, c.section, c.key);
    // The found value is copied into a std::string so it compares against the case's expected
    // optional string.
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.value);
}

// Only the first section of a name is searched, so a second [A] is never reached. A line like [b
// with no closing bracket leaves the current section in force. With its explicit length 9, the NUL
// case shows that find treats a NUL as ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniFind,
    ::testing::Values(FindCase{"CrLf", "[a]\r\nk=v\r\n", "a", "k", "v"},
                      FindCase{"Lf", "[a]\nk=v\n", "a", "k", "v"},
                      FindCase{"NoFinalLineEnd", "[a]\nk=v", "a", "k", "v"},
                      FindCase{"NamesIgnoreCase", "[ADAPTER]\nTYPE=7\n", "adapter", "type", "7"},
                      FindCase{"WrittenAndReadSpelling", "[chips]\r\n1Wire Enabled=y\r\n", "chips",
                               "1wire enabled", "y"},
                      FindCase{"BlanksTrimmed", "  [ a ]  \n\t k \t=  v w \t\n", "a", "k", "v w"},
                      FindCase{"EmptyValueIsNotMissing", "[a]\nk=\n", "a", "k", ""},
                      FindCase{"EqualsInValue", "[a]\nk=x=y\n", "a", "k", "x=y"},
                      FindCase{"DoubleQuotesDropped", "[a]\nk=\"  v \"\n", "a", "k", "  v "},
                      FindCase{"SingleQuotesDropped", "[a]\nk='v'\n", "a", "k", "v"},
                      FindCase{"MismatchedQuotesKept", "[a]\nk=\"v'\n", "a", "k", "\"v'"},
                      FindCase{"LoneQuoteKept", "[a]\nk=\"\n", "a", "k", "\""},
                      FindCase{"CommentSkipped", "[a]\n;k=1\n  ; k=2\nk=3\n", "a", "k", "3"},
                      FindCase{"BlankLinesSkipped", "\n\n[a]\n\n\nk=v\n", "a", "k", "v"},
                      FindCase{"TextAfterBracketIgnored", "[a] ; note\nk=v\n", "a", "k", "v"},
                      FindCase{"UnclosedBracketIgnored", "[a]\n[b\nk=v\n", "a", "k", "v"},
                      FindCase{"FirstKeyWins", "[a]\nk=1\nK=2\n", "a", "k", "1"},
                      FindCase{"FirstSectionWins", "[a]\nx=1\n[A]\nk=2\n", "a", "k", std::nullopt},
                      FindCase{"MissingKey", "[a]\nx=1\n", "a", "k", std::nullopt},
                      FindCase{"MissingSection", "[b]\nk=1\n", "a", "k", std::nullopt},
                      FindCase{"KeyOfNextSection", "[a]\nx=1\n[b]\nk=2\n", "a", "k", std::nullopt},
                      FindCase{"KeyBeforeAnySection", "k=1\n[a]\n", "a", "k", std::nullopt},
                      FindCase{"EmptyText", "", "a", "k", std::nullopt},
                      FindCase{"NulIsOrdinaryText", std::string("[a]\nk=x\0y\n", 9), "a", "k",
                               std::string("x\0y", 3)}),
    kv517::test::CaseName());

struct SetCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class IniSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(IniSet, EditsOnlyWhatItMustAndReadsBack) {
    const SetCase& c = GetParam();
    const std::string edited = setIniValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(edited, c.after) << shown(edited);
    // Every edited text must give back exactly the value just set.
    EXPECT_EQ(findIniValue(edited, c.section, c.key), std::optional<std::string_view>(c.value));
}

// A new key goes after the section's last key line, ahead of blank or comment lines before the
// next section. A replaced line becomes name=value with its blanks dropped but its spelling kept.
// A missing section is added at the end. A last line without a line end gets one first. The line
// ends used match the text's own, and a new text uses CRLF.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniSet,
    ::testing::Values(
        SetCase{"NewFileUsesCrLf", "", "a", "k", "v", "[a]\r\nk=v\r\n"},
        SetCase{"ReplaceKeepsExistingName", "[A]\r\n  Key = old \r\nz=1\r\n", "a", "key", "new",
                "[A]\r\nKey=new\r\nz=1\r\n"},
        SetCase{"ReplaceWithEmpty", "[a]\nk=old\n", "a", "k", "", "[a]\nk=\n"},
        SetCase{"AppendBeforeBlankLine", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "a", "k", "v",
                "[a]\r\nx=1\r\nk=v\r\n\r\n[b]\r\ny=2\r\n"},
        SetCase{"AppendBeforeCommentOfNextSection", "[a]\nx=1\n; about b\n[b]\n", "a", "k", "v",
                "[a]\nx=1\nk=v\n; about b\n[b]\n"},
        SetCase{"AppendAfterHeaderOnly", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n"},
        SetCase{"AppendToLastLineWithoutLineEnd", "[a]\nx=1", "a", "k", "v", "[a]\nx=1\nk=v\n"},
        SetCase{"NewSectionAtEnd", "[b]\r\nk=1\r\n", "a", "k", "v", "[b]\r\nk=1\r\n[a]\r\nk=v\r\n"},
        SetCase{"NewSectionAfterMissingLineEnd", "[b]\r\nx=1", "a", "k", "v",
                "[b]\r\nx=1\r\n[a]\r\nk=v\r\n"},
        SetCase{"EditsFirstOfDuplicateSections", "[a]\nk=1\n[a]\nk=2\n", "a", "k", "9",
                "[a]\nk=9\n[a]\nk=2\n"},
        SetCase{"CommentedKeyUntouched", "[a]\n;k=1\n", "a", "k", "v", "[a]\nk=v\n;k=1\n"}),
    kv517::test::CaseName());

// Refused: anything that would split the line, or a name whose line would
// not read back as that name.
TEST(IniSet, RefusesWhatWouldChangeTheLines) {
    struct Refused {
        const char* why;
        std::string section;
        std::string key;
        std::string value;
    };
    // Each case would produce a line that reads back as a different line or name, so setIniValue
    // throws std::invalid_argument instead.
    const Refused cases[] = {
        {"line break in the value", "a", "k", "two\nlines"},
        {"bare CR in the value", "a", "k", "cr\ronly"},
        {"line break in the key", "a", "k\nx", "v"},
        {"line break in the section", "a\r\nb", "k", "v"},
        {"bracket ends the section name", "a]", "k", "v"},
        {"equals sign ends the key name", "a", "k=x", "v"},
        {"empty key", "a", "", "v"},
        {"blank key", "a", " ", "v"},
        {"key opens a section", "a", "[b]", "v"},
        {"key opens an unclosed section", "a", "[b", "v"},
        {"key starts a comment", "a", ";k", "v"},
        {"blanks before the key", "a", " k", "v"},
        {"tab after the key", "a", "k\t", "v"},
        {"blanks around the section", " a ", "k", "v"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(setIniValue("[a]\nk=1\n", c.section, c.key, c.value), std::invalid_argument);
    }
    // Such characters inside a name, where they change nothing, are fine.
    const std::string edited = setIniValue("", "a[1;2", "k[;]x", "v");
    // The written names must read back unchanged.
    EXPECT_EQ(findIniValue(edited, "a[1;2", "k[;]x"), std::optional<std::string_view>("v"));
}

// A last line without a line end that ends in a bare CR keeps that CR as
// part of its value when a line is added after it.
TEST(IniSet, BareCrAtTheEndStaysInItsValue) {
    const std::string value = "5E0000071C4A9B28\r";
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        const std::string before = "[chips]" + lineEnd + "0=" + value;
        // Adding to another section and to the same section both pass through the end of the last
        // line.
        for (const char* section : {"output", "chips"}) {
            SCOPED_TRACE(shown(before) + " adding to [" + section + "]");
            const std::string edited = setIniValue(before, section, "freq", "30");
            EXPECT_EQ(findIniValue(edited, "chips", "0"), std::optional<std::string_view>(value))
                << shown(edited);
            EXPECT_EQ(findIniValue(edited, section, "freq"), std::optional<std::string_view>("30"));
            // The old text is kept whole, followed by CR LF in both line-end styles. The CR ending
            // the value is therefore never read as half of a line end.
            EXPECT_EQ(edited.substr(0, before.size() + 2), before + "\r\n");
        }
    }
}

// Whatever the text was, the value written is the value read, and writing
// the same value again changes nothing.
TEST(IniSet, AnyTextReadsBackWhatWasWritten) {
    // A fixed seed makes every one of the 3000 rounds repeatable.
    std::mt19937 random(1820);
    for (int round = 0; round < 3000; ++round) {
        const std::string before = testing::randomIniText(random, 300);
        SCOPED_TRACE(shown(before));
        const std::string edited = setIniValue(before, "a", "k", "v");
        // Reading back with upper-case names checks case-blind matching at the same time.
        ASSERT_EQ(findIniValue(edited, "A", "K"), std::optional<std::string_view>("v"));
        // Returning the same text on a second identical write shows the first write left the line
        // in its final form.
        ASSERT_EQ(setIniValue(edited, "a", "k", "v"), edited) << "a second write changes nothing";
    }
}

}  // namespace
}  // namespace kv517::settings
