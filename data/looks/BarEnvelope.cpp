/*
 * Turns series of values into bar ends, places the bars along the category axis and, where they
 * are too narrow, merges them into one span per pixel column. BarEnds supplies the from and to
 * lists that FoldBars reads, and BarRunOf gives a first and step of the kind it takes, once they
 * are in pixels. Labels are thinned separately: FoldedLabelsApart measures each text,
 * LabelExtentAlong allows for its turn, and LabelsApart picks those that fit. Missing values
 * travel as NaN from BarEnds to FoldBars, which drops them. The functions keep no state between
 * calls.
 */
#include "data/looks/BarEnvelope.h"

#include "data/looks/FontMeasure.h"
#include "data/looks/PiePlacement.h"
#include "data/records/ChartScales.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// The pixel column of a bar's middle: its nearest column of an axis of that
// many pixels. An axis whose length is no finite positive number has one
// column, and one longer than an int counts its columns up to the int's
// largest.
int BarColumnOf(double middle, double length)
{
    const double most = double(std::numeric_limits<int>::max() - 1);
    // A length of 100 gives columns 0 to 99, and 100.5 gives 0 to 100. The limit is one below the
    // largest int so that the column count, last + 1, still fits an int.
    const double last = std::isfinite(length) && length > 0.0 ? std::clamp(std::ceil(length) - 1.0, 0.0, most) : 0.0;
    if (std::isnan(middle))
        return 0;
    // Clamped while still a double, because converting a double outside the int range is
    // undefined; an infinite middle goes to the end on its side.
    return int(std::isfinite(middle) ? std::clamp(std::floor(middle), 0.0, last) : middle > 0 ? last : 0.0);
}

} // namespace

// The negated test also folds bars whose width is NaN.
bool BarsFold(double barWidthPixels) { return !(barWidthPixels >= 1.0); }

std::vector<BarColumn> FoldBars(const std::vector<double>& from, const std::vector<double>& to, double first,
                                double step, double length, const std::vector<size_t>& apart)
{
    std::vector<BarColumn> out;
    const size_t count = std::min(from.size(), to.size());
    for (size_t k = 0; k < count; ++k) {
        const double a = from[k], b = to[k];
        if (std::isnan(a) || std::isnan(b))
            continue;
        // The place comes from k and not from the number of bars kept, so a skipped bar leaves its
        // gap.
        const int column = BarColumnOf(first + double(k) * step, length);
        const double low = std::min(a, b), high = std::max(a, b);
        // Looking at the last column alone is enough, because middles with a constant step move
        // one way and bars of one column follow each other.
        if (out.empty() || out.back().column != column) {
            out.push_back({column, low, high, k, k, false});
            continue;
        }
        BarColumn& c = out.back();
        // Strict comparisons keep the first bar that reaches an end. Bars 0..5 and 0..-3 in one
        // column give low -3 from the second and high 5 from the first.
        if (low < c.low) {
            c.low = low;
            c.lowAt = k;
        }
        if (high > c.high) {
            c.high = high;
            c.highAt = k;
        }
    }
    // These bars are part of the envelope above as well. They are appended after it and not
    // merged, so only the columns before them are free of repeats.
    for (size_t k : apart) {
        if (k >= count || std::isnan(from[k]) || std::isnan(to[k]))
            continue;
        out.push_back({BarColumnOf(first + double(k) * step, length), std::min(from[k], to[k]), std::max(from[k], to[k]), k,
                       k, true});
    }
    return out;
}

void BarEnds(const std::vector<const std::vector<double>*>& series, bool stacked,
             std::vector<std::vector<double>>& from, std::vector<std::vector<double>>& to)
{
    from.assign(series.size(), {});
    to.assign(series.size(), {});
    std::vector<double> above, below;
    for (size_t s = 0; s < series.size(); ++s) {
        const std::vector<double>& values = *series[s];
        from[s].resize(values.size());
        to[s].resize(values.size());
        // Series may differ in length; a category first reached by a later series starts its stack
        // at 0.
        if (stacked && above.size() < values.size()) {
            above.resize(values.size(), 0.0);
            below.resize(values.size(), 0.0);
        }
        for (size_t k = 0; k < values.size(); ++k) {
            const double v = values[k];
            if (std::isnan(v)) {
                // Both ends become NaN, which FoldBars skips, and the running ends stay put, so
                // the next series stacks as if this bar were absent.
                from[s][k] = to[s][k] = v;
                continue;
            }
            if (!stacked) {
                from[s][k] = 0.0;
                to[s][k] = v;
                continue;
            }
            // A reference, so storing the new end below moves the stack. Values 3, -2 and 4 in one
            // category give 0..3, 0..-2 and 3..7.
            double& end = v < 0 ? below[k] : above[k];
            from[s][k] = end;
            to[s][k] = end + v;
            end = to[s][k];
        }
    }
}

BarRun BarRunOf(const BarSpacing& slots, int series, int categories, bool stacked, int groupType, int s)
{
    const double barW = slots.width;
    double seriesStep = 0.0, categoryStep = barW + slots.between;
    // Group type 0 sets the series side by side within a category, other types the categories
    // within a series; stacked bars share one slot per category. With 2 series, width 10, inner 2,
    // between 6 and start 0, type 0 steps 28 per category and series 1 has its first middle at 17.
    if (!stacked && groupType == 0) {
        seriesStep = barW + slots.inner;
        categoryStep = series * barW + slots.between + (series - 1.0) * slots.inner;
    } else if (!stacked) {
        categoryStep = barW + slots.inner;
        seriesStep = categories * barW + slots.between + (categories - 1.0) * slots.inner;
    }
    return {slots.start + s * seriesStep + barW / 2.0, categoryStep};
}

AxisPadding AxisPaddingOf(const std::vector<float>& chartPadX)
{
    const auto share = [&](size_t i) {
        const float v = i < chartPadX.size() ? chartPadX[i] : 0.0f;
        return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    };
    AxisPadding pad{share(0), share(1)};
    // Shares of 0.6 and 0.5 leave no room, so both are dropped rather than scaled down.
    if (!(pad.start + pad.end < 1.0f))
        pad = AxisPadding();
    return pad;
}

std::vector<size_t> LabelsApart(const std::vector<double>& centres, const std::vector<double>& extents, double gap)
{
    std::vector<size_t> kept;
    const size_t count = std::min(centres.size(), extents.size());
    // The labels in the order they stand, ties by their order in the list.
    std::vector<size_t> order;
    order.reserve(count);
    for (size_t k = 0; k < count; ++k)
        if (std::isfinite(centres[k]) && std::isfinite(extents[k]) && extents[k] > 0.0)
            order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return centres[a] < centres[b]; });
    double end = -std::numeric_limits<double>::infinity();
    const double apart = std::isfinite(gap) ? std::max(0.0, gap) : 0.0;
    for (size_t k : order) {
        const double begin = centres[k] - extents[k] / 2.0;
        // With centres 0, 10 and 20, extents of 12 and a gap of 2, the first ends at 6, the second
        // begins at 4 and is dropped, and the third begins at 14 and is kept.
        if (begin >= end + apart || kept.empty()) {
            kept.push_back(k);
            end = centres[k] + extents[k] / 2.0;
        }
    }
    // Labels were gathered by position, so their indexes need sorting back into list order.
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::vector<size_t> FoldedLabelsApart(const std::vector<double>& centres, const std::vector<std::string>& texts,
                                      float fontSize, float angle, bool alongY)
{
    const size_t count = std::min(centres.size(), texts.size());
    std::vector<double> extents(count, 0.0);
    const FontMeasure& font = FontMeasure::Default();
    // An empty text keeps an extent of 0, which LabelsApart rejects, and the indexes still match
    // texts.
    for (size_t i = 0; i < count; ++i)
        if (!texts[i].empty())
            extents[i] = LabelExtentAlong(PieFontLabelSize(font, texts[i], fontSize).w, fontSize, angle, alongY);
    return LabelsApart(std::vector<double>(centres.begin(), centres.begin() + std::ptrdiff_t(count)), extents,
                       fontSize / 2.0);
}

// A label 40 wide and 10 high, turned a quarter, takes 10 along x and 40 along y. The sign of the
// turn does not matter, and an angle that is not finite counts as level.
double LabelExtentAlong(double width, double height, double angle, bool alongY)
{
    const double a = std::isfinite(angle) ? angle : 0.0;
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    return alongY ? width * s + height * c : width * c + height * s;
}
