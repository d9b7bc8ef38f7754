/*
 * Builds the credit line by descrambling a fixed text with a fixed key; the assertions pin both
 * lengths, so resizing either constant stops compilation.
 */
#include "report/credit.h"

#include <string_view>

#include "report/descramble.h"

namespace kv517::report {
namespace {

constexpr std::string_view kKey = "KV517-Ds18b20/Ds18s20~Log";
constexpr std::string_view kScrambled = "#%x~r)ss2b]fDU+=8U2A,$YZ1V*v%}*fr-X%u/1cx Y%0e<bgw@$'0;";

static_assert(kKey.size() == 25);
static_assert(kScrambled.size() == 55);

}  // namespace

std::string creditLine() { return Descramble(kKey, kScrambled); }

}  // namespace kv517::report
