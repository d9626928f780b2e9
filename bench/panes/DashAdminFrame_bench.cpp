// Frame time of the user-table pane (geometry, visible ranges, highlights,
// headers, labels and cells) over a USER table of 100 to 100,000 accounts,
// with a few pending changes, scrolled a few pixels every frame around the
// middle. The limit beside each figure is the 100-row frame of the same run
// times 1.5: the frame must stay flat as the table grows.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/DashAdmin.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

double g_frameMsAt100 = 0;

// A "GUT" reply of `rows` accounts (and the trailing row the pane drops).
ByteStream DashAdminBenchReply(long rows)
{
    const std::vector<std::string> names{"ID", "Name", "Email", "Role", "Phone", "Password",
                                         "Team", "Notes", "Created", "Updated"};
    std::vector<int32_t> types(names.size(), TypeText);
    types[0] = TypeBigInt;
    std::vector<std::vector<std::string>> texts;
    texts.reserve(size_t(rows) + 1);
    for (long r = 0; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        texts.push_back({n, "user" + n, "user" + n + "@example.org", r % 3 ? "viewer" : "editor", "555-" + n,
                         r % 4 ? "c1ph3r" + n : "", "team" + std::to_string(r % 9), "", "2024-01-01", "2024-01-02"});
    }
    MiniFrad table = MiniFrad::GenMiniFrad("USER", types, texts, names);
    ByteStream u;
    table.AddToByteStream(u, "USER");
    ByteStream reply;
    reply.AddString("Func", "GUT");
    reply.AddStream("U", u);
    return reply;
}

// The program around one pane: a home folder, the worker pool, the hub, a
// UI context, the focus layer and the sheet registry.
struct DashAdminBenchWorld {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("tarvo_da_bench_" + std::to_string(getpid()));
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    UILib::UILibContext* ctx = nullptr;
    ImGuiIO* io = nullptr;
    Blocks::InteractionLayer* layer = nullptr;
    std::unique_ptr<AppCore::PipelineManager> pm;

    DashAdminBenchWorld()
    {
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        ctx = UILib::UICreateContext();
        io = &BenchUiWindowContext(ctx, 1280, 800);
        layer = &Blocks::InteractionLayer::Install(*hub, nullptr);
        Blocks::SheetManager::Install(*hub);
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        std::fflush(stdout);
    }
    ~DashAdminBenchWorld()
    {
        pm.reset();
        UILib::UIDestroyContext(ctx);
        pool->JoinThreads();
        SetTPOOL(nullptr);
        hub.reset();
        pool.reset();
        std::filesystem::remove_all(home);
    }
};

// Mean milliseconds of one frame of the pane over `rows` accounts.
double DashAdminFrameMs(benchmark::State* state, long rows, int frames)
{
    DashAdminBenchWorld world;
    AppCore::DashAdmin pane(world.pm.get());
    ByteStream reply = DashAdminBenchReply(rows);
    pane.LoadData(&reply);
    pane.UpdateDimensions(0, 0, 1280, 760);
    // Pending changes spread over the table: highlights are drawn from them.
    for (long r = 0; r < rows; r += std::max(1L, rows / 50))
        pane.ExecCellChange(1, r, "renamed");
    for (int i = 0; i < 20; ++i)
        pane.ExecAddRows({pane.RowCount}, {std::vector<std::string>(10, "new")});
    return BenchMeanFrameMs(state, frames, [&](int i) {
        UILib::UIInputUpdate();
        world.io->DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        world.layer->PreRenderSetup();
        // A few pixels a frame around the middle, whatever the table's height.
        pane.ScrollFracY = pane.MaxScrollY > 0 ? (0.5 * pane.MaxScrollY + 4.0 * (i % 50)) / pane.MaxScrollY : 0.0;
        pane.DrawPane();
        world.layer->PostRenderSetup();
        ImGui::Render();
    });
}

void BM_DashAdminFrame(benchmark::State& state)
{
    if (g_frameMsAt100 == 0)
        g_frameMsAt100 = DashAdminFrameMs(nullptr, 100, 300);
    state.counters["frame_ms"] = DashAdminFrameMs(&state, state.range(0), 0);
    state.counters["limit_ms"] = 1.5 * g_frameMsAt100;
    state.counters["rows"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_DashAdminFrame)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
