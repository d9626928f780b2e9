// The dashboard's chart layout: the tree of panes laid out from their size
// texts into rectangles, the border lines and explorer rows drawn from it, the
// operations the dashboard pages run on the selected pane, and the
// dashboard's ".cdash" file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "charts/CLO_Base.h"
#include "charts/CoreChartTypes.h"
#include "dashboards/DPaneNode.h"
#include "dashboards/DashboardData.h"

namespace Blocks {
class ChartSConfig;
}

class CLO_Dashboard : public virtual CLO_Base {
public:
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
    // The user changed the dashboard: from now on saves write the file.
    void MarkEdited();
    // Why the file on disk was not read and is kept; empty when it was read.
    std::string StatusText;
    // Saves leave the file alone until the next MarkEdited.
    bool KeepUnreadFile = false;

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

    // ---- Layout log (developer dumps on standard output) ----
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
    void AppendBorders(int pane);
    // The selected pane's size text along its parent's split (null without one).
    std::string* SelectedSpan();
    void PrintLog(bool texts);
    bool HasSelection() const { return SelectedPane >= 0 && SelectedPane < static_cast<int32_t>(PaneNodes.size()); }
};
