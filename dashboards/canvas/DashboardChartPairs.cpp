// Dashboard sheets get CLO_Dashboard and CDR_Dashboard, and the dashboard's
// worksheet and data-sheet previews their table views; every other chart
// type the chart folder's own pair.
#include "dashboards/canvas/DashboardChartPairs.h"

#include "charts/views/CDR_DataViewer.h"
#include "charts/views/CDR_SpreadSheet.h"
#include "charts/views/CLO_DataViewer.h"
#include "charts/views/CLO_SpreadSheet.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"

// Names are compared exactly. The last call names the base class because an unqualified call would
// come back to this override and never end.
std::unique_ptr<CLO_Base> DashboardChartPairs::MakeLayout(const std::string& layoutClass,
                                                          Blocks::ChartSConfig* config, int paneSlot)
{
    if (layoutClass == "CLO_Dashboard")
        return std::make_unique<CLO_Dashboard>(config, paneSlot);
    if (layoutClass == "CLO_SpreadSheet")
        return std::make_unique<CLO_SpreadSheet>(config, paneSlot);
    if (layoutClass == "CLO_DataViewer")
        return std::make_unique<CLO_DataViewer>(config, paneSlot);
    return ChartTypePairs::MakeLayout(layoutClass, config, paneSlot);
}

// The position and size are passed on by reference, so the drawer's constructor receives the
// caller's own variables. The first branch needs no null test, since dynamic_cast of a null
// pointer gives null; the two below test layout before calling GetSelf on it.
std::unique_ptr<CDR_Base> DashboardChartPairs::MakeDrawer(const std::string& drawerClass,
                                                          Blocks::ChartSConfig* config, CLO_Base* layout,
                                                          int paneSlot, float& x, float& y, float& width,
                                                          float& height)
{
    // The editor needs the dashboard layout; any other layout gets the plain drawer.
    if (drawerClass == "CDR_Dashboard" && dynamic_cast<CLO_Dashboard*>(layout))
        return std::make_unique<CDR_Dashboard>(config, layout, paneSlot, x, y, width, height);
    // The type test looks at what GetSelf returns, but the drawer is given layout itself.
    if (drawerClass == "CDR_SpreadSheet" && layout && dynamic_cast<CLO_SpreadSheet*>(layout->GetSelf()))
        return std::make_unique<CDR_SpreadSheet>(config, layout, paneSlot, x, y, width, height);
    if (drawerClass == "CDR_DataViewer" && layout && dynamic_cast<CLO_DataViewer*>(layout->GetSelf()))
        return std::make_unique<CDR_DataViewer>(config, layout, paneSlot, x, y, width, height);
    // Also reached when the drawer's name matched above but the layout was null or of another
    // class; the base class then decides on the same name.
    return ChartTypePairs::MakeDrawer(drawerClass, config, layout, paneSlot, x, y, width, height);
}
