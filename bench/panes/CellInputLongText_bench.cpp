// One keystroke typed into the cell editor of a plain value, at its end: the
// key stored, the cell text and the formula bar laid out and drawn. Values of
// 200 bytes and of 10 MB; a keystroke types a letter or takes it back, two
// frames each (press and release); the Time column is per keystroke. The
// limit beside it is the keystroke into the 200-byte value of the same run,
// times 3: a key costs what the editor shows, whatever the length of the text.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double g_shortKeyMs = 0.0;

// Mean milliseconds of a keystroke into a value of `bytes` bytes: over the
// benchmark's iterations, or `keys` keystrokes without a benchmark state.
double LongTextKeystrokeMs(benchmark::State* state, size_t bytes, int keys)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_longtext_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    double ms = 0.0;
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
        sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Calc", -1);
        sheets.Tiles().Connect("Calc", 40, 200);
        pm.layoutManager.InitLayouts();
        sheets.SetLayouts(&pm.layoutManager);
        AppCore::WorkSheet& pane = *AppCore::WorkSheet::GetWorkSheetPtr(sheets.GetWSheetP("Calc"), true);
        pane.UpdateDimensions(0, 0, 1280, 800);
        pane.InitPane(0);
        Blocks::CellInput input;
        Blocks::SetCI(&input);

        const auto frame = [&] {
            UILib::UIInputUpdate();
            io.DeltaTime = 1.0f / 60;
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
            input.PreRenderSetup();
            pane.DrawPane();
            input.Draw(false);
            ImGui::End();
            ImGui::Render();
            UILib::UIClearFrame();
        };
        frame();
        const std::string text(bytes, 'v');
        sheets.Tiles().SetCell("Calc", 0, 0, text + std::string(4, char(0x13)));
        Blocks::WS_SetActiveCell({0, 1}, pane.State);
        pane.State.CellSelections = {{0, 1, 0, 1}};
        pane.State.TilesDirty = true;
        frame();
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
        frame();
        frame();

        bool typed = false;
        const auto keystroke = [&] {
            // A letter typed at the end, then taken back: the length stays put.
            const int key = typed ? GLFW_KEY_BACKSPACE : GLFW_KEY_K;
            UILib::UIRecordKey(key, GLFW_PRESS);
            if (!typed)
                UILib::UIRecordChar('k');
            frame();
            UILib::UIRecordKey(key, GLFW_RELEASE);
            frame();
            typed = !typed;
        };
        const auto start = std::chrono::steady_clock::now();
        if (state) {
            for (auto _ : *state)
                keystroke();
            keys = static_cast<int>(state->iterations());
        } else {
            for (int i = 0; i < keys; ++i)
                keystroke();
        }
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
             std::max(1, keys);
        if (state && (!input.CellIsFocused() || Blocks::ActiveValue().size() < bytes))
            state->SkipWithError("the keystrokes did not reach the edited value");
        input.ExitFocus(true);
        Blocks::SetCI(nullptr);
        UILib::UIDestroyContext(ctx);
        pool.JoinThreads();
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
    return ms;
}

void BM_CellInputLongTextKeystroke(benchmark::State& state)
{
    if (g_shortKeyMs == 0.0)
        g_shortKeyMs = LongTextKeystrokeMs(nullptr, 200, 40);
    const size_t bytes = static_cast<size_t>(state.range(0));
    const double ms = LongTextKeystrokeMs(&state, bytes, 0);
    state.counters["key_ms"] = ms;
    state.counters["limit_ms"] = 3.0 * g_shortKeyMs;
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_CellInputLongTextKeystroke)->Arg(200)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
