#pragma once
// What the backend tests ask of an adapter under test, whatever its port
// type: a DS18B20 and a DS18S20 on its bus reading 25.0625 and 25.0 degC
// until told otherwise, the port that reaches them, and a conversion wait
// that passes at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter/bus/bus.h"
#include "adapter/bus/ds18x20.h"
#include "adapter/session_table.h"
#include "onewire/decode.h"
#include "onewire/ticks.h"
#include "support/read_sensor.h"
#include "support/worked_readings.h"

namespace kv517::test {

class TwoSensorAdapter {
  public:
    virtual ~TwoSensorAdapter() = default;
    TwoSensorAdapter(const TwoSensorAdapter&) = delete;
    TwoSensorAdapter& operator=(const TwoSensorAdapter&) = delete;

    // The raw reading of the DS18B20 (`isB20`) or of the DS18S20.
    void setRaw(bool isB20, std::uint8_t msb, std::uint8_t lsb) {
        holdingBus([&] {
            if (isB20)
                b20_->setRawTemperature(msb, lsb);
            else
                s20_->setRawTemperature(msb, lsb);
        });
    }

    // Reads `rom` on this adapter's port; `between` runs once the session is set up.
    Reading read(const RomCode& rom, const std::function<void()>& between = {}) const {
        return readSensor(type, port, rom, between);
    }

    // The adapter section of a settings file that reaches this adapter.
    virtual std::vector<std::string> settingsLines() const {
        return {"type=" + std::to_string(type), "port=" + std::to_string(port)};
    }

    const std::int16_t type;
    const std::int32_t port;
    const RomCode b20Rom;
    const RomCode s20Rom;
    std::uint32_t ticks = 0;
    onewire::ScopedTickSource tickSource{[this] { return ticks += 100; }};

  protected:
    TwoSensorAdapter(std::int16_t portType, std::int32_t portNum, const RomCode& b20,
                     const RomCode& s20)
        : type(portType), port(portNum), b20Rom(b20), s20Rom(s20) {
        b20_->setRawTemperature(0x01, 0x91);
        s20_->setRawTemperature(0x00, 0x32);
    }

    // Puts both sensors on the backend's bus; called with the bus held.
    void attachSensors(bus::Bus& bus) const {
        bus.attach(b20_);
        bus.attach(s20_);
    }

    // Runs `change` while the backend leaves the bus alone.
    virtual void holdingBus(const std::function<void()>& change) = 0;

  private:
    std::shared_ptr<bus::Ds18b20> b20_ = std::make_shared<bus::Ds18b20>(b20Rom);
    std::shared_ptr<bus::Ds18s20> s20_ = std::make_shared<bus::Ds18s20>(s20Rom);
};

// Every raw reading of both families through `backend`, one sensor at a
// time, each reading in a session of its own.
inline void expectRawReadings(TwoSensorAdapter& backend) {
    for (const RawReading& c : kRawReadings) {
        SCOPED_TRACE(c.celsius);
        backend.setRaw(c.b20, c.msb, c.lsb);
        const Reading got = backend.read(c.b20 ? backend.b20Rom : backend.s20Rom);
        ASSERT_EQ(got.sessionCode, 0) << got.handle;
        ASSERT_EQ(got.readError, 0) << got.adapterResult;
        EXPECT_EQ(got.adapterResult, kUntouched);
        EXPECT_EQ(got.msb, c.msb);
        EXPECT_EQ(got.lsb, c.lsb);
        const double t = c.b20 ? onewire::TtureFromFamily28(got.msb, got.lsb)
                               : onewire::TtureFromFamily10(got.msb, got.lsb);
        EXPECT_DOUBLE_EQ(t, c.celsius);
    }
    EXPECT_EQ(adapter::openSessionCount(), 0u);
}

}  // namespace kv517::test
