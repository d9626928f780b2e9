// The installed chart factory and the chart pane's layout finder.
#include "charts/ChartSeams.h"

namespace {
ChartTypePairs g_chartTypePairs;
ChartPairFactory* g_chartPairs = &g_chartTypePairs;

CLO_Base* NoChartSheetLayout(Blocks::ChartSConfig*) { return nullptr; }
ChartSheetLayoutFinder g_chartSheetLayouts = &NoChartSheetLayout;
} // namespace

std::unique_ptr<CLO_Base> ChartTypePairs::MakeLayout(const std::string&, Blocks::ChartSConfig* config, int paneSlot)
{
    return std::make_unique<CLO_Base>(config, paneSlot);
}

std::unique_ptr<CDR_Base> ChartTypePairs::MakeDrawer(const std::string&, Blocks::ChartSConfig* config,
                                                        CLO_Base* layout, int paneSlot, float& x, float& y,
                                                        float& width, float& height)
{
    return std::make_unique<CDR_Base>(config, layout, paneSlot, x, y, width, height);
}

ChartPairFactory& ChartPairs() { return *g_chartPairs; }

void InstallChartPairs(ChartPairFactory* factory) { g_chartPairs = factory ? factory : &g_chartTypePairs; }

bool ChartPairsAreTheChartTypes() { return dynamic_cast<ChartTypePairs*>(g_chartPairs) != nullptr; }

void InstallChartSheetLayouts(ChartSheetLayoutFinder finder)
{
    g_chartSheetLayouts = finder ? finder : &NoChartSheetLayout;
}

bool ChartSheetLayoutsAreStandIn() { return g_chartSheetLayouts == &NoChartSheetLayout; }

CLO_Base* ChartSheetLayout(Blocks::ChartSConfig* config) { return g_chartSheetLayouts(config); }
