// The bus search on a DS2480B, bit by bit: each triplet is two read slots
// and a write slot as single-bit commands. The write slot of one triplet
// goes out with the read slots of the next, so a triplet costs one round
// trip of three bytes each way.

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "adapter/ds2480/ds2480_session.h"
#include "adapter/ds2480/protocol.h"
#include "adapter/results.h"
#include "adapter/search.h"

namespace kv517::ds2480 {

namespace r = adapter::result;
namespace p = protocol;

class BitSearchLine final : public adapter::SearchLine {
  public:
    explicit BitSearchLine(Ds2480Session& session) : s_(session) {}

    std::int16_t startPass() override {
        std::vector<std::uint8_t> out;
        if (s_.mode_ != Ds2480Session::Mode::Command) out.push_back(p::kCommandMode);
        out.push_back(p::kResetRegular);
        out.push_back(p::kDataMode);
        out.push_back(kSearchRom);
        std::array<std::uint8_t, 2> replies{};
        if (s_.traffic_) ++s_.traffic_->resets;
        if (const auto res = s_.exchange(out, replies, s_.deadline()); res != r::kOk) return res;
        s_.mode_ = Ds2480Session::Mode::Data;
        if (const auto res = resetResult(replies[0]); res != r::kOk) return res;
        return replies[1] == kSearchRom ? r::kOk : r::kEchoMismatch;
    }

    std::int16_t triplet(bool preferred, adapter::Triplet& seen) override {
        Batch batch = startBatch();
        batch.push(p::kBitReadRegular);
        batch.push(p::kBitReadRegular);
        std::array<std::uint8_t, Batch::kMax> replies{};
        if (const auto res = exchangeBits(batch, replies); res != r::kOk) return res;
        const std::size_t last = batch.size - batch.modeBytes - 1;
        const auto bit = p::bitReplyValue(p::kBitReadRegular, replies[last - 1]);
        const auto complement = p::bitReplyValue(p::kBitReadRegular, replies[last]);
        if (!bit || !complement) return r::kEchoMismatch;
        seen.bit = *bit;
        seen.complement = *complement;
        seen.direction = adapter::tripletDirection(seen.bit, seen.complement, preferred);
        pending_ = seen.direction ? p::kBitReadRegular : p::kBitWrite0Regular;
        return r::kOk;
    }

    std::int16_t endPass() override {
        const Batch batch = startBatch();
        if (batch.size == batch.modeBytes) return r::kOk;
        std::array<std::uint8_t, Batch::kMax> replies{};
        return exchangeBits(batch, replies);
    }

  private:
    // Bit commands going out together; the mode byte at its head gets no reply.
    struct Batch {
        static constexpr std::size_t kMax = 4;
        std::array<std::uint8_t, kMax> bytes{};
        std::size_t size = 0;
        std::size_t modeBytes = 0;
        void push(std::uint8_t b) { bytes[size++] = b; }
    };

    // Back to command mode if need be, then the write slot held back from
    // the last triplet.
    Batch startBatch() {
        Batch batch;
        if (s_.mode_ != Ds2480Session::Mode::Command) batch.push(p::kCommandMode);
        batch.modeBytes = batch.size;
        if (pending_) batch.push(*std::exchange(pending_, std::nullopt));
        return batch;
    }

    // Sends the batch and checks that every reply answers its command.
    std::int16_t exchangeBits(const Batch& batch, std::span<std::uint8_t> replies) {
        const std::size_t count = batch.size - batch.modeBytes;
        const auto out = std::span(batch.bytes).first(batch.size);
        if (const auto res = s_.exchange(out, replies.first(count), s_.deadline()); res != r::kOk)
            return res;
        s_.mode_ = Ds2480Session::Mode::Command;
        for (std::size_t i = 0; i < count; ++i) {
            if (!p::bitReplyOk(batch.bytes[batch.modeBytes + i], replies[i]))
                return r::kEchoMismatch;
        }
        return r::kOk;
    }

    Ds2480Session& s_;
    std::optional<std::uint8_t> pending_;
};

std::int16_t Ds2480Session::search(std::vector<kv517::RomCode>& found) {
    found.clear();
    if (!setUp_) return refuseTraffic();
    BitSearchLine line(*this);
    return adapter::searchBus(line, found);
}

}  // namespace kv517::ds2480
