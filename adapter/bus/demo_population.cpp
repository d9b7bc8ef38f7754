/*
 * Acts as one bus device that stands for a whole population of sensors. It runs its own
 * ROM-command layer, finds or creates the addressed sensor on Match ROM, then forwards bytes to
 * that sensor. For Search ROM it drives the two fixed sensors with single slots and takes over
 * whichever one finishes the search.
 */
#include "adapter/bus/demo_population.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace kv517::bus {
namespace {

std::uint64_t fnv1a(const RomCode& rom) {
    // These are the FNV-1a 64-bit offset basis and prime; the hash only spreads ROM codes over the
    // temperature parameters below.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : rom) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

DemoPopulation::DemoPopulation() : clock_(monotonicSeconds) {
    searchable_.push_back(std::make_shared<Ds18b20>(demoB20Rom()));
    searchable_.push_back(std::make_shared<Ds18s20>(demoS20Rom()));
    for (const auto& sensor : searchable_) sensors_.emplace(sensor->rom(), sensor);
}

RomCode DemoPopulation::demoB20Rom() { return makeRom(kFamilyDs18b20, 0x0000'071C'4A9B); }

RomCode DemoPopulation::demoS20Rom() { return makeRom(kFamilyDs18s20, 0x0008'00FF'3B2C); }

double DemoPopulation::roomTemperature(const RomCode& rom, double seconds) {
    const std::uint64_t hash = fnv1a(rom);
    // hash % 1001 spans 0..1000, so base runs from 15.00 to 25.00 degC in hundredths; the sine
    // adds at most 0.3 either way.
    const double base = 15.0 + static_cast<double>(hash % 1001) / 100.0;
    const double period = 300.0 + static_cast<double>((hash >> 16) % 301);  // 5 to 10 minutes
    const double phase = static_cast<double>((hash >> 32) % 360) * std::numbers::pi / 180.0;
    return base + 0.3 * std::sin(2.0 * std::numbers::pi * seconds / period + phase);
}

std::shared_ptr<Ds18x20> DemoPopulation::sensor(const RomCode& rom) const {
    const auto it = sensors_.find(rom);
    return it == sensors_.end() ? nullptr : it->second;
}

bool DemoPopulation::reset() {
    state_ = State::RomCommand;
    selected_.reset();
    index_ = 0;
    // Presence is always answered, even before any sensor has been made.
    return true;
}

std::uint8_t DemoPopulation::touchByte(std::uint8_t out) {
    switch (state_) {
        case State::Idle:
            return 0xFF;
        case State::RomCommand:
            index_ = 0;
            if (out == kv517::kSearchRom) {
                // The fixed sensors search among themselves as on a bus of their own.
                state_ = State::Search;
                for (const auto& sensor : searchable_) {
                    sensor->reset();
                    // Each fixed sensor gets a reset and the Search ROM byte, so its own state
                    // machine enters Search along with the population.
                    sensor->touchByte(out);
                }
                return 0xFF;
            }
            state_ = out == kv517::kMatchRom ? State::MatchRom : State::Idle;
            return 0xFF;
        case State::Search:
            return touchByteAsSlots(out, [this](bool bit) { return touchBit(bit); });
        case State::MatchRom:
            // index_ was zeroed at the ROM command byte, so the eighth byte completes match_; an
            // unknown family leaves the population idle.
            match_[index_++] = out;
            if (index_ == match_.size()) {
                selected_ = select(match_);
                state_ = selected_ ? State::Selected : State::Idle;
            }
            return 0xFF;
        case State::Selected:
            return selected_->touchByte(out);
    }
    return 0xFF;
}

bool DemoPopulation::touchBit(bool out) {
    if (state_ != State::Search) return true;
    bool line = true;
    // Every fixed sensor sees the slot, and their answers are ANDed as on the wire.
    for (const auto& sensor : searchable_) line = sensor->touchBit(out) && line;
    for (const auto& sensor : searchable_) {
        // The sensor that followed all 64 directions is taken through select(), which refreshes
        // its temperature and settings.
        if (sensor->selected()) {
            selected_ = select(sensor->rom());
            state_ = State::Selected;
        }
    }
    return line;
}

std::shared_ptr<Ds18x20> DemoPopulation::select(const RomCode& rom) {
    std::shared_ptr<Ds18x20> device = sensor(rom);
    if (!device) {
        if (rom[0] == kFamilyDs18b20) {
            device = std::make_shared<Ds18b20>(rom);
        } else if (rom[0] == kFamilyDs18s20) {
            device = std::make_shared<Ds18s20>(rom);
        } else {
            return nullptr;
        }
        sensors_.emplace(rom, device);
    }
    // Settings and the temperature at the current clock are applied on every selection, so a later
    // Convert T latches a fresh value.
    device->setConverts(converts_);
    device->setCelsius(roomTemperature(rom, clock_()));
    // Walk the sensor through its own selection so its state machine agrees.
    device->reset();
    device->touchByte(kv517::kMatchRom);
    for (std::uint8_t byte : rom) device->touchByte(byte);
    return device;
}

}  // namespace kv517::bus
