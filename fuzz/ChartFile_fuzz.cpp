// libFuzzer target for chart files: the input is read as the chart file of
// every chart type. What was read must hold the lists the layouts index
// (completed when short), go through the byte-stream form, and be written
// as a file that reads again.
// Fuzz sources: charts/CoreChartTypes.cpp charts/ChartBase.cpp charts/ChartTypeRecords.cpp charts/SheetChart.cpp sheets app ui gpu data core
#include "charts/SheetChart.h"
#include "core/JsonReader.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_chartPath;
std::string g_rewrittenPath;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// What a layout reads of each type's records without checking lengths.
void CheckLists(const std::vector<VennData>& series, const VennFormat& format)
{
    for (const VennData& s : series)
        Require(s.Values.size() >= 3);
    Require(format.LabelTypes.size() >= 2);
}
void CheckLists(const std::vector<PieChartData>&, const PieChartFormat& format)
{
    Require(format.LabelTypes.size() >= 3 && format.FontAlignment.size() >= 2 && format.LabelShift.size() >= 2);
}
void CheckLists(const std::vector<LinePlotData>&, const LinePlotFormat& format)
{
    Require(format.LabelTypes.size() >= 3 && !format.DR_LabelTypes.empty());
    for (const auto& bounds : format.KF_DataBoundY)
        Require(bounds.size() == 2);
    for (const auto* frames : {&format.KF_DataTickX, &format.KF_DataTickY})
        for (const TickDisplayData& frame : *frames)
            Require(frame.Weight.size() >= frame.Data.size());
}
void CheckLists(const std::vector<BarChartData>&, const BarChartFormat& format)
{
    for (const BarDisplayData& frame : format.KF_DataBarOrder)
        Require(frame.Weight.size() >= frame.Data.size());
}
template <class D, class F>
void CheckLists(const std::vector<D>&, const F&)
{
}

template <class D, class F>
void ReadAs()
{
    Blocks::SheetChart charts;
    ChartBase details;
    std::vector<D> series;
    F format;
    charts.ReadChartFile(g_chartPath, details, series, format);
    CheckLists(series, format);

    (void)details.ToByteStream();
    for (const D& s : series) {
        D back;
        back.FromByteStream(s.ToByteStream());
    }
    if constexpr (requires { format.ToByteStream(); }) {
        F back;
        back.FromByteStream(format.ToByteStream());
    }

    Require(charts.WriteChartFile(g_rewrittenPath, details, series, format));
    JsonReader again(g_rewrittenPath);
    Require(again.valid); // the writer produced a file the reader refuses
    ChartBase details2;
    std::vector<D> series2;
    F format2;
    charts.ReadChartFile(g_rewrittenPath, details2, series2, format2);
    Require(series2.size() == series.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, unsigned long size)
{
    if (g_chartPath.empty()) {
        const auto folder = std::filesystem::temp_directory_path();
        const std::string id = std::to_string(::getpid());
        g_chartPath = (folder / ("tarvo_fuzz_chart_" + id + ".chart")).string();
        g_rewrittenPath = (folder / ("tarvo_fuzz_chart_" + id + "_again.chart")).string();
    }
    fuzzsupport::WriteBytes(g_chartPath, std::string_view(reinterpret_cast<const char*>(bytes), size));
    ReadAs<BarChartData, BarChartFormat>();
    ReadAs<PieChartData, PieChartFormat>();
    ReadAs<WordCloudData, WordCloudFormat>();
    ReadAs<ScatterPlotData, ScatterPlotFormat>();
    ReadAs<ScatterPlotData, ScatterPlot3DFormat>();
    ReadAs<BubblePlotData, BubblePlotFormat>();
    ReadAs<VennData, VennFormat>();
    ReadAs<LinePlotData, LinePlotFormat>();
    ReadAs<Geo2DData, Geo2DFormat>();
    return 0;
}
