// The composition root: the one place that knows every subsystem, builds the
// process's objects in the shell's start-up order and installs the real side
// of each seam the lower folders leave open.
#include "program/Composition.h"


#include "app/CommandLine.h"
#include "app/HubStandIns.h"
#include "program/ChartEditorRoutes.h"
#include "app/c_LayoutManager.h"
#include "app/c_PipelineManager.h"
#include "app/QuitSignal.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartSeams.h"
#include "core/system/LogManager.h"
#include "core/basics/Report.h"
#include "core/system/ch_CmdExec.h"
#include "core/system/UsableCpus.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "pages/frame/ColorThemePages.h"
#include "dashboards/canvas/DashboardChartPairs.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/canvas/WidgetValueHelper.h"
#include "data/frames/FradSeams.h"
#include "dataframe/ops/CEvalGPU.h"
#include "dataframe/ops/CEvalSeams.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphProgram.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "dataframe/graph/DF_WidgetReaders.h"
#include "dataframe/ops/DFEval.h"
#include "dataframe/ops/RVRadixSort.h"
#include "formula/parse/Coordinate.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/parse/FormulaChecker.h"
#include "formula/parse/ReferenceAdjust.h"
#include "gpu/compute/c_COM_PipelineBase.h"
#include "gpu/compute/c_ComputeManager.h"
#include "gpu/device/ch_VulkanTools.h"
#include "import/guided/GuidedImportSeams.h"
#include "import/guided/TUI_ImportSheet.h"
#include "tools/GpuCalibration.h"
#include "client/ServerConnect.h"
#include "server/ServerInstall.h"
#include "server/ServerRecipeManager.h"
#include "media/ThumbnailPacker.h"
#include "interaction/editors/DataframeEditors.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/Block_NFD.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "interaction/grid/SheetStateBase.h"
#include "media/MediaIngester.h"
#include "pages/server/GetServerDataPage.h"
#include "panes/chrome/BottomBar.h"
#include "panes/chrome/ChromePanes.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/chrome/DashAdmin.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/datasheet/DataSheetPanes.h"
#include "panes/chrome/Divider.h"
#include "panes/worksheet/CellInput.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/Overlay.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/project/Block_LinkSel.h"
#include "data/values/FormatCode.h"
#include "sheets/tiles/ProjectPacking.h"
#include "sheets/tiles/Multi_CellChange.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/project/SheetManagerSeams.h"
#include "sheets/tiles/TileCache.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextInput.h"

#include <GLFW/glfw3.h>
#include <vulkan/vulkan.hpp>

#include <atomic>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Tarvo {

// The sheet registry's neighbours as far as they are built: messages, frame
// requests and the undo history are real; the rest still answers through the
// registry's stand-in (see sheets/project/SheetManagerSeams.h).
namespace {
// The cells known to read a widget are forgotten with the graph's nodes.
void ForgetWorksheetWidgetReaders();
// What reads the widgets of an opened project is computed again.
void ReadWidgetsAgainAfterOpen();
void KeepOpenedWidgetStarts();
} // namespace

class ProgramSheetServices : public Blocks::StandInSheetServices {
public:
    void QueueForwardFrames(int count) override
    {
        if (AppCore::PMPTR)
            AppCore::PMPTR->QueueForwardFrames(count);
    }
    void SendAppMessage(const std::string& target, const std::string& message,
                        const std::vector<std::string>& args) override
    {
        if (TPOOL)
            TPOOL->AddMsg(AppCore::AppMessage{target, message, args});
    }
    void UndoClear() override
    {
        if (AppCore::PMPTR)
            AppCore::PMPTR->undoManager.Clear();
    }
    bool HasUndoSteps() override { return AppCore::PMPTR && AppCore::PMPTR->undoManager.Size() > 0; }
    void SetFocus(int id, const std::string& name) override
    {
        if (Blocks::FocusManager* focus = Blocks::FM())
            focus->SetFocus(id, name);
    }
    void ClearMFocus() override
    {
        if (Blocks::FocusManager* focus = Blocks::FM())
            focus->ClearMFocus();
    }
    bool ClickOK(int weight) override
    {
        const Blocks::FocusManager* focus = Blocks::FM();
        return focus && focus->ClickOK(weight);
    }
    // The key event of this frame is F4 going down.
    bool F4Pressed() override
    {
        const UILib::InputStateData* input = UILib::UILibIS;
        return input && input->key == GLFW_KEY_F4 && input->keyState == UILib::UIEdgeDown;
    }
    void ResetRecalcGraph() override
    {
        DASHEVAL::DashEvalLoop::ELoop().ResetAll();
        ForgetWorksheetWidgetReaders();
    }
    bool StartNewInstance() override
    {
        return !instanceProgram.empty() && AppCore::StartProgram(instanceProgram, {instanceProgram, "-new"});
    }
    std::string instanceProgram;
    // The cell editor.
    void SyncSourcePane(int slot) override
    {
        if (Blocks::CellInput* input = Blocks::CI())
            input->SyncSourcePane(slot);
    }
    bool CellIsFocused() override { return Blocks::CI() && Blocks::CI()->CellIsFocused(); }
    bool CellIsFormula() override { return Blocks::CI() && Blocks::CI()->CellIsFormula(); }
    void ProcessCellExit() override
    {
        if (Blocks::CellInput* input = Blocks::CI())
            input->ProcessCellExit(false);
    }
    void RenameSourceSheet(const std::string& oldName, const std::string& newName) override
    {
        if (Blocks::CellInput* input = Blocks::CI())
            input->RenameSourceSheet(oldName, newName);
    }
    void SyncDividerLayouts() override { AppCore::Divider::SyncDividerLayouts(); }
    // As a worksheet pane first shown evaluates its sheet (a pane's sheet is live).
    bool EvaluateSheet(const std::string& sheet, const std::function<void(double)>& progress) override
    {
        DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
        loop.RunProgress = progress;
        struct Unset {
            DASHEVAL::DashEvalLoop& loop;
            ~Unset() { loop.RunProgress = nullptr; }
        } unset{loop};
        if (Blocks::SheetManager::EngineOpening())
            KeepOpenedWidgetStarts();
        loop.EvalSheet(sheet, true);
        return true;
    }
    void RemoveAllPPGs() override
    {
        if (Blocks::PPGManager* pages = Blocks::PPGM())
            pages->RemoveAllPPGs();
    }
    void ServerRecipeBootUp(const std::string& folder) override { Blocks::ServerRecipeManager::BootUp(folder); }
    // A dropped or command-line delimited file, and the Get Data pop-up's
    // file and folder entries (through the registry's services).
    // One asked for before the window has its pages (the command line's
    // "-import", read by the registry's start-up) waits for the window's
    // first frame: the Connect page that carries it through the sign-in
    // exists only then.
    void OpenGuidedImport(const std::string& path, int importType) override
    {
        if (!m_pagesReady) {
            m_waitingImports.emplace_back(path, importType);
            return;
        }
        AppCore::ImportSheet::OpenGuidedImport(path, importType == 1 ? AppCore::ImportSheet::ImportType::Folder
                                                                     : AppCore::ImportSheet::ImportType::File);
    }
    // The window's pages are installed: the waiting imports run in its first frame.
    void PagesReady()
    {
        m_pagesReady = true;
        std::vector<std::pair<std::string, int>> waiting;
        waiting.swap(m_waitingImports);
        for (auto& [path, type] : waiting) {
            if (TPOOL)
                TPOOL->PushMainJob([this, path = std::move(path), type = type] { OpenGuidedImport(path, type); });
        }
    }
    std::string SaveFolderDialog(const std::string& startFolder, const std::string& proposedName) override
    {
        return Blocks::DrawSaveFolderDialog(startFolder, proposedName);
    }
    std::string SaveFileDialog(const std::string& filter, const std::string& folder, const std::string& fileName) override
    {
        return Blocks::DrawSaveFileDialog(filter, folder, fileName);
    }
    std::string OpenFileDialog(const std::string& filter, const std::string& folder) override
    {
        return Blocks::DrawOpenFileDialog(filter, folder);
    }
    std::string PickFolderDialog(const std::string& folder) override { return Blocks::DrawPickFolderDialog(folder); }

    // The project's data graph.
    void GraphLoad(const std::string& path) override
    {
        if (GlobalGraph* graph = DataGraph())
            graph->LoadGraph(path);
        // Once the open is installed: its sheets are the ones WIDGET finds.
        if (TPOOL)
            TPOOL->PushMainJob([] { ReadWidgetsAgainAfterOpen(); });
    }
    void GraphSave(const std::string& path) override
    {
        if (GlobalGraph* graph = DataGraph())
            graph->SaveGraph(path);
    }
    std::optional<std::string> GraphUnsavedBytes() override
    {
        GlobalGraph* graph = DataGraph();
        return graph ? graph->TakeUnsavedBytes() : std::nullopt;
    }
    void GraphSaved(bool written) override
    {
        if (GlobalGraph* graph = DataGraph())
            graph->Saved(written);
    }
    void GraphRemoveSheet(const std::string& name) override
    {
        if (GlobalGraph* graph = DataGraph())
            graph->RemoveSheet(name);
    }
    void GraphRenameSheet(const std::string& oldName, const std::string& newName) override
    {
        if (GlobalGraph* graph = DataGraph())
            graph->RenameSheet(oldName, newName);
    }
    void GraphRebuild() override
    {
        GlobalGraph* graph = DataGraph();
        if (!graph)
            return;
        std::vector<GGNode> before = graph->Nodes;
        graph->BuildGraph();
        for (GGNode& node : graph->Nodes) {
            if (!node.IsDataframe())
                continue;
            auto old = std::find_if(before.begin(), before.end(), [&](const GGNode& b) {
                return b.IsDataframe() && b.Name == node.Name;
            });
            if (old == before.end())
                continue;
            node.EvalDirty = old->EvalDirty;
            node.EvalRes = old->EvalRes;
            node.EvalMsg = old->EvalMsg;
        }
    }
    std::vector<Blocks::GraphNodeView> GraphNodes() override
    {
        std::vector<Blocks::GraphNodeView> out;
        if (const GlobalGraph* graph = DataGraph())
            for (const GGNode& node : graph->Nodes)
                out.push_back({node.Name, node.Type, node.Children, node.Op, node.Args});
        return out;
    }

    // The tile-cache calls (TileCacheInit, TileCacheConnect, TileCacheRemoveSheet,
    // TileCacheRenameSheet) reach the registry's own tile store through the base.

private:
    bool m_pagesReady = false;
    std::vector<std::pair<std::string, int>> m_waitingImports;
};

namespace {

AppCore::ChartSheet* ChartSheetOfPane(AppCore::TUI_PaneBase* pane)
{
    return pane ? dynamic_cast<AppCore::ChartSheet*>(pane->GetSelf()) : nullptr;
}

// The sheet pane classes: worksheets, data sheets and chart sheets.
class ProgramSheetPanes : public AppCore::DataSheetPanes {
public:
    std::unique_ptr<AppCore::TUI_PaneBase> MakePane(int type) override
    {
        if (type == Blocks::SheetManager::WorkSheet)
            return std::make_unique<AppCore::WorkSheet>(AppCore::PMPTR);
        if (type == Blocks::SheetManager::ChartSheet)
            return std::make_unique<AppCore::ChartSheet>(AppCore::PMPTR);
        return DataSheetPanes::MakePane(type);
    }
    void ConfigWS(AppCore::TUI_PaneBase* pane, Blocks::WorkSConfig* config) override
    {
        if (auto* work = pane ? dynamic_cast<AppCore::WorkSheet*>(pane->GetSelf()) : nullptr)
            work->ConfigWS(config);
    }
    void ConfigHS(AppCore::TUI_PaneBase* pane, Blocks::ChartSConfig* config) override
    {
        if (AppCore::ChartSheet* chart = ChartSheetOfPane(pane))
            chart->ConfigHS(config);
    }
    std::vector<AppCore::TUI_PaneBase*> LoadedChartSheets() override
    {
        std::vector<AppCore::TUI_PaneBase*> out;
        for (AppCore::ChartSheet* pane : AppCore::ChartSheet::GetLoadedChartSheets())
            out.push_back(pane);
        return out;
    }
    void SyncDeleteSheetRefs(Blocks::ChartSConfig* config, const std::string& name) override
    {
        AppCore::ChartSheet::SyncDeleteSheetRefs(config, name);
    }
    using DataSheetPanes::SyncRenameSheetRefs;
    void SyncRenameSheetRefs(Blocks::ChartSConfig* config, const std::string& oldName,
                             const std::string& newName) override
    {
        AppCore::ChartSheet::SyncRenameSheetRefs(config, oldName, newName);
    }
    // The chart's theme becomes the application's, named after its sheet.
    void SyncCurrentColorTheme(AppCore::TUI_PaneBase* chartPane) override
    {
        if (AppCore::ChartSheet* chart = ChartSheetOfPane(chartPane))
            chart->SyncCurrentColorTheme(chart->GetSheetName());
    }
};

// The chart classes of every chart type: a type whose layout and drawer are
// not built yet gets the plain pair, which shows "<Type> Not Available".
// What the dataframe pipelines reach above them: the chart panes let go of
// the dataframe files they read; the rest is still the pipelines' stand-in.
class ProgramPipelineLinks : public ImplDF::StandInPipelineLinks {
public:
    void UnlinkCharts() override
    {
        for (AppCore::ChartSheet* pane : AppCore::ChartSheet::GetLoadedChartSheets())
            pane->UnlinkFrad();
    }
    // The sheet's pane lets go of the files the pipeline is about to delete.
    void CloseSheetTable(const std::string& sheet) override
    {
        if (AppCore::DataSheet* pane = AppCore::DataSheet::GetDataSheetPtr(sheet, false))
            pane->CloseTable();
    }
    // Its readers follow a replaced table, shown or not.
    void TableReplaced(const std::string& sheet) override { AppCore::DataSheet::AnnounceTableChange(sheet); }
    // The run log reaches the data sheet's output pane.
    void ClearOutputMessage(const std::string& sheet) override { Blocks::DataframeEditors::ClearOutputMessage(sheet); }
    void AppendOutputMessage(const std::string& sheet, const std::string& text) override
    {
        Blocks::DataframeEditors::AppendOutputMessage(sheet, text);
    }
    // WIDGET reads dashboards on the main thread only. A pipeline running
    // elsewhere hands the request over and waits a bounded time for the
    // answer; a step set up on the main thread has its answers before its
    // row workers start, so nothing here waits for a thread that waits for it.
    bool WidgetValue(const std::string& dashboard, const std::string& widget, long& outInt, double& outReal,
                     std::string& outText, int& outKind) override
    {
        if (OnMainThread())
            return WidgetValueHelper().GetWidgetValue(dashboard, widget, outInt, outReal, outText, outKind);
        if (!TPOOL)
            return false;
        struct Request {
            std::mutex lock;
            std::condition_variable done;
            bool answered = false;
            bool found = false;
            long whole = 0;
            double real = 0.0;
            std::string text;
            int kind = 0;
        };
        auto request = std::make_shared<Request>();
        TPOOL->PushMainJob([request, dashboard, widget] {
            long whole = 0;
            double real = 0.0;
            std::string text;
            int kind = 0;
            const bool found = WidgetValueHelper().GetWidgetValue(dashboard, widget, whole, real, text, kind);
            std::lock_guard<std::mutex> hold(request->lock);
            request->found = found;
            request->whole = whole;
            request->real = real;
            request->text = std::move(text);
            request->kind = kind;
            request->answered = true;
            request->done.notify_all();
        });
        AppCore::WakeMainLoop();
        std::unique_lock<std::mutex> hold(request->lock);
        if (!request->done.wait_for(hold, std::chrono::seconds(10), [&] { return request->answered; })) {
            LogManager::Global << "WIDGET(" + dashboard + ", " + widget +
                                      "): the main thread did not answer in 10 seconds";
            return false;
        }
        if (!request->found)
            return false;
        outInt = request->whole;
        outReal = request->real;
        outText = request->text;
        outKind = request->kind;
        return true;
    }
};

// What the data pop-ups reach above them: a confirmed column deletion runs
// the data sheet's own job; a new-chart entry opens its kind's editor page
// where one exists (program/ChartEditorRoutes.cpp), else the stand-in makes
// the bare chart sheet; the get-data entry opens the Get Server Data page.
class ProgramDataPopUps : public AppCore::DataSheetPopUps {
public:
    void OpenChartPage(Blocks::NewChartKind kind, const std::string& sheetName, bool horizontal) override
    {
        if (!OpenChartEditor(Blocks::NewChartType(kind), sheetName, horizontal))
            AppCore::DataSheetPopUps::OpenChartPage(kind, sheetName, horizontal);
    }
    void OpenConnectServerPage(const std::string& name, int index) override
    {
        Blocks::OpenConnectServerPPG(name, index);
    }
};

ProgramDataPopUps& InstalledDataPopUpLinks()
{
    static ProgramDataPopUps links;
    return links;
}

ProgramPipelineLinks& PipelineLinks()
{
    static ProgramPipelineLinks links;
    return links;
}

// The worksheets' WIDGET: the one recalculation graph asks the program's
// widget hook, as the pipelines do, and notes which cells read which
// dashboard. When a widget of that dashboard moves, those cells are computed
// again, with what reads them. The readers are taken out before the run and
// the cells that still read a widget note themselves again, so a cell whose
// formula no longer reads one drops out.
class WorksheetWidgetReaders {
public:
    void Note(const std::string& dashboard, const DASHEVAL::CellKey& cell)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_readers[Folded(dashboard)].insert(cell);
    }
    std::vector<DASHEVAL::CellKey> Take(const std::string& dashboard)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_readers.find(Folded(dashboard));
        if (found == m_readers.end())
            return {};
        std::vector<DASHEVAL::CellKey> cells(found->second.begin(), found->second.end());
        m_readers.erase(found);
        return cells;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_readers.clear();
        m_values.clear();
        m_startsKept = false;
        m_startDashboards.clear();
    }
    // The dashboards whose widgets' start values an open kept before its
    // evaluation, once; false when it kept none yet.
    bool StartsKept()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_startsKept;
    }
    void KeptStarts(std::vector<std::string> dashboards)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_startsKept = true;
        m_startDashboards = std::move(dashboards);
    }
    std::optional<std::vector<std::string>> TakeStartDashboards()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_startsKept)
            return std::nullopt;
        m_startsKept = false;
        return std::exchange(m_startDashboards, {});
    }

    // The value a widget gave when last read on the main thread, kept until
    // the widget moves: a recalculation on another thread (after rows or
    // columns move) answers from it, and waits for the main thread only for
    // a widget never read there, so it never waits for a main thread that
    // is itself waiting for that recalculation.
    struct Value {
        long whole = 0;
        double real = 0.0;
        std::string text;
        int kind = 0;
    };
    void Keep(const std::string& dashboard, const std::string& widget, const Value& value)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_values[Folded(dashboard) + '\n' + widget] = value;
    }
    bool Kept(const std::string& dashboard, const std::string& widget, Value& out)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_values.find(Folded(dashboard) + '\n' + widget);
        if (found == m_values.end())
            return false;
        out = found->second;
        return true;
    }
    void Moved(const std::string& dashboard, const std::string& widget)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_values.erase(Folded(dashboard) + '\n' + widget);
    }

private:
    // Sheet names are found whatever their case.
    static std::string Folded(std::string name)
    {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    }
    std::mutex m_lock;
    std::unordered_map<std::string, std::unordered_set<DASHEVAL::CellKey, DASHEVAL::CellKeyHash>> m_readers;
    std::unordered_map<std::string, Value> m_values;
    bool m_startsKept = false;
    std::vector<std::string> m_startDashboards;
};

WorksheetWidgetReaders& WidgetReaders()
{
    static WorksheetWidgetReaders readers;
    return readers;
}

ImplDF::WidgetReaderRuns& WidgetNodeRuns();

// The moves of a project that is closed run nothing in the next one.
void ForgetWorksheetWidgetReaders()
{
    WidgetReaders().Clear();
    WidgetCard::ForgetNotedValues();
    WidgetNodeRuns().Drop();
    if (GlobalGraph* graph = DataGraph())
        graph->DropPipelineRuns();
}

std::atomic<uint64_t>& WidgetNodeJob();
void RunWidgetNodesSoon(std::chrono::steady_clock::time_point since, bool wait);
void ReadWidgetAgain(const std::string& dashboard);

void InstallWorksheetWidgets()
{
    DASHEVAL::DashEvalLoop& graph = DASHEVAL::DashEvalLoop::ELoop();
    graph.evaluator.WidgetFunc = [&graph](const std::string& dashboard, const std::string& widget, long& outInt,
                                          double& outReal, std::string& outText, int& outKind) {
        const int node = graph.evaluator.dagNode;
        WorksheetWidgetReaders& readers = WidgetReaders();
        if (node >= 0 && !DASHEVAL::DashEvalLoop::IsSlot(node))
            readers.Note(dashboard, graph.NodeKey(node));
        WorksheetWidgetReaders::Value value;
        const bool main = OnMainThread();
        if (main || !readers.Kept(dashboard, widget, value)) {
            if (!PipelineLinks().WidgetValue(dashboard, widget, value.whole, value.real, value.text, value.kind))
                return false;
            if (main)
                readers.Keep(dashboard, widget, value);
        }
        outInt = value.whole;
        outReal = value.real;
        outText = value.text;
        outKind = value.kind;
        return true;
    };
    // A widget moves on the main thread, where the worksheet panes run their
    // edits' recalculations too. The data sheets whose steps read it run
    // after the frame, outside the dashboard's draw.
    // A program starts with no pane's value noted (another program of this
    // process, a test's, may have noted its own).
    WidgetCard::ForgetNotedValues();
    WidgetCard::links.valueMoved = [](const std::string& dashboard, const std::string& pane) {
        WidgetReaders().Moved(dashboard, pane);
        ReadWidgetAgain(dashboard);
    };
}

// Main thread: the data sheets and the worksheet cells that read a widget of
// the dashboard are computed again from its values now.
void ReadWidgetAgain(const std::string& dashboard)
{
    WidgetNodeRuns().Moved(dashboard);
    if (WidgetNodeJob().load() == 0)
        RunWidgetNodesSoon(std::chrono::steady_clock::now(), false);
    const std::vector<DASHEVAL::CellKey> cells = WidgetReaders().Take(dashboard);
    if (cells.empty())
        return;
    DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
    loop.SetupEval("", true);
    loop.AddToEvalList({cells.begin(), cells.end()}, true);
    loop.RunEval();
}

// The widgets' start values, by dashboard, of the dashboards' files named.
// Any thread: the files alone are read.
std::vector<std::pair<std::string, std::vector<std::pair<std::string, WidgetValueHelper::Result>>>>
WidgetStarts(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, WidgetValueHelper::Result>>>> starts;
    for (const auto& [dashboard, file] : files)
        if (auto values = WidgetValueHelper::StartValues(file); !values.empty())
            starts.emplace_back(dashboard, std::move(values));
    return starts;
}

// On the thread where an open evaluates the opened worksheets, before the
// first of them: the values the opened project's widgets start on (those
// their dashboard files hold, as their faces show them once drawn) are
// kept as the answers of WIDGET there, so the open's one evaluation
// computes the cells from what the faces will show. Once per open.
void KeepOpenedWidgetStarts()
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    WorksheetWidgetReaders& readers = WidgetReaders();
    if (!sheets || readers.StartsKept())
        return;
    std::vector<std::string> dashboards;
    for (const auto& [dashboard, values] : WidgetStarts(sheets->EngineDashboardFiles())) {
        for (const auto& [widget, start] : values)
            readers.Keep(dashboard, widget,
                         WorksheetWidgetReaders::Value{static_cast<long>(start.Whole), start.Real, start.Text, start.Type});
        dashboards.push_back(dashboard);
    }
    readers.KeptStarts(std::move(dashboards));
}

// Main thread: the data sheets whose steps read a widget of these
// dashboards run from the widgets' values now.
void RunWidgetNodesOf(const std::vector<std::string>& dashboards)
{
    for (const std::string& dashboard : dashboards)
        WidgetNodeRuns().Moved(dashboard);
    if (!dashboards.empty() && WidgetNodeJob().load() == 0)
        RunWidgetNodesSoon(std::chrono::steady_clock::now(), false);
}

// Main thread, once an opened project is installed. The open computed its
// cells from its widgets' start values; the node results the project saved
// were computed from the values of their last run, so the data sheets
// reading a widget run once from the start values, and the cards over them
// follow as each run installs. The dashboards are those the open found;
// when it evaluated no worksheet their files are read on a worker, which
// then evaluates the worksheets.
void ReadWidgetsAgainAfterOpen()
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return;
    if (std::optional<std::vector<std::string>> found = WidgetReaders().TakeStartDashboards())
        return RunWidgetNodesOf(*found);
    if (!TPOOL)
        return;
    // An open that evaluated no worksheet (one of the calling thread): the
    // start values are kept and the worksheets evaluated here, once, as the
    // open's worker would have.
    std::vector<std::string> worksheets;
    for (const Blocks::WorkSConfig* config : sheets->WorkSheets)
        if (config)
            worksheets.push_back(config->Name);
    const std::filesystem::path project = sheets->ProjectPath();
    try {
        (void)TPOOL->PushJob([files = sheets->EngineDashboardFiles(), worksheets, project] {
            std::vector<std::string> dashboards;
            for (auto& [dashboard, values] : WidgetStarts(files)) {
                for (const auto& [widget, start] : values)
                    WidgetReaders().Keep(dashboard, widget,
                                         WorksheetWidgetReaders::Value{static_cast<long>(start.Whole), start.Real,
                                                                       start.Text, start.Type});
                dashboards.push_back(dashboard);
            }
            if (dashboards.empty() || !TPOOL)
                return;
            try {
                for (const std::string& sheet : worksheets)
                    DASHEVAL::DashEvalLoop::ELoop().EvalSheet(sheet, true);
            } catch (const std::exception& failure) {
                Report::Warning(std::string("The cells reading a widget were not computed: ") + failure.what());
            }
            // A project opened meanwhile has its own open's reading.
            TPOOL->PushMainJob([dashboards, project] {
                if (Blocks::SMGR() && Blocks::SMGR()->ProjectPath() == project)
                    RunWidgetNodesOf(dashboards);
            });
            AppCore::WakeMainLoop();
        });
    } catch (const std::exception&) {
        // A stopping pool runs nothing more.
    }
}

ImplDF::WidgetReaderRuns& WidgetNodeRuns()
{
    static ImplDF::WidgetReaderRuns runs;
    return runs;
}

// The number of the run of the widget readers waiting to be carried out, 0
// for none. A job the pool drops unrun (a stopping pool) gives its number
// back as it goes, so the next move asks for a run again.
std::atomic<uint64_t>& WidgetNodeJob()
{
    static std::atomic<uint64_t> waiting{0};
    return waiting;
}

// Main thread: the data sheets reading the moved widgets run once the graph
// is free; the graph's own runs under way are followed by one more run. A
// live sheet's evaluation holds the graph until its reply or its time-out,
// so the wait is bounded by that time-out, then the user is told.
void RunWidgetNodes(std::chrono::steady_clock::time_point since)
{
    GlobalGraph* graph = DataGraph();
    ImplDF::WidgetReaderRuns& runs = WidgetNodeRuns();
    if (!graph || !runs.Due()) {
        runs.Drop();
        return;
    }
    if (runs.RunDue(*graph))
        return;
    if (std::chrono::steady_clock::now() - since < graph->ReplyTimeout + std::chrono::seconds(5))
        return RunWidgetNodesSoon(since, true);
    std::string sheets;
    for (const std::string& sheet : runs.DueSheets(*graph))
        sheets += (sheets.empty() ? "" : ", ") + sheet;
    runs.Drop();
    if (!sheets.empty())
        Report::Warning("Not run again after the widget moved, the data graph stayed busy: " + sheets +
                        "; run these sheets again to see the widget's value");
}

void RunWidgetNodesSoon(std::chrono::steady_clock::time_point since, bool wait)
{
    if (!TPOOL) {
        WidgetNodeRuns().Drop();
        return;
    }
    static std::atomic<uint64_t> numbers{0};
    const uint64_t job = ++numbers;
    WidgetNodeJob() = job;
    std::shared_ptr<void> held(nullptr, [job](void*) {
        uint64_t mine = job;
        WidgetNodeJob().compare_exchange_strong(mine, 0);
    });
    const auto post = [since, held] {
        TPOOL->PushMainJob([since, held] { RunWidgetNodes(since); });
        AppCore::WakeMainLoop();
    };
    if (!wait)
        return post();
    try {
        (void)TPOOL->PushJob([post] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (TPOOL)
                post();
        });
    } catch (const std::exception&) {
        // A stopping pool runs nothing more.
        WidgetNodeRuns().Drop();
    }
}

ProgramSheetPanes& SheetPanes()
{
    static ProgramSheetPanes panes;
    return panes;
}

// A cell command's selection written back into the pane of its sheet.
void RefreshCommandPane(Blocks::CellCommandSelection& selection)
{
    AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(selection.sheet, false);
    if (!pane)
        return;
    Blocks::SheetStateDataWS& state = pane->State;
    if (selection.reloadTiles) {
        state.TilesDirty = true;
        state.Merges.assign(selection.mergeList.begin(), selection.mergeList.end());
    }
    state.Redraw = true;
    Blocks::WS_SetActiveCell(state.ActiveCell, state);
}

// The recipe registry's category thumbnails packed by the media packer.
class ProgramRecipeThumbnails : public Blocks::RecipeThumbnailLink {
public:
    bool ReadImages(const std::string& path) override { return packer.ReadImages(path); }
    bool GetSpriteByName(const std::string& key, std::string& sheet, int32_t& x, int32_t& y, int32_t& w,
                         int32_t& h) override
    {
        return packer.GetSpriteByName(key, sheet, x, y, w, h);
    }
    void PackImages(const std::vector<std::string>& paths, const std::string& folder,
                    const std::string& base) override
    {
        try {
            packer.PackImages(paths, folder, base, {});
        } catch (const std::exception& failure) {
            // The categories fall back to their images themselves.
            Report::Warning(std::string("Server recipes: thumbnails not packed: ") + failure.what());
        }
    }

private:
    Blocks::ThumbnailPacker packer;
};

ProgramRecipeThumbnails& RecipeThumbnails()
{
    static ProgramRecipeThumbnails thumbnails;
    return thumbnails;
}

FradHubFields HubFieldsFromProgram()
{
    FradHubFields fields;
    if (AppCore::ADIO) {
        fields.MappedFiles = AppCore::ADIO->UseMemoryMap;
        fields.ProjectTempFolder = AppCore::ADIO->ProjectTempFolder.string();
    }
    if (const Blocks::SheetManager* sheets = Blocks::SMGR())
        fields.DataframeFolder = sheets->DataFolder().string();
    return fields;
}

// FormatCode rewrites its state on every call, so each thread keeps its own.
void FormatThroughCode(const std::string& value, const std::string& code, std::string& out, int& colour,
                       bool& colourSet, bool& applied)
{
    thread_local FormatCode formatter;
    formatter.ApplyFormat(value, code, out, colour, colourSet, applied);
}

std::optional<std::array<int64_t, 4>> ReadSetAreaReference(const std::string& text)
{
    Blocks::Coordinate reference;
    reference.Set(text);
    if (reference.IsCoord())
        return std::array<int64_t, 4>{reference.col0, reference.row0, reference.col0, reference.row0};
    if (reference.IsValidRange())
        return std::array<int64_t, 4>{reference.col0, reference.row0, reference.col1, reference.row1};
    return std::nullopt;
}

std::string WriteSetAreaReference(const std::string& sheet, int64_t col0, int64_t col1, int64_t row0, int64_t row1)
{
    return Blocks::Coordinate(sheet, col0, col1, row0, row1).GetA1String({"", "", "", ""});
}

// The cell editor's check of typed formulas: the syntax, and every sheet a
// reference names must exist.
bool CheckTypedFormula(const std::string& formula)
{
    thread_local FormulaChecker checker;
    std::string message;
    return checker.Parse(formula, message, &Blocks::CellInput::EvalFormulaValidation);
}

// The one cell editor of the process.
Blocks::CellInput& ProgramCellInput()
{
    static Blocks::CellInput input;
    return input;
}

// The one editor of the property pages' typed fields.
Blocks::ChartInput& ProgramChartInput()
{
    static Blocks::ChartInput input;
    return input;
}

// The reference rewrites keep a parser per thread.
Blocks::ReferenceAdjust& Adjuster()
{
    thread_local Blocks::ReferenceAdjust adjust;
    return adjust;
}

// A live sheet's downloaded assets: the project's temp folder, then the
// source table of the column and the sheet's stored column, one folder
// level each.
std::string LiveAssetFolderOfProgram(const std::string& sheet, long column)
{
    if (!AppCore::ADIO || AppCore::ADIO->ProjectTempFolder.empty())
        return {};
    const std::string folder = AppCore::ADIO->ProjectTempFolder.generic_string();
    const GlobalGraph* graph = DataGraph();
    if (!graph)
        return folder;
    const auto [node, source] = graph->GetRootParent(sheet, column);
    std::string alias, database, table;
    if (node < 0 || source < 0 || !graph->GetDBInfo(node, alias, database, table))
        return folder;
    // Whatever the table's name holds, it stays one level below the temp folder.
    std::replace(table.begin(), table.end(), '/', '_');
    std::replace(table.begin(), table.end(), '\\', '_');
    if (table.empty() || table == "." || table == "..")
        table = "_" + table;
    return folder + "/" + table + "/" + std::to_string(column);
}

// True while a chart or dashboard pane holds an edit of the user's its file
// does not have yet. A write the pane owes only for what follows the window
// (the start's dashboard fitting its view to the window's size, late on a
// busy machine) holds nothing of the user's.
bool ChartPaneHoldsAnEdit()
{
    for (AppCore::ChartSheet* pane : AppCore::ChartSheet::GetLoadedChartSheets())
        if (pane && pane->Layout && pane->Layout->UserModified)
            return true;
    return false;
}

// Set once the signal's quit has taken all its steps, and while it waits
// for a pack to write its archive (of a project never saved, its only copy).
std::atomic<bool> signalQuitEnded{false};
std::atomic<bool> signalQuitWaitsForPack{false};

// The watchdog's last step: the packing is waited for; otherwise, when the
// quit's steps did not all run, the run status says the project was not
// closed, so the next start offers it again, as after a lost display.
bool KeepRecoveryOnWatchdog(int)
{
    // Once the archive is whole the quit's own steps get a grace of their
    // own, however late in the last one the pack ended.
    static std::atomic<bool> waitedForPack{false};
    const Blocks::SheetManager* sheets = Blocks::SMGR();
    if (signalQuitWaitsForPack.load() || (sheets && sheets->PackRunning())) {
        waitedForPack = true;
        return false;
    }
    if (waitedForPack.exchange(false))
        return false;
    if (!signalQuitEnded.load() && AppCore::ADIO && AppCore::ADIO->Project)
        AppCore::ADIO->WriteStatFile(1);
    return true;
}

// The exit question, unless the project was saved into its archive and
// holds nothing since: then the window closes as the question's "Save"
// would have ended it.
void AskBeforeClosing(AppCore::WindowBase& window)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (window.closeState == 1 && sheets && sheets->SavedAndUnchanged()) {
        window.closeState = 3;
        Blocks::ExitPopUp::ShutDown(window);
        return;
    }
    Blocks::ExitPopUp::Open(window);
}

// Closing the window asks the exit question once a pack under way has
// written its archive: the question's answers let go of the project, which
// would cut the archive off.
void OpenExitQuestionAfterPack(AppCore::WindowBase& window)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets || !sheets->PackRunning()) {
        AskBeforeClosing(window);
        return;
    }
    sheets->AfterPack([] {
        if (AppCore::WindowBase* running = AppCore::PMPTR)
            AskBeforeClosing(*running);
    });
}

// A quit signal ends the program as the exit dialog's quit does, keeping the
// project where it is: nothing is discarded without the user's answer. The
// run's temporary project as the start made it holds nothing to keep and
// goes as "Don't Save" takes it; one with the user's work stays, and the
// next start offers it as after a crash.
void QuitOnSignal(AppCore::WindowBase& window, int signal)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    auto* interaction = hub ? dynamic_cast<Blocks::InteractionLayer*>(hub->Pages.get()) : nullptr;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    const auto waitForPack = [sheets] {
        Report::Info("The project is being packed: Tarvo ends once it is written");
        signalQuitWaitsForPack = true;
        if (sheets)
            Blocks::SetQuitWaitsForPack(sheets->LastPackage().filename().string());
    };
    if (interaction && interaction->Exit.waitingForPack) {
        waitForPack();
        // The question's Save ends the program once its archive is whole.
        // One that fails (refused, or the disk full) would put the question
        // back: the signal's quit goes on instead, keeping the project where
        // it is for the next start.
        if (sheets)
            sheets->AfterPack([signal] {
                const Blocks::SheetManager* packed = Blocks::SMGR();
                AppCore::AppDataIO* now = AppCore::ADIO;
                auto* layer = now ? dynamic_cast<Blocks::InteractionLayer*>(now->Pages.get()) : nullptr;
                AppCore::WindowBase* running = AppCore::PMPTR;
                if (!packed || packed->LastPackSucceeded.load() || !layer || !running)
                    return;
                layer->Exit.waitingForPack = false;
                signalQuitWaitsForPack = false;
                Blocks::SetQuitWaitsForPack("");
                QuitOnSignal(*running, signal);
            });
        return;
    }
    // A pack under way (File > Save) is the save the user asked for: the
    // quit's steps wait for its archive, as the exit question's Save does.
    if (sheets && sheets->PackRunning()) {
        waitForPack();
        window.SetPoll("QuitWaitsForPack", true);
        // The window the loop runs then, not a reference kept meanwhile.
        sheets->AfterPack([signal] {
            signalQuitWaitsForPack = false;
            Blocks::SetQuitWaitsForPack("");
            if (AppCore::WindowBase* running = AppCore::PMPTR) {
                running->SetPoll("QuitWaitsForPack", false);
                QuitOnSignal(*running, signal);
            }
        });
        return;
    }
    const bool temporary = sheets && sheets->IsTempProject();
    if (temporary && interaction && !ChartPaneHoldsAnEdit() && sheets->TempProjectIsBlank()) {
        interaction->Exit.Answer(window, Blocks::ExitPopUp::DontSave);
        // Its run status says closed: the watchdog leaves it so.
        signalQuitEnded = true;
        return;
    }
    if (hub && hub->Project && hub->Project->HasUnsavedChanges())
        Report::Warning(std::string("Ending on signal ") + strsignal(signal) +
                        " with unsaved changes: the project stays in " + hub->Project->ProjectFolder() +
                        " and the next start offers to recover it");
    // While a project opens the open one is let go already (its panes
    // saved); the open stops when the quit lets go of the project.
    if (temporary && !sheets->OpenInProgress())
        sheets->SaveProjectToDisk();
    // Work the user has not saved stays where it is, whatever the last save
    // did (a pack that failed on a read-only archive leaves the edits in the
    // folder beside it only): the next start offers it.
    const std::string folder = hub && hub->Project ? hub->Project->ProjectFolder() : std::string();
    const bool unsaved = hub && hub->Project && hub->Project->HasUnsavedChanges();
    const bool unpacked = sheets && !temporary && sheets->SavedCopyIsArchive();
    window.closeState = 4;
    Blocks::ExitPopUp::ShutDown(window);
    // The shut-down removes a working folder its archive holds whole; one
    // left holds what the archive lacks. Not closed, with a project never
    // saved by the user: the next start offers to recover it, and a folder
    // unpacked from an archive and edited since, as the folder it is.
    std::error_code ec;
    const bool left = !folder.empty() && std::filesystem::exists(folder, ec);
    if (temporary && hub && left)
        hub->WriteStatFile(1);
    else if (unsaved && left && hub)
        hub->WriteStatOfProjectLeft(folder);
    else if (unpacked && left && hub)
        hub->WriteStatOfProjectLeft(folder, false);
    signalQuitEnded = true;
}

} // namespace

void InstallTileLinks(Blocks::TileCache& tiles)
{
    tiles.Links.CheckFormula = &CheckTypedFormula;
    tiles.Links.SheetLinkDelete = [](const std::string& cell, const std::string& sheet) {
        return Adjuster().SheetLinkDelete(cell, sheet);
    };
    tiles.Links.SheetLinkRename = [](const std::string& cell, const std::string& oldName, const std::string& newName) {
        return Adjuster().SheetLinkRename(cell, oldName, newName);
    };
    // Written cells leave the dependency map and wait, with what reads them,
    // for the writer's next run of the one recalculation graph.
    tiles.Links.RemoveFromCoordMap = [](const std::string& sheet, int64_t column, int64_t row) {
        DASHEVAL::DashEvalLoop::ELoop().RemoveFromCoordMap(DASHEVAL::CellKey{sheet, column, row});
    };
    tiles.Links.AddToEval = [](const std::string& sheet, int64_t column, int64_t row) {
        DASHEVAL::DashEvalLoop::ELoop().AddToEval(DASHEVAL::CellKey{sheet, column, row});
    };
    tiles.Links.AddDepToEval = [](const std::string& sheet, int64_t col0, int64_t row0, int64_t col1, int64_t row1) {
        DASHEVAL::DashEvalLoop::ELoop().AddDepToEval(sheet, col0, row0, col1, row1);
    };
    // Inserted and deleted rows and columns renumber the references into the
    // changed sheet; the graph then follows the sheet changes and recomputes.
    tiles.Links.AdjustCell = [](const std::string& cell, const std::string& changedSheet, int axis,
                                const std::vector<int64_t>& oldToNew, const std::vector<Blocks::Span>& deleted,
                                const std::string& cellSheet) {
        const Blocks::ReferenceAdjust::AdjustData change{changedSheet, axis, oldToNew, deleted};
        return Adjuster().AdjustCellA1(cell, change, cellSheet);
    };
    tiles.Links.SetupEval = [](const std::string& sheet, bool live) {
        DASHEVAL::DashEvalLoop::ELoop().SetupEval(sheet, live);
    };
    tiles.Links.RunEval = [] { DASHEVAL::DashEvalLoop::ELoop().RunEval(); };
    tiles.Links.SyncDeleteSheet = [](const std::string& sheet) { DASHEVAL::DashEvalLoop::ELoop().SyncDeleteSheet(sheet); };
    tiles.Links.SyncRenameSheet = [](const std::string& oldName, const std::string& newName) {
        DASHEVAL::DashEvalLoop::ELoop().SyncRenameSheet(oldName, newName);
    };
    tiles.Links.SyncAfterDeleteOrInsert = [](const std::string& sheet, int axis, const std::vector<Blocks::Span>& spans,
                                             const std::vector<int64_t>& oldToNew) {
        std::vector<std::array<long, 2>> bounds;
        for (const auto& [first, last] : spans)
            bounds.push_back({first, last});
        DASHEVAL::DashEvalLoop::ELoop().SyncAfterDeleteOrInsert(sheet, axis, bounds,
                                                                std::vector<long>(oldToNew.begin(), oldToNew.end()));
    };
}

bool InstallMediaSettings(const AppCore::AppDataIO& hub)
{
    Blocks::MediaSettings media;
    if (hub.ThumbSize.size() < 2 || hub.SpriteSheetSize.size() < 2)
        return false;
    media.thumbnailBox[0] = hub.ThumbSize[0];
    media.thumbnailBox[1] = hub.ThumbSize[1];
    media.spriteSheetSize[0] = hub.SpriteSheetSize[0];
    media.spriteSheetSize[1] = hub.SpriteSheetSize[1];
    media.spritesPerSheet = hub.SpritesPerSheet;
    // Sizes that would leave thumbnails unpacked keep the built-in ones.
    if (!Blocks::MediaIngester::InstallSettings(media)) {
        Report::Warning("Media settings refused: thumbnails keep 150 x 60 on 500 x 500 sheets of 24");
        return false;
    }
    return true;
}

void InstallServices(AppCore::AppDataIO& hub)
{
    FradSeams::SetHubReader(&HubFieldsFromProgram);
    FradSeams::SetCellFormatter(&FormatThroughCode);
    Blocks::WorkSConfig::ReadReference = &ReadSetAreaReference;
    Blocks::WorkSConfig::WriteReference = &WriteSetAreaReference;
    AppCore::GpuHub().MemoryMappedFiles = hub.UseMemoryMap;
    Blocks::ServerRecipeManager::SetThumbnails(&RecipeThumbnails());
    InstallMediaSettings(hub);
    // Compute shaders and pipeline caches lie below the program's own folder;
    // an installed program's folder is not the user's to write, so its caches
    // go to the user's version folder.
    AppCore::SetComputeAppFolder(hub.AppFolder);
    if (hub.AppFolder != hub.ExePath.parent_path())
        AppCore::SetComputeCacheFolder(hub.VersionFolder / "Cache");
    // The recalculation tells the worksheet panes what it wrote; cell
    // commands refresh the pane of their sheet.
    DASHEVAL::DashEvalLoop::ELoop().announce = [](const std::vector<Blocks::Coordinate>& cells) {
        AppCore::WorkSheet::BroadcastEvalUpdate(cells);
        AppCore::ChartSheet::BroadcastEvalUpdate(cells);
    };
    ImplDF::InstallPipelineLinks(&PipelineLinks());
    InstallWorksheetWidgets();
    InstallLiveSheetRereads();
    // A chart's sources, which dashboards and publishing ask for, come from
    // the layout of its sheet's pane.
    // Dashboard sheets open in the dashboard editor.
    static DashboardChartPairs dashboardPairs;
    InstallChartPairs(&dashboardPairs);
    InstallChartSheetLayouts([](Blocks::ChartSConfig* config) -> CLO_Base* {
        AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(config, true);
        return pane ? pane->Layout.get() : nullptr;
    });
    Blocks::CellCommandPaneLink().SetActiveCell = &RefreshCommandPane;
    Blocks::CellCommandPaneLink().ExitCellEditing = [] {
        if (Blocks::CellInput* input = Blocks::CI())
            input->ExitFocus(true);
    };
    Blocks::CellCommandPaneLink().ClearActiveTexts = [] {
        if (AppCore::ADIO)
            AppCore::ADIO->ClearActiveData();
    };
    Blocks::SetCI(&ProgramCellInput());
    hub.CellHooks = &ProgramCellInput();
    // The chart input: the sheets ask it whether their arrow keys move a link
    // it is writing, and it reads the shown worksheets' link rectangles.
    Blocks::SetCHI(&ProgramChartInput());
    AppCore::SheetStateBase::links.chartIsFocused = [] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); };
    AppCore::SheetStateBase::links.chartArrowFocused = [] { return Blocks::CHI() && Blocks::CHI()->ArrowFocused(); };
    Blocks::ChartInput::links.worksheetRecord = [](AppCore::TUI_PaneBase* pane) -> Blocks::SheetStateDataWS* {
        auto* work = pane ? dynamic_cast<AppCore::WorkSheet*>(pane->GetSelf()) : nullptr;
        return work ? &work->State : nullptr;
    };
    // The data sheets' code and output bars: found by the pipelines' log
    // jobs, the undo history and the code look-ups by sheet name.
    AppCore::InstallDataSheetEditorLinks();
    // The button bar's "Export CSV" asks for the file and writes the sheet.
    AppCore::Chrome().exportCsv = &AppCore::DataSheet::ExportToCsv;
    // The button bar offers "Animate" on a chart whose layout runs over time
    // or can be animated without time values.
    AppCore::Chrome().chartAnimates = [](AppCore::TUI_PaneBase* pane) {
        const auto* chart = dynamic_cast<AppCore::ChartSheet*>(pane);
        return chart && chart->Layout &&
               (chart->Layout->Details.Animation.HasTimeSeries || chart->Layout->Animatable);
    };
    // The user-table pane: the bars' rights byte, "APPLY", "CLOSE" and "Cancel".
    AppCore::Chrome().tableRights = &AppCore::DashAdmin::TableRights;
    AppCore::Chrome().applyEditTable = &AppCore::DashAdmin::ApplyEditTable;
    AppCore::Chrome().closeEditTable = &AppCore::DashAdmin::CloseEditTable;
    // The data sheets' link drags and link keys record in the one link state.
    AppCore::SheetStateBase::links.setLinkDrag = [](bool on, const std::string& sheet) {
        Blocks::LinkState::Global.SetLinkDrag(on, sheet);
    };
    AppCore::SheetStateBase::links.setLinkMode = [](bool on, const std::string& sheet) {
        Blocks::LinkState::Global.SetLinkMode(on, sheet);
    };
    AppCore::SheetStateBase::links.linkSheet = [] { return Blocks::LinkState::Global.LinkSheet; };
    // The cell editor, for the data sheets' link keys and presses while a formula is typed.
    AppCore::SheetStateBase::links.cellIsFocused = [] { return Blocks::CI() && Blocks::CI()->CellIsFocused(); };
    AppCore::SheetStateBase::links.cellIsFormula = [] { return Blocks::CI() && Blocks::CI()->CellIsFormula(); };
    AppCore::SheetStateBase::links.cellArrowFocused = [] { return Blocks::CI() && Blocks::CI()->ArrowFocused(); };
    AppCore::SheetStateBase::links.processCellExit = [](bool scrollBack) {
        return !Blocks::CI() || Blocks::CI()->ProcessCellExit(scrollBack);
    };
}

std::vector<std::string> InstalledStandIns(const AppCore::AppDataIO& hub)
{
    std::vector<std::string> out;
    if (dynamic_cast<const AppCore::StandInProject*>(hub.Project))
        out.push_back("sheet registry: the hub's project is a stand-in folder and unsaved flag");
    if (!hub.Pages)
        out.push_back("focus manager and property pages: not installed, no focus and no pages");
    if (dynamic_cast<const AppCore::StandInFrameHooks*>(hub.CellHooks))
        out.push_back("cell input: its per-frame hooks do nothing");
    if (FradSeams::HubReaderIsStandIn())
        out.push_back("data hub: the stored dataframe reader sees no dataframe folder");
    if (FradSeams::CellFormatterIsStandIn())
        out.push_back("number format codes: stored dataframe cells render General only");
    if (FradSeams::PaneReaderIsStandIn())
        out.push_back("data sheet pane: the stored dataframe reader never finds an open pane's reader");
    if (!Blocks::WorkSConfig::ReadReference || !Blocks::WorkSConfig::WriteReference)
        out.push_back("formula references: worksheet set areas are neither read nor written");
    if (Blocks::TileCache* tiles = Blocks::TCACHE()) {
        if (!tiles->Links.CheckFormula)
            out.push_back("formula checker: typed entry takes every formula unchecked");
        if (!tiles->Links.AddToEval || !tiles->Links.AddDepToEval || !tiles->Links.RemoveFromCoordMap ||
            !tiles->Links.SyncDeleteSheet || !tiles->Links.SyncRenameSheet || !tiles->Links.SyncAfterDeleteOrInsert ||
            !tiles->Links.SetupEval || !tiles->Links.RunEval)
            out.push_back("recalculation graph: cells written through the tile store are not queued for "
                          "recalculation");
        if (!tiles->Links.AdjustCell)
            out.push_back("formula references: inserted and deleted rows and columns leave references as they were");
    }
    if (!Blocks::CellCommandPaneLink().SetActiveCell)
        out.push_back("worksheet selection: cell commands do not refresh the active cell");
    if (!Blocks::CellCommandPaneLink().ExitCellEditing)
        out.push_back("cell input: cell commands do not close the cell editor");
    if (!Blocks::CellCommandPaneLink().ClearActiveTexts)
        out.push_back("cell input: cell commands leave the active cell's texts as they were");
    if (!DASHEVAL::DashEvalLoop::ELoop().announce)
        out.push_back("worksheet panes: the cells a recalculation wrote are announced to no pane");
    if (!WidgetCard::links.valueMoved)
        out.push_back("dashboard widgets: worksheet cells reading WIDGET are not computed again when the widget moves");
    if (Blocks::ServerRecipeManager::ThumbnailsAreStandIn())
        out.push_back("media thumbnails: server recipe categories show their thumbnail images unpacked");
    if (ImplDF::PipelineLinksAreStandIn())
        out.push_back("data sheet pane, chart panes and dashboard widgets as the dataframe pipelines "
                      "reach them: run-log lines and table reloads go nowhere, WIDGET knows no widget");
    if (!Blocks::ChartInput::links.worksheetRecord)
        out.push_back("chart input: the shown worksheets' links are not written into chart fields");
    if (ChartSheetLayoutsAreStandIn())
        out.push_back("chart sheet layouts: no chart tells dashboards or publishing the sheets it reads");
    if (!AppCore::ChartSheet::links.openEditor)
        out.push_back("chart editor pages: a chart's editor page does not open");
    else
        for (std::string& line : ChartEditorStandIns())
            out.push_back(std::move(line));
    if (Blocks::DataframeEditorLinksAreStandIn())
        out.push_back("data sheet panes as their editors reach them: run-log lines, undo steps and code "
                      "look-ups find no pane");
    if (Blocks::DataPopUpsAreStandIn())
        out.push_back("data pop-ups: chart entries make a chart sheet without its editor page, the server "
                      "connection page does not open, and confirmed column deletions delete nothing");
    if (AppCore::ExitDialogIsStandIn())
        out.push_back("exit dialog: closing the window quits without asking to save");
    for (std::string& line : GuidedImportSeams::StandIns())
        out.push_back(std::move(line));

    if (Blocks::SheetManager* sheets = Blocks::SMGR()) {
        if (!sheets->TabModel().Bar())
            out.push_back("tab bar: none attached; the registry only keeps the copies to highlight and the tab menu");
        if (const std::vector<std::string> pages = CDR_Dashboard::MissingMenuPages(); !pages.empty()) {
            std::string line;
            for (const std::string& page : pages)
                line += (line.empty() ? "" : ", ") + page;
            out.push_back("dashboards: the pane menu leaves out the pages not built yet: " + line);
        }
        if (Blocks::TabManager* tabs = Blocks::TM()) {
            if (!tabs->links.EvalState)
                out.push_back("data graph: data sheet tab icons keep their plain colour (no evaluation state)");
        }
        if (dynamic_cast<ProgramSheetPanes*>(&sheets->Panes())) {
            for (std::string& line : DataSheetPageStandIns())
                out.push_back(std::move(line));
        }
        else if (dynamic_cast<Blocks::StandInSheetPanes*>(&sheets->Panes()))
            out.push_back("worksheet, data sheet and chart panes: sheets open plain panes with no binding");
        if (Blocks::SheetServicesLink* services = &sheets->Services();
            !dynamic_cast<ProgramSheetServices*>(services) && dynamic_cast<Blocks::StandInSheetServices*>(services))
            out.push_back("sheet registry services: every neighbour of the registry is a stand-in");
    }

    if (const AppCore::PipelineManager* pipelines = AppCore::PMPTR) {
        using Factory = std::unique_ptr<AppCore::TUI_PaneBase> (*)(const std::string&, AppCore::PipelineManager*);
        const Factory* factory = pipelines->layoutManager.paneFactory.target<Factory>();
        if (factory && *factory == &AppCore::LayoutManager::MakePlainPane)
            out.push_back("window chrome panes: the bars, dividers, overlay and sheet placeholders draw nothing");
        for (std::string& line : AppCore::OverlayStandIns())
            out.push_back(std::move(line));
        for (std::string& line : PageStandIns())
            out.push_back(std::move(line));
        if (!pipelines->seams.serverInstalled)
            out.push_back("server connection: the frame loop's disconnect and the user's extra fields do nothing");
        if (!pipelines->seams.loginPageInstalled)
            out.push_back("server pages: the login page does not open");
    }
    return out;
}

Program::Program() = default;

Program::~Program() { Shutdown(); }

void Program::Start(int argc, const char* const* argv)
{
    m_server = std::make_unique<ServerConnect>();
    SetSERVER(m_server.get());

    // Workers: one fewer than the processors the process may use, passed as
    // an 8-bit count.
    const unsigned hardware = UsableCpus();
    m_pool = std::make_unique<ch_ThreadPool>(static_cast<unsigned char>(hardware > 1 ? hardware - 1 : 1));
    SetTPOOL(m_pool.get());

    m_hub = std::make_unique<AppCore::AppDataIO>(argc > 0 ? argv[0] : "tarvo");
    // The hub has opened the day's log: from here on every report is in it
    // (debug ones while debug traces are on), one entry each led by its level.
    if (m_logSink == 0)
        m_logSink = Report::AddSink(
            [](Report::Level level, std::string_view text) {
                if (level == Report::Level::Debug && !DebugTracesOn())
                    return;
                LogManager::Global << std::string(Report::LevelName(level)) + ": " + std::string(text);
            },
            Report::Level::Debug);
    AppCore::ReadCommandLine(argc, argv, *m_hub);
    m_quitAfterFrames = AppCore::ReadQuitAfterFrames(argc, argv);
    InstallServer(*m_server, *m_hub);
    Report::Info("Tarvo " + std::to_string(TARVO_VERSION_MAJOR) + "." + std::to_string(TARVO_VERSION_MINOR));

    InstallServices(*m_hub);
    // Focus and property pages; pollers and extra frames go to the renderer
    // once it exists.
    Blocks::InteractionLayer& interaction = Blocks::InteractionLayer::Install(*m_hub, nullptr);
    // The sheet layer comes up before the window: blank project, the start-up
    // path, server recipes.
    Blocks::SheetManager& sheets = Blocks::SheetManager::Install(*m_hub);
    InstallTileLinks(sheets.Tiles());
    // The data graph before the first project opens: opening loads its file.
    // It reads the sheets' code with the code editor's scan and sends the
    // live sheets' queries on the client's connection.
    ImplDF::InstallProgramGraphSides();
    m_graph = std::make_unique<GlobalGraph>();
    m_graph->ReplyTimeout = GlobalGraph::ReplyTimeoutSetting();
    // The window's frames go on while pipelines run: each run reads the
    // widgets as it starts, here on the main thread, where the layouts are.
    m_graph->RunsOffThread = true;
    m_graph->WakeMain = [] { AppCore::WakeMainLoop(); };
    m_graph->ShowRunning = [](const std::string& sheet) { AppCore::ShowRunningStatus(sheet); };
    m_graph->ReadWidget = [](const std::string& dashboard, const std::string& widget, long& whole, double& real,
                             std::string& text, int& kind) {
        return WidgetValueHelper().GetWidgetValue(dashboard, widget, whole, real, text, kind);
    };
    SetDataGraph(m_graph.get());
    interaction.Tabs.links.EvalState = [graph = m_graph.get()](const std::string& sheet)
        -> std::optional<Blocks::TabEvalState> {
        const int32_t index = graph->IndexFromDFName(sheet);
        if (index < 0 || index >= static_cast<int32_t>(graph->Nodes.size()))
            return std::nullopt;
        return Blocks::TabEvalState{graph->Nodes[index].EvalDirty, graph->Nodes[index].EvalRes};
    };
    // The dashboard pane menu's pages open by name, as the button bar's do.
    CDR_Dashboard::links.openPage = [](const std::string& page, const std::string& argument) {
        return Blocks::OpenPageByName(page, argument);
    };
    CDR_Dashboard::links.hasPage = [](const std::string& page) {
        const std::vector<std::string>& names = Blocks::OpenablePageNames();
        return std::find(names.begin(), names.end(), page) != names.end();
    };
    // A tab dragged over a shown dashboard goes to its layout editor.
    interaction.Tabs.links.Dashboard = [](AppCore::TUI_PaneBase* pane) -> Blocks::TabDashboardLink* {
        auto* chart = dynamic_cast<AppCore::ChartSheet*>(pane);
        auto* editor = chart ? dynamic_cast<CDR_Dashboard*>(chart->Drawer.get()) : nullptr;
        return editor ? editor->TabLink() : nullptr;
    };
    m_sheetServices = std::make_unique<ProgramSheetServices>();
    m_sheetServices->instanceProgram = m_instanceProgram;
    sheets.SetServices(m_sheetServices.get());
    sheets.SetPanes(&SheetPanes());
    AppCore::InstallDataSheetReader();
    AppCore::DataSheet::links.liveAssetFolder = &LiveAssetFolderOfProgram;
    // The column evaluators keep a filter value list only for the open pop-up's column.
    CEvalSeams::SetFilterPopup(&Blocks::FilterPopupFocus());
    Blocks::InstallDataPopUps(&InstalledDataPopUpLinks());
    AppCore::ChartSheet::links.openEditor = [](const std::string& type, const std::string& sheetName) {
        return OpenChartEditor(type, sheetName, false);
    };
    sheets.TabModel().SetBar(&interaction.Tabs);
    AppCore::SetExitDialogOpener(&OpenExitQuestionAfterPack);
    AppCore::SetQuitSignalAction(&QuitOnSignal);
    AppCore::SetQuitWatchdogHook(&KeepRecoveryOnWatchdog);
    sheets.Init();
}

void Program::OpenWindow()
{
    m_window = std::make_unique<AppCore::Window>();
    m_pipelines = std::make_unique<AppCore::PipelineManager>("Tarvo", *m_hub);
    // The layout setup makes the chrome panes while the pipelines start.
    m_pipelines->layoutManager.paneFactory = &AppCore::MakeChromePane;
    // Ctrl+Z in a cell being typed into, or in a page's field, is the text's own.
    // The step code bar records its edits in the application's history, so
    // there Ctrl+Z and Ctrl+Y go to the history.
    m_pipelines->seams.textHoldsKeys = [] {
        const Blocks::FocusManager* focus = Blocks::FM();
        return focus && focus->HasInputFocus() && !focus->HasInputFocus(Blocks::FocusDFFormulaBar);
    };
    // Undo and redo act where the user sees them: each step remembers the
    // selected tab, and a step of a tab out of sight selects it first, at
    // once, so the change and the switch land in the same key press.
    m_pipelines->undoManager.SetViewHooks({
        [] {
            Blocks::SheetManager* sheets = Blocks::SMGR();
            return sheets && AppCore::ADIO ? sheets->GetSelectedPane()[0] : std::string();
        },
        [](const std::string& tab) {
            Blocks::SheetManager* sheets = Blocks::SMGR();
            return sheets && sheets->IsSheetVisible(tab);
        },
        [](const std::string& tab) {
            Blocks::SheetManager* sheets = Blocks::SMGR();
            if (!sheets || !AppCore::ADIO)
                return false;
            const std::vector<std::string>& tabs = AppCore::ADIO->SavedSettings.TabNames;
            if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end())
                return false;
            sheets->SelectTabName(tab, -1);
            if (sheets->dispatchRequested)
                sheets->DispatchSheetSelection();
            return true;
        },
    });
    AppCore::InstallPaneLinks();
    InstallPropertyPages(*m_hub);
    if (m_sheetServices)
        m_sheetServices->PagesReady();
    // An open combo list lies over every pane: the overlay draws it last.
    AppCore::Overlay::links.drawComboList = [] {
        if (UILib::UILibCTX)
            UILib::UIDrawOverlayComboList();
    };
    AppCore::Overlay::links.drawTips = [] {
        if (Blocks::TipManager* tips = Blocks::TIPS())
            tips->Draw();
    };
    AppCore::Overlay::links.drawCellInput = [](bool zoomChanged) {
        if (Blocks::CellInput* input = Blocks::CI())
            input->Draw(zoomChanged);
    };
    AppCore::Overlay::links.cellIsFormula = [] { return Blocks::CI() && Blocks::CI()->CellIsFormula(); };
    AppCore::Overlay::links.drawChartInput = [] {
        if (Blocks::ChartInput* input = Blocks::CHI())
            input->Draw();
    };
    // Painted above the pages, only while a typed field is the active input.
    AppCore::Overlay::links.drawChartInputOverlay = [] {
        Blocks::ChartInput* input = Blocks::CHI();
        if (input && UILib::UILibCTX && UILib::UILibCTX->textInput.inputKind == UILib::UIInputTypedField)
            input->DrawOverlay();
    };
    if (auto* interaction = dynamic_cast<Blocks::InteractionLayer*>(m_hub->Pages.get()))
        interaction->SetWindow(m_pipelines.get());
    if (m_server)
        AttachServerToShell(*m_server, *m_pipelines);
    m_window->Create("Tarvo", 885, 558);
    // The column operations' GPU kernels: the pipeline start-up initialises
    // them on a device with GPU compute ("-nogpucom" turns it off) and reads
    // its stored crossovers.
    m_compute = std::make_unique<AppCore::ComputeManager>(*m_pipelines);
    AppCore::SetCOMPUTE(m_compute.get());
    // The column operations take the GPU where the crossover table says so.
    CEvalFactory::InstallGpuSide(&ComputeManagerGpuSide());
    m_pipelines->InitPipelines(m_window->GetParameters());
    // "-quitafter N": frames are drawn one after another, without waiting for
    // input, and the program quits once N are drawn.
    if (m_quitAfterFrames > 0) {
        m_pipelines->SetPoll("QuitAfterFrames", true);
        m_quitWatch = std::thread([this, frames = static_cast<uint64_t>(m_quitAfterFrames)] {
            while (!m_stopQuitWatch && m_pipelines->framesDrawn.load() < frames)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (m_stopQuitWatch)
                return;
            Report::Info("Quitting after " + std::to_string(frames) + " drawn frames (-quitafter)");
            RequestQuit();
        });
    }
    // The registry makes sheet panes in the window's pane trees and places
    // them in the workspace layouts.
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        sheets->SetLayouts(&m_pipelines->layoutManager);
    // The dataframe sorts' own GPU context: only an integrated or discrete GPU
    // is taken, so with none (or "-nogpucom") every sort stays on the CPU.
    if (!m_hub->NoGpuCompute)
        try {
            auto sorter = std::make_unique<RVEvalCore::RVRadixSort>();
            if (sorter->Ready) {
                std::lock_guard<std::timed_mutex> lock(DFEval::GpuSortLock());
                DFEval::RV = std::move(sorter);
            }
        } catch (const std::exception& e) {
            Report::Warning(std::string("The dataframe GPU sort could not start, sorts run on the CPU: ") + e.what());
        }
    // A device seen for the first time: measured in the background, then kept
    // in the calibration file.
    if (m_compute->NeedsCalibration())
        m_calibration = std::thread([this] {
            Blocks::GpuCalibration calibration(*m_compute);
            calibration.m_Stop = &m_stopCalibration;
            Blocks::CalibrateAndStore(calibration, *m_compute, *m_hub);
        });
}

void Program::Run()
{
    if (m_window && m_pipelines)
        m_window->RenderingLoop(*m_pipelines);
}

void Program::RequestQuit()
{
    if (!m_pool)
        return;
    m_pool->PushMainJob([] {
        // A quit waits for the archive a pack is writing.
        const auto quit = [] {
            if (AppCore::PMPTR)
                AppCore::PMPTR->quitRequested = true;
        };
        if (Blocks::SheetManager* sheets = Blocks::SMGR())
            sheets->AfterPack(quit);
        else
            quit();
    });
    AppCore::WakeMainLoop();
}

void Program::CloseWindow()
{
    m_stopQuitWatch = true;
    if (m_quitWatch.joinable())
        m_quitWatch.join();
    // The network thread's notices reach the renderer: it stops first.
    if (m_server)
        m_server->Disconnect();
    // The renderer waits for the GPU before it goes; the window goes after it.
    // The focus and page layer outlives it and must not call it any more.
    // Pages still open close as the user's closing them would, while the
    // panes they talk to are there: their exit hooks free their forms.
    if (m_hub)
        if (auto* interaction = dynamic_cast<Blocks::InteractionLayer*>(m_hub->Pages.get())) {
            interaction->PageManager.CloseAllPPGs();
            interaction->SetWindow(nullptr);
        }
    // The cell editor outlives the window: an edit still open lets go of the
    // pane it edits before the pane goes.
    if (Blocks::CellInput* input = Blocks::CI())
        input->ExitFocus(false);
    // The kernels go before the device they were made on, after the
    // calibration (which ends at its next step).
    m_stopCalibration = true;
    if (m_calibration.joinable())
        m_calibration.join();
    {
        std::lock_guard<std::timed_mutex> lock(DFEval::GpuSortLock());
        DFEval::RV.reset();
    }
    if (m_compute) {
        CEvalFactory::InstallGpuSide(nullptr);
        AppCore::SetCOMPUTE(nullptr);
        std::lock_guard<std::mutex> lock(AppCore::ComputeLock());
        m_compute.reset();
    }
    // The sheet panes go with the pane trees: the registry lets go of them
    // first. Only a hub that was made holds a registry (a failed start leaves
    // none, and the published hub pointer would be stale).
    if (m_hub && m_pipelines)
        if (auto* sheets = dynamic_cast<Blocks::SheetManager*>(m_hub->Sheets.get())) {
            sheets->ClearVisibleTabs();
            sheets->SetLayouts(nullptr);
        }
    m_pipelines.reset();
    m_window.reset();
}

void Program::Shutdown(bool joinPool)
{
    CloseWindow();
    if (m_hub) {
        AppCore::SetExitDialogOpener(nullptr);
        AppCore::SetQuitSignalAction(nullptr);
        AppCore::SetQuitWatchdogHook(nullptr);
    }
    if (m_pool && joinPool)
        m_pool->JoinThreads();
    // A data graph's run still computing reads the registry's sheets: it
    // ends before they go.
    if (m_graph)
        m_graph->EndPipelineRuns();
    // The registry (owned by the hub) may still call its services and tab model while it goes.
    m_hub.reset();
    if (m_logSink != 0) {
        Report::RemoveSink(m_logSink);
        m_logSink = 0;
    }
    if (m_graph && DataGraph() == m_graph.get())
        SetDataGraph(nullptr);
    m_graph.reset();
    ImplDF::UninstallProgramGraphSides();
    m_sheetServices.reset();
    if (m_pool && TPOOL == m_pool.get())
        SetTPOOL(nullptr);
    m_pool.reset();
    if (m_server && SERVER == m_server.get())
        SetSERVER(nullptr);
    m_server.reset();
}

void Program::EndFailedStart()
{
    if (!m_hub)
        return;
    m_hub->WriteStatOfFailedStart();
    // The temporary project this start made was never shown: it goes with
    // its lock, or every start that finds no window would leave one.
    if (Blocks::SheetManager* sheets = Blocks::SMGR(); sheets && sheets->IsTempProject())
        sheets->RemoveCurrentProject();
}

void Program::SetInstanceProgram(std::string path)
{
    m_instanceProgram = std::move(path);
    if (m_sheetServices)
        m_sheetServices->instanceProgram = m_instanceProgram;
}

int RunMain(int argc, char** argv)
{
    ShareTheMainHeap();
    MapLargeBlocksApart();
    using AppCore::FailureKind;
    if (AppCore::WantsUsage(argc, argv)) {
        Report::Answer(AppCore::UsageText());
        return 0;
    }
    if (AppCore::WantsVersion(argc, argv)) {
        Report::Answer(AppCore::VersionLine());
        return 0;
    }
    // From here a quit signal is noted and the main loop quits on it; one
    // during the start-up takes effect once the loop runs.
    AppCore::InstallQuitSignals();
    struct QuitSignalsGuard {
        ~QuitSignalsGuard() { AppCore::RemoveQuitSignals(); }
    } quitSignals;
    Program program;
    std::error_code self;
    program.SetInstanceProgram(std::filesystem::read_symlink("/proc/self/exe", self).string());
    bool failed = false;
    bool looping = false;
    FailureKind failure = FailureKind::Other;
    std::string failureText;
    try {
        program.Start(argc, argv);
        program.OpenWindow();
        looping = true;
        program.Run();
    } catch (const vk::SystemError& e) {
        failed = true;
        failure = FailureKind::Vulkan;
        failureText = e.what();
    } catch (const std::runtime_error& e) {
        failed = true;
        failure = FailureKind::Runtime;
        failureText = e.what();
    } catch (const std::exception& e) {
        failed = true;
        failure = FailureKind::Other;
        failureText = e.what();
    }

    if (failed) {
        program.CloseWindow();
        // A start that failed (no display, no Vulkan) leaves nothing to
        // recover; a failure once the frames ran leaves the offer in place.
        if (!looping)
            program.EndFailedStart();
        Report::Error(AppCore::FailureLine(failure, failureText));
        // After an unexpected exception nothing is shut down in order.
        program.Shutdown(failure != FailureKind::Other);
        return AppCore::FailureExitStatus(failure);
    }
    program.Shutdown();
    return 0;
}

} // namespace Tarvo
