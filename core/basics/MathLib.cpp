// MLib: tick search, range split, intersections, shaping curves, dates and
// vector texts.
#include "core/basics/MathLib.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <utility>

namespace MLib {

namespace {

// Candidate step multipliers of the tick search, ascending.
constexpr std::array<double, 20> kTickMultipliers = {0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.8, 1,
                                                     1.5, 2,    2.5, 3,    4,   5,   6,   8,   10,  15};

// At 100 or more widths from zero a range gets an offset. ScaleRange gives 1000..1001 one, since
// 1000.5 / 1 is past the limit, and 0..10 none.
constexpr double kOffsetThreshold = 100;
constexpr double kToleranceFloor = 1e-10;
constexpr double kToleranceCeiling = 0.4999;
constexpr double kToleranceExponent = 12;
constexpr int kMinTicksInside = 2;
// More ticks than any axis can show: a request that would give more (an
// absurd n) is answered with the limits instead of filling memory.
constexpr double kMaxTicks = 1 << 20;

// The tolerance grows with offset / step, because subtracting a large offset leaves a larger
// rounding error in steps. Offset 1e6 with step 0.1 gives 10^(7 - 12) = 1e-5. The ceiling stays
// below half a step, so a value midway between two grid points is close to neither.
double Tolerance(double offset, double step)
{
    // Zero, negative and not-a-number offsets all end here, before log10 sees them.
    if (!(offset > 0))
        return kToleranceFloor;
    double tol = std::pow(10.0, std::log10(offset / step) - kToleranceExponent);
    return std::clamp(tol, kToleranceFloor, kToleranceCeiling);
}

// Grid index of v for step c. The remainder is taken on the floored values
// in floating point (exact for whole numbers), so steps and values past the
// 32-bit range (amounts, nanosecond stamps) keep their right index.
double GridIndex(double v, double c, double offset)
{
    // The floor can land one step low when v / c comes out just under a whole number. With c = 0.1
    // and v = 0.0999999999999 the quotient floors to 0, but r / c is within tolerance of 1, so the
    // index becomes 1.
    double q = std::floor(v / c);
    double wholeStep = std::floor(c);
    double r = wholeStep >= 1 ? std::fmod(std::floor(v), wholeStep) : v;
    return Impl::CloseTo(r / c, 1, offset, c) ? q + 1 : q;
}

// Ticks of one candidate step over the shifted range [a, b]; empty when the
// step gives none.
std::vector<double> CandidateTicks(double a, double b, double c, double offset)
{
    std::vector<double> ticks;
    // Indices count from the grid point at or below a, which keeps them small, and each tick is
    // base plus a whole number of steps. For 0..10 and step 2 the indices 0 to 5 plus one extra
    // give 0, 2, ... 12.
    double base = std::floor(a / c) * c;
    double low = GridIndex(a - base, c, offset);
    double high = GridIndex(b - base, c, offset);
    // This must come before the casts, because converting a non-finite or huge double to int64_t
    // is undefined. high + 2 - low is the number of ticks the loop would make.
    if (!std::isfinite(low) || !std::isfinite(high) || low > high + 1 || high + 2 - low > kMaxTicks)
        return ticks;
    const int64_t first = static_cast<int64_t>(low);
    const int64_t last = static_cast<int64_t>(high) + 1;
    ticks.reserve(static_cast<size_t>(last - first + 1));
    for (int64_t j = first; j <= last; ++j)
        ticks.push_back(base + static_cast<double>(j) * c);
    return ticks;
}

std::vector<double> FallbackTicks(int n, double vmin, double vmax)
{
    // An empty range makes GetInterval return 0, which is answered with the limits before anything
    // is divided by it.
    double d = Impl::GetInterval(vmax - vmin, n);
    if (d == 0 || !std::isfinite(d))
        return {vmin, vmax};
    double start = std::floor(vmin / d) * d;
    double end = std::ceil(vmax / d) * d;
    double count = std::trunc((end - start) / d + 1);
    // Written as a negation so that a not-a-number count also takes this exit.
    if (!(count <= kMaxTicks))
        return {vmin, vmax};
    std::vector<double> ticks{start};
    for (double j = 1; j < count; ++j) {
        double v = start + j * d;
        // Points below end are kept as they come. The first one at or past end closes the list,
        // and is added if vmax is not yet covered. For 0..10 and n = 5, d is 2 and the result is
        // 0, 2, 4, 6, 8, 10.
        if (v < end) {
            ticks.push_back(v);
            continue;
        }
        if (vmax > ticks.back())
            ticks.push_back(v);
        break;
    }
    return ticks;
}

// Works for any glm vector, since V::length() gives the number of components. An empty list gives
// the two braces with two spaces between them.
template <typename V>
std::string VectorListText(const std::vector<V>& list)
{
    std::string text = "{ ";
    char buf[32];
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += '(';
        for (int k = 0; k < V::length(); ++k) {
            if (k > 0)
                text += ',';
            // General notation with 6 significant digits, as a default stream writes.
            auto res = std::to_chars(buf, buf + sizeof(buf), list[i][k], std::chars_format::general, 6);
            text.append(buf, res.ptr);
        }
        text += ')';
    }
    text += " }";
    return text;
}

// A '%' of a separator is text, not a conversion.
std::string LiteralForStrftime(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

std::string FormatNow(const std::string& format)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[80];
    // strftime returns 0 when the text and its terminator do not fit, and the buffer is then
    // unspecified. Building the string from the length gives "" in that case.
    size_t length = std::strftime(buf, sizeof(buf), format.c_str(), &local);
    return std::string(buf, length);
}

} // namespace

// For 1000..1001 and n = 5 the width is 1 and the middle 1000.5, so offset is 10^3 = 1000 and
// scale is 10^floor(log10(0.2)) = 0.1.
void Impl::ScaleRange(double vmin, double vmax, int n, double& scale, double& offset)
{
    double dv = std::fabs(vmax - vmin);
    double mid = (vmin + vmax) / 2;
    offset = 0;
    // A zero width with a nonzero middle divides to infinity and gets an offset. The test on mid
    // keeps log10 away from 0.
    if (!(std::fabs(mid) / dv < kOffsetThreshold) && mid != 0)
        offset = std::copysign(std::pow(10.0, std::floor(std::log10(std::fabs(mid)))), mid);
    scale = std::pow(10.0, std::floor(std::log10(dv / n)));
}

bool Impl::CloseTo(double value, double target, double offset, double step)
{
    return std::fabs(value - target) < Tolerance(offset, step);
}

// Takes the coarsest of p, p / 2 and p / 5 that cuts the range into at least n parts, else p / n.
// Range 30 with n = 5 has p = 10: 3 parts are too few, and step 5 gives 6.
double Impl::GetInterval(double range, int n)
{
    double p = std::pow(10.0, std::floor(std::log10(range)));
    if (range / p >= n)
        return p;
    if (range / (p / 2) >= n)
        return p / 2;
    if (range / (p / 5) >= n)
        return p / 5;
    return p / n;
}

std::vector<double> MGetTickLocations(int n, double vmin, double vmax)
{
    if (!std::isfinite(vmin) || !std::isfinite(vmax))
        return {vmin, vmax};
    if (n < 1)
        n = 1;
    if (vmax < vmin)
        std::swap(vmin, vmax);

    // The search runs on limits shifted by offset, so that small steps far from zero keep their
    // digits. The offset is added back before the result is checked.
    double scale = 0, offset = 0;
    Impl::ScaleRange(vmin, vmax, n, scale, offset);
    const double a = vmin - offset;
    const double b = vmax - offset;
    const double raw = (b - a) / n;

    // Finds the first step not below the raw interval. For 0..10 and n = 5 scale is 1 and raw is
    // 2, so the search starts at multiplier 2.
    size_t first = 0;
    while (first < kTickMultipliers.size() && kTickMultipliers[first] * scale < raw)
        ++first;

    std::vector<double> ticks;
    if (first < kTickMultipliers.size()) {
        // Goes from that step down to finer ones until two ticks lie inside the range. If none
        // manages it, the last candidate that gave ticks stays.
        for (size_t i = first + 1; i-- > 0;) {
            std::vector<double> candidate = CandidateTicks(a, b, kTickMultipliers[i] * scale, offset);
            if (candidate.empty())
                continue;
            ticks = std::move(candidate);
            int inside = 0;
            for (double t : ticks)
                inside += (t >= a && t <= b) ? 1 : 0;
            if (inside >= kMinTicksInside)
                break;
        }
    }
    for (double& t : ticks)
        t += offset;
    // The ticks must cover both original limits after the shift back, otherwise the fallback
    // answers. An empty range also gets there, because its step of 0 yields no candidates.
    if (!ticks.empty() && ticks.front() <= vmin && ticks.back() >= vmax)
        return ticks;
    return FallbackTicks(n, vmin, vmax);
}

std::vector<double> MSplitRange(int count, double a, double b)
{
    std::vector<double> values;
    if (count < 0)
        return values;
    if (count == 0)
        return {a};
    const double h = (b - a) / count;
    values.reserve(static_cast<size_t>(count) + 1);
    // Each value is computed from a, not from the one before, so rounding errors do not add up
    // along the list.
    for (int i = 0; i <= count; ++i)
        values.push_back(a + i * h);
    return values;
}

bool MLineIntersect(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3, const glm::vec2& p4,
                    glm::vec2& out)
{
    // Each line is brought to the form a * x + b * y = c, and the pair is solved by Cramer's rule.
    // det also scales with the distance between the given points, so very close points can fall
    // under the limit although their lines cross.
    float a1 = p2.y - p1.y;
    float b1 = p1.x - p2.x;
    float c1 = a1 * p1.x + b1 * p1.y;
    float a2 = p4.y - p3.y;
    float b2 = p3.x - p4.x;
    float c2 = a2 * p3.x + b2 * p3.y;
    float det = a1 * b2 - a2 * b1;
    if (det > -1e-5f && det < 1e-5f)
        return false;
    out = glm::vec2((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
    return true;
}

bool MLineSegIntersect(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3, const glm::vec2& p4,
                       glm::vec2& out)
{
    glm::vec2 r = p2 - p1;
    glm::vec2 s = p4 - p3;
    glm::vec2 w = p1 - p3;
    // u is the position along p3-p4 and t the one along p1-p2, both from 0 to 1 inside the
    // segment. Parallel segments make denom 0, so the divisions give infinity or not-a-number and
    // the range test rejects them.
    float denom = r.x * s.y - r.y * s.x;
    float u = (r.x * w.y - r.y * w.x) / denom;
    float t = (s.x * w.y - s.y * w.x) / denom;
    // Written so that a not-a-number position fails too.
    if (!(u >= 0 && u <= 1 && t >= 0 && t <= 1))
        return false;
    out = p1 + t * r;
    return true;
}

float MSigmoid(float x)
{
    return x / (std::fabs(x) + 1.0f);
}

float MSharpRamp(float x)
{
    float s = MSigmoid(6.0f * (x - 1.0f));
    // At x = 0 the sigmoid gets -6 and returns -6/7, about -0.857143. Dividing by that magnitude
    // brings the start of the ramp to about 0.
    return 1.0f + s / 0.857143f;
}

float MSharpBlend(float x)
{
    if (x == 0)
        return 0;
    // The divisor is pi / 2, so x = 1 gives 1 and x = 0.5 gives about 0.333. Outside [-1, 1] asin
    // gives not-a-number.
    return static_cast<float>(std::asin(x) / 1.5707963267948966);
}

std::string CurrentDate(std::string sep)
{
    // The separator becomes part of a strftime format, so its percent signs have to be doubled
    // before it is joined in.
    sep = LiteralForStrftime(sep);
    return FormatNow("%m" + sep + "%d" + sep + "%Y");
}

std::string CurrentDateTime(std::string sep)
{
    sep = LiteralForStrftime(sep);
    return FormatNow("%m" + sep + "%d" + sep + "%Y %R %p");
}

std::string GLMVectorToString(const std::vector<glm::vec2>& list)
{
    return VectorListText(list);
}

std::string GLMVectorToString(const std::vector<glm::vec3>& list)
{
    return VectorListText(list);
}

} // namespace MLib
