#pragma once
// A bus full of sensors for trying the program without hardware: every ROM
// code of family 0x10 or 0x28 that Match ROM addresses answers as a sensor of
// its family. The sensor is made the moment the eighth byte matches and is
// kept for the run, so its scratchpad persists between sessions. The ROM CRC
// is not checked, so any identity a user types in works.
//
// Each sensor has its own room temperature between 15 and 25 degC, taken
// from a hash of its ROM code, drifting by a slow sine of a few tenths of a
// degree over minutes. The clock is injectable so tests are deterministic.
//
// Two of its sensors are there from the start, a DS18B20 and a DS18S20 with
// fixed ROM codes (demoB20Rom(), demoS20Rom()): Search ROM finds those two,
// and selects the one it ends on like Match ROM would. Skip ROM and Read
// ROM would need every sensor of the population to answer at once, so they
// leave the population idle until the next reset.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "adapter/bus/ds18x20.h"

namespace kv517::bus {

class DemoPopulation final : public Device {
  public:
    using SecondsClock = std::function<double()>;

    DemoPopulation();

    // Seconds on any fixed origin; the default is the monotonic clock.
    void setClock(SecondsClock clock) { clock_ = std::move(clock); }
    // Sensors that never finish a conversion keep their power-on 85 degC.
    void setConverts(bool converts) { converts_ = converts; }

    // The two sensors a search finds, with correct CRCs: the identities
    // 530000071C4A9B28 and 59000800FF3B2C10.
    static RomCode demoB20Rom();
    static RomCode demoS20Rom();

    // The temperature the sensor with `rom` has at `seconds`.
    static double roomTemperature(const RomCode& rom, double seconds);

    // The sensor made for `rom`, or null when it was never addressed.
    std::shared_ptr<Ds18x20> sensor(const RomCode& rom) const;

    bool reset() override;
    std::uint8_t touchByte(std::uint8_t out) override;
    bool touchBit(bool out) override;

  private:
    enum class State { Idle, RomCommand, MatchRom, Search, Selected };

    std::shared_ptr<Ds18x20> select(const RomCode& rom);

    SecondsClock clock_;
    bool converts_ = true;
    std::map<RomCode, std::shared_ptr<Ds18x20>> sensors_;
    std::vector<std::shared_ptr<Ds18x20>> searchable_;  // the fixed two
    State state_ = State::Idle;
    RomCode match_{};
    std::size_t index_ = 0;
    std::shared_ptr<Ds18x20> selected_;
};

}  // namespace kv517::bus
