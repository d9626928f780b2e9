// The chart details' two forms: the "Details" object of a chart file and the
// byte stream, whose key order and highlight colours differ from the file's.
#include "data/records/ChartBase.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/records/ChartRecordIO.h"
#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"

ChartBase::ChartBase(std::string type, std::string title) : Type(std::move(type)), Title(std::move(title)) {}

int ChartBase::HighlightIndex(float position, int last)
{
    if (last <= 0 || std::isnan(position))
        return 0;
    // In double, where every bar's index is exact and no product overflows.
    return static_cast<int>(std::clamp(std::round(double(last) * double(position)), 0.0, double(last)));
}

std::vector<int> ChartBase::EffectiveHighlights() const
{
    std::vector<int> colors(ColorHighlights.size(), -1);
    for (size_t i = 0; i < colors.size() && i < UseHighlights.size(); ++i)
        if (UseHighlights[i] > 0)
            colors[i] = ColorHighlights[i];
    return colors;
}

template <class IO>
void ChartBase::serialize(IO& io)
{
    io.make_pair("Type", Type);
    io.make_pair("Title", Title);
    if constexpr (RecordJson<IO>) {
        ListOr(io, "ColorTheme", ColorTheme, Blocks::DefaultChartColorTheme);
        ListOr(io, "ColorHighlights", ColorHighlights, {-1, -1});
        ListOr(io, "UseHighlights", UseHighlights, {1, 1});
        ListOr(io, "HighlightSlices", HighlightSlices, {0.1f, 0.25f});
        io.make_pair("ColorSmooth", ColorSmooth);
    } else {
        io.make_pair("ColorTheme", ColorTheme);
        io.make_pair("ColorSmooth", ColorSmooth);
        // A receiver has no use for a highlight that is switched off.
        if constexpr (RecordReads<IO>) {
            io.make_pair("ColorHighlights", ColorHighlights);
        } else {
            io.make_pair("ColorHighlights", EffectiveHighlights());
        }
        io.make_pair("HighlightSlices", HighlightSlices);
        io.make_pair("AxisBound", AxisBound);
        io.make_pair("AxisBoundFlag", AxisBoundFlag);
    }
    io.make_pair("Gaps", Gaps);
    io.make_pair("GroupType", GroupType);
    io.make_pair("Legend", Legend);
    io.make_pair("ShowTitle", ShowTitle);
    io.make_pair("TitleFont", TitleFont);
    ListOr(io, "TitlePos", TitlePos, {0.5f, 0.035f});
    io.make_pair("Layout", Layout);
    io.make_pair("Animation", Animation);
}

TARVO_CHART_RECORD_DEFINE(ChartBase)
