// A widget's run of a million-row node in the window's data graph, whose
// pipelines run off the calling thread: how long the calling thread (the
// frame loop's) is held by the run's start and by the longest main-queue
// pass while the run goes on (its result's install among them), beside the
// whole run, which held that thread from start to end when the pipelines ran
// on it, and the 16 ms of a frame at 60 per second; the project's save that each run
// posts to the main thread is timed beside them. TARVO_BENCH_ROWS sets
// another row count.
#include "dataframe/graph/DF_Graph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchProject.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/frames/MiniFrad.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"

// Named: batched with the other benchmarks.
namespace graph_runs_bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int64_t BenchRows()
{
    const char* rows = std::getenv("TARVO_BENCH_ROWS");
    return rows ? std::max<int64_t>(1000, std::atoll(rows)) : 1'000'000;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// "Src" holds Qty 0..99 over and over; "Out" keeps the rows below a slider.
struct GraphRunsProject {
    GraphRunsProject() : hub("tarvo")
    {
        const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
        pool = std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(std::min(hardware - 1, 64u)));
        SetTPOOL(pool.get());
        root = MakeBenchProject(hub, "graph_runs");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Src", -1);
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Out", -1);
        const int64_t n = BenchRows();
        MiniFrad table;
        table.New("Src", sheets.DataFolder().string());
        table.NewColumn("Qty", TypeInt, -1);
        table.IncreaseRows(n);
        for (int64_t r = 0; r < n; ++r)
            MiniFradCell::Store<int32_t>(table.GetCTilePtr(r, 0), static_cast<int32_t>(r % 100));
        table.WriteToConfig(sheets.GetDSheetP("Src"));

        graph.Reset();
        graph.AddNode("Src", 0, GGNode::Dataframe, "");
        graph.AddNode("Out", 1, GGNode::CrossLink, "");
        graph.AddNode(">Op", 2, GGNode::Operation, "CROSSLINK");
        graph.Nodes.back().Args = {"\"Src\""};
        graph.AddNode(">Op", 3, GGNode::Operation, "FILTERIF");
        graph.Nodes.back().Args = {"A1<WIDGET(\"Dash\",\"Slider\")"};
        graph.RunsOffThread = true;
        graph.ReadWidget = [this](const std::string&, const std::string&, long& whole, double&, std::string& text,
                                  int& kind) {
            whole = slider;
            text = std::to_string(slider);
            kind = 20;
            return true;
        };
    }
    ~GraphRunsProject()
    {
        pool->ExecMainQueue();
        SetTPOOL(nullptr);
        pool.reset();
        fs::remove_all(root);
    }

    AppCore::AppDataIO hub;
    std::unique_ptr<ch_ThreadPool> pool;
    fs::path root;
    GlobalGraph graph;
    long slider = 50;
};

GraphRunsProject& Project()
{
    static GraphRunsProject project;
    return project;
}

void WidgetRunOffTheFrameThread(benchmark::State& state)
{
    GraphRunsProject& p = Project();
    double start = 0, longestPass = 0, run = 0;
    for (auto _ : state) {
        p.slider = p.slider == 50 ? 30 : 50;
        const Clock::time_point begin = Clock::now();
        p.graph.EvalNodeByName("Out");
        start = std::max(start, Ms(Clock::now() - begin));
        // The frame loop: a main-queue pass every millisecond until the run ends.
        while (p.graph.Evaluating.load()) {
            const Clock::time_point pass = Clock::now();
            p.pool->ExecMainQueue();
            longestPass = std::max(longestPass, Ms(Clock::now() - pass));
            while (p.pool->GetMsgCount() > 0)
                p.pool->GetNextMsg();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run = std::max(run, Ms(Clock::now() - begin));
        const Blocks::DataSConfig* out = Blocks::SMGR()->GetDSheetP("Out");
        if (!out || static_cast<int64_t>(out->NbRows) != BenchRows() / 100 * p.slider)
            std::abort();
    }
    // Each run ends with a save of the project on the main thread, as a run
    // on it did; the longest pass holds it.
    const Clock::time_point save = Clock::now();
    Blocks::SMGR()->SaveProject();
    state.counters["project_save_ms"] = Ms(Clock::now() - save);
    state.counters["frame_thread_start_ms"] = start;
    state.counters["frame_thread_longest_pass_ms"] = longestPass;
    state.counters["whole_run_ms"] = run;
    state.counters["frame_limit_ms"] = 16;
}

BENCHMARK(WidgetRunOffTheFrameThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

} // namespace graph_runs_bench
