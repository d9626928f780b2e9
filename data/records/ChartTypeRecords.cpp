// The fields of each chart type's records in the order both forms use, and
// the rules by which a chart file's short or missing lists are completed.
#include "data/records/ChartTypeRecords.h"

#include "data/records/ChartRecordIO.h"
#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"

// Lists the fields of each chart type's records once, in serialize templates that serve for
// reading and writing, in the chart file's JSON and in the byte stream. The IO type decides at
// compile time which fields take part and, for bar formats, in which order. Fields that several
// types have in common sit in helper templates, which the records call at the point where those
// fields belong. Lists are completed after the fields they depend on have been read, so the
// layouts can index them. Changing the order of the fields changes the form in which records are
// stored.
GridOptions ScatterGrid()
{
    GridOptions grid;
    grid.PreferZero = false;
    return grid;
}

// The texts of a chart's labels, the fields the Venn, line, scatter, 3-D
// scatter and bubble formats name alike and keep in this order.
template <class IO, class Labels>
static void LabelTextFields(IO& io, Labels& labels, const std::vector<int>& defaultTypes)
{
    io.make_pair("PrimarySep", labels.PrimarySep);
    io.make_pair("SecondarySep", labels.SecondarySep);
    // The caller gives the default, because the number of label texts differs: two for a Venn
    // chart, three for the line and scatter kinds.
    ListOr(io, "LabelTypes", labels.LabelTypes, defaultTypes);
    io.make_pair("Reverse", labels.Reverse);
    io.make_pair("PrimaryFont", labels.PrimaryFont);
    io.make_pair("SecondaryFont", labels.SecondaryFont);
    ListOr(io, "FontAlignment", labels.FontAlignment, {0.5f, 0.6f});
    io.make_pair("LabelShift", labels.LabelShift);
}

// A key frame's sets and their blend weights: one weight per set.
template <class IO, class Frame>
static void KeyFrameFields(IO& io, Frame& frame)
{
    // Evening out the two lists is left to the callers, which do it once both have been read.
    io.make_pair("Data", frame.Data);
    io.make_pair("Weight", frame.Weight);
}

// ---- Bar ----

template <class IO>
void BarChartData::serialize(IO& io)
{
    io.make_pair("Name", Name);
    io.make_pair("Values", Values);
    io.make_pair("Labels", Labels);
    io.make_pair("ColorMode", ColorMode);
    // Colors and Alphas both have a default list of four entries.
    ListOr(io, "Colors", Colors, {-1, -1, -1, -1});
    ListOr(io, "Alphas", Alphas, {1.0f, 1.0f, 1.0f, 1.0f});
}

// The weights are filled up after KeyFrameFields, since their number comes from Data. Three orders
// with the single weight 1 end as 1, 0, 0: an order without a weight adds nothing to the blend.
template <class IO>
void BarDisplayData::serialize(IO& io)
{
    KeyFrameFields(io, *this);
    io.make_pair("Fixed", Fixed);
    // The layout blends the orders by their weights: one weight per order.
    PadOnJsonRead<IO>(Weight, Data.size(), 0.0);
}

template <class IO>
void BarChartFormat::serialize(IO& io)
{
    io.make_pair("AxisX", AxisX);
    io.make_pair("AxisY", AxisY);
    io.make_pair("GridlineY", GridlineY);
    io.make_pair("LineToBarGap", LineToBarGap);
    io.make_pair("ShowLabels", ShowLabels);
    io.make_pair("LabelFont", LabelFont);
    io.make_pair("LabelShift", LabelShift);
    // The two groups are held in lambdas so that each is listed once, although the two forms place
    // them in opposite order. A new field added to a group then reaches both forms.
    const auto bars = [&] {
        io.make_pair("AutoFit", AutoFit);
        io.make_pair("BarSize", BarSize);
        io.make_pair("StackedBar", StackedBar);
        io.make_pair("HorizontalBar", HorizontalBar);
    };
    const auto corners = [&] {
        io.make_pair("Rounding", Rounding);
        io.make_pair("BottomRound", BottomRound);
        ListOr(io, "ChartPadX", ChartPadX, {0.0f, 0.0f});
    };
    // The chart file has always placed the bar fields before the corners.
    if constexpr (RecordJson<IO>) {
        bars();
        corners();
    } else {
        // The byte stream has the corners first. Reader and writer both come through here, so they
        // agree; swapping the calls would make streams written before unreadable.
        corners();
        bars();
    }
    io.make_pair("BarOrder", BarOrder);
    io.make_pair("ReorderSpeed", ReorderSpeed);
    // Key frames belong to the JSON form alone, and a record sent as a byte stream arrives without
    // them.
    if constexpr (RecordJson<IO>) {
        io.make_pair("KF_TimeBarOrder", KF_TimeBarOrder);
        io.make_pair("KF_DataBarOrder", KF_DataBarOrder);
    }
}

// ---- Pie ----

template <class IO>
void PieChartData::serialize(IO& io)
{
    io.make_pair("Name", Name);
    io.make_pair("Values", Values);
    io.make_pair("Labels", Labels);
}

template <class IO>
void PieChartFormat::serialize(IO& io)
{
    // Two rules meet on this list: the default here, and the padding with 0 at the end. A list
    // that holds the single entry 2 when it gets there becomes 2, 0, 0 and takes nothing from the
    // default.
    ListOr(io, "LabelTypes", LabelTypes, {1, 3, 0});
    io.make_pair("PrimarySep", PrimarySep);
    io.make_pair("SecondarySep", SecondarySep);
    io.make_pair("Reverse", Reverse);
    io.make_pair("PrimaryFont", PrimaryFont);
    io.make_pair("SecondaryFont", SecondaryFont);
    ListOr(io, "FontAlignment", FontAlignment, {0.0f, 0.6f});
    io.make_pair("ShowLine", ShowLine);
    io.make_pair("LeaderLine", LeaderLine);
    io.make_pair("LeaderPos", LeaderPos);
    io.make_pair("LeaderDotSize", LeaderDotSize);
    ListOr(io, "LabelShift", LabelShift, {10.0f, 0.0f});
    io.make_pair("LineEnd", LineEnd);
    io.make_pair("SpacingByAngle", SpacingByAngle);
    io.make_pair("SpacingByLength", SpacingByLength);
    io.make_pair("SpacingArea", SpacingArea);
    io.make_pair("Doughnut", Doughnut);
    io.make_pair("FitScale", FitScale);
    // The slice labels read three texts and two alignment and shift values.
    PadOnJsonRead<IO>(LabelTypes, 3, 0);
    // Padding uses 0, not the second default value: a single 0.3 becomes 0.3, 0 and not 0.3, 0.6.
    PadOnJsonRead<IO>(FontAlignment, 2, 0.0f);
    PadOnJsonRead<IO>(LabelShift, 2, 0.0f);
}

// ---- Word cloud ----

template <class IO>
void WordCloudData::serialize(IO& io)
{
    // No default list and no padding apply to these fields, so they stay as they were read.
    io.make_pair("Words", Words);
    io.make_pair("Freqs", Freqs);
    io.make_pair("Sents", Sents);
}

template <class IO>
void WordCloudFormat::serialize(IO& io)
{
    io.make_pair("MaxSize", MaxSize);
    io.make_pair("PreferHorizontal", PreferHorizontal);
    io.make_pair("WordDensity", WordDensity);
}

// ---- Scatter, 3-D scatter and bubble ----

// The data-label fields the scatter, 3-D scatter and bubble formats share.
template <class IO>
static void ScatterLabelFields(IO& io, PointLabelFormat& labels)
{
    // The three formats pass themselves as their PointLabelFormat part, so a field added here
    // appears in all of them, ahead of the fields they list after this call.
    io.make_pair("DataLabelPos", labels.DataLabelPos);
    LabelTextFields(io, labels, {0, 0, 0});
    // Filled up here rather than in each format, so none of the three can be read with fewer than
    // three label types.
    PadOnJsonRead<IO>(labels.LabelTypes, 3, 0);
}

// The first seven fields of a scatter or bubble series.
template <class IO, class Series>
static void PointSeriesFields(IO& io, Series& series)
{
    // Scatter and bubble series both begin with this run and add their own fields after it. A
    // field added at its end moves what follows in both records.
    io.make_pair("Name", series.Name);
    io.make_pair("Labels", series.Labels);
    io.make_pair("XValues", series.XValues);
    io.make_pair("YValues", series.YValues);
    io.make_pair("ZValues", series.ZValues);
    io.make_pair("EQOptions", series.EQOptions);
    io.make_pair("Marker", series.Marker);
}

template <class IO>
void ScatterPlotData::serialize(IO& io)
{
    PointSeriesFields(io, *this);
    // Line and fill are fields of the scatter series alone; a bubble series has a colour theme in
    // their place.
    io.make_pair("HasLine", HasLine);
    io.make_pair("Line", Line);
    io.make_pair("FillType", FillType);
    io.make_pair("Fill", Fill);
}

template <class IO>
void ScatterPlotFormat::serialize(IO& io)
{
    io.make_pair("GridlineX", GridlineX);
    io.make_pair("GridlineY", GridlineY);
    io.make_pair("AxisX", AxisX);
    io.make_pair("AxisY", AxisY);
    // The labels come last here and in the 3-D format, while the bubble format still has
    // MinChipSize after them.
    ScatterLabelFields(io, *this);
}

template <class IO>
void ScatterPlot3DFormat::serialize(IO& io)
{
    io.make_pair("GridlineX", GridlineX);
    io.make_pair("GridlineY", GridlineY);
    // Z follows X and Y within each group, so the order is not that of the flat scatter format
    // with Z fields added at the end.
    io.make_pair("GridlineZ", GridlineZ);
    io.make_pair("AxisX", AxisX);
    io.make_pair("AxisY", AxisY);
    io.make_pair("AxisZ", AxisZ);
    ScatterLabelFields(io, *this);
}

template <class IO>
void BubblePlotData::serialize(IO& io)
{
    PointSeriesFields(io, *this);
    // The default theme is the one in Blocks, not a copy of it, so a change there also changes
    // bubble series read without a theme.
    ListOr(io, "ColorTheme", ColorTheme, Blocks::DefaultChartColorTheme);
}

template <class IO>
void BubblePlotFormat::serialize(IO& io)
{
    io.make_pair("GridlineX", GridlineX);
    io.make_pair("GridlineY", GridlineY);
    io.make_pair("AxisX", AxisX);
    io.make_pair("AxisY", AxisY);
    ScatterLabelFields(io, *this);
    io.make_pair("MinChipSize", MinChipSize);
}

// ---- Venn ----

template <class IO>
void VennData::serialize(IO& io)
{
    // A chart with two sets gets "" as its third. ChartSeries::SeriesNumbers reads no values from
    // such a text, and ChartSeries::VennRegions leaves out a set without values, so the chart is
    // still counted as one of two sets.
    io.make_pair("Name", Name);
    io.make_pair("Values", Values);
    io.make_pair("Labels", Labels);
    // The layout reads three sets.
    PadOnJsonRead<IO>(Values, 3, std::string());
}

template <class IO>
void VennFormat::serialize(IO& io)
{
    // The default has two types and so does the padding below: a list with the single entry 1
    // becomes 1, 0, the same as the default.
    LabelTextFields(io, *this, {1, 0});
    io.make_pair("RadiusScale", RadiusScale);
    io.make_pair("FillAlpha", FillAlpha);
    io.make_pair("FlipVenn3", FlipVenn3);
    io.make_pair("RotateIndex", RotateIndex);
    // The region labels read a primary and a secondary text.
    PadOnJsonRead<IO>(LabelTypes, 2, 0);
}

// ---- Line ----

template <class IO>
void TickData::serialize(IO& io)
{
    io.make_pair("MajorStart", MajorStart);
    io.make_pair("MajorUnit", MajorUnit);
    io.make_pair("MinorStart", MinorStart);
    io.make_pair("MinorUnit", MinorUnit);
}

// Works as BarDisplayData does, with tick sets in place of bar orders: the sets are read first,
// then missing weights become 0, so a set without a weight does not move the ticks.
template <class IO>
void TickDisplayData::serialize(IO& io)
{
    KeyFrameFields(io, *this);
    // The layout blends the tick sets by their weights: one weight per set.
    PadOnJsonRead<IO>(Weight, Data.size(), 0.0);
}

template <class IO>
void LinePlotData::serialize(IO& io)
{
    io.make_pair("Name", Name);
    io.make_pair("Values", Values);
    io.make_pair("Labels", Labels);
    // Marker, line and fill follow in the same order as in a scatter series, but are listed here
    // again because the label and value fields before them differ.
    io.make_pair("Marker", Marker);
    io.make_pair("HasLine", HasLine);
    io.make_pair("Line", Line);
    io.make_pair("FillType", FillType);
    io.make_pair("Fill", Fill);
    io.make_pair("DR_Marker", DR_Marker);
}

template <class IO>
void LinePlotFormat::serialize(IO& io)
{
    io.make_pair("GridlineX", GridlineX);
    io.make_pair("GridlineY", GridlineY);
    io.make_pair("AxisX", AxisX);
    io.make_pair("AxisY", AxisY);
    io.make_pair("DataLabelPos", DataLabelPos);
    // This call covers the names without a prefix. The DR_ fields further down are a second set of
    // the same kind, written out because the helper has its names built in.
    LabelTextFields(io, *this, {0, 0, 0});
    ListOr(io, "ChartPadX", ChartPadX, {0.0f, 0.0f});
    io.make_pair("InterpolateNull", InterpolateNull);
    io.make_pair("DR_DataLabelPos", DR_DataLabelPos);
    io.make_pair("DR_PrimarySep", DR_PrimarySep);
    io.make_pair("DR_SecondarySep", DR_SecondarySep);
    // The default has three entries, but the padding below guarantees just one, as no more than
    // the first is read.
    ListOr(io, "DR_LabelTypes", DR_LabelTypes, {0, 0, 0});
    io.make_pair("DR_Reverse", DR_Reverse);
    io.make_pair("DR_PrimaryFont", DR_PrimaryFont);
    io.make_pair("DR_SecondaryFont", DR_SecondaryFont);
    ListOr(io, "DR_FontAlignment", DR_FontAlignment, {0.5f, 0.6f});
    io.make_pair("DR_LabelShift", DR_LabelShift);
    // As with bar charts, the key frames go into the JSON form and are absent from the byte
    // stream.
    if constexpr (RecordJson<IO>) {
        io.make_pair("KF_TimeTickX", KF_TimeTickX);
        io.make_pair("KF_DataTickX", KF_DataTickX);
        io.make_pair("KF_TimeTickY", KF_TimeTickY);
        io.make_pair("KF_DataTickY", KF_DataTickY);
        io.make_pair("KF_TimeBoundY", KF_TimeBoundY);
        io.make_pair("KF_DataBoundY", KF_DataBoundY);
    }
    // The data labels read three texts, the end label its first one, and
    // the layout blends bounds as minimum and maximum pairs.
    PadOnJsonRead<IO>(LabelTypes, 3, 0);
    PadOnJsonRead<IO>(DR_LabelTypes, 1, 0);
    // Runs when JSON is read, so writing leaves the record as it is. Each entry ends with exactly
    // two values: an empty one becomes 0, 0, a single 5 becomes 5, 5, and of three values the last
    // is dropped.
    if constexpr (std::is_same_v<IO, JsonReader>) {
        for (std::vector<double>& bounds : KF_DataBoundY)
            bounds.resize(2, bounds.empty() ? 0.0 : bounds.front());
    }
}

// ---- Map ----

template <class IO>
void Geo2DChartCoordAttributes::serialize(IO& io)
{
    io.make_pair("Mode", Mode);
    io.make_pair("Radius", Radius);
    io.make_pair("Alpha", Alpha);
    io.make_pair("SpriteColor", SpriteColor);
    io.make_pair("BubbleRingColor", BubbleRingColor);
    io.make_pair("BubbleRingSize", BubbleRingSize);
    // The default palette has four colours. No padding follows, so a shorter palette keeps its
    // length and users have to go by its size.
    ListOr(io, "BubbleColorPalette", BubbleColorPalette, {0x1B617B, 0x2085A0, 0x46B1D3, 0xAFDEED});
    io.make_pair("SpritePath", SpritePath);
}

template <class IO>
void Geo2DChartShapeAttributes::serialize(IO& io)
{
    io.make_pair("TimeSeriesAccum", TimeSeriesAccum);
    io.make_pair("AntiAliasing", AntiAliasing);
}

template <class IO>
void Geo2DCoordLayerData::serialize(IO& io)
{
    io.make_pair("Name", Name);
    io.make_pair("Lat", Lat);
    io.make_pair("Lon", Lon);
    io.make_pair("Radius", Radius);
    io.make_pair("Color", Color);
    io.make_pair("Visible", Visible);
    // Each layer has its own attributes. When an older file is read, Geo2DData replaces them
    // afterwards with the one object that file holds.
    io.make_pair("Attributes", Attributes);
}

template <class IO>
void Geo2DShapeLayerData::serialize(IO& io)
{
    // FilePath here and FillMode below are left out of the byte stream, so a layer that arrives
    // that way has to get both from elsewhere.
    if constexpr (RecordJson<IO>)
        io.make_pair("FilePath", FilePath);
    io.make_pair("Locations", Locations);
    io.make_pair("ColorValues", ColorValues);
    io.make_pair("TimeValues", TimeValues);
    io.make_pair("FeatureIDs", FeatureIDs);
    io.make_pair("FeatureListSelectedIndex", FeatureListSelectedIndex);
    io.make_pair("ShapeColor", ShapeColor);
    io.make_pair("ShapeAlpha", ShapeAlpha);
    io.make_pair("LineSize", LineSize);
    io.make_pair("Visible", Visible);
    if constexpr (RecordJson<IO>)
        io.make_pair("FillMode", FillMode);
    // Look-up keys are made when the geometry loads; they are taken when
    // given but never written.
    if constexpr (RecordReads<IO>)
        io.make_pair("AttrLookup", AttrLookup);
}

template <class IO>
void Geo2DData::serialize(IO& io)
{
    io.make_pair("ProjectionMode", ProjectionMode);
    // The default has five numbers, and a shorter list is not filled up here.
    ListOr(io, "ProjectionData", ProjectionData, {-180.0, 180.0, -85.0, 85.0, 6.0});
    io.make_pair("ShapeLayerData", ShapeLayerData);
    // Must be read before the older attributes at the end, which are copied into the layers that
    // exist by then.
    io.make_pair("CoordLayerData", CoordLayerData);
    io.make_pair("ShapeAttributes", ShapeAttributes);
    io.make_pair("ViewNames", ViewNames);
    io.make_pair("ViewRects", ViewRects);
    if constexpr (RecordJson<IO>)
        io.make_pair("CoordSyncAttrib", CoordSyncAttrib);
    // Older files held one attributes object for every coordinate layer. It
    // is applied only when read through to its last member.
    if constexpr (std::is_same_v<IO, JsonReader>) {
        // Read into a local object first, so that a failed read leaves the layers untouched
        // instead of giving them a mix of read and default values. When it succeeds, it replaces
        // whatever attributes the layers had.
        Geo2DChartCoordAttributes shared;
        if (io.make_pair("CoordAttributes", shared) && io.error == simdjson::SUCCESS)
            for (Geo2DCoordLayerData& layer : CoordLayerData)
                layer.Attributes = shared;
    }
}

template <class IO>
void Geo2DFormat::serialize(IO& io)
{
    // The byte-stream form is empty.
    if constexpr (RecordJson<IO>)
        io.make_pair("Dummy", Dummy);
}

// The serialize bodies are templates that stand in this source alone, so each record type needs
// its line here for other sources to use it. A new record type has to be added to this list.
TARVO_CHART_RECORD_DEFINE(BarChartData)
TARVO_CHART_RECORD_DEFINE(BarDisplayData)
TARVO_CHART_RECORD_DEFINE(BarChartFormat)
TARVO_CHART_RECORD_DEFINE(PieChartData)
TARVO_CHART_RECORD_DEFINE(PieChartFormat)
TARVO_CHART_RECORD_DEFINE(WordCloudData)
TARVO_CHART_RECORD_DEFINE(WordCloudFormat)
TARVO_CHART_RECORD_DEFINE(ScatterPlotData)
TARVO_CHART_RECORD_DEFINE(ScatterPlotFormat)
TARVO_CHART_RECORD_DEFINE(ScatterPlot3DFormat)
TARVO_CHART_RECORD_DEFINE(BubblePlotData)
TARVO_CHART_RECORD_DEFINE(BubblePlotFormat)
TARVO_CHART_RECORD_DEFINE(VennData)
TARVO_CHART_RECORD_DEFINE(VennFormat)
TARVO_CHART_RECORD_DEFINE(TickData)
TARVO_CHART_RECORD_DEFINE(TickDisplayData)
TARVO_CHART_RECORD_DEFINE(LinePlotData)
TARVO_CHART_RECORD_DEFINE(LinePlotFormat)
TARVO_CHART_RECORD_DEFINE(Geo2DChartCoordAttributes)
TARVO_CHART_RECORD_DEFINE(Geo2DChartShapeAttributes)
TARVO_CHART_RECORD_DEFINE(Geo2DCoordLayerData)
TARVO_CHART_RECORD_DEFINE(Geo2DShapeLayerData)
TARVO_CHART_RECORD_DEFINE(Geo2DData)
TARVO_CHART_RECORD_DEFINE(Geo2DFormat)
