// libFuzzer target for chart files: the input is read as the chart file of
// every chart type. What was read must hold the lists the layouts index
// (completed when short), go through the byte-stream form, and be written
// as a file that reads again. Then every chart type's layout and drawer, as
// the chart pane makes them, start from the file and draw one frame of a
// headless UI.
// Fuzz sources: tests/ui/support/UiHarness.cpp charts import interaction media dataframe server client wire formula sheets app ui gpu data core
#include "app/user_AppDataIO.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"
#include "core/basics/JsonReader.h"
#include "core/system/LogManager.h"
#include "fuzz/FuzzSupport.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/SConfig.h"
#include "ui/support/UiHarness.h"
#include "fuzz/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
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

// The program's services a chart frame reaches, made once: a home folder of
// its own for the logs, the headless UI and the data hub with its focus layer.
struct FrameServices {
    FrameServices()
    {
        const auto home = std::filesystem::temp_directory_path() / ("tarvo_fuzz_home_" + std::to_string(::getpid()));
        fuzzsupport::RemoveAtExit(home);
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        ui = std::make_unique<tarvo::test::UiHarness>(glm::vec2{640.0f, 480.0f});
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        hub->WindowSize = {640.0f, 480.0f};
        Blocks::InteractionLayer::Install(*hub, nullptr);
    }
    std::unique_ptr<tarvo::test::UiHarness> ui;
    std::unique_ptr<AppCore::AppDataIO> hub;
};

void StartAndDrawEveryType()
{
    static FrameServices services;
    for (const ChartClassRow& row : ChartClassRows()) {
        Blocks::ChartSConfig config;
        config.Name = "Fuzzed";
        config.Category = row.category;
        config.Type = row.type;
        float x = 0.0f, y = 0.0f, width = 400.0f, height = 300.0f;
        std::unique_ptr<CLO_Base> layout = ChartPairs().MakeLayout(row.layout, &config, 0);
        Require(layout != nullptr);
        layout->ChartFile = g_chartPath;
        layout->SheetName = config.Name;
        layout->PaneName = "Pane0";
        layout->Init();
        std::unique_ptr<CDR_Base> drawer =
            ChartPairs().MakeDrawer(row.drawer, &config, layout.get(), 0, x, y, width, height);
        Require(drawer != nullptr);
        drawer->Init();
        services.ui->Frame({}, [&] { drawer->Draw(); });
        services.ui->EndFrame();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, unsigned long size)
{
    if (g_chartPath.empty()) {
        const auto folder = std::filesystem::temp_directory_path();
        const std::string id = std::to_string(::getpid());
        g_chartPath = (folder / ("tarvo_fuzz_chart_" + id + ".chart")).string();
        g_rewrittenPath = (folder / ("tarvo_fuzz_chart_" + id + "_again.chart")).string();
        fuzzsupport::RemoveAtExit(g_chartPath);
        fuzzsupport::RemoveAtExit(g_rewrittenPath);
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
    StartAndDrawEveryType();
    return 0;
}
