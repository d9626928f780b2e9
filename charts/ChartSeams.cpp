// The installed chart factory and the chart pane's layout finder.
#include "charts/ChartSeams.h"

#include "charts/CDR_Bar.h"
#include "charts/CLO_Bar.h"
#include "charts/CDR_Venn.h"
#include "charts/CLO_Venn.h"
#include "charts/CDR_WordCloud.h"
#include "charts/CLO_WordCloud.h"

namespace {
// Turns class names into chart layouts and drawers, and keeps two replaceable hooks: the factory
// that makes them and the function that finds the layout of a chart sheet. Both hooks start at
// built-in defaults, and installing null brings those back, so the accessors need no null check.
// The factory pointer does not own its object, so an installed factory must outlive its use.
ChartTypePairs g_chartTypePairs;
ChartPairFactory* g_chartPairs = &g_chartTypePairs;

CLO_Base* NoChartSheetLayout(Blocks::ChartSConfig*) { return nullptr; }
ChartSheetLayoutFinder g_chartSheetLayouts = &NoChartSheetLayout;
} // namespace

std::unique_ptr<CLO_Base> ChartTypePairs::MakeLayout(const std::string& layoutClass, Blocks::ChartSConfig* config,
                                                     int paneSlot)
{
    if (layoutClass == "CLO_Bar")
        return std::make_unique<CLO_Bar>(config, paneSlot);
    if (layoutClass == "CLO_Venn")
        return std::make_unique<CLO_Venn>(config, paneSlot);
    if (layoutClass == "CLO_WordCloud")
        return std::make_unique<CLO_WordCloud>(config, paneSlot);
    // An unknown name still yields an object, the plain base layout, rather than null.
    return std::make_unique<CLO_Base>(config, paneSlot);
}

// A chart drawer is made only when the layout behind GetSelf has the matching type. "CDR_Venn"
// over a bar layout falls through to the base drawer, which shows the placeholder.
std::unique_ptr<CDR_Base> ChartTypePairs::MakeDrawer(const std::string& drawerClass, Blocks::ChartSConfig* config,
                                                        CLO_Base* layout, int paneSlot, float& x, float& y,
                                                        float& width, float& height)
{
    // A bar drawer needs a bar layout to read.
    if (drawerClass == "CDR_Bar" && layout && dynamic_cast<CLO_Bar*>(layout->GetSelf()))
        return std::make_unique<CDR_Bar>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_Venn" && layout && dynamic_cast<CLO_Venn*>(layout->GetSelf()))
        return std::make_unique<CDR_Venn>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_WordCloud" && layout && dynamic_cast<CLO_WordCloud*>(layout->GetSelf()))
        return std::make_unique<CDR_WordCloud>(config, layout, paneSlot, x, y, width, height);
    return std::make_unique<CDR_Base>(config, layout, paneSlot, x, y, width, height);
}

ChartPairFactory& ChartPairs() { return *g_chartPairs; }

void InstallChartPairs(ChartPairFactory* factory) { g_chartPairs = factory ? factory : &g_chartTypePairs; }

// Also true for a factory derived from ChartTypePairs, as the cast tests the type and not the
// address.
bool ChartPairsAreTheChartTypes() { return dynamic_cast<ChartTypePairs*>(g_chartPairs) != nullptr; }

void InstallChartSheetLayouts(ChartSheetLayoutFinder finder)
{
    g_chartSheetLayouts = finder ? finder : &NoChartSheetLayout;
}

bool ChartSheetLayoutsAreStandIn() { return g_chartSheetLayouts == &NoChartSheetLayout; }

CLO_Base* ChartSheetLayout(Blocks::ChartSConfig* config) { return g_chartSheetLayouts(config); }
