// The fields of the chart option records, in the one order both forms use.
#include "data/records/CoreChartTypes.h"

#include "data/records/ChartRecordIO.h"
#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"

// Names one key per field and hands the field itself to IO, so reading and writing run through the
// same calls. The key is what gets stored: if "Color" were renamed here, a stream written earlier
// would no longer match it, and reading would leave the field as it was. A new field needs a line
// here as well as in the header.
template <class IO>
void FillOptions::serialize(IO& io)
{
    io.make_pair("Color", Color);
    io.make_pair("Alpha", Alpha);
}

template <class IO>
void LineOptions::serialize(IO& io)
{
    io.make_pair("Color", Color);
    io.make_pair("Size", Size);
    io.make_pair("Alpha", Alpha);
}

template <class IO>
void FontOptions::serialize(IO& io)
{
    io.make_pair("Font", Font);
    io.make_pair("Size", Size);
    io.make_pair("Color", Color);
    io.make_pair("Bold", Bold);
    io.make_pair("Italic", Italic);
    io.make_pair("Underline", Underline);
    io.make_pair("Alpha", Alpha);
}

template <class IO>
void LegendOptions::serialize(IO& io)
{
    io.make_pair("Show", Show);
    // The fallback lists repeat the header's initial values; change both together.
    ListOr(io, "Pos", Pos, {0.755f, 0.15f});
    ListOr(io, "Dim", Dim, {100.0f, 100.0f});
    io.make_pair("HasBorder", HasBorder);
    // Border and Fill go out even when their Has flags are false, so switching one off and on
    // again keeps its settings.
    io.make_pair("Border", Border);
    io.make_pair("HasFill", HasFill);
    io.make_pair("Fill", Fill);
    io.make_pair("Font", Font);
    io.make_pair("ChipSize", ChipSize);
    io.make_pair("ChipSpacing", ChipSpacing);
}

template <class IO>
void MarkerOptions::serialize(IO& io)
{
    io.make_pair("Shape", Shape);
    io.make_pair("Size", Size);
    io.make_pair("Alpha", Alpha);
    // A Color of -1 is written unchanged, so the theme still picks the colour after loading.
    io.make_pair("Color", Color);
    io.make_pair("HasFill", HasFill);
}

template <class IO>
void EquationOptions::serialize(IO& io)
{
    // The test is made at compile time, so the byte-stream form has no trace of these two keys. A
    // fresh record filled from a stream has empty Coeff and RSq, and therefore compares unequal to
    // a source that held a fit.
    if constexpr (RecordJson<IO>) {
        io.make_pair("Coeff", Coeff);
        io.make_pair("RSq", RSq);
    }
    io.make_pair("RegressionL", RegressionL);
    io.make_pair("ShowEq", ShowEq);
    io.make_pair("ShowR", ShowR);
    io.make_pair("EquationF", EquationF);
    io.make_pair("ShowTrendline", ShowTrendline);
    io.make_pair("Type", Type);
    io.make_pair("Loc", Loc);
    io.make_pair("UseNulls", UseNulls);
}

template <class IO>
void AnimateOptions::serialize(IO& io)
{
    io.make_pair("Style", Style);
    io.make_pair("HasTimeSeries", HasTimeSeries);
    io.make_pair("TimeValues", TimeValues);
    // Length is not stored but follows from the two counts: the default 300 frames at 30 per
    // second run 10 seconds.
    io.make_pair("Frames", Frames);
    io.make_pair("FPS", FPS);
    io.make_pair("CurrentFrame", CurrentFrame);
    io.make_pair("Mode", Mode);
    io.make_pair("Smooth", Smooth);
}

template <class IO>
void LayoutOptions::serialize(IO& io)
{
    io.make_pair("RPadding", RPadding);
    io.make_pair("LPadding", LPadding);
    io.make_pair("TPadding", TPadding);
    io.make_pair("BPadding", BPadding);
    io.make_pair("Width", Width);
    io.make_pair("Height", Height);
    // The saved view belongs to this machine's pane; it is never sent.
    if constexpr (RecordJson<IO>) {
        // The fallback's size of -1 by -1 marks that no view is saved; zeros there would lose that
        // meaning.
        ListOr(io, "ContentRect", ContentRect, {0.0f, 0.0f, -1.0f, -1.0f});
        ListOr(io, "Origin", Origin, {0.0f, 0.0f});
        io.make_pair("OriginScale", OriginScale);
        ListOr(io, "PaneDim", PaneDim, {0.0f, 0.0f});
        io.make_pair("ZoomPanMode", ZoomPanMode);
    }
    io.make_pair("HasChartBorder", HasChartBorder);
    io.make_pair("ChartBorder", ChartBorder);
    io.make_pair("HasChartFill", HasChartFill);
    io.make_pair("ChartFill", ChartFill);
    io.make_pair("HasBkgdFill", HasBkgdFill);
    io.make_pair("BkgdFill", BkgdFill);
}

template <class IO>
void AxisOptions::serialize(IO& io)
{
    io.make_pair("ShowAxis", ShowAxis);
    io.make_pair("ShowMajorTicks", ShowMajorTicks);
    io.make_pair("ShowMinorTicks", ShowMinorTicks);
    io.make_pair("ShowEndTicks", ShowEndTicks);
    io.make_pair("ShowEndLabels", ShowEndLabels);
    io.make_pair("TickShift", TickShift);
    io.make_pair("TickSize", TickSize);
    io.make_pair("Line", Line);
    io.make_pair("ShowLabels", ShowLabels);
    io.make_pair("LabelFont", LabelFont);
    io.make_pair("LabelShift", LabelShift);
    io.make_pair("LabelFormat", LabelFormat);
    io.make_pair("LabelAlign", LabelAlign);
    // Stored in quarter turns, so 1 means 90 degrees.
    io.make_pair("LabelRotation", LabelRotation);
    io.make_pair("ShowTitle", ShowTitle);
    io.make_pair("Title", Title);
    io.make_pair("TitleFont", TitleFont);
    ListOr(io, "TitlePos", TitlePos, {0.5f, 0.5f});
}

template <class IO>
void GridOptions::serialize(IO& io)
{
    io.make_pair("Type", Type);
    io.make_pair("ShowMajor", ShowMajor);
    io.make_pair("ShowMinor", ShowMinor);
    // On a date scale this number means nothing without MajorBase: 3 with 'M' is a step of three
    // months. The Auto flags are stored beside the values because automatic results overwrite the
    // same fields, and only the flag tells a computed value from a chosen one.
    io.make_pair("MajorUnit", MajorUnit);
    io.make_pair("MinorUnit", MinorUnit);
    io.make_pair("AutoMajor", AutoMajor);
    io.make_pair("AutoMinor", AutoMinor);
    io.make_pair("MinBound", MinBound);
    io.make_pair("MaxBound", MaxBound);
    io.make_pair("AutoMin", AutoMin);
    io.make_pair("AutoMax", AutoMax);
    io.make_pair("PreferZero", PreferZero);
    io.make_pair("MajorLine", MajorLine);
    io.make_pair("Divisions", Divisions);
    // Date units are written as their byte values ('D' is 68).
    io.make_pair("GridBase", GridBase);
    io.make_pair("MajorBase", MajorBase);
    io.make_pair("MinorBase", MinorBase);
    io.make_pair("MajorStart", MajorStart);
}

// These lines stay below the templates, whose bodies are visible in this source file only. A
// record added above needs its own line here.
TARVO_CHART_RECORD_DEFINE(FillOptions)
TARVO_CHART_RECORD_DEFINE(LineOptions)
TARVO_CHART_RECORD_DEFINE(FontOptions)
TARVO_CHART_RECORD_DEFINE(LegendOptions)
TARVO_CHART_RECORD_DEFINE(MarkerOptions)
TARVO_CHART_RECORD_DEFINE(EquationOptions)
TARVO_CHART_RECORD_DEFINE(AnimateOptions)
TARVO_CHART_RECORD_DEFINE(LayoutOptions)
TARVO_CHART_RECORD_DEFINE(AxisOptions)
TARVO_CHART_RECORD_DEFINE(GridOptions)
