// The chart sheet pane: hosts the layout and drawer made for its sheet's chart
// type, draws them every frame in its window, saves the chart in the first
// quiet frame after a change, and keeps the chart in step with recalculated
// cells, renamed and deleted sheets, colour themes and dashboard messages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TUI_PaneBase.h"

class CLO_Base;
class CDR_Base;
class DashboardLayoutLink;

namespace Blocks {
class ChartSConfig;
class Coordinate;
} // namespace Blocks

namespace AppCore {

// What the chart pane needs of the property pages, which are built above the
// panes. Until the pages install themselves: no editor page opens, the
// application's theme has no highlight colours and a chart's theme is not
// made the application's.
struct ChartSheetLinks {
    // Opens the editor page for a chart type; false when the type has none.
    std::function<bool(const std::string& type, const std::string& sheetName)> openEditor;
    std::function<std::vector<int>()> themeHighlights;
    std::function<void(const std::vector<int>& colours, const std::vector<int>& highlights, float smooth,
                       const std::string& themeName)>
        setCurrentTheme;
};

// The classes a (category, type) pair is drawn with, and its renderer kind.
struct ChartClassNames {
    std::string Layout;
    std::string Drawer;
    int RendererKind = 0;
    // False for a pair outside the table: the plain classes, never initialised.
    bool Known = false;
};
ChartClassNames ChartClassesFor(const std::string& category, const std::string& type);

class ChartSheet : public virtual TUI_PaneBase {
public:
    explicit ChartSheet(PipelineManager* pipelineManager);
    ~ChartSheet() override;

    void InitPane(int slot) override;
    void ExitPane() override;
    void DrawPane() override;
    void StartPane() override;
    void FinishPane() override;
    void ConfigHS(Blocks::ChartSConfig* config) override;
    int ListenForMessage(std::string message, std::vector<std::string> args) override;
    ChartSheet* GetSelf() override { return this; }
    bool HasVUIDraw() override;
    void WriteSaved() override;
    void Unlink(int linkMode) override;
    void Link(int linkMode) override;
    std::string GetSheetName() override;

    // ---- Updates (one pane) ----
    void ProcessChartUpdate(const std::vector<std::string>& args);
    void SyncUpdate(const std::vector<std::string>& args) { ProcessChartUpdate(args); }
    void SyncEvalUpdate();
    void UpdateFocus();
    void ProcessUpdateColorTheme(std::vector<std::string> args);
    void SyncCurrentColorTheme(const std::string& themeName);
    void ProcessDashUpdate(const std::string& chartName);
    void ProcessDashWarning(const std::vector<std::string>& args);
    void UpdateTimeSeriesIndex(long index, float position, bool force);
    bool IsModified() const;
    void UnlinkFrad();
    void RelinkFrad();

    // ---- Finding panes ----
    static ChartSheet* GetChartSheetPtr(Blocks::ChartSConfig* config, bool create);
    static ChartSheet* GetChartSheetPtr(const std::string& sheetName, bool create);
    static std::vector<ChartSheet*> GetLoadedChartSheets();

    // ---- Updates (all panes) ----
    // Only marks the charts whose sources overlap; each refreshes once in
    // the next frame that draws it. Off the main thread it becomes a
    // main-thread job.
    static void BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed);
    static void OpenEditChartPPG(std::string sheetName);
    // The stored chart types that have an editor page of their own
    // (canvases and dashboards have none).
    static const std::vector<std::string>& EditableChartTypes();
    static void SyncRenameSheetRefs(Blocks::ChartSConfig* chart, const std::string& oldName,
                                    const std::string& newName);
    static void SyncDeleteSheetRefs(Blocks::ChartSConfig* chart, const std::string& deletedName);
    // A chart file as it was before its links followed moved rows or columns,
    // and after: the undo history puts either back.
    struct ChartFileChange {
        std::string sheet, before, after;
    };
    // Every chart's links into `sheet` follow the rows (axis 1) or columns
    // (axis 0) inserted or deleted there (oldToNew and the deleted spans as
    // the tile cache moved the cells); the files that changed, as they were.
    static std::vector<ChartFileChange> FollowMovedLines(const std::string& sheet, int axis,
                                                         const std::vector<int64_t>& oldToNew,
                                                         const std::vector<std::pair<int64_t, int64_t>>& deleted);
    // Writes the files back as they were before (or after) and has the charts read them.
    static void PutChartFiles(const std::vector<ChartFileChange>& changes, bool after);

    static ChartSheetLinks links;

    bool Linked = false;
    Blocks::ChartSConfig* Config = nullptr;
    std::unique_ptr<CLO_Base> Layout;
    std::unique_ptr<CDR_Base> Drawer;
    bool EvalSynced = false;

private:
    // The drawer refers to the layout, so it always goes first.
    void DropPair();
    // The dashboard layout's hooks, when the layout is a dashboard's.
    DashboardLayoutLink* Dashboard() const;
    bool IsDashboardCanvas() const;
};

} // namespace AppCore
