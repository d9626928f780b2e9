// Frame time of one worksheet pane (geometry, tile window, both cell passes,
// headers and labels) on a filled sheet of 1,000 and of 1,000,000 rows,
// scrolled to the middle and moved a few pixels every frame. The limit beside it is the
// 1,000-row frame of the same run times 1.5: the frame must stay flat.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double g_frameMsAt1k = 0;

// Mean milliseconds of one frame of a pane over a sheet of `rows` rows.
double WorkSheetFrameMs(benchmark::State* state, long rows, int frames)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_ws_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    double ms = 0;
    {
        ch_ThreadPool pool(1);
        SetTPOOL(&pool);
        AppCore::AppDataIO hub("tarvo");
        UILib::UILibContext* ctx = UILib::UICreateContext();
        ImGuiIO& io = BenchUiWindowContext(ctx, 1280, 800);

        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        AppCore::PipelineManager pm("Tarvo", hub);
        std::fflush(stdout);
        sheets.Init();
        sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Big", -1);
        Blocks::WorkSConfig* config = sheets.GetWSheetP("Big");
        config->NbRows = rows;
        config->NbCols = 26;
        Blocks::TileCache& tiles = sheets.Tiles();
        tiles.Connect("Big", 40, 200);
        AppCore::WorkSheet pane(&pm);
        pane.name = "WorkSheet0";
        pane.UpdateDimensions(0, 0, 1280, 800);
        pane.visibleSlot = 0;
        pane.ConfigWS(config);
        // Written after binding: evaluating a whole sheet on binding is not
        // what this measures.
        // Values around the scroll positions the frames visit (the middle).
        for (long r = rows / 2 - 100; r < std::min(rows, rows / 2 + 400); ++r)
            for (long c = 0; c < 8; ++c)
                tiles.SetCell("Big", c, r, std::to_string(r * 10 + c));

        pane.State.TilesDirty = true;
        const auto frame = [&](int i) {
            UILib::UIInputUpdate();
            io.DeltaTime = 1.0f / 60;
            ImGui::NewFrame();
            // The same movement in pixels whatever the sheet's height: a few
            // pixels a frame around the middle.
            const double middle = 0.5 * pane.State.MaxScrollY;
            pane.State.ScrollFracY =
                pane.State.MaxScrollY > 0 ? (middle + 4.0 * (i % 50)) / pane.State.MaxScrollY : 0.0;
            pane.DrawPane();
            ImGui::Render();
        };
        ms = BenchMeanFrameMs(state, frames, frame);
        UILib::UIDestroyContext(ctx);
        pool.JoinThreads();
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
    return ms;
}

void BM_WorkSheetFrame(benchmark::State& state)
{
    const long rows = state.range(0);
    if (g_frameMsAt1k == 0)
        g_frameMsAt1k = WorkSheetFrameMs(nullptr, 1000, 200);
    const double ms = WorkSheetFrameMs(&state, rows, 0);
    state.counters["frame_ms"] = ms;
    state.counters["limit_ms"] = 1.5 * g_frameMsAt1k;
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_WorkSheetFrame)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
