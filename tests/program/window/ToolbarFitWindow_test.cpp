// The bars at the top and bottom of the real window, at a zoom of 1.26 and
// in a window 1,000 pixels wide: no bar is drawn over another, nothing the
// button bar draws lies over anything else it draws or outside it, and every
// button of every top tab is either on the bar or offered by its overflow
// button, whose menu carries out the chosen button's action.
#include "program/Composition.h"

#include "app/c_PaneTreeManager.h"
#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/app/GlobalSettingsPage.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"
#include "ui/context/UIContextMenu.h"
#include "ui/widgets/UIWidgets.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;
using Mode = AppCore::AppDataIO::ButtonBarModes;

// One top tab with a sheet of its kind selected, and every button its bar has
// for that selection (not signed in to a server).
struct TabCase {
    const char* name;
    Mode mode;
    const char* sheet;
    std::vector<std::string> words;
};

const std::vector<TabCase>& TabCases()
{
    static const std::vector<TabCase> cases = {
        {"File", AppCore::AppDataIO::ButtonBarFile, "Sheet1",
         {"New", "Open", "Save", "Save Project As", "Save Project", "Open Project"}},
        {"Data", AppCore::AppDataIO::ButtonBarData, "Data1",
         {"Run LiveDF", "Get Data", "New Data Node", "Export CSV", "Global Graph"}},
        {"Chart", AppCore::AppDataIO::ButtonBarChart, "Sheet1", {"New Chart"}},
        {"Spreadsheet", AppCore::AppDataIO::ButtonBarSpreadsheet, "Sheet1",
         {"New Spreadsheet", "Set Area", "Bold", "Italic", "Underline", "Cell Color", "Text Color", "TextY Up",
          "TextY Mid", "TextY Down", "Wrap Text", "TextX Left", "TextX Mid", "TextX Right", "Format Cells", "Merge",
          "Unmerge"}},
        {"Dashboard", AppCore::AppDataIO::ButtonBarDashboard, "Dash1",
         {"New Dashboard", "Explore", "Dash Settings", "Layout", "Global Graph"}},
    };
    return cases;
}

// What one frame of the bars showed for a tab.
struct BarsSeen {
    std::vector<std::pair<std::string, ImRect>> bars;
    ImRect buttonBar;
    std::vector<AppCore::TButtonBar::Placed> placed;
    std::vector<std::string> overflow;
    std::string label;
};

class ToolbarFitWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
        ASSERT_EQ(frames::NewConnectedWorksheet("Sheet1"), "Sheet1");
        Blocks::SheetManager& sheets = *Blocks::SMGR();
        ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Data1", -1), "Data1");
        const tarvo::test::FradTestTable table = tarvo::test::CountedNamesTable(10);
        fs::create_directories(sheets.DataFolder());
        const FradSource source = table.Write(sheets.DataFolder(), "Data1");
        Blocks::DataSConfig* config = sheets.GetDSheetP("Data1");
        ASSERT_NE(config, nullptr);
        tarvo::test::DescribeStoredTable(*config, source);
        frames::OpenWindowWithoutConnectPage(program);
        pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
    }

    AppCore::TButtonBar* Bar() const
    {
        return dynamic_cast<AppCore::TButtonBar*>(pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"));
    }

    // Shows the tab with its sheet selected and reads a frame drawn after
    // the bar has settled (a frame that left buttons out makes room for the
    // overflow button in the next).
    BarsSeen Show(const TabCase& tab)
    {
        BarsSeen seen;
        // The selection sets the top tab of the sheet's kind; the tab asked
        // for is then chosen, as a click on it in the tab bar does.
        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(tab.sheet, -1); });
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] { program.Hub().ButtonBarMode = tab.mode; });
        frames::WaitFor(*pipelines, [&] {
            if (tab.mode != AppCore::AppDataIO::ButtonBarData)
                return true;
            for (AppCore::DataSheet* pane : AppCore::GetLoadedDataSheets())
                if (pane->GetSheetName() == tab.sheet && pane->Linked)
                    return true;
            return false;
        });
        frames::WaitFrames(*pipelines, 4);
        frames::OnMain(*pipelines, [&] {
            AppCore::PaneTreeManager& panes = pipelines->layoutManager.GetPaneTrees();
            for (const char* name : {"TabBar", "TButtonBar", "BottomBar"})
                if (AppCore::TUI_PaneBase* pane = panes.GetTUI(name))
                    seen.bars.push_back({name, ImRect(pane->posX, pane->posY, pane->posX + pane->sizeX,
                                                      pane->posY + pane->sizeY)});
            AppCore::TButtonBar* bar = Bar();
            if (!bar)
                return;
            seen.buttonBar = ImRect(bar->posX, bar->posY, bar->posX + bar->sizeX, bar->posY + bar->sizeY);
            seen.placed = bar->PlacedThisFrame;
            seen.overflow = bar->OverflowWords;
            seen.label = bar->Label;
        });
        return seen;
    }

    // Every tab, checked as a user sees it at this size; how many buttons
    // were left to the overflow button in all.
    size_t CheckEveryTab(const std::string& size)
    {
        size_t leftOut = 0;
        for (const TabCase& tab : TabCases()) {
            SCOPED_TRACE(size + ", " + tab.name + " tab");
            const BarsSeen seen = Show(tab);
            EXPECT_EQ(seen.bars.size(), 3u) << "the tab bar, the button bar and the bottom bar are laid out";
            for (size_t i = 0; i < seen.bars.size(); ++i)
                for (size_t j = i + 1; j < seen.bars.size(); ++j)
                    EXPECT_FALSE(seen.bars[i].second.Overlaps(seen.bars[j].second))
                        << seen.bars[i].first << " " << frames::DescribeRect(seen.bars[i].second) << " lies over "
                        << seen.bars[j].first << " " << frames::DescribeRect(seen.bars[j].second);
            for (size_t i = 0; i < seen.placed.size(); ++i) {
                const AppCore::TButtonBar::Placed& a = seen.placed[i];
                EXPECT_TRUE(seen.buttonBar.Contains(a.rect))
                    << a.word << " " << frames::DescribeRect(a.rect) << " is drawn outside the bar "
                    << frames::DescribeRect(seen.buttonBar);
                for (size_t j = i + 1; j < seen.placed.size(); ++j)
                    EXPECT_FALSE(a.rect.Overlaps(seen.placed[j].rect))
                        << a.word << " " << frames::DescribeRect(a.rect) << " lies over " << seen.placed[j].word << " "
                        << frames::DescribeRect(seen.placed[j].rect);
            }
            // Each button once: on the bar or in the overflow menu.
            std::map<std::string, int> reachable;
            for (const AppCore::TButtonBar::Placed& p : seen.placed)
                ++reachable[p.word];
            for (const std::string& word : seen.overflow)
                ++reachable[word];
            for (const std::string& word : tab.words)
                EXPECT_EQ(reachable[word], 1) << word << " is on the bar or in its overflow menu, once";
            const bool overflowShown = reachable[AppCore::TButtonBar::kOverflowWord] == 1;
            EXPECT_EQ(overflowShown, !seen.overflow.empty()) << "the overflow button shows when, and only when, "
                                                                "buttons were left out";
            EXPECT_EQ(reachable["Help"], 1);
            EXPECT_EQ(reachable["Settings"], 1);
            leftOut += seen.overflow.size();
        }
        return leftOut;
    }

    Tarvo::Program program;
    AppCore::PipelineManager* pipelines = nullptr;
};

TEST_F(ToolbarFitWindow, AtAZoomOf126NoBarLiesOverAnotherAndEveryButtonStaysReachable)
{
    size_t leftOut = 0;
    float scale = 0;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] { program.Hub().UIScale = Blocks::ZoomToUIScale(1.26f); });
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] { scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 0; });
        leftOut = CheckEveryTab("zoom 1.26");
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_FLOAT_EQ(scale, Blocks::ZoomToUIScale(1.26f)) << "the window drew at the zoom";
    EXPECT_GT(leftOut, 0u) << "at this zoom some buttons did not fit: the case the bar must handle";
}

TEST_F(ToolbarFitWindow, InAWindow1000PixelsWideNoBarLiesOverAnotherAndTheOverflowMenuActs)
{
    size_t leftOut = 0;
    int width = 0;
    bool menuShown = false, pageOpened = false;
    std::vector<std::string> menuItems, overflow;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        GLFWwindow* window = program.Window()->GetParameters().Window;
        frames::OnMain(*pipelines, [&] { glfwSetWindowSize(window, 1000, 700); });
        frames::WaitFor(*pipelines, [&] {
            int h = 0;
            glfwGetWindowSize(window, &width, &h);
            return width == 1000 && program.Hub().WindowSize[0] == 1000;
        });
        frames::WaitFrames(*pipelines, 5);
        leftOut = CheckEveryTab("1000 pixels wide");

        // The spreadsheet tab's buttons past the bar's end, pressed through
        // the overflow button's menu as a user does.
        const BarsSeen seen = Show(TabCases()[3]);
        overflow = seen.overflow;
        ImRect more;
        for (const AppCore::TButtonBar::Placed& p : seen.placed)
            if (p.word == AppCore::TButtonBar::kOverflowWord)
                more = p.rect;
        frames::Pointer pointer(*pipelines, window);
        if (std::find(overflow.begin(), overflow.end(), "Format Cells") != overflow.end()) {
            pointer.Click(more.GetCenter().x, more.GetCenter().y);
            menuShown = frames::WaitFor(*pipelines, [&] {
                const UILib::UIContextMenu* menu = UILib::UIGetContextMenu();
                if (!menu || menu->name != AppCore::TButtonBar::kOverflowMenu ||
                    !Blocks::FM()->HasFocus(Blocks::FocusContextMenu))
                    return false;
                menuItems = menu->items;
                return true;
            });
            frames::WaitFrames(*pipelines, 3);
            std::array<float, 4> box{};
            frames::OnMain(*pipelines, [&] { box = program.Hub().ContextMenuRect; });
            const auto at = std::find(menuItems.begin(), menuItems.end(), "Format Cells");
            if (menuShown && at != menuItems.end()) {
                // Entries are 22 pixels tall, from the menu's top.
                const float y = box[1] + 22.0f * float(at - menuItems.begin()) + 11.0f;
                pointer.Click(box[0] + 30, y);
                pageOpened = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Format Cells") >= 0; });
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_EQ(width, 1000);
    EXPECT_GT(leftOut, 0u) << "in this window some buttons did not fit: the case the bar must handle";
    ASSERT_NE(std::find(overflow.begin(), overflow.end(), "Format Cells"), overflow.end())
        << "Format Cells, the spreadsheet tab's last but two, is left to the overflow menu";
    ASSERT_TRUE(menuShown) << "a press on the overflow button opens its menu";
    EXPECT_EQ(menuItems, overflow) << "the menu offers the buttons left out, in their order";
    EXPECT_TRUE(pageOpened) << "choosing Format Cells in the menu opens its page";
}

} // namespace
