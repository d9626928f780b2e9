// The chart types' pairs with the dashboard's own: a "Dashboard" chart sheet
// gets the dashboard layout and its editor. The composition root installs it.
#pragma once

#include <memory>
#include <string>

#include "charts/base/ChartSeams.h"

class DashboardChartPairs : public ChartTypePairs {
public:
    std::unique_ptr<CLO_Base> MakeLayout(const std::string& layoutClass, Blocks::ChartSConfig* config,
                                         int paneSlot) override;
    std::unique_ptr<CDR_Base> MakeDrawer(const std::string& drawerClass, Blocks::ChartSConfig* config,
                                         CLO_Base* layout, int paneSlot, float& x, float& y, float& width,
                                         float& height) override;
};
