// Chart sheet panes over the headless chrome fixture: chart sheets of a new
// project, probe layouts that record what the pane asks of them, and a page
// that records the messages the pages hear.
#pragma once

#include "ChromeFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "charts/base/ChartSeams.h"
#include "interaction/layer/PPGManager.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"

namespace panes_test {

// A chart layout that counts what the pane asks of it.
class ChartSheetProbeLayout : public CLO_Base {
public:
    ChartSheetProbeLayout(Blocks::ChartSConfig* config, int slot, std::vector<std::string>& log)
        : CLO_Base(config, slot), log(log)
    {
    }
    ~ChartSheetProbeLayout() override { log.push_back("~layout"); }
    void Init() override
    {
        ++inits;
        CLO_Base::Init();
    }
    // As the chart layouts do: a full update reads the chart again.
    void FullUpdate() override
    {
        ++fullUpdates;
        Init();
    }
    bool UpdateTimeSeriesIndex(long index, float blend) override
    {
        timeSteps.push_back({index, blend});
        TSIndex = index;
        TSBlend = blend;
        return true;
    }
    bool LinkedUpdate(const std::vector<std::string>& args) override
    {
        linked.push_back(args);
        return linkedAnswer;
    }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override
    {
        log.push_back("rename " + oldName + " " + newName);
    }
    void DeleteSheetRefs(const std::string& name) override { log.push_back("delete " + name); }

    std::vector<std::string>& log;
    int inits = 0;
    int fullUpdates = 0;
    std::vector<std::pair<long, float>> timeSteps;
    std::vector<std::vector<std::string>> linked;
    bool linkedAnswer = true;
};

// A dashboard layout whose previews may read the changed cells.
class ChartSheetProbeDashboard : public ChartSheetProbeLayout, public DashboardLayoutLink {
public:
    using ChartSheetProbeLayout::ChartSheetProbeLayout;
    bool BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed) override
    {
        for (const Blocks::Coordinate& preview : previewSources)
            for (const Blocks::Coordinate& cell : changed)
                if (preview.Overlaps(cell))
                    EvalUpdate = true;
        return EvalUpdate;
    }
    void UpdateDashPreview() override { ++previewRefreshes; }
    void UpdateDashPreview(const std::string& chartName) override { previewsOf.push_back(chartName); }
    void ProcessTabDrop(const std::string& chartName, int paneIndex, const std::string& paneType) override
    {
        drops.push_back(chartName + "|" + std::to_string(paneIndex) + "|" + paneType);
    }
    std::vector<Blocks::Coordinate> previewSources;
    int previewRefreshes = 0;
    std::vector<std::string> previewsOf;
    std::vector<std::string> drops;
};

class ChartSheetProbeDrawer : public CDR_Base {
public:
    ChartSheetProbeDrawer(Blocks::ChartSConfig* config, CLO_Base* layout, int slot, float& x, float& y, float& w,
                          float& h, std::vector<std::string>& log)
        : CDR_Base(config, layout, slot, x, y, w, h), log(log)
    {
        TypeName = "CDR_Probe";
    }
    ~ChartSheetProbeDrawer() override { log.push_back("~drawer"); }
    void DrawPane() override
    {
        ++frames;
        // As a drawer whose view follows the pane's size writes it.
        if (writeOnDraw && Layout)
            Layout->SaveChart(false);
    }
    std::vector<std::string>& log;
    int frames = 0;
    bool writeOnDraw = false;
};

// Probe classes for every chart type: a dashboard layout for "CLO_Dashboard".
class ChartSheetProbeFactory : public ChartPairFactory {
public:
    std::unique_ptr<CLO_Base> MakeLayout(const std::string& layoutClass, Blocks::ChartSConfig* config,
                                         int slot) override
    {
        made.push_back(layoutClass);
        if (layoutClass == "CLO_Dashboard")
            return std::make_unique<ChartSheetProbeDashboard>(config, slot, log);
        return std::make_unique<ChartSheetProbeLayout>(config, slot, log);
    }
    std::unique_ptr<CDR_Base> MakeDrawer(const std::string& drawerClass, Blocks::ChartSConfig* config,
                                         CLO_Base* layout, int slot, float& x, float& y, float& w,
                                         float& h) override
    {
        made.push_back(drawerClass);
        return std::make_unique<ChartSheetProbeDrawer>(config, layout, slot, x, y, w, h, log);
    }
    std::vector<std::string> made;
    std::vector<std::string> log;
};

class ChartSheetTest : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        sheets->Init();
    }
    void TearDown() override
    {
        InstallChartPairs(nullptr);
        AppCore::ChartSheet::links = {};
        ChromeTest::TearDown();
    }
    Blocks::ChartSConfig* NewChart(const std::string& name, const std::string& category, const std::string& type)
    {
        tarvo::test::StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", category, type}, name, -1);
        return sheets->GetHSheetP(name);
    }
    // The chart's pane, made and bound, at (0, 0) of 800 x 600.
    AppCore::ChartSheet* PaneOf(const std::string& name)
    {
        tarvo::test::StdoutCapture quiet;
        AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(name, true);
        if (pane)
            pane->UpdateDimensions(0, 0, 800, 600);
        return pane;
    }
    // Shown in a slot, as the registry shows it.
    AppCore::ChartSheet* Shown(const std::string& name, int slot = 0)
    {
        AppCore::ChartSheet* pane = PaneOf(name);
        if (pane)
            pane->InitPane(slot);
        return pane;
    }
    ChartSheetProbeLayout& Probe(AppCore::ChartSheet& pane) { return dynamic_cast<ChartSheetProbeLayout&>(*pane.Layout); }
    // A page that records "message:arg:arg" of the page messages.
    void ListenToPages()
    {
        Blocks::PropertyPage& page = Blocks::PPGM()->AddPPG("ChartSheetListener", true, {}, {100, 100});
        page.drawCount = 1;
        page.UpdateFunction = [this](Blocks::PropertyPage&, std::string message, std::vector<std::string> args) {
            std::string line = message;
            for (const std::string& a : args)
                line += ":" + a;
            heard.push_back(line);
            return 0;
        };
    }
    // One frame drawing the given panes.
    void DrawPanes(const std::vector<AppCore::ChartSheet*>& panes, const std::vector<tarvo::test::UiEvent>& events = {})
    {
        harness->EndFrame();
        harness->Frame(events, [&] {
            layer->PreRenderSetup();
            for (AppCore::ChartSheet* pane : panes)
                pane->DrawPane();
            layer->PostRenderSetup();
        });
    }
    size_t Heard(const std::string& line) const { return size_t(std::count(heard.begin(), heard.end(), line)); }

    std::vector<std::string> heard;
    // Outlives the panes, whose layouts log into it as they go.
    ChartSheetProbeFactory factory;
};

} // namespace panes_test
