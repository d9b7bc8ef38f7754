#include "onewire/decode.h"

namespace kv517::onewire {

double TtureFromFamily10(std::uint8_t msb, std::uint8_t lsb) {
    const int hundredths = (lsb & 0x01) ? 50 : 0;
    double result = 0.0;
    if (msb == 0xFF) {
        const auto magnitude =
            static_cast<std::uint8_t>(256 - lsb);  // 8-bit two's-complement negation
        const int whole = magnitude >> 1;
        result = (whole + hundredths * 0.01) * -1.0f;
    } else {
        const int whole = lsb >> 1;
        result = whole + hundredths * 0.01;
    }
    // MSB 0xFF with LSB 0x00 would give -0.0, which would show as "-0.00".
    return result == 0.0 ? 0.0 : result;
}

double TtureFromFamily28(std::uint8_t msb, std::uint8_t lsb) {
    const std::int32_t raw = msb * 256 + lsb;
    const std::int32_t value = (msb & 0xF0) == 0xF0 ? raw - 65536 : raw;
    // Both the conversion and the product are exact in single precision.
    return static_cast<float>(value) * 0.0625f;
}

std::optional<double> ttureOfFamily(std::uint8_t family, std::uint8_t msb, std::uint8_t lsb) {
    switch (family) {
        case kFamilyDs18s20:
            return TtureFromFamily10(msb, lsb);
        case kFamilyDs18b20:
            return TtureFromFamily28(msb, lsb);
        default:
            return std::nullopt;
    }
}

float CelsiusToFahrenheit(float x) {
    const double product = static_cast<double>(x) * 1.8;
    const double sum = product + 32.0f;
    return static_cast<float>(sum);
}

}  // namespace kv517::onewire
