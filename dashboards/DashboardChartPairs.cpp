// Dashboard sheets get CLO_Dashboard and CDR_Dashboard; every other chart
// type the chart folder's own pair.
#include "dashboards/DashboardChartPairs.h"

#include "dashboards/CDR_Dashboard.h"
#include "dashboards/CLO_Dashboard.h"

std::unique_ptr<CLO_Base> DashboardChartPairs::MakeLayout(const std::string& layoutClass,
                                                          Blocks::ChartSConfig* config, int paneSlot)
{
    if (layoutClass == "CLO_Dashboard")
        return std::make_unique<CLO_Dashboard>(config, paneSlot);
    return ChartTypePairs::MakeLayout(layoutClass, config, paneSlot);
}

std::unique_ptr<CDR_Base> DashboardChartPairs::MakeDrawer(const std::string& drawerClass,
                                                          Blocks::ChartSConfig* config, CLO_Base* layout,
                                                          int paneSlot, float& x, float& y, float& width,
                                                          float& height)
{
    // The editor needs the dashboard layout; any other layout gets the plain drawer.
    if (drawerClass == "CDR_Dashboard" && dynamic_cast<CLO_Dashboard*>(layout))
        return std::make_unique<CDR_Dashboard>(config, layout, paneSlot, x, y, width, height);
    return ChartTypePairs::MakeDrawer(drawerClass, config, layout, paneSlot, x, y, width, height);
}
