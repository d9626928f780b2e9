// libFuzzer target for dashboard files: the input is read as a ".cdash"
// stream into the dashboard records and, through the layout's own reader,
// into a dashboard that is then laid out and listed. Whatever the bytes,
// the panes end as a tree with the root first, and a layout pass ends.
// Fuzz sources: dashboards charts import interaction media dataframe server client wire formula sheets app ui gpu data core
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DashboardData.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/SConfig.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_path;

void Check(const CLO_Dashboard& dash)
{
    if (dash.PaneNodes.empty() || dash.PaneNodes[0].Parent != -1)
        std::abort();
    for (size_t i = 1; i < dash.PaneNodes.size(); ++i)
        if (dash.PaneNodes[i].Parent < 0 || dash.PaneNodes[i].Parent >= static_cast<int32_t>(i))
            std::abort();
    if (dash.ExplorerList.size() > dash.PaneNodes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_path.empty()) {
        g_path = "/tmp/dashboard_fuzz_" + std::to_string(getpid()) + ".cdash";
        fuzzsupport::RemoveAtExit(g_path);
    }

    ByteStream view(true);
    if (view.LoadStream(data, size)) {
        DashboardData records;
        records.IncludeViewState = true;
        // Panes that do not form a tree are refused whole: what is left
        // always forms one.
        bool tree = records.FromByteStream(view);
        if (!DashboardData::PanesFormTree(records.Panes) || (!tree && !records.Panes.empty()))
            std::abort();
    }

    FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    Blocks::ChartSConfig config;
    config.Name = "Dash";
    CLO_Dashboard dash(&config, -1);
    dash.ChartFile = g_path;
    dash.Init();
    dash.UpdateExplorer();
    Check(dash);
    dash.SelectedPane = static_cast<int32_t>(dash.PaneNodes.size() - 1);
    dash.GetDashSpanData();
    dash.GetPercSum();
    dash.SetDashPaneSpan(2, 33.3f, true);
    Check(dash);
    return 0;
}
