#pragma once

#include <string>
#include <string_view>

namespace kv517::report {

// The text returned in place of a result that is not printable.
inline constexpr std::string_view kDescrambleError =
    "qErr:Invalid char in result.. changes needed in MR27sau.";

// Subtracts the key from the scrambled text over the 95 printable
// characters (codes 32..126): result i = ((scrambled i - key k) mod 95) + 32,
// where for the i-th character (counting from 1) the key character at
// position (i mod keyLength) + 1 is used. The result is as long as the
// scrambled text.
//
// Limits: both texts at most 255 characters, all codes 32..126, key not
// empty. Input outside them gives kDescrambleError, never a partial result.
// An empty scrambled text gives an empty result whatever the key, since no
// key character is ever used then.
std::string Descramble(std::string_view key, std::string_view scrambled);

}  // namespace kv517::report
