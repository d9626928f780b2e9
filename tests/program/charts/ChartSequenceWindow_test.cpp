// Charts of every kind shown one after another in the real program, as a
// user makes them from the new-chart menu: a chart drawn by the GPU renderer
// between charts drawn by the UI alone shares the frame's command buffer and
// fence with them. With the validation layer installed the test turns it on
// and fails on any error it reports.
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "gpu/device/c_VulkanBase.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kValidationManifest = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

class ChartSequenceWindow : public WorksheetChartWindow {
protected:
    void SetUp() override
    {
        validating = std::filesystem::exists(kValidationManifest) && !std::getenv("VK_INSTANCE_LAYERS");
        if (validating)
            setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        WorksheetChartWindow::SetUp();
    }
    void TearDown() override
    {
        if (validating)
            unsetenv("VK_INSTANCE_LAYERS");
    }
    bool validating = false;
};

// Makes a chart sheet of a kind as the new-chart menu's stand-in does and
// shows it; its name.
std::string ShowNewChart(Blocks::NewChartKind kind)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string made = sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0,
                                             {"", Blocks::NewChartCategory(kind), Blocks::NewChartType(kind)}, "", -1);
    if (!made.empty()) {
        sheets.requestedTabName = made;
        sheets.Dispatch();
    }
    return made;
}

TEST_F(ChartSequenceWindow, ChartsOfEveryKindShownOneAfterAnother)
{
    using Kind = Blocks::NewChartKind;
    // The scatter chart (drawn by the GPU) after, between and before charts
    // drawn by the UI, and twice in a row.
    const std::vector<Kind> kinds = {Kind::Bar,   Kind::Scatter, Kind::Line,   Kind::Scatter, Kind::Scatter,
                                     Kind::Pie,   Kind::Bubble,  Kind::Venn,   Kind::Scatter, Kind::WordCloud};
    const uint64_t errorsBefore = AppCore::ValidationErrorCount();
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::vector<std::string> names, shown;
    bool backToFirst = false;
    std::thread watcher([&] {
        for (Kind kind : kinds) {
            std::string name;
            tarvo::test::frames::OnMain(*pipelines, [&] { name = ShowNewChart(kind); });
            names.push_back(name);
            const bool ready = tarvo::test::frames::WaitFor(*pipelines, [&] {
                return tarvo::test::ChartPaneReady(AppCore::ChartSheet::GetChartSheetPtr(name, false));
            });
            if (!ready || !tarvo::test::frames::WaitFrames(*pipelines, 5))
                break;
            shown.push_back(name);
        }
        // Back to the first chart, drawn by the UI again.
        if (!names.empty()) {
            tarvo::test::frames::OnMain(*pipelines, [&] {
                Blocks::SMGR()->requestedTabName = names.front();
                Blocks::SMGR()->Dispatch();
            });
            backToFirst = tarvo::test::frames::WaitFrames(*pipelines, 5);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_EQ(shown.size(), kinds.size()) << "every chart's pane was shown and drew frames";
    EXPECT_TRUE(backToFirst);
    if (validating)
        EXPECT_EQ(AppCore::ValidationErrorCount(), errorsBefore) << "the validation layer reported errors";
}

} // namespace
