#include "report/fixed_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kv517::report {
namespace {

constexpr int kSignificantDigits = 5;
constexpr int kDecimals = 2;
constexpr int kExactDigits = 18;

struct DecimalForm {
    std::string digits;  // kExactDigits digits, the first one nonzero
    int exponent = 0;    // power of ten of the first digit
};

// std::to_chars never looks at the locale, unlike printf.
DecimalForm ExactDecimal(double magnitude) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                   std::chars_format::scientific, kExactDigits - 1);
    (void)ec;  // cannot fail: 64 chars hold any double in this form
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    DecimalForm form;
    form.digits.reserve(kExactDigits);
    for (char c : text.substr(0, e)) {
        if (c != '.') form.digits.push_back(c);
    }
    form.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    return form;
}

// Adds one to a string of decimal digits, growing it on a carry out.
void Increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

std::string fixedText(double value, std::string_view decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

    std::string kept;  // the kept digits, scaled by 10^lastPower
    int lastPower = -kDecimals;
    if (value != 0.0) {
        const DecimalForm form = ExactDecimal(std::fabs(value));
        lastPower = std::max(-kDecimals, form.exponent - (kSignificantDigits - 1));
        const int count = form.exponent - lastPower + 1;
        if (count > 0) kept = form.digits.substr(0, static_cast<std::size_t>(count));
        // count < 0: the first dropped digit is a leading zero.
        if (count >= 0 && form.digits[static_cast<std::size_t>(count)] >= '5') Increment(kept);
    }
    const bool isZero = kept.find_first_not_of('0') == std::string::npos;
    if (isZero) kept = "0";

    std::string integerPart;
    std::string fraction;
    if (lastPower >= 0) {
        integerPart = kept + std::string(static_cast<std::size_t>(lastPower), '0');
    } else {
        const auto places = static_cast<std::size_t>(-lastPower);
        if (kept.size() <= places) kept.insert(0, places + 1 - kept.size(), '0');
        integerPart = kept.substr(0, kept.size() - places);
        fraction = kept.substr(kept.size() - places);
    }
    fraction.resize(kDecimals, '0');

    std::string text;
    if (value < 0 && !isZero) text += '-';
    text += integerPart;
    text += decimalSeparator;
    text += fraction;
    return text;
}

}  // namespace kv517::report
