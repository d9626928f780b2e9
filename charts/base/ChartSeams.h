// What the chart pane needs of the chart classes: one factory that makes the
// layout and drawer of a chart type, and the dashboard layout's hooks; what
// the chart layouts need of the chart panes above this folder; and what a
// dashboard pane tells the chart it shows. This is the one list of the chart
// folder's stand-ins:
//   chart sheet layouts no chart sheet has a pane, so CLO_Base::GetSources
//                       finds no sources for any chart.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "charts/base/CDR_Base.h"
#include "charts/base/CLO_Base.h"

namespace Blocks {
class ChartSConfig;
class Coordinate;
} // namespace Blocks
struct TickDisplayData;

struct ChartPair {
    std::unique_ptr<CLO_Base> Layout;
    std::unique_ptr<CDR_Base> Drawer;
};

// Makes the classes a chart type maps to ("CLO_Bar" and "CDR_Bar", ...). The
// layout is made first; the drawer is given it.
class ChartPairFactory {
public:
    virtual ~ChartPairFactory() = default;
    virtual std::unique_ptr<CLO_Base> MakeLayout(const std::string& layoutClass, Blocks::ChartSConfig* config,
                                                 int paneSlot) = 0;
    virtual std::unique_ptr<CDR_Base> MakeDrawer(const std::string& drawerClass, Blocks::ChartSConfig* config,
                                                 CLO_Base* layout, int paneSlot, float& x, float& y, float& width,
                                                 float& height) = 0;
};

// The chart folder's own pairs, by class name: a chart type whose classes are
// not here yet gets the base pair, whose drawer says the type is not available.
// Made in charts/kinds/, the one room that includes every chart family.
class ChartTypePairs : public ChartPairFactory {
public:
    std::unique_ptr<CLO_Base> MakeLayout(const std::string&, Blocks::ChartSConfig* config, int paneSlot) override;
    std::unique_ptr<CDR_Base> MakeDrawer(const std::string&, Blocks::ChartSConfig* config, CLO_Base* layout,
                                         int paneSlot, float& x, float& y, float& width, float& height) override;
};

// The classes each chart type maps to, by the category and type its sheet
// records: bar and pie are charts, every other type a canvas; a renderer kind
// of 1 draws through the GPU chart renderer.
struct ChartClassRow {
    const char* category;
    const char* type;
    const char* layout;
    const char* drawer;
    int rendererKind;
};
std::span<const ChartClassRow> ChartClassRows();

// The installed factory: ChartTypePairs unless another (a test's) is
// installed; null restores it.
ChartPairFactory& ChartPairs();
void InstallChartPairs(ChartPairFactory* factory);
bool ChartPairsAreTheChartTypes();

// The layout of the chart pane showing a chart sheet, the pane made when the
// sheet has none yet; null when there is no pane. The chart panes install it.
using ChartSheetLayoutFinder = CLO_Base* (*)(Blocks::ChartSConfig* config);
// The installed finder; null restores the stand-in.
void InstallChartSheetLayouts(ChartSheetLayoutFinder finder);
bool ChartSheetLayoutsAreStandIn();
CLO_Base* ChartSheetLayout(Blocks::ChartSConfig* config);

// What a dashboard pane tells the chart layout it shows (CLO_Base::SyncDashPane):
// the dashboard editor fills it from the pane node and the dashboard.
struct DashPaneSync {
    // The pane's padding, as a share of its smaller side.
    float Pad = 0.0f;
    // The dashboard's choice that contents fill their panes.
    bool PaneStretch = true;
    // The pane's content was replaced and the chart should be read again;
    // SyncDashPane clears it.
    bool UpdateRequested = false;
};

// What the chart pane asks of a dashboard's layout; the dashboard layout
// class implements it, and the pane finds it on the layout by a cast.
class DashboardLayoutLink {
public:
    virtual ~DashboardLayoutLink() = default;
    // Flags the previews whose sources overlap; true when the dashboard's own
    // pending-evaluation flag is set afterwards.
    virtual bool BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed) = 0;
    // Refreshes the flagged previews; with a name, the previews of that chart.
    virtual void UpdateDashPreview() = 0;
    virtual void UpdateDashPreview(const std::string& chartName) = 0;
    virtual void ProcessTabDrop(const std::string& chartName, int paneIndex, const std::string& paneType) = 0;
};

// The pages that edit one key frame of a line chart: the frame number and
// the working copy of its tick spacing or Y bounds, through the pointers; the
// page leaves its verdict in *status (1 store the copy, 2 remove the frame).
// CloseFor closes every open page that edits through that status (the drawer
// calls it when its selection ends and when it goes), so no page writes
// through the pointers of a drawer that is gone; another chart's pages stay.
// The composition root installs the pages; without them the editor opens none.
struct TickKeyFramePages {
    void (*OpenTickDisplayData)(unsigned long* frame, TickDisplayData* ticks, int* status) = nullptr;
    void (*OpenTickBoundsData)(unsigned long* frame, std::vector<double>* bounds, int* status) = nullptr;
    void (*CloseFor)(const int* status) = nullptr;
};
void InstallTickKeyFramePages(const TickKeyFramePages& pages);
bool TickKeyFramePagesAreStandIn();
void OpenTickDisplayDataPage(unsigned long* frame, TickDisplayData* ticks, int* status);
void OpenTickBoundsDataPage(unsigned long* frame, std::vector<double>* bounds, int* status);
void CloseTickKeyFramePages(const int* status);
