#pragma once
// Reading and editing INI text in memory; IniFile adds the file around it.
//
// The format as this program reads it:
// - A line ends at LF; a CR right before the LF belongs to the line end, so
//   CR LF and LF files read alike. Any other byte (NUL, CR, invalid UTF-8)
//   is ordinary text.
// - Blanks (space, tab) around section names, key names and values are
//   dropped. A value wholly enclosed in a matching pair of double or single
//   quotes loses them.
// - "[name]" opens a section; text after the "]" is ignored. A "[" line
//   without "]" is ignored.
// - A line whose first non-blank character is ';' is a comment; blank lines
//   and lines without "=" are ignored. Keys before the first section belong
//   to no section.
// - Section and key names match without regard to ASCII case.
// - The first section of a name counts, and within it the first key of a
//   name; later duplicates are neither read nor edited.
//
// Editing keeps every other byte of the text as it was:
// - An existing key's line becomes name=value, keeping the spelling of the
//   name already in the file.
// - A new key goes right after the last key line of its section (or after
//   its header), so blank lines and comments ahead of the next section stay
//   where they are.
// - A new section goes at the end as "[section]" and "key=value", with no
//   blank line before it.
// - New lines end like the text's first line end (CR LF or LF); a text with
//   no line end gets CR LF. A last line without a line end gets one; CR LF
//   when it ends in a CR, so that the CR stays part of its value.

#include <optional>
#include <string>
#include <string_view>

namespace kv517::settings {

// The value of key in section, or nothing when either is missing.
std::optional<std::string_view> findIniValue(std::string_view text, std::string_view section,
                                             std::string_view key);

// The text with key in section set to value. Throws std::invalid_argument
// when a name or the value would break the line structure (a line break) or
// a name would not read back as itself: blanks around it, a "]" in a
// section name, a "=" in a key name, a key name that starts with "[" or ";"
// (its line would be a section header or a comment), an empty key name.
std::string setIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace kv517::settings
