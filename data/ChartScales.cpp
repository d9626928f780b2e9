// The chart computations shared by the program's charts and the web page's.
#include "data/ChartScales.h"

#include "core/StringLib.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Float constants given by their bit patterns.
float FloatBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

std::string SharePercentText(double share)
{
    return SLib::STR_FromNum(std::isfinite(share) ? 100.0 * share : 0.0, 2) + "%";
}

float WordRankSize(int rank, float dampen)
{
    static const float kSizeSlope = FloatBits(0xBE19C16Du); // -0.15015192
    static const float kSizeSpan = FloatBits(0x43CD8001u);  // 411.00003
    static const float kSizeFloor = FloatBits(0x41EFFFF2u); // 29.999973
    const float c = static_cast<float>(rank);
    const float f = dampen;
    const float a = std::exp(kSizeSlope * (0.5f * c + 0.5f));
    const float b = std::exp(kSizeSlope * c);
    float g = f * (kSizeSpan * b + kSizeFloor) + (1.0f - f) * (kSizeSpan * a + kSizeFloor);
    if (c < 300.0f) {
        g = g - (c / 300.0f) * 40.0f * f;
        if (c < 4.0f) {
            const float t = 0.25f * c;
            g = f * (0.6f * g * t + (1.0f - t) * g) + (1.0f - f) * g;
        }
    }
    return g;
}
