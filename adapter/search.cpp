#include "adapter/search.h"

namespace kv517::adapter {
namespace {

void setRomBit(RomCode& rom, int i, bool value) {
    const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
    rom[i / 8] = static_cast<std::uint8_t>(value ? rom[i / 8] | mask : rom[i / 8] & ~mask);
}

}  // namespace

std::int16_t searchBus(SearchLine& line, std::vector<RomCode>& found) {
    found.clear();
    RomCode rom{};
    int lastDisagreement = -1;  // bit where the last pass went the 0 way at a disagreement
    while (found.size() < kMaxSearchDevices) {
        const std::int16_t started = line.startPass();
        if (started == result::kNoPresence)
            return found.empty() ? result::kOk : result::kSearchFailed;
        if (started != result::kOk) return started;

        int zeroTaken = -1;
        for (int i = 0; i < 64; ++i) {
            // Before the last disagreement: the previous path; at it: the
            // branch not yet taken; after it: the 0 branch first.
            const bool preferred = i < lastDisagreement ? romBit(rom, i) : i == lastDisagreement;
            Triplet seen;
            if (const std::int16_t res = line.triplet(preferred, seen); res != result::kOk)
                return res;
            if (seen.bit && seen.complement) return result::kSearchFailed;
            // The branch left for this pass is gone: its devices have left the bus.
            if (i == lastDisagreement && (seen.bit || seen.complement))
                return result::kSearchFailed;
            if (!seen.bit && !seen.complement && !seen.direction) zeroTaken = i;
            setRomBit(rom, i, seen.direction);
        }
        if (const std::int16_t res = line.endPass(); res != result::kOk) return res;
        found.push_back(rom);
        if (zeroTaken < 0) return result::kOk;
        lastDisagreement = zeroTaken;
    }
    return result::kSearchFailed;
}

}  // namespace kv517::adapter
