// Dashboard speed: laying out a 1,000-pane tree with its border lines and
// explorer rows, and writing and reading its ".cdash" stream. Beside each the
// limit measured in the same run: a plain loop giving the same panes their
// rectangles, and a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchStream.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DashboardData.h"
#include "data/values/ByteStream.h"

namespace {

// A root split into 10 columns, each into 10 rows, each row into 9 cells:
// 1 + 10 + 100 + 900 = 1,011 panes with fixed, fill and percentage sizes.
void BuildTree(CLO_Dashboard& dash)
{
    dash.ChartLayout().Width = 1920;
    dash.ChartLayout().Height = 1080;
    std::vector<DPaneNode>& panes = dash.PaneNodes;
    panes.resize(1);
    panes[0].Split = "x";
    const char* sizes[] = {"120", "*", "10%", "*", "15%"};
    for (int c = 0; c < 10; ++c) {
        int column = static_cast<int>(panes.size());
        panes.emplace_back("Column_" + std::to_string(column), sizes[c % 5], "*", "y", 0);
        for (int r = 0; r < 10; ++r) {
            int row = static_cast<int>(panes.size());
            panes.emplace_back("Row_" + std::to_string(row), "*", sizes[(r + 1) % 5], "x", column);
            for (int k = 0; k < 9; ++k) {
                int cell = static_cast<int>(panes.size());
                panes.emplace_back("Cell_" + std::to_string(cell), sizes[(k + 2) % 5], "*", "", row);
                panes.back().Type = k == 4 ? "Bar" : "";
                panes.back().Text = k == 0 ? "Revenue" : "";
            }
        }
    }
    dash.UpdateChildren();
}

std::string CdashBytes()
{
    CLO_Dashboard dash(nullptr, -1);
    BuildTree(dash);
    dash.UpdateDim();
    DashboardData data = dash.DashData;
    data.IncludeViewState = true;
    for (const DPaneNode& pane : dash.PaneNodes)
        data.Panes.push_back(pane);
    return BenchStreamBytes(data.ToByteStream());
}

void BM_DashLayout1000(benchmark::State& state)
{
    CLO_Dashboard dash(nullptr, -1);
    BuildTree(dash);
    for (auto _ : state) {
        dash.UpdateDim();
        dash.UpdateExplorer();
        benchmark::DoNotOptimize(dash.BorderLines.data());
        benchmark::DoNotOptimize(dash.ExplorerList.data());
    }
    state.counters["panes"] = static_cast<double>(dash.PaneNodes.size());
    state.counters["borders"] = static_cast<double>(dash.BorderLines.size());
}
BENCHMARK(BM_DashLayout1000)->Unit(benchmark::kMicrosecond);

// The limit: every pane of the same tree given an equal share of its parent
// in one plain loop over the list (parents come before their children).
void BM_DashLayout1000_LoopLimit(benchmark::State& state)
{
    CLO_Dashboard dash(nullptr, -1);
    BuildTree(dash);
    std::vector<DPaneNode>& panes = dash.PaneNodes;
    panes[0].W = 1920;
    panes[0].H = 1080;
    for (auto _ : state) {
        for (size_t i = 1; i < panes.size(); ++i) {
            DPaneNode& pane = panes[i];
            const DPaneNode& parent = panes[pane.Parent];
            const double share = 1.0 / static_cast<double>(parent.Children.size());
            const bool alongX = parent.Split == "x";
            pane.W = alongX ? parent.W * share : parent.W;
            pane.H = alongX ? parent.H : parent.H * share;
            pane.X = parent.X;
            pane.Y = parent.Y;
        }
        benchmark::DoNotOptimize(panes.data());
    }
}
BENCHMARK(BM_DashLayout1000_LoopLimit)->Unit(benchmark::kMicrosecond);

void BM_DashWriteStream(benchmark::State& state)
{
    CLO_Dashboard dash(nullptr, -1);
    BuildTree(dash);
    DashboardData data;
    data.IncludeViewState = true;
    for (const DPaneNode& pane : dash.PaneNodes)
        data.Panes.push_back(pane);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string form = BenchStreamBytes(data.ToByteStream());
        bytes = form.size();
        benchmark::DoNotOptimize(form.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DashWriteStream)->Unit(benchmark::kMicrosecond);

void BM_DashReadStream(benchmark::State& state)
{
    const std::string form = CdashBytes();
    for (auto _ : state) {
        ByteStream stream(true);
        stream.LoadStream(form.data(), form.size());
        DashboardData data;
        data.IncludeViewState = true;
        benchmark::DoNotOptimize(data.FromByteStream(stream));
        benchmark::DoNotOptimize(data.Panes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * form.size()));
}
BENCHMARK(BM_DashReadStream)->Unit(benchmark::kMicrosecond);

// The limit for both: copying the same ".cdash" bytes once.
void BM_DashStream_MemcpyLimit(benchmark::State& state)
{
    const std::string form = CdashBytes();
    std::string copy(form.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), form.data(), form.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * form.size()));
}
BENCHMARK(BM_DashStream_MemcpyLimit)->Unit(benchmark::kMicrosecond);

} // namespace
