// Worksheet selection work: drawing a selection of 1,000 rectangles, a copy
// of 10,000 rows of 20 columns, a paste of a 10,000-row foreign text, and the
// Ctrl cut-out of a block from a select-all of a million rows. Each prints its
// figure beside a limit measured in the same run: the same rectangles added
// straight to the draw list, the same text built from a plain vector of
// cells, the same grid stored straight into the tile store, and one plain
// loop over a million rows.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetClipboard.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// WsSelBenchFill ends each cell with four of these, and the plain copy limit cuts each cell at the
// first one.
constexpr char kWsSelBenchSep = 0x13;

// Stands in for the system clipboard while the hooks below are installed. The getter hands out a
// pointer into this string, so that pointer holds only until the next assignment.
std::string wsSelBenchClipboard;
const char* WsSelBenchGet() { return wsSelBenchClipboard.c_str(); }
void WsSelBenchSet(const char* text) { wsSelBenchClipboard = text; }

// A program's worth of hub, registry and UI context around one bound pane.
struct WsSelBenchEnv {
    std::filesystem::path home;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    UILib::UILibContext* ctx = nullptr;
    std::unique_ptr<AppCore::PipelineManager> pm;
    // Built on the raw pointer of pm, so it has to be destroyed before pm.
    std::unique_ptr<AppCore::WorkSheet> pane;
    // Not owned: it points at the tile store of the installed SheetManager.
    Blocks::TileCache* tiles = nullptr;

    explicit WsSelBenchEnv(long rows)
    {
        // The process id keeps two runs at the same time apart. Within one process each
        // environment gets the same folder, so one must be destroyed before the next is built.
        home = std::filesystem::temp_directory_path() / ("tarvo_wssel_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        ctx = UILib::UICreateContext();
        BenchUiWindowContext(ctx, 1280, 800);
        UILib::UISetClipboardHooks(&WsSelBenchGet, &WsSelBenchSet);

        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(*hub);
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        std::fflush(stdout);
        sheets.Init();
        sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sel", -1);
        Blocks::WorkSConfig* config = sheets.GetWSheetP("Sel");
        // The size is set before ConfigWS binds the sheet to the pane.
        config->NbRows = rows;
        config->NbCols = 26;
        tiles = &sheets.Tiles();
        tiles->Connect("Sel", 40, 200);
        pane = std::make_unique<AppCore::WorkSheet>(pm.get());
        pane->name = "WorkSheet0";
        pane->UpdateDimensions(0, 0, 1280, 800);
        pane->visibleSlot = 0;
        pane->ConfigWS(config);
        // One empty frame, so the pane has been drawn once before a benchmark touches its State or
        // takes a time.
        Frame([] {});
    }
    // The order matters: the pane goes before the manager it points to, the threads are joined
    // before the global pool pointer is cleared, and the hub outlives the manager that was given a
    // reference to it. The pool object itself is freed last, with the members.
    ~WsSelBenchEnv()
    {
        pane.reset();
        UILib::UISetClipboardHooks(nullptr, nullptr);
        pm.reset();
        UILib::UIDestroyContext(ctx);
        pool->JoinThreads();
        SetTPOOL(nullptr);
        hub.reset();
        std::filesystem::remove_all(home);
    }
    // Draws the pane, then runs inside within an ImGui window of its own, so a GetWindowDrawList
    // call made there gets the list of that window. The fixed DeltaTime keeps frames alike,
    // however long they really take.
    template <class F> void Frame(F&& inside)
    {
        UILib::UIInputUpdate();
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        pane->DrawPane();
        ImGui::Begin("bench");
        inside();
        ImGui::End();
        ImGui::Render();
    }
};

// Mean microseconds of one call. repeats must be above zero, and everything work does is counted,
// its own preparation included.
template <class F> double WsSelBenchMicros(int repeats, F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void BM_WorkSheetSelectionDraw1000(benchmark::State& state)
{
    std::printf("\n");
    WsSelBenchEnv env(1000);
    Blocks::SheetStateDataWS& s = env.pane->State;
    // 1,000 small rectangles over the visible cells and beyond them.
    s.CellSelections.clear();
    // Eight columns across, every second row down: k = 0 gives column 0, row 1, and k = 999 gives
    // column 7, row 249. The row left free between them keeps rectangles of one column from
    // touching.
    for (long k = 0; k < 1000; ++k)
        s.CellSelections.push_back({k % 8, 1 + (k / 8) * 2, k % 8, 1 + (k / 8) * 2});
    s.ActiveCell = {0, 1};
    std::vector<ImRect> boxes;
    for (const auto& r : s.CellSelections)
        boxes.push_back(Blocks::WS_ImRectFromRect(r, s));
    // This loop times whole frames. The cost of the selection alone comes from the differences
    // taken below.
    for (auto _ : state)
        env.Frame([&] { env.pane->DrawSelection(); });
    const double drawUs = WsSelBenchMicros(50, [&] { env.Frame([&] { env.pane->DrawSelection(); }); });
    const double frameUs = WsSelBenchMicros(50, [&] { env.Frame([] {}); });
    // Limit: the frame plus the same rectangles outlined and filled straight.
    const double plainUs = WsSelBenchMicros(50, [&] {
        env.Frame([&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (const ImRect& b : boxes) {
                list->AddRectFilled(b.Min, b.Max, IM_COL32(0, 0, 0, 40));
                list->AddRect(b.Min, b.Max, IM_COL32(34, 139, 197, 255), 0, 0, 1.5f);
            }
        });
    });
    // The frame without a selection call is taken off both figures, so the cost of the pane
    // cancels out. With 300 us for the frame and 400 us with plain rectangles, the limit is 3 *
    // 100 + 50 = 350 us.
    state.counters["selection_us"] = drawUs - frameUs;
    state.counters["limit_us_plain_rects"] = 3.0 * (plainUs - frameUs) + 50.0;
}
BENCHMARK(BM_WorkSheetSelectionDraw1000)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Fills from the first cell on with r * 20 + c, so row 1, column 2 holds 22 and its separators.
// The numbers stay distinct up to 20 columns.
void WsSelBenchFill(Blocks::TileCache& tiles, long rows, long columns)
{
    Blocks::CellGrid grid(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns)));
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < columns; ++c)
            grid[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                std::to_string(r * 20 + c) + std::string(4, kWsSelBenchSep);
    tiles.SetCells("Sel", 0, 0, grid, false);
}

void BM_WorkSheetCopy10kRows(benchmark::State& state)
{
    std::printf("\n");
    WsSelBenchEnv env(10000);
    WsSelBenchFill(*env.tiles, 10000, 20);
    Blocks::SheetStateDataWS& s = env.pane->State;
    // Selections count rows from 1 and the tile store from 0, so rows 1 to 10000 here are rows 0
    // to 9999 in the GetCells calls below.
    s.CellSelections = {{0, 1, 19, 10000}};
    for (auto _ : state)
        benchmark::DoNotOptimize(Blocks::WS_CopySelection(s, false));
    const double copyUs = WsSelBenchMicros(3, [&] { Blocks::WS_CopySelection(s, false); });
    // Limit: the text of the same cells read once and appended from a vector.
    const Blocks::CellGrid cells = env.tiles->GetCells("Sel", 0, 0, 19, 9999);
    const double plainUs = WsSelBenchMicros(3, [&] {
        std::string text;
        for (const auto& row : cells) {
            for (size_t c = 0; c < row.size(); ++c) {
                if (c)
                    text += '\t';
                // A cell without a separator is appended whole, since find then returns npos.
                text.append(row[c], 0, row[c].find(kWsSelBenchSep));
            }
            text += '\n';
        }
        benchmark::DoNotOptimize(text.data());
    });
    // Reading the cells is timed apart, because the loop above works on a grid that was already
    // read.
    const double readUs = WsSelBenchMicros(3, [&] {
        benchmark::DoNotOptimize(env.tiles->GetCells("Sel", 0, 0, 19, 9999).size());
    });
    state.counters["copy_us"] = copyUs;
    state.counters["limit_us_read_and_append"] = 4.0 * (plainUs + readUs);
}
BENCHMARK(BM_WorkSheetCopy10kRows)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WorkSheetPasteForeign10kRows(benchmark::State& state)
{
    std::printf("\n");
    WsSelBenchEnv env(10000);
    std::string text;
    // Five columns with tabs between them and CRLF after the last: the first line is 0 to 4, the
    // last ends in 49999.
    for (long r = 0; r < 10000; ++r)
        for (long c = 0; c < 5; ++c)
            text += std::to_string(r * 5 + c) + (c < 4 ? "\t" : "\r\n");
    Blocks::SheetStateDataWS& s = env.pane->State;
    for (auto _ : state) {
        // Clipboard and selection are set again for each paste, so each pass starts from the same
        // text and the same single cell.
        wsSelBenchClipboard = text;
        s.CellSelections = {{0, 1, 0, 1}};
        benchmark::DoNotOptimize(Blocks::WS_PasteSelection(s, 0));
    }
    const double pasteUs = WsSelBenchMicros(2, [&] {
        wsSelBenchClipboard = text;
        s.CellSelections = {{0, 1, 0, 1}};
        Blocks::WS_PasteSelection(s, 0);
    });
    // Limit: the same grid stored straight as typed values, then saved.
    const Blocks::CellGrid grid = Blocks::WS_TextGrid(text);
    // The text was split into a grid beforehand, so this limit holds storing and saving but no
    // parsing.
    const double plainUs = WsSelBenchMicros(2, [&] {
        env.tiles->SetCellsValue("Sel", 0, 0, grid, false);
        env.tiles->SaveTiles();
    });
    state.counters["paste_us"] = pasteUs;
    state.counters["limit_us_store_typed"] = 4.0 * plainUs;
}
BENCHMARK(BM_WorkSheetPasteForeign10kRows)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WorkSheetCutOutOfAMillionRows(benchmark::State& state)
{
    // A bare state is enough here: no sheet, pane or UI context is built.
    Blocks::SheetStateDataWS s;
    s.ColCount = 26;
    s.RowCount = 1000000;
    for (auto _ : state) {
        // Both rectangles are put back in each pass because the cut rewrites the list. The last
        // one is the dragged block, 3 by 3 cells inside the select-all.
        s.CellSelections = {{0, 1, 25, 1000000}, {4, 500000, 6, 500002}};
        s.ActiveCell = {0, 1};
        Blocks::WS_DeselectDragRect(s);
        benchmark::DoNotOptimize(s.CellSelections.size());
    }
    // Limit: one plain loop that looks at every row once.
    std::vector<long> rowFlags(1000000, 1);
    const double plainUs = WsSelBenchMicros(20, [&] {
        long sum = 0;
        for (long& flag : rowFlags) {
            sum += flag;
            // Makes the compiler produce the sum at every row, so the loop can't be folded into a
            // few wide additions.
            benchmark::DoNotOptimize(sum);
        }
    });
    // The count left by the last pass; each pass starts from the same two rectangles.
    state.counters["rectangles"] = static_cast<double>(s.CellSelections.size());
    state.counters["limit_us_pass_per_row"] = plainUs;
}
BENCHMARK(BM_WorkSheetCutOutOfAMillionRows)->Unit(benchmark::kMicrosecond);

} // namespace
