// Dashboard explorer speed: one rebuild of the explorer's list (the tree
// walk and a row of three form items per pane) for a 10,000-pane tree, the
// most the page shows. Beside it the limit measured in the same run: a plain
// loop making, for every pane, a heap row of three items with the pane's
// name copied in; the rebuild should stay within a small multiple of it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "pages/dashboard/DashExplorePage.h"
#include "ui/forms/UIForm.h"

namespace {

// A root split into 99 columns of 100 panes each: 1 + 99 + 9,900 = 10,000.
void BuildExploreTree(CLO_Dashboard& dash)
{
    std::vector<DPaneNode>& panes = dash.PaneNodes;
    panes.resize(1);
    panes[0].Split = "x";
    for (int c = 0; c < 99; ++c) {
        const int column = static_cast<int>(panes.size());
        panes.emplace_back("Column_" + std::to_string(column), "*", "*", "y", 0);
        for (int r = 0; r < 100; ++r)
            panes.emplace_back("Pane_" + std::to_string(panes.size()), "*", "*", "", column);
    }
    dash.UpdateChildren();
    dash.UpdateDim();
    dash.SelectedPane = 5000;
}

void BM_DashExploreRebuild10000(benchmark::State& state)
{
    CLO_Dashboard dash(nullptr, -1);
    BuildExploreTree(dash);
    size_t rows = 0;
    for (auto _ : state) {
        UILib::UIForm form("Explorer", 0, 0);
        Blocks::DashExplorePPGData data;
        Blocks::BuildDashExploreRows(form, data, dash);
        rows = data.RowForms.size();
        benchmark::DoNotOptimize(data.RowForms.data());
    }
    state.counters["panes"] = static_cast<double>(dash.PaneNodes.size());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DashExploreRebuild10000)->Unit(benchmark::kMillisecond);

// The limit: the same number of rows, each a heap object holding three
// heap items and a copy of the pane's name, made in a plain loop.
struct ExploreLimitItem {
    float box[16] = {};
    std::string text;
};
struct ExploreLimitRow {
    std::vector<std::unique_ptr<ExploreLimitItem>> items;
};

void BM_DashExploreRebuild10000_LoopLimit(benchmark::State& state)
{
    CLO_Dashboard dash(nullptr, -1);
    BuildExploreTree(dash);
    for (auto _ : state) {
        std::vector<std::unique_ptr<ExploreLimitRow>> rows;
        rows.reserve(dash.PaneNodes.size());
        for (const DPaneNode& pane : dash.PaneNodes) {
            auto row = std::make_unique<ExploreLimitRow>();
            for (int k = 0; k < 3; ++k)
                row->items.push_back(std::make_unique<ExploreLimitItem>());
            row->items[2]->text = pane.Name;
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_DashExploreRebuild10000_LoopLimit)->Unit(benchmark::kMillisecond);

} // namespace
