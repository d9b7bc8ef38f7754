#pragma once
// The 1-Wire ROM search (Search ROM, 0xF0) over a triplet primitive, shared
// by every backend that walks the bus bit by bit. Each pass resets the bus,
// sends Search ROM and takes 64 triplets: two read slots, in which every
// device still in the search drives its ROM bit and then that bit's
// complement, and a write slot with the direction that sends the devices
// whose bit differs out of the search. A pass ends with one device's code;
// the branch not taken at the last disagreement is taken in the next pass.
// Codes come out sorted by their bits in bus order (bit 0 of the family
// code first), 0 before 1.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adapter/one_wire.h"
#include "adapter/results.h"

namespace kv517::adapter {

// What one triplet saw and did.
struct Triplet {
    bool bit = true;         // wired-AND of the ROM bit of the devices still in
    bool complement = true;  // the same for the complement of that bit
    bool direction = true;   // the bit written
};

// The direction a triplet writes: the bit the devices agree on, `preferred`
// where they disagree (both slots low), and 1 when no device answered.
constexpr bool tripletDirection(bool bit, bool complement, bool preferred) {
    return bit == complement ? (bit || preferred) : bit;
}

// The line the search runs on, as a backend provides it.
class SearchLine {
  public:
    virtual ~SearchLine() = default;
    // Reset, then Search ROM: kOk after a presence pulse, kNoPresence,
    // kBusShorted, or the failure that stopped it.
    virtual std::int16_t startPass() = 0;
    // Two read slots and a write slot of the direction tripletDirection()
    // picks: kOk with `seen` filled in, or a failure.
    virtual std::int16_t triplet(bool preferred, Triplet& seen) = 0;
    // After the 64th triplet: a line that holds slots back sends them now.
    virtual std::int16_t endPass() { return result::kOk; }
};

// More devices than this on one bus means the line is inventing them.
inline constexpr std::size_t kMaxSearchDevices = 1024;

// Walks the whole bus, filling `found` with every ROM code in search order
// (CRCs are not checked here). kOk, with nothing found when no device
// answers the first reset; the failing result otherwise, with the codes
// found so far. kSearchFailed when devices vanish once a search is under
// way (no device answers a triplet or the reset, or the branch a pass was
// to take is gone), or when the bus seems to hold more than
// kMaxSearchDevices devices.
std::int16_t searchBus(SearchLine& line, std::vector<RomCode>& found);

}  // namespace kv517::adapter
