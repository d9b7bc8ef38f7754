#pragma once

#include <string>
#include <string_view>

namespace kv517::report {

// Temperature text as the labels and the report show it: an optional "-",
// at least one integer digit, no thousands separators, the given decimal
// separator and exactly two decimals.
//
// The value is cut to at most five significant digits and at most two
// decimals, whichever keeps fewer, and the first dropped digit decides
// (5 or more rounds the magnitude up, so halves go away from zero). The
// decision is made on the value's decimal form taken to 18 significant
// digits, so 0.125 gives 0.13 and -10.125 gives -10.13. From 1000 on one
// decimal is kept and a zero shown after it: 3839.9375 gives 3839.90.
//
// A value that rounds to zero gives 0.00, never -0.00. From 100000 on the
// value is rounded to five significant digits, all integer digits are
// written out and ".00" follows: 123456.7 gives 123460.00. Not-a-number
// gives "NAN", infinities give "INF" and "-INF".
//
// Independent of the C locale: the separator is the only regional part.
std::string fixedText(double value, std::string_view decimalSeparator);

}  // namespace kv517::report
