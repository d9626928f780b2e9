// The memory of the million-row road, one process a walk so that its peak is
// the walk's own: a delimited file of N rows and six columns (an integer,
// two texts, a decimal, an integer, a date) imported into a data sheet
// (row index, diagnostic, converter), the data sheet's table read whole,
// the server's "GTP" reply of that table (as an upload would have stored
// it) received into a live sheet, three GROUPSUM data nodes on the live
// sheet, a scatter chart of N points made on two of its columns, and a line
// chart of N points on one of them, with the row ids as its labels (what it
// keeps, and what it took at the height of its making, print after it),
// whose layout a dashboard pane showing it makes a second time (what that
// pane adds prints beside the stored frames).
// The guided import's pane, the upload's transfer and the dashboard's drawing
// are not walked here. After each step the resident memory now and at its
// peak is printed beside the size of the project's stored frames, measured
// in the same run; each step's objects are closed before the next, so the
// memory they give back shows too.
//
//   tarvo_road_bench [rows]      (1000000 when not given)
//
// The last line reads "peak ... stored ... ratio ...": the aim is a ratio of
// at most 3 at a million rows, and ten million rows within 4 GB.
#include "app/user_AppDataIO.h"
#include "bench/support/BenchImport.h"
#include "bench/support/BenchMemory.h"
#include "bench/support/BenchProject.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/records/SheetChart.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Connect.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "import/convert/SheetConverter.h"
#include "import/csv/IO_Csv.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using tarvo::bench::StatusMiB;

// The bytes of the project's stored frames: every file of its dataframe folder.
double StoredMiB(const fs::path& folder)
{
    uint64_t bytes = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            bytes += entry.file_size(error);
    return static_cast<double>(bytes) / 1048576.0;
}

struct Road {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    fs::path frames;

    void Step(const char* what)
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-44s %7.1f s  rss %8.1f MiB  peak %8.1f MiB  stored frames %8.1f MiB\n", what, seconds,
                    StatusMiB("VmRSS"), StatusMiB("VmHWM"), StoredMiB(frames));
        std::fflush(stdout);
    }
};

// id, name, city, price, qty, day: about 64 bytes a row.
void WriteCsv(const fs::path& path, int64_t rows)
{
    static const char* const kCities[] = {"Oslo", "Bergen", "Tromso", "Stavanger", "Trondheim", "Bodo", "Alta"};
    std::ofstream out(path, std::ios::binary);
    out << "id,name,city,price,qty,day\n";
    std::string line;
    char buffer[160];
    for (int64_t r = 0; r < rows; ++r) {
        const int n = std::snprintf(buffer, sizeof buffer, "%lld,customer %06lld,%s,%lld.%02lld,%lld,2024-%02lld-%02lld\n",
                                    static_cast<long long>(r), static_cast<long long>((r * 7919) % 1000000),
                                    kCities[r % 7], static_cast<long long>((r * 31) % 100000),
                                    static_cast<long long>(r % 100), static_cast<long long>((r * 13) % 1000),
                                    static_cast<long long>(1 + r % 12), static_cast<long long>(1 + r % 28));
        out.write(buffer, n);
    }
}

std::string& FramesFolder()
{
    static std::string folder;
    return folder;
}

FradHubFields RoadHub()
{
    FradHubFields fields;
    fields.DataframeFolder = FramesFolder();
    fields.ProjectTempFolder = FramesFolder() + "/temp";
    return fields;
}

bool Import(const fs::path& csvPath, Blocks::DataSConfig& config, const fs::path& folder)
{
    IO_Csv csv;
    if (!csv.Load1_Preview(csvPath.string()))
        return false;
    if (!csv.m_fullyLoaded)
        TPOOL->PushJob([&csv] { csv.Load2_Full(); }).get();
    Blocks::SheetImportData record{"Road"};
    Blocks::SheetDiagnostic diagnostic;
    if (!DiagnoseIndexedCsv(csv, csvPath.string(), record, diagnostic))
        return false;
    record.SheetName = config.Name;
    record.Folder = folder.string();
    Blocks::SheetConverter converter;
    std::promise<void> converted;
    converter.Callback = [&converted] { converted.set_value(); };
    const int result = converter.MakeDataSheet(record, csv.m_lineStarts.data(), csv.m_newlineType,
                                               &diagnostic.ThreadPlan, csv.m_delimiter, csv.m_quote);
    if (result == 0)
        return false;
    if (result == 2)
        converted.get_future().wait();
    if (converter.Failed())
        return false;
    return converter.WriteConfig(config);
}

} // namespace

int main(int argc, char** argv)
{
    const int64_t rows = argc > 1 ? std::max<int64_t>(1000, std::atoll(argv[1])) : 1'000'000;
    // As the program starts.
    ShareTheMainHeap();
    MapLargeBlocksApart();
    AppCore::AppDataIO hub("tarvo");
    const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
    auto pool = std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(std::min(hardware - 1, 64u)));
    SetTPOOL(pool.get());
    const fs::path root = MakeBenchProject(hub, "road");
    setenv("HOME", root.c_str(), 1);
    fs::create_directories(root / "Documents");
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    Road road;
    road.frames = sheets.DataFolder();
    FramesFolder() = sheets.DataFolder().string();
    fs::create_directories(sheets.DataFolder() / "temp");
    FradSeams::SetHubReader(&RoadHub);
    std::printf("the road at %lld rows\n", static_cast<long long>(rows));
    road.Step("start");

    const fs::path csvPath = root / "road.csv";
    WriteCsv(csvPath, rows);
    road.Step("csv written");

    sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Src", -1);
    Blocks::DataSConfig* source = sheets.GetDSheetP("Src");
    if (!source || !Import(csvPath, *source, sheets.DataFolder())) {
        std::printf("the import failed\n");
        return 1;
    }
    road.Step("imported (index, diagnostic, converter)");

    std::string replyBytes;
    {
        MiniFrad table;
        table.Load(source, sheets.DataFolder().string(), true);
        if (!table.Initialised) {
            std::printf("the data sheet's table did not load\n");
            return 1;
        }
        road.Step("the data sheet's table read");
        // The reply as the server sends it, built here in the server's place.
        ByteStream reply;
        reply.AddString("Func", "GTP");
        reply.AddString("MSID", "GTP_1");
        table.AddToByteStream(reply, "road");
        reply.AddString("DBAlias", "Main");
        reply.AddString("DBName", "Road");
        reply.AddString("TableName", "road");
        replyBytes.resize(reply.GetStreamSize());
        reply.GetStream(replyBytes.data());
    }
    // What the server's side took is no part of the program's: the peak
    // starts again from here, with the reply's bytes held as received.
    tarvo::bench::ResetPeakResident();
    road.Step("the table closed, the server's reply held");

    sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server,127.0.0.1", ""}, "Live", -1);
    {
        ByteStream received(true);
        received.LoadStream(replyBytes.data(), replyBytes.size());
        if (!DF_GetTable("Live", received, true)) {
            std::printf("the live sheet did not take the reply\n");
            return 1;
        }
        // The main thread's part: the files put in place, then the reconnect.
        pool->ExecMainQueue();
        pool->ExecMainQueue();
        while (pool->GetMsgCount() > 0)
            pool->GetNextMsg();
    }
    std::string().swap(replyBytes);
    road.Step("the live sheet received its rows");

    // Three GROUPSUM nodes: by city, by quantity, by day.
    const char* const keys[] = {"2", "4", "5"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Group" + std::to_string(i + 1);
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, name, -1);
        int status = -1;
        DF_EvalGraph(name, {"CROSSLINK", "GROUPSUM"}, {{"\"Live\""}, {keys[i]}},
                     [&status](int s, std::string) { status = s; }, 0);
        pool->ExecMainQueue();
        while (pool->GetMsgCount() > 0)
            pool->GetNextMsg();
        if (status > 1) {
            std::printf("GROUPSUM %d failed (status %d)\n", i + 1, status);
            return 1;
        }
        road.Step(("GROUPSUM node " + std::to_string(i + 1)).c_str());
    }

    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    {
        ScatterPlotData series;
        series.Name = "Rows";
        series.XValues = "=Live!A:A";
        series.YValues = "=Live!D:D";
        const std::string chartFile = (root / "scatter.chart").string();
        const ScatterPlotFormat format;
        if (!Blocks::SheetChart().WriteChartFile(chartFile, ChartBase("ScatterPlot", "Rows"),
                                                 std::vector<ScatterPlotData>{series}, format)) {
            std::printf("the chart file was not written\n");
            return 1;
        }
        Blocks::ChartSConfig chart;
        chart.Name = "Scatter1";
        chart.Category = "Canvas";
        chart.Type = "ScatterPlot";
        CLO_ScatterPlot layout(&chart, -1);
        layout.ChartFile = chartFile;
        layout.Init();
        const size_t points = layout.Series.empty() ? 0 : layout.Series[0].X.size();
        road.Step(("scatter of " + std::to_string(points) + " points").c_str());
    }
    road.Step("the scatter closed");
    double walkPeak = 0;
    {
        LinePlotData series;
        series.Name = "Rows";
        series.Values = "=Live!D:D";
        series.Labels = "=Live!A:A";
        const std::string chartFile = (root / "line.chart").string();
        const LinePlotFormat format;
        if (!Blocks::SheetChart().WriteChartFile(chartFile, ChartBase("LinePlot", "Rows"),
                                                 std::vector<LinePlotData>{series}, format)) {
            std::printf("the line chart file was not written\n");
            return 1;
        }
        Blocks::ChartSConfig chart;
        chart.Name = "Line1";
        chart.Category = "Canvas";
        chart.Type = "LinePlot";
        // What making the chart takes at its height, beside what it keeps:
        // the peak starts again from here, the walk's own kept for the end.
        walkPeak = StatusMiB("VmHWM");
        const double made = StatusMiB("VmRSS");
        tarvo::bench::ResetPeakResident();
        CLO_LinePlot layout(&chart, -1);
        layout.ChartFile = chartFile;
        layout.Init();
        const double height = StatusMiB("VmHWM") - made;
        const size_t points = layout.Series.empty() ? 0 : layout.Series[0].Values.size();
        road.Step(("line chart of " + std::to_string(points) + " points").c_str());
        std::printf("the line chart keeps %.1f MiB, %.1f MiB at the height of its making\n", StatusMiB("VmRSS") - made,
                    height);
        // The pane of a dashboard showing the chart: a layout of the same chart.
        const double before = StatusMiB("VmRSS");
        CLO_LinePlot pane(&chart, -1);
        pane.ChartFile = chartFile;
        pane.Init();
        const double added = StatusMiB("VmRSS") - before;
        road.Step("the line chart on the dashboard");
        const double stored = StoredMiB(road.frames);
        std::printf("the dashboard pane of the line chart added %.1f MiB beside stored frames of %.1f MiB (%.2f of "
                    "them)\n",
                    added, stored, stored > 0 ? added / stored : 0.0);
    }
    road.Step("the line chart closed");
    ImGui::DestroyContext(context);

    const double peak = std::max(walkPeak, StatusMiB("VmHWM"));
    const double stored = StoredMiB(sheets.DataFolder());
    std::printf("peak %.1f MiB  stored frames %.1f MiB  ratio %.2f (aim: at most 3 at 1M rows; 10M rows within "
                "4096 MiB)\n",
                peak, stored, stored > 0 ? peak / stored : 0.0);
    pool->ExecMainQueue();
    SetTPOOL(nullptr);
    pool.reset();
    fs::remove_all(root);
    return 0;
}
