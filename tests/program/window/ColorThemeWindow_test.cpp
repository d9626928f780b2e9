// The real program opens the Color Theme page from the button bar's "Chart
// Color" button; a chip opens a Select Color page beside it, and a drag in
// that page's picker changes the chip (checked on two screenshots). The
// composition root installs the page loop, the colour page and the theme
// links in place of their stand-ins.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/frame/SelectColorPage.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/chrome/Overlay.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// Calls the installed links directly on the test's own thread, without running the frame loop. The
// window is opened first because its opening installs the panes and pages whose links are checked
// here.
TEST(ColorThemeWindow, InstallsReplaceThePageStandIns)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    frames::OpenWindowWithoutConnectPage(program);
    EXPECT_TRUE(AppCore::Overlay::links.drawPages);
    EXPECT_TRUE(AppCore::Chrome().openColorPage);
    EXPECT_TRUE(AppCore::ChartSheet::links.setCurrentTheme);
    EXPECT_TRUE(AppCore::ChartSheet::links.themeHighlights);
    // Every page the bars open by name is built now, so no stand-in line
    // names one, nor the colour pages.
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub())) {
        // find looks anywhere in the line, while rfind with position 0 matches only at its start,
        // so the last two checks refuse lines that begin with these words.
        EXPECT_EQ(line.find("property pages, tool tips"), std::string::npos) << line;
        EXPECT_EQ(line.find("Cell Color and Text Color"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("colour theme pages:", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("tab, button and bottom bars: these pages do not open yet:", 0), std::string::npos)
            << line;
    }
    // A chart's theme becomes the application's through the installed link.
    AppCore::ChartSheet::links.setCurrentTheme({1, 2, 3, 4}, {5, 6}, 0.5f, "");
    // The colours are read back from the hub and the highlights through the second link, so this
    // also shows that the two links work on the same theme.
    EXPECT_EQ(program.Hub().ThemeColors, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(AppCore::ChartSheet::links.themeHighlights(), (std::vector<int>{5, 6}));
    // The toolbar's colour page hands its callbacks to a Select Color page.
    int kinds = 0;
    // The page is given the address of the hub's CellColor and a callback that refers to the local
    // counter, so both must outlive its use of them.
    AppCore::Chrome().openColorPage(&program.Hub().CellColor, ": Cell Color", [&](int) { ++kinds; }, [] {});
    const int page = Blocks::GetPpgIndex("Select Color");
    // Must stop the test on failure: an index of -1 turned into size_t would reach far outside the
    // page list.
    ASSERT_GE(page, 0);
    auto* data = static_cast<Blocks::SelectColorPPGData*>((*Blocks::PPGs())[size_t(page)].dataStack.back());
    // Called by hand in place of the picker. A count of exactly 1 shows that the toolbar's
    // callback was passed on and runs once for one change.
    data->changeFunction(2);
    EXPECT_EQ(kinds, 1);
    program.CloseWindow();
}

// The watcher clicks the button, then the chip, then drags in the picker, and each stage runs only
// if the page before it opened. The chip's colour is compared both as the page's data and as
// pixels, so a change that is stored but not drawn fails as well.
TEST(ColorThemeWindow, ChartColorOpensThePageAndThePickerChangesTheChip)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Bars", -1), "Bars");

    const std::string before = tarvo::test::ShotPath("colortheme_before.png");
    const std::string after = tarvo::test::ShotPath("colortheme_after.png");
    fs::remove(before);
    fs::remove(after);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool themeOpened = false, colourOpened = false, shotBefore = false, shotAfter = false;
    int chipBefore = -1, chipAfter = -1;
    ImRect chip, colourPage, themePage;
    size_t chipPixelsBefore = 0, chipPixelsAfter = 0, titlePixels = 0;
    std::thread watcher([&] {
        frames::WaitFor(*pipelines, [] { return AppCore::ChartSheet::GetChartSheetPtr("Bars", false) != nullptr; });
        // The bar is switched to its chart buttons by hand, and the frames that follow let it lay
        // them out before the click.
        frames::OnMain(*pipelines, [&] { program.Hub().ButtonBarMode = AppCore::AppDataIO::ButtonBarChart; });
        frames::WaitFrames(*pipelines, 5);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // The "Chart Color" button: third of the chart buttons after the label box.
        glm::vec2 button{0, 0};
        frames::OnMain(*pipelines, [&] {
            auto* bar = dynamic_cast<AppCore::TButtonBar*>(pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"));
            // The two buttons before this one are passed at half their listed widths with gaps of
            // 2, and a quarter of 179.677 is the middle of the third, also halved. With the bar at
            // 0 and a label box 100 wide, x is 100 + 5 + 121.24 + 2 + 110.48 + 2 + 44.92 = 385.6.
            if (bar)
                button = {bar->posX + bar->LabelBoxWidth + 5 + 242.485f / 2 + 2 + 220.969f / 2 + 2 + 179.677f / 4,
                          bar->posY + 2.84f + 15};
        });
        pointer.Click(button.x, button.y);
        themeOpened = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Color Theme") >= 0; });
        if (themeOpened) {
            frames::WaitFrames(*pipelines, 3);
            // The first chip of the page's template item.
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Color Theme"))];
                const auto& d = *static_cast<Blocks::ColorThemePPGData*>(p.dataStack.back());
                const glm::vec2 o = p.pos + glm::vec2{0, 20} + p.form->pos + d.item.pos +
                                    glm::vec2{d.item.padding.left, d.item.padding.top};
                // Four chips share the width left after 15 pixels of gaps, and a chip takes 45% of
                // the height left after 30 pixels. An item of 235 by 150 with padding 10 all round
                // gives w = 215 and h = 100, so a chip of 50 by 45. This has to follow the page's
                // own layout.
                const float w = d.item.dim.x - d.item.padding.left - d.item.padding.right;
                const float h = d.item.dim.y - d.item.padding.top - d.item.padding.bottom - 30.0f;
                chip = ImRect(o.x, o.y, o.x + (w - 15) / 4, o.y + 0.45f * h);
                themePage = ImRect(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);
                chipBefore = d.item.colors[0];
            });
            pointer.Click(chip.GetCenter().x, chip.GetCenter().y);
            colourOpened = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Select Color") >= 0; });
        }
        glm::vec2 from{0, 0}, to{0, 0};
        if (colourOpened) {
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Select Color"))];
                const auto& d = *static_cast<Blocks::SelectColorPPGData*>(p.dataStack.back());
                colourPage = ImRect(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);
                const glm::vec2 o = p.pos + glm::vec2{0, 20} + p.form->pos + d.selector.pos;
                // Both ends lie well inside the picker and differ in both directions: on one of
                // 200 by 100 the drag goes from 40,20 to 160,50, in steps of 12 and 3 pixels.
                from = o + glm::vec2{d.selector.dim.x * 0.2f, d.selector.dim.y * 0.2f};
                to = o + glm::vec2{d.selector.dim.x * 0.8f, d.selector.dim.y * 0.5f};
            });
            frames::WaitFrames(*pipelines, 2);
            // Taken once the Select Color page is up, because its title bar is counted in this
            // picture, and before the press, while the chip still has its first colour.
            shotBefore = tarvo::test::ShootProgramWindow(before);
            pointer.MoveTo(from.x, from.y);
            pointer.Press();
            for (int k = 1; k <= 10; ++k)
                pointer.MoveTo(from.x + (to.x - from.x) * k / 10, from.y + (to.y - from.y) * k / 10);
            pointer.Release();
            frames::WaitFrames(*pipelines, 4);
            frames::OnMain(*pipelines, [&] {
                // The index is looked up again, since opening another page may have changed the
                // order of the list.
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Color Theme"))];
                chipAfter = static_cast<Blocks::ColorThemePPGData*>(p.dataStack.back())->item.colors[0];
            });
            shotAfter = tarvo::test::ShootProgramWindow(after);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(themeOpened) << "Chart Color opens the Color Theme page";
    ASSERT_TRUE(colourOpened) << "the first chip opens a Select Color page";
    ASSERT_TRUE(shotBefore && shotAfter);
    EXPECT_NE(chipAfter, chipBefore) << "the drag in the picker changed the chip's colour";
    // The two pages lie side by side.
    EXPECT_TRUE(colourPage.Min.x >= themePage.Max.x || colourPage.Max.x <= themePage.Min.x);
    // Three pixels are left off on each side so that the chip's edge does not count. A chip of 50
    // by 45 leaves 44 by 39, an area of 1716, of which more than 858 must match.
    const ImRect inner(chip.Min.x + 3, chip.Min.y + 3, chip.Max.x - 3, chip.Max.y - 3);
    chipPixelsBefore = tarvo::test::PixelsOfColour(before, uint32_t(chipBefore), int(inner.Min.x), int(inner.Min.y),
                                                   int(inner.Max.x), int(inner.Max.y));
    chipPixelsAfter = tarvo::test::PixelsOfColour(after, uint32_t(chipAfter), int(inner.Min.x), int(inner.Min.y),
                                                  int(inner.Max.x), int(inner.Max.y));
    // Counts only in the top 20 rows of the page, its title bar: on a page 300 wide that is 6000
    // pixels, of which over 1000 must have this colour.
    titlePixels = tarvo::test::PixelsOfColour(before, 0xEBEEEF, int(colourPage.Min.x), int(colourPage.Min.y),
                                              int(colourPage.Max.x), int(colourPage.Min.y + 20));
    const size_t chipArea = size_t(inner.GetWidth() * inner.GetHeight());
    EXPECT_GT(chipPixelsBefore, chipArea / 2) << "the chip shows the first colour: " << before;
    EXPECT_GT(chipPixelsAfter, chipArea / 2) << "the chip shows the picked colour: " << after;
    EXPECT_GT(titlePixels, 1000u) << "the Select Color page's title bar is drawn: " << before;
}

} // namespace
