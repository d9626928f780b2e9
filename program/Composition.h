// The composition root: builds the process's objects in the shell's start-up
// order and installs every real service into the hub and into the seams the
// lower folders leave for the folders above them. main and the integration
// tests both go through it, so a test sees the services the program sees.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ch_ThreadPool;
class ServerConnect;
class GlobalGraph;

namespace AppCore {
class AppDataIO;
class ComputeManager;
class PipelineManager;
class TUI_PaneBase;
class Window;
} // namespace AppCore

namespace Blocks {
class TileCache;
} // namespace Blocks

namespace Tarvo {

class ProgramSheetServices;

class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Server connection, thread pool, data hub, command line, services and the sheet layer (a
    // blank project, the start-up path, the server-recipe boot): everything
    // before the window.
    // What the command line asks that cannot be done is reported (warning).
    void Start(int argc, const char* const* argv);
    // The window and the frame renderer with its pipelines.
    void OpenWindow();
    // The frame loop, until the user quits.
    void Run();
    // Asks the frame loop to end; safe from any thread.
    void RequestQuit();
    // The renderer waits for the GPU before it goes, then the window.
    void CloseWindow();
    // After a start that failed before the frame loop: the run status says
    // nothing was left to recover.
    void EndFailedStart();
    // Everything, in reverse start-up order; the pool's threads are joined
    // first unless an unexpected exception left the process in doubt.
    void Shutdown(bool joinPool = true);

    // The executable File > New starts with -new for a new project of its
    // own; without one (the tests' programs) File > New says it cannot.
    void SetInstanceProgram(std::string path);

    ch_ThreadPool& Pool() { return *m_pool; }
    AppCore::AppDataIO& Hub() { return *m_hub; }
    AppCore::PipelineManager* Pipelines() { return m_pipelines.get(); }
    AppCore::Window* Window() { return m_window.get(); }

private:
    // The one server connection comes first and goes last.
    std::unique_ptr<ServerConnect> m_server;
    std::unique_ptr<ch_ThreadPool> m_pool;
    std::unique_ptr<GlobalGraph> m_graph;
    std::unique_ptr<ProgramSheetServices> m_sheetServices;
    std::string m_instanceProgram;
    std::unique_ptr<AppCore::AppDataIO> m_hub;
    // The day's log as a sink of the reporting path, from the hub's start on.
    int m_logSink = 0;
    std::unique_ptr<AppCore::Window> m_window;
    std::unique_ptr<AppCore::PipelineManager> m_pipelines;
    std::unique_ptr<AppCore::ComputeManager> m_compute;
    std::thread m_calibration;
    std::atomic<bool> m_stopCalibration{false};
    // "-quitafter N": the thread that asks to quit once N frames are drawn.
    int32_t m_quitAfterFrames = 0;
    std::thread m_quitWatch;
    std::atomic<bool> m_stopQuitWatch{false};
};

// Installs the real services that do not depend on the window: the stored
// dataframe reader's hub fields and number formatting, and the worksheet set
// area's reference reading and writing. Called by Program::Start.
void InstallServices(AppCore::AppDataIO& hub);

// Hands the hub's thumbnail box, sprite sheet size and thumbnails per sheet
// to every media ingester made afterwards (the import's converter owns one).
// False when they cannot pack every thumbnail; the built-in sizes stay.
bool InstallMediaSettings(const AppCore::AppDataIO& hub);

// Fills the worksheet tile store's links to the formula library: the check
// of typed formulas, the reference rewrites after a sheet is removed or
// renamed, and the queueing of written cells for the recalculation graph.
// Called by Program::Start.
void InstallTileLinks(Blocks::TileCache& tiles);

// After this program uploads over a server table, the live sheets whose
// query selects from it run it again, one after the other. Part of
// InstallServices.
void InstallLiveSheetRereads();

// The window's panes by class name: the real ones built so far, the
// layout manager's stand-ins for the rest.
std::unique_ptr<AppCore::TUI_PaneBase> MakeProgramPane(const std::string& className, AppCore::PipelineManager* pm);

// The property pages in the overlay, the bars' colour page and pages by
// name, the charts' current colour theme and the hub's recent themes.
// Called by Program::OpenWindow after the pane links.
void InstallPropertyPages(AppCore::AppDataIO& hub);
// The Connect page after start-up and for the guided import, and the sign-in
// the server asks for; part of InstallPropertyPages.
void InstallServerPages();
// The pages the bars name that no page answers yet, as one stand-in line.
std::vector<std::string> PageStandIns();
// The data sheet pane's page links that still answer with their stand-ins,
// as one line (none when every one is installed).
std::vector<std::string> DataSheetPageStandIns();

// The stand-ins still answering in this process, one line each: the
// subsystem that is not built yet and what stands in for it.
std::vector<std::string> InstalledStandIns(const AppCore::AppDataIO& hub);

// main's body: runs the program and turns what escapes into the printed line
// and exit status of the shell.
int RunMain(int argc, char** argv);

} // namespace Tarvo
