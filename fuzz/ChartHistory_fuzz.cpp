// libFuzzer target for a chart file in the undo history: the input is the
// chart file as it lies on disk before a user's edit. The edit reads it as
// its chart type (the first byte picks one), changes the title and saves it
// as the chart pages do, the save recorded as one undo step. Undo must put
// back the file's own bytes exactly, redo the saved ones, however the file
// read; a save that changed nothing is no step.
// Fuzz sources: charts import interaction media dataframe server client wire formula sheets app ui gpu data core
#include "app/c_UndoManager.h"
#include "charts/records/ChartEditHistory.h"
#include "charts/records/SheetChart.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_historyChart;

template <class D, class F>
void HistoryFuzzEdit(const std::string& before)
{
    AppCore::UndoManager history;
    const std::string path = g_historyChart.string();
    Blocks::SheetChart charts;
    ChartBase details;
    std::vector<D> series;
    F format;
    charts.ReadChartFile(path, details, series, format);
    details.Title += " (edited)";
    {
        Blocks::ChartUserEdit user;
        Blocks::ChartFileEdit edit(path, "Chart", true, &history);
        if (!charts.WriteChartFile(path, details, series, format))
            std::abort();
        edit.Commit();
    }
    const std::string after = fuzzsupport::ReadBytes(g_historyChart);
    if (after == before) {
        if (history.Size() != 0)
            std::abort();
        return;
    }
    if (history.Size() != 1)
        std::abort();
    history.Undo();
    if (fuzzsupport::ReadBytes(g_historyChart) != before)
        std::abort();
    history.Redo();
    if (fuzzsupport::ReadBytes(g_historyChart) != after)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    g_historyChart = fuzzsupport::MakeScratchFolder("charthistory") / "Chart.chart";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzsupport::WriteBytes(g_historyChart, before);
    switch (data[0] % 4) {
    case 0: HistoryFuzzEdit<BarChartData, BarChartFormat>(before); break;
    case 1: HistoryFuzzEdit<LinePlotData, LinePlotFormat>(before); break;
    case 2: HistoryFuzzEdit<WordCloudData, WordCloudFormat>(before); break;
    default: HistoryFuzzEdit<Geo2DData, Geo2DFormat>(before); break;
    }
    return 0;
}
