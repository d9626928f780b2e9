// The installed chart factory and the chart pane's layout finder. The chart
// types' own factory is in charts/kinds/, above every chart family.
#include "charts/base/ChartSeams.h"

namespace {
// Holds the replaceable hooks between the chart pane and code above it, as file-wide state that
// the Install functions set and the other functions call through. The factory and the layout
// finder fall back to a default when given null, so their callers need no check; the key frame
// pages may be null and are tested at each call.
ChartTypePairs g_chartTypePairs;
ChartPairFactory* g_chartPairs = &g_chartTypePairs;

CLO_Base* NoChartSheetLayout(Blocks::ChartSConfig*) { return nullptr; }
ChartSheetLayoutFinder g_chartSheetLayouts = &NoChartSheetLayout;
TickKeyFramePages g_tickKeyFramePages;
} // namespace

ChartPairFactory& ChartPairs() { return *g_chartPairs; }

// Only the pointer is kept, so the caller owns the factory and must keep it alive until another is
// installed.
void InstallChartPairs(ChartPairFactory* factory) { g_chartPairs = factory ? factory : &g_chartTypePairs; }

bool ChartPairsAreTheChartTypes() { return dynamic_cast<ChartTypePairs*>(g_chartPairs) != nullptr; }

void InstallChartSheetLayouts(ChartSheetLayoutFinder finder)
{
    g_chartSheetLayouts = finder ? finder : &NoChartSheetLayout;
}

bool ChartSheetLayoutsAreStandIn() { return g_chartSheetLayouts == &NoChartSheetLayout; }

CLO_Base* ChartSheetLayout(Blocks::ChartSConfig* config) { return g_chartSheetLayouts(config); }

void InstallTickKeyFramePages(const TickKeyFramePages& pages) { g_tickKeyFramePages = pages; }

bool TickKeyFramePagesAreStandIn()
{
    // One absent page is enough for true, though the pages that are set still open and close.
    return !g_tickKeyFramePages.OpenTickDisplayData || !g_tickKeyFramePages.OpenTickBoundsData ||
           !g_tickKeyFramePages.CloseFor;
}

void OpenTickDisplayDataPage(unsigned long* frame, TickDisplayData* ticks, int* status)
{
    if (g_tickKeyFramePages.OpenTickDisplayData)
        g_tickKeyFramePages.OpenTickDisplayData(frame, ticks, status);
}

void OpenTickBoundsDataPage(unsigned long* frame, std::vector<double>* bounds, int* status)
{
    if (g_tickKeyFramePages.OpenTickBoundsData)
        g_tickKeyFramePages.OpenTickBoundsData(frame, bounds, status);
}

void CloseTickKeyFramePages(const int* status)
{
    if (g_tickKeyFramePages.CloseFor)
        g_tickKeyFramePages.CloseFor(status);
}
