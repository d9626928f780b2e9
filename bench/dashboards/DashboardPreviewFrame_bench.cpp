// Frame time of the real program's window at 1280 x 800 (lavapipe where there
// is no GPU) showing a dashboard of 12 live previews: two each of a data
// viewer over a 1,000,000-row data sheet, a worksheet area, a Venn diagram,
// a word cloud, a map and a bar chart, filled as "Add To Dashboard" and a
// sheet drop fill them. Beside it, measured in the same run and window: the
// frame of the same dashboard with its 12 panes empty (the chrome and the
// editor alone), the frame drawn whole every time (without the copy of the
// last picture that a frame changed in a small part only is drawn over),
// the frame drawn over a copy of the whole last picture every time (not
// into what the swap chain image still shows), the bare frame (clear and
// present alone, as many as the frames measured, drawn in blocks between
// blocks of them) and the target of 16 ms: the aims are 16 ms and 1.5 times
// the bare frame. The bare frames come in blocks because each leaves a
// cleared swap chain image behind, which the program never does between two
// of its own frames: a frame that follows one draws its whole window anew.
// The process CPU of a frame (lavapipe's rasteriser threads included) is
// printed beside that of the bare frame too: on a busy machine it swings
// much less than the wall clock. Needs an X display: run under
// xvfb-run -s "-screen 0 1280x800x24".
#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/support/BareFrame.h"
#include "bench/support/BenchProject.h"
#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/c_Window.h"
#include "charts/base/ChartSeams.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "data/values/ColumnTypes.h"
#include "pages/app/DashboardSamples.h"
#include "panes/chrome/ChartSheet.h"
#include "program/Composition.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDashPreviewFrameTargetMs = 16.0;
constexpr uint64_t kDashPreviewRows = 1000000;
constexpr int kDashPreviewWidth = 1280, kDashPreviewHeight = 800;

// A live data sheet of `rows` rows in five INT columns, stored as sparse
// files of zeros in the project's data folder.
bool AddDashPreviewDataSheet(Blocks::SheetManager& sheets, const std::string& name, uint64_t rows)
{
    Blocks::DataSConfig* config = sheets.GenDataSheet(name, "|Crosslink:Orders", name);
    if (!config)
        return false;
    fs::create_directories(sheets.DataFolder());
    WriteSparseSheetFiles(sheets.DataFolder(), name, rows);
    config->NbCols = 5;
    config->NbRows = static_cast<int64_t>(rows);
    config->ColNames.clear();
    config->ColTypes.clear();
    config->ColSizes.clear();
    for (int c = 0; c < 5; ++c) {
        config->ColNames.push_back("C" + std::to_string(c));
        config->ColTypes.push_back(TypeInt);
        config->ColSizes.push_back(4);
    }
    config->ColFormat.assign(5, {});
    return true;
}

// Splits the root into three rows and each row into four panes: 12 leaves.
std::vector<int> SplitIntoTwelve(CDR_Dashboard& editor)
{
    CLO_Dashboard& dash = *editor.Dashboard();
    editor.SplitPane(0, 2);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> leaves;
        for (int i = 1; i < static_cast<int>(dash.PaneNodes.size()); ++i)
            if (dash.PaneNodes[i].Children.empty())
                leaves.push_back(i);
        for (int leaf : leaves)
            editor.SplitPane(leaf, 4);
    }
    std::vector<int> leaves;
    for (int i = 1; i < static_cast<int>(dash.PaneNodes.size()); ++i)
        if (dash.PaneNodes[i].Children.empty())
            leaves.push_back(i);
    return leaves;
}

// One frame of the window, drawn on this (the main) thread as the frame loop draws it.
void DashPreviewFrame(AppCore::PipelineManager& pipelines)
{
    glfwPollEvents();
    pipelines.RenderPipelines();
}

// Wall and process CPU milliseconds of a frame and of the bare frame drawn after it.
struct DashPreviewTimes {
    double frameMs = 0, floorMs = 0, frameCpuMs = 0, floorCpuMs = 0;
};

// Frames measured between two blocks of bare frames, and the bare frames in a block.
constexpr int kDashPreviewBlock = 25;

// A block of bare frames; their wall milliseconds added to floorMs and CPU to floorCpuMs.
void DashPreviewBareBlock(AppCore::PipelineManager& pipelines, double& floorMs, double& floorCpuMs)
{
    for (int i = 0; i < kDashPreviewBlock; ++i)
        floorMs += bench::BareFrameMs(pipelines, &floorCpuMs);
}

// The means of frames frames (a multiple of the block), as many bare frames
// in blocks between them.
DashPreviewTimes DashPreviewMeanFrameMs(AppCore::PipelineManager& pipelines, int frames)
{
    DashPreviewTimes t;
    for (int i = 0; i < frames; ++i) {
        const double cpuStart = bench::ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        DashPreviewFrame(pipelines);
        t.frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        t.frameCpuMs += bench::ProcessCpuMs() - cpuStart;
        if ((i + 1) % kDashPreviewBlock == 0)
            DashPreviewBareBlock(pipelines, t.floorMs, t.floorCpuMs);
    }
    for (double* v : {&t.frameMs, &t.floorMs, &t.frameCpuMs, &t.floorCpuMs})
        *v /= frames;
    return t;
}

void BM_DashboardTwelvePreviewsFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display: run under xvfb-run");
        return;
    }
    tarvo::test::PrepareEnvironment();
    // The program's folder (Data, Shaders) is the bench folder's parent.
    const std::string exe = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tarvo").string();
    const char* argv[] = {exe.c_str(), "-new"};
    std::string failure;
    {
        Tarvo::Program program;
        program.Start(2, argv);
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        const std::vector<std::string> dataSheets = {"Rows1", "Rows2"};
        for (const std::string& name : dataSheets)
            if (!AddDashPreviewDataSheet(sheets, name, kDashPreviewRows))
                failure = "the data sheet " + name + " was not made";
        if (sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1) != "Dash")
            failure = "the dashboard was not made";
        tarvo::test::frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        GLFWwindow* window = program.Window() ? program.Window()->GetParameters().Window : nullptr;
        // The frame loop runs until the window is past its splash and the
        // dashboard is shown at the measured size; the frames measured are
        // then drawn here, one per iteration, without the loop's pacing.
        AppCore::ChartSheet* pane = nullptr;
        std::thread watcher([&] {
            namespace frames = tarvo::test::frames;
            if (failure.empty() && pipelines) {
                frames::WaitFor(*pipelines, [&] { return program.Hub().SplashState == 2; });
                frames::OnMain(*pipelines, [&] {
                    glfwSetWindowPos(window, 0, 0);
                    glfwSetWindowSize(window, kDashPreviewWidth, kDashPreviewHeight);
                });
                pane = frames::WaitForPane(*pipelines, [&]() -> AppCore::ChartSheet* {
                    AppCore::ChartSheet* s = AppCore::ChartSheet::GetChartSheetPtr("Dash", false);
                    return s && s->visibleSlot == 0 && s->Linked && s->sizeX > 100 && s->sizeY > 100 ? s : nullptr;
                });
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        auto* editor = pane ? dynamic_cast<CDR_Dashboard*>(pane->Drawer.get()) : nullptr;
        if (failure.empty() && (!editor || !editor->Dashboard()))
            failure = "the dashboard editor was not shown";
        std::vector<int> leaves;
        if (failure.empty()) {
            leaves = SplitIntoTwelve(*editor);
            if (leaves.size() != 12)
                failure = "the split gave " + std::to_string(leaves.size()) + " panes";
        }
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        CLO_Dashboard& dash = *editor->Dashboard();
        // The panes' frame with nothing in them.
        for (int i = 0; i < 20; ++i)
            DashPreviewFrame(*pipelines);
        const DashPreviewTimes empty = DashPreviewMeanFrameMs(*pipelines, 100);

        // Ten panes filled as "Add To Dashboard" fills the selected pane, two
        // with the 1M-row data sheets as a sheet dropped on them.
        const char* const kinds[] = {"Venn", "Word", "Geo", "Bar", "Spreadsheet"};
        for (size_t k = 0; k < 10; ++k) {
            dash.SelectedPane = leaves[k];
            Blocks::RunAddDataKind("Dash", kinds[k % 5]);
            DashPreviewFrame(*pipelines);
        }
        if (auto* link = dynamic_cast<DashboardLayoutLink*>(pane->Layout->GetSelf()))
            for (size_t k = 0; k < dataSheets.size(); ++k)
                link->ProcessTabDrop(dataSheets[k], leaves[10 + k], "DataFrame");
        Blocks::SMGR()->SelectTabName("Dash", -1);
        // Every preview made, and the first uploads done, before measuring.
        for (int i = 0; i < 60; ++i)
            DashPreviewFrame(*pipelines);
        int previews = 0;
        for (int leaf : leaves)
            if (CLO_Dashboard::PreviewData* preview = dash.GetDashPreview(leaf); preview && preview->Drawer)
                ++previews;
        AppCore::TUI_PipelineBase& renderer = *pipelines->layoutManager.GetRenderer();
        // The same frames drawn whole every time, for comparison.
        renderer.reuseUnchangedFrames = false;
        for (int i = 0; i < 5; ++i)
            DashPreviewFrame(*pipelines);
        const DashPreviewTimes whole = DashPreviewMeanFrameMs(*pipelines, 100);
        renderer.reuseUnchangedFrames = true;
        // And drawn over a copy of the whole kept picture every time.
        renderer.drawIntoShownImages = false;
        for (int i = 0; i < 5; ++i)
            DashPreviewFrame(*pipelines);
        const DashPreviewTimes copied = DashPreviewMeanFrameMs(*pipelines, 100);
        renderer.drawIntoShownImages = true;
        for (int i = 0; i < 5; ++i)
            DashPreviewFrame(*pipelines);
        renderer.recordNs = renderer.waitNs = 0;
        const uint64_t reused = renderer.framesReused, redrawn = renderer.pixelsRedrawn;
        const uint64_t inPlace = renderer.framesDrawnInPlace;
        const uint64_t submissions = renderer.submissions;
        const uint64_t skipped = renderer.coveredPixelsSkipped;
        const auto times = pipelines->frameTimes;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::ProcessCpuMs();
        double floorMs = 0, floorCpuMs = 0;
        int64_t measured = 0;
        for (auto _ : state) {
            DashPreviewFrame(*pipelines);
            if (++measured % kDashPreviewBlock == 0) {
                state.PauseTiming();
                DashPreviewBareBlock(*pipelines, floorMs, floorCpuMs);
                state.ResumeTiming();
            }
        }
        const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        const double frameMs =
            (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() - floorMs) /
            frames;
        const double frameCpuMs = (bench::ProcessCpuMs() - cpuStart - floorCpuMs) / frames;
        const double bareFrames = static_cast<double>(std::max<int64_t>(measured / kDashPreviewBlock * kDashPreviewBlock, 1));
        floorMs /= bareFrames;
        floorCpuMs /= bareFrames;
        // Where the frame goes: drawing and recording the panes, waiting for
        // their submissions, and taking and presenting the swap chain image.
        state.counters["record_ms"] = static_cast<double>(renderer.recordNs) / 1e6 / frames;
        state.counters["gpu_wait_ms"] = static_cast<double>(renderer.waitNs) / 1e6 / frames;
        state.counters["submissions"] = static_cast<double>(renderer.submissions - submissions) / frames;
        // Pixels of fills that a later opaque fill covers, left undrawn.
        state.counters["covered_px_skipped"] = static_cast<double>(renderer.coveredPixelsSkipped - skipped) / frames;
        state.counters["acquire_present_ms"] =
            static_cast<double>(pipelines->frameTimes.acquireNs - times.acquireNs + pipelines->frameTimes.presentNs -
                                times.presentNs) /
            1e6 / frames;
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        state.counters["frame_ms"] = frameMs;
        state.counters["limit_ms_target"] = kDashPreviewFrameTargetMs;
        state.counters["floor_ms"] = floorMs;
        state.counters["frame_per_floor"] = floorMs > 0 ? frameMs / floorMs : 0;
        state.counters["empty_panes_frame_ms"] = empty.frameMs;
        state.counters["empty_panes_floor_ms"] = empty.floorMs;
        state.counters["empty_panes_per_floor"] = empty.floorMs > 0 ? empty.frameMs / empty.floorMs : 0;
        // The process CPU of a frame (the rasteriser's threads included) beside
        // that of the bare frame: steadier than the wall clock on a busy machine.
        state.counters["frame_cpu_ms"] = frameCpuMs;
        state.counters["floor_cpu_ms"] = floorCpuMs;
        state.counters["cpu_per_floor"] = floorCpuMs > 0 ? frameCpuMs / floorCpuMs : 0;
        state.counters["empty_panes_cpu_ms"] = empty.frameCpuMs;
        state.counters["empty_panes_floor_cpu_ms"] = empty.floorCpuMs;
        // Frames drawn over a copy of the last picture, and the pixels each drew.
        state.counters["frames_reused"] = static_cast<double>(renderer.framesReused - reused) / frames;
        state.counters["redrawn_px"] =
            static_cast<double>(renderer.pixelsRedrawn - redrawn) / std::max<double>(1, renderer.framesReused - reused);
        // Of those, the frames drawn into the swap chain image's own last
        // picture (no copy of the whole window), and whether the images were
        // found to keep their pictures (1 yes, 0 no, -1 not known yet).
        state.counters["frames_in_place"] =
            static_cast<double>(renderer.framesDrawnInPlace - inPlace) / std::max<double>(1, renderer.framesReused - reused);
        using Keeps = AppCore::TUI_PipelineBase::ImagesKeepPictures;
        state.counters["images_keep_pictures"] = renderer.imagesKeepPictures == Keeps::Yes  ? 1
                                                 : renderer.imagesKeepPictures == Keeps::No ? 0
                                                                                            : -1;
        state.counters["copy_frame_ms"] = copied.frameMs;
        state.counters["copy_frame_cpu_ms"] = copied.frameCpuMs;
        state.counters["copy_floor_ms"] = copied.floorMs;
        state.counters["whole_frame_ms"] = whole.frameMs;
        state.counters["whole_frame_cpu_ms"] = whole.frameCpuMs;
        state.counters["whole_floor_ms"] = whole.floorMs;
        state.counters["previews"] = previews;
        state.counters["window_w"] = width;
        state.counters["window_h"] = height;
        // TARVO_BENCH_SHOT names a file for a picture of the measured window
        // (a frame of it, not the bare frame last drawn).
        if (const char* shot = std::getenv("TARVO_BENCH_SHOT")) {
            for (int i = 0; i < 3; ++i)
                DashPreviewFrame(*pipelines);
            tarvo::test::ShootProgramWindow(shot);
        }
        program.Shutdown();
    }
    tarvo::test::CleanEnvironment();
}
BENCHMARK(BM_DashboardTwelvePreviewsFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
