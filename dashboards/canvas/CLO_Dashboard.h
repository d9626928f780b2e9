// The dashboard's chart layout: the tree of panes laid out from their size
// texts into rectangles, the border lines and explorer rows drawn from it, the
// operations the dashboard pages run on the selected pane, and the
// dashboard's ".cdash" file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "charts/base/CDR_Base.h"
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartSeams.h"
#include "data/records/CoreChartTypes.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/DashboardData.h"

namespace Blocks {
class ChartSConfig;
class Coordinate;
} // namespace Blocks

class CLO_Dashboard : public virtual CLO_Base, public DashboardLayoutLink {
public:
    // The live chart a pane shows of a sheet: a layout and drawer pair made
    // with the pane id -1 (a preview), drawn into the four cells, which the
    // editor writes every frame. One entry per sheet name.
    struct PreviewData {
        PreviewData() = default;
        PreviewData(const PreviewData&) = delete;
        PreviewData& operator=(const PreviewData&) = delete;
        // The drawer reads its layout, so it goes first.
        ~PreviewData();
        std::string Sheet;
        std::unique_ptr<CLO_Base> Layout;
        std::unique_ptr<CDR_Base> Drawer;
        std::unique_ptr<float> X = std::make_unique<float>(0.0f);
        std::unique_ptr<float> Y = std::make_unique<float>(0.0f);
        std::unique_ptr<float> W = std::make_unique<float>(0.0f);
        std::unique_ptr<float> H = std::make_unique<float>(0.0f);
        // The sheet configuration made for a worksheet or data sheet preview;
        // a chart sheet's belongs to the sheet manager.
        std::unique_ptr<Blocks::ChartSConfig> Config;
    };

    // One row of the pane explorer.
    struct ExpNode {
        int32_t PaneIndex = 0;
        bool Selected = false;
    };
    // One border line between panes, in dashboard content pixels.
    struct BorderSegment {
        glm::vec2 Start;
        glm::vec2 End;
    };

    // One root pane "Dashboard" filling the canvas, nothing selected.
    CLO_Dashboard(Blocks::ChartSConfig* config, int paneId);
    ~CLO_Dashboard() override;
    CLO_Dashboard(const CLO_Dashboard&) = delete;
    CLO_Dashboard& operator=(const CLO_Dashboard&) = delete;

    // Every dashboard layout alive, oldest first (main thread only): where a
    // widget's current value is read.
    static const std::vector<CLO_Dashboard*>& OpenLayouts();
    // The open layout of the dashboard sheet of that name (the first one shown
    // in a pane), or null.
    static CLO_Dashboard* GetPtr(const std::string& sheet);
    // The dashboards shown in a chart pane, in the order of the project's
    // chart sheets.
    static std::vector<CLO_Dashboard*> GetAll();

    // ---- Live previews of the sheets the panes show ----
    // Refreshes the preview of a sheet, or builds it for the pane at that
    // rectangle; null for an empty rectangle or sheet name, a pane outside
    // the list, or a sheet that has no preview (only charts of the preview
    // types, worksheets and data sheets have one).
    PreviewData* AddPreviewSheet(const std::string& sheet, float x, float y, float w, float h, int pane);
    // The preview of the pane's sheet, built at the pane's rectangle when
    // there is none yet.
    PreviewData* GetDashPreview(int pane);
    // Refreshes or builds the preview of every pane, in index order.
    void SyncDashPreview();
    // Gives back the previews of sheets no pane shows any more.
    void DropUnshownPreviews();
    // A cell change reached the dashboard: the previews whose sources it
    // overlaps are flagged; true while the dashboard has flagged previews.
    bool BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed) override;
    // Refreshes the flagged previews (when the dashboard is flagged).
    void UpdateDashPreview() override;
    // Refreshes the preview of a chart sheet that was saved.
    void UpdateDashPreview(const std::string& chartName) override;
    // Puts a sheet into a pane, first giving the pane the type of that name
    // (empty keeps it); another pane showing the sheet loses it. One undo step.
    void ProcessTabDrop(const std::string& sheet, int pane, const std::string& type) override;
    // Gives the chart sheet a pane shows the pane's size.
    void SyncChartDim(int pane);
    void SyncChartDim();
    // A sheet got a new name or was deleted: panes, formulas, cards and the
    // date column follow; saved at once when anything changed.
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    // What a pane tells the chart it shows.
    DashPaneSync PaneSync(int pane) const;
    // Hands a preview its pane: the frame settings and, for the table views,
    // the pane's options and colours.
    void SyncPreviewPane(PreviewData& entry, int pane);
    std::vector<std::unique_ptr<PreviewData>> Previews;

    // Reads the ".cdash" file and lays the panes out (a second call resets first).
    void Init() override;
    void FullUpdate() override;
    // Back to default settings with no pane at all.
    void Reset() override;
    CLO_Dashboard* GetSelf() override { return this; }
    void Unlink() override;
    void Relink() override;
    bool WriteToChartFile() override;
    // A missing file gives a 1600 by 900 canvas and reads nothing. Whenever
    // reading leaves no pane, the dashboard gets the constructor's root pane.
    // A file that does not read, or whose panes are no tree, is kept as it
    // is on disk until the user changes the dashboard (see StatusText).
    void ReadFromChartFile();
    // The user changed the dashboard: from now on saves write the file
    // (KeepUnreadFile and StatusText are the chart layout's).
    void MarkEdited();

    // ---- Pane tree and layout ----
    void UpdateChildren();
    // Sizes the root from the canvas and lays out the whole tree, with its border lines.
    void UpdateDim();
    // Lays out the children of pane and, below them, their subtrees.
    void DimCrawl(int pane, int depth);
    // Rewrites the size texts of pane's children from their current lengths.
    void SetExpFromWH(int pane, bool alongX);
    void UpdateExplorer();
    void ExplorerCrawl(int pane);
    // The whole text is one finite number: optional sign, digits with an
    // optional point, an optional exponent; nothing before or after.
    static bool IsNum(const std::string& text);

    // ---- Layout log (developer dumps, traced line by line) ----
    void LogLayout();
    void LogLayoutText();
    void LogRow(std::string text, int32_t width);
    void LogHead(std::string text, int32_t width) { LogRow(std::move(text), width); }

    // ---- The selected pane ----
    DPaneNode* GetDashPane();
    DPaneNode* GetDashPaneParent();
    int GetDashPaneIndex(const std::string& sheet) const;
    std::string GetDashPaneType();
    bool SetDashPaneType(const std::string& type);
    bool ClearType();
    bool SetPaneStream(ByteStream stream);
    ByteStream* GetPaneStream();
    // Size kind (-1 none, 0 "*", 1 pixels, 2 percent) and its number text.
    std::pair<int, std::string> GetDashSpanData();
    int GetMaxSize(int kind);
    int GetNbExpand();
    int GetFixed();
    float GetPerc();
    float GetPercSum();
    void NormalizePerc(bool skipSelected);
    int SetAdaptedFixed();
    // Values below 1 count as 1 for pixels and percentages.
    bool SetDashPaneSpan(int kind, double value, bool adapt);
    // Writes a card string (slot 0 "Text", 1 "Equation", 2 "Text2") of the
    // pane at paneIndex (-1: the selected pane), retypes the pane ("Calc"
    // while the formula has content, else "Text" while a text line has, else
    // no type) and saves. False, and nothing written, for a slot outside 0-2,
    // no such pane or an unchanged string.
    bool SetCardData(int slot, const std::string& text, int paneIndex);
    // A card string has content unless it is empty, a single blank or only a
    // style (it begins with the field separator 0x13).
    static bool CardHasContent(const std::string& card);

    // The chart's layout options: the canvas size the root pane fills and the
    // saved view of the layout editor.
    LayoutOptions& ChartLayout() { return Details.Layout; }

    DashboardData DashData;
    std::vector<DPaneNode> PaneNodes;
    std::vector<ExpNode> ExplorerList;
    int32_t SelectedPane = -1;
    std::string LayoutLog;
    bool TabDropActive = false;
    int32_t HoverPane = -1;
    std::vector<BorderSegment> BorderLines;
    uint32_t NextPaneNumber = 0;

private:
    void AddRootPane();
    // The widget cards of the panes before a second read, by pane name: a
    // pane of the same name that is still a widget takes its card back, so
    // the value the user set survives the read.
    std::vector<std::pair<std::string, std::shared_ptr<DPaneCard>>> KeptWidgets;
    // Gives the node the kept card of its name (refreshed from the node's
    // settings); false when the node is no widget or none was kept.
    bool TakeKeptWidget(DPaneNode& node);
    // Drops the preview of a renamed or deleted sheet; saves a change at once.
    void EndSheetRefs(const std::string& oldName, bool changed);
    // The selected pane's size text along its parent's split (null without one).
    std::string* SelectedSpan();
    void PrintLog(bool texts);
    bool HasSelection() const { return SelectedPane >= 0 && SelectedPane < static_cast<int32_t>(PaneNodes.size()); }
};
