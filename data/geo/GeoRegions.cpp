// Feature numbering, box widening and the feature values of a map's shape layers.
#include "data/geo/GeoRegions.h"

#include "data/geo/GeoProjection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace {

// A feature without a value in an unscaled row, and a null value in a time row.
float NullFloat() { return std::bit_cast<float>(0xFFFFFFFFu); }
// The null marker is a NaN, which never equals itself, so it is recognised by its bits; a NaN with
// other bits is not null.
bool IsNullNumber(double v) { return std::bit_cast<uint64_t>(v) == ~uint64_t(0); }
bool IsNullFloat(float v) { return std::bit_cast<uint32_t>(v) == 0xFFFFFFFFu; }

} // namespace

// Leading zeros drop out, so "007" and "7" both give 7. On failure code is left as it was.
bool GeoFeatureTable::ReadsAsCode(const std::string& key, uint32_t& code)
{
    if (key.empty())
        return false;
    uint64_t value = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Tested after each digit, so value is below 2^32 before the next multiplication and
        // cannot wrap in 64 bits, however long the key.
        if (value > UINT32_MAX)
            return false;
    }
    code = static_cast<uint32_t>(value);
    return true;
}

int GeoFeatureTable::Get(const std::string& key) const
{
    if (key.empty())
        return -1;
    // The exact text wins over the number: "7" finds the entry of "007" only when "7" is not a key
    // itself.
    if (auto it = FeatureIDMap.find(key); it != FeatureIDMap.end())
        return it->second;
    uint32_t code = 0;
    if (ReadsAsCode(key, code))
        if (auto it = FeatureCodeMap.find(code); it != FeatureCodeMap.end())
            return it->second;
    return -1;
}

int GeoFeatureTable::Insert(const std::string& key)
{
    if (key.empty())
        return -1;
    if (auto it = FeatureIDMap.find(key); it != FeatureIDMap.end())
        return it->second;
    // The next index is the count of keys so far, which numbers them without gaps as long as keys
    // enter through Insert; Set stores whatever index it is given.
    const int index = static_cast<int>(FeatureIDMap.size());
    Set(key, index);
    return index;
}

void GeoFeatureTable::Set(const std::string& key, int index)
{
    if (key.empty())
        return;
    FeatureIDMap[key] = index;
    uint32_t code = 0;
    // When two keys read as the same number, the one set last owns the code, while each keeps its
    // own entry by text.
    if (ReadsAsCode(key, code))
        FeatureCodeMap[code] = index;
}

void GeoFeatureTable::Clear()
{
    FeatureIDMap.clear();
    FeatureCodeMap.clear();
}

std::vector<std::string> GeoFeatureTable::Keys() const
{
    std::vector<std::string> keys(FeatureIDMap.size());
    // An index outside the list is skipped, and a place that no key claims stays an empty string.
    for (const auto& [key, index] : FeatureIDMap)
        if (index >= 0 && static_cast<size_t>(index) < keys.size())
            keys[static_cast<size_t>(index)] = key;
    return keys;
}

// A box that is to grow from nothing starts inverted, as Geo2DModel's Bounds does, so that the
// first point sets all four sides. With the old bound as first argument, a NaN coordinate leaves
// the box unchanged.
void GeoWiden(float bounds[4], float x, float y)
{
    bounds[0] = std::min(bounds[0], x);
    bounds[1] = std::min(bounds[1], y);
    bounds[2] = std::max(bounds[2], x);
    bounds[3] = std::max(bounds[3], y);
}

void GeoWiden(float bounds[4], const float other[4])
{
    bounds[0] = std::min(bounds[0], other[0]);
    bounds[1] = std::min(bounds[1], other[1]);
    bounds[2] = std::max(bounds[2], other[2]);
    bounds[3] = std::max(bounds[3], other[3]);
}

std::vector<std::vector<float>> GeoRegionValues(const GeoFeatureTable& features, size_t n,
                                                const std::vector<std::string>& keys,
                                                const std::vector<double>& values,
                                                const std::vector<double>& times, bool accumulate)
{
    if (keys.empty() || values.empty()) {
        std::vector<float> ramp(n);
        // Four features get 0, 0.25, 0.5 and 0.75; the ramp never reaches 1.
        for (size_t i = 0; i < n; ++i)
            ramp[i] = static_cast<float>(i) / static_cast<float>(n);
        return {ramp};
    }
    auto feature = [&](size_t q) {
        const int f = features.Get(keys[q]);
        // The table may number more features than the row holds; those beyond n count as unknown,
        // so the writes below stay inside the row.
        return f >= 0 && static_cast<size_t>(f) < n ? f : -1;
    };

    if (times.empty()) {
        std::vector<float> row(n, NullFloat());
        float low = FLT_MAX, high = -FLT_MAX;
        for (size_t q = 0; q < std::min(keys.size(), values.size()); ++q) {
            const int f = feature(q);
            if (f < 0 || IsNullNumber(values[q]))
                continue;
            const float v = static_cast<float>(values[q]);
            row[static_cast<size_t>(f)] = v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // Values 10, 20 and 40 become 0, 1/3 and 1. If all values are equal the range is 0 and the
        // row keeps them raw, null markers included. If no value was read, low and high are still
        // crossed, the range is not 0 and every feature becomes -1.
        const float range = high - low;
        if (range != 0.0f)
            for (float& v : row)
                v = IsNullFloat(v) ? -1.0f : (v - low) / range;
        return {row};
    }

    const size_t count = std::min({keys.size(), values.size(), times.size()});
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    // Times that are not numbers go last, so the order stays strict.
    auto before = [&](size_t a, size_t b) {
        const double ta = times[a], tb = times[b];
        if (std::isnan(ta) || std::isnan(tb))
            return !std::isnan(ta) && std::isnan(tb);
        return ta < tb;
    };
    // Being stable, the sort keeps entries of equal time in input order, so the later entry of a
    // feature is the one left in the row.
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<std::vector<float>> rows;
    std::vector<float> previous;
    for (size_t at = 0; at < order.size();) {
        const double t = times[order[at]];
        size_t end = at;
        // NaN does not equal itself, so NaN times need their own test to form one group; without
        // it end would stay at at and the outer loop would never advance.
        while (end < order.size() && (times[order[end]] == t || (std::isnan(t) && std::isnan(times[order[end]]))))
            ++end;
        // A feature with no entry at this time holds 0 rather than the null marker, and is scaled
        // with the rest.
        std::vector<float> row(n, 0.0f);
        float low = FLT_MAX, high = -FLT_MAX;
        for (size_t k = at; k < end; ++k) {
            const size_t q = order[k];
            const int f = feature(q);
            if (f < 0)
                continue;
            if (IsNullNumber(values[q])) {
                row[static_cast<size_t>(f)] = NullFloat();
                continue;
            }
            float v = static_cast<float>(values[q]);
            // A null in the row before is not added, since it is a NaN and would turn the sum into
            // one.
            if (accumulate && !previous.empty() && !IsNullFloat(previous[static_cast<size_t>(f)]))
                v += previous[static_cast<size_t>(f)];
            row[static_cast<size_t>(f)] = v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // The copy has to be taken before the scaling below, so that sums run on raw values: 10
        // and then 5 gives 15, not 5 plus a share between 0 and 1.
        if (accumulate)
            previous = row;
        const float range = high - low;
        // When no entry of this time gave a number, high is still below low and the row is left as
        // it is.
        if (range != 0.0f && high >= low)
            for (float& v : row)
                if (!IsNullFloat(v))
                    v = (v - low) / range;
        rows.push_back(std::move(row));
        at = end;
    }
    return rows;
}

bool GeoRegionHasValue(float value) { return value >= 0.0f && !IsNullFloat(value); }

std::vector<glm::vec4> GeoCoordPoints(const GeoProjection& projection, const std::vector<double>& lat,
                                      const std::vector<double>& lon, std::vector<double> radius,
                                      std::vector<double> colour, bool& uniform)
{
    const size_t n = std::min(lat.size(), lon.size());
    // Each scaler call below can only clear this, so it stays true for no points and when both
    // lists are empty or constant.
    uniform = true;
    if (n == 0)
        return {};
    // The linked range maps onto 0.1 .. 1.0; no link, or one value, is 1.0.
    auto scaler = [&](std::vector<double>& values) {
        double low = 0.0, high = 0.0;
        if (!values.empty()) {
            low = *std::min_element(values.begin(), values.end(), [](double a, double b) { return a < b; });
            high = *std::max_element(values.begin(), values.end(), [](double a, double b) { return a < b; });
        }
        const double range = high - low;
        // Written so that a NaN range counts as varying.
        if (!(range == 0.0))
            uniform = false;
        const bool linked = !values.empty();
        // The padding makes every point's index valid and comes after the range is taken, so the
        // added zeros do not widen it. A list longer than n keeps its surplus values, and they do
        // count towards the range.
        if (values.size() < n)
            values.resize(n, 0.0);
        return [=](double v) {
            if (!linked || range == 0.0)
                return 1.0f;
            // Values 10, 20 and 30 become 0.1, 0.55 and 1.0.
            return static_cast<float>((v - low) / range * 0.9 + 0.1);
        };
    };
    // Both calls must come before the loop, because they also lengthen radius and colour to n
    // entries.
    const auto size = scaler(radius);
    const auto tint = scaler(colour);
    std::vector<glm::vec4> points(n);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 p = projection.Project(lon[i], lat[i]);
        points[i] = {p.x, p.y, size(radius[i]), tint(colour[i])};
    }
    // Larger points first; sizes that are not numbers after all others, so
    // the order stays strict.
    std::stable_sort(points.begin(), points.end(), [](const glm::vec4& a, const glm::vec4& b) {
        if (std::isnan(a.z) || std::isnan(b.z))
            return !std::isnan(a.z) && std::isnan(b.z);
        return a.z > b.z;
    });
    // The sort has moved whole points, so an index into the result no longer matches one into lat
    // or lon.
    return points;
}
