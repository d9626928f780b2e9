// One keystroke in a formula being typed into a worksheet cell: the cell text
// and the formula bar laid out and coloured, the formula scanned twice, the
// reference boxes drawn, the suggestions and the parameter help. Formulas of
// 200 characters with 5 references and of 2,000 with 50; a keystroke types a
// digit or takes it back, two frames each (press and release); the Time
// column is per keystroke. The limit beside it is what the keystroke cannot
// avoid, measured in the same run on the same text: two full layouts of the
// text and two scans, times 3.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/parse/FormulaParser.h"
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// "=SUM(A1:B2, 123.5, ...)+..." with `references` references, about 40
// characters per reference.
std::string CellFormulaText(int references)
{
    std::string text = "=";
    for (int i = 0; i < references; ++i) {
        if (i)
            text += "+";
        text += "SUM(C" + std::to_string(i + 2) + ":D" + std::to_string(i + 9) + ", 123.25, 7*8, \"abc\")";
    }
    return text;
}

void BM_CellInputFormulaKeystroke(benchmark::State& state)
{
    const auto home = std::filesystem::temp_directory_path() / ("tarvo_formula_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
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
        Blocks::WS_SetActiveCell({0, 1}, pane.State);
        pane.State.CellSelections = {{0, 1, 0, 1}};
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
        const std::string text = CellFormulaText(static_cast<int>(state.range(0)));
        Blocks::ActiveValue() = text;
        frame();
        frame();

        // What a keystroke cannot avoid: the text laid out in both places and scanned twice.
        const auto baseStart = std::chrono::steady_clock::now();
        const int baseRuns = 50;
        FormulaParser parser;
        size_t sink = 0;
        for (int i = 0; i < baseRuns; ++i) {
            for (int k = 0; k < 2; ++k) {
                UILib::UITextMap map(UILib::UITextMap::ModeSingleLine, text, input.CellMap().format,
                                     ImRect(0, 0, 400, 20));
                sink += map.chars.size() + parser.ParseSyntax(text.substr(1)).tokens.size();
            }
        }
        const double baseMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - baseStart).count() / baseRuns;
        benchmark::DoNotOptimize(sink);

        bool typed = false;
        for (auto _ : state) {
            // A digit typed at the end, then taken back: the length stays put.
            const int key = typed ? GLFW_KEY_BACKSPACE : GLFW_KEY_7;
            UILib::UIRecordKey(key, GLFW_PRESS);
            if (!typed)
                UILib::UIRecordChar('7');
            frame();
            UILib::UIRecordKey(key, GLFW_RELEASE);
            frame();
            typed = !typed;
        }
        if (!input.CellIsFocused() || Blocks::ActiveValue().size() < text.size())
            state.SkipWithError("the keystrokes did not reach the edited formula");
        state.counters["chars"] = static_cast<double>(text.size());
        state.counters["limit_ms"] = 3.0 * baseMs;
        state.counters["frame_ms"] = 1000.0 / 60.0;
        input.ExitFocus(true);
        Blocks::SetCI(nullptr);
        UILib::UIDestroyContext(ctx);
        pool.JoinThreads();
        SetTPOOL(nullptr);
    }
    std::filesystem::remove_all(home);
}

} // namespace

BENCHMARK(BM_CellInputFormulaKeystroke)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
