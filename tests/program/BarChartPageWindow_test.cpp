// The real program makes a bar chart from a worksheet selection: the
// new-chart menu's bar entry opens "Edit Bar Chart" with the series the
// selection proposes, "Create" makes the chart sheet, and its bars are drawn
// (checked on a screenshot).
#include "program/Composition.h"
#include "program/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/bar/CLO_Bar.h"
#include "interaction/FocusManager.h"
#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "pages/chart/BarChartPage.h"
#include "pages/settings/ChartSettingsBar.h"
#include "pages/settings/ChartSettingsPage.h"
#include "charts/records/SheetChart.h"
#include "panes/ChromeSeams.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormSliders.h"
#include "panes/ChartSheet.h"
#include "panes/WorkSheet.h"
#include "sheets/SConfig.h"
#include "sheets/SheetManager.h"
#include "sheets/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <glm/vec2.hpp>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// True when the shell pipeline ends with status 0. The capture takes the first window whose title
// begins with "Tarvo - tvo_", not the whole screen, so pane positions can be used directly as
// pixel positions in the picture. The path goes between single quotes and so must not contain one.
bool BarPageShot(const std::string& png)
{
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + png +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// Null while the page is not open. The pointer leads into the shared page list, so callers ask
// again in each main-thread step instead of keeping it.
Blocks::PropertyPage* BarPage()
{
    const int i = Blocks::GetPpgIndex("Edit Bar Chart");
    return i >= 0 ? &(*Blocks::PPGs())[size_t(i)] : nullptr;
}

// The first chart sheet of type "Bar", empty when there is none.
std::string FirstBarSheet()
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    for (const Blocks::ChartSConfig* config : sheets.ChartSheets)
        if (config && config->Type == "Bar")
            return config->Name;
    return {};
}

using BarChartPageWindow = WorksheetChartWindow;

// The main thread sits in Run() while a watcher thread plays the user. Interface state is set up
// and copied inside OnMain, the outcome goes into the locals declared up front, and the checks on
// them wait until the watcher has been joined.
TEST_F(BarChartPageWindow, TheNewChartMenuMakesABarChartFromTheSelection)
{
    if (SetUpStopped())
        return;
    // B2:B10 labels, C and D values (tile rows count from 0).
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    // Columns count from 0 too, so 1, 2 and 3 are B, C and D. Row 1 writes "R1", 2 and 19 into
    // sheet row 2; row 9 writes "R9", 18 and 11 into sheet row 10.
    for (int row = 1; row <= 9; ++row) {
        tiles.SetCell(sheet, 1, row, "R" + std::to_string(row));
        tiles.SetCell(sheet, 2, row, std::to_string(row * 2));
        tiles.SetCell(sheet, 3, row, std::to_string(20 - row));
    }
    const std::string shot = tarvo::test::ShotPath("barchartpage.png");
    // A picture left by an earlier run must not pass for this one's.
    fs::remove(shot);
    bool menuOpened = false, pageOpened = false, made = false, drawn = false;
    std::vector<std::vector<std::string>> proposed;
    std::string subject = "unset", chartSheet, title;
    float px = 0, py = 0, pw = 0, ph = 0;
    std::vector<std::string> values;
    // Stays -1 unless a bar record is read, which the check for a colour of at least 0 then
    // reports.
    int barColour = -1;
    size_t barPixels = 0;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    // Checked before the thread exists: a fatal assertion returns from the test, and destroying a
    // thread that is still joinable would end the process.
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* work = frames::WaitForWorkSheet(program, sheet);
        if (!work)
            return;
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        frames::OnMain(*pipelines, [&] {
            // First column and row, then last column and row. Rows count from 1 here, unlike in
            // the tile cache: 1, 2, 3, 10 is B2:D10, which the proposed ranges confirm.
            work->State.CellSelections = {{1, 2, 3, 10}};
            // As the button bar's "New Chart" does.
            Blocks::FM()->SetFocus(23, "Popup_NewChart");
            // The click below is measured from this anchor: y is 61 + 35 * 2 + 17 = 148, the
            // middle of the third row when rows are 35 high, and x is 80 to the right of it.
            // Moving the anchor means moving the click.
            AppCore::ADIO->PopUpAnchor = {200, 61};
        });
        menuOpened = frames::WaitFor(*pipelines, [&] { return Blocks::FM()->HasFocus(23); });
        // The third row: vertical bars.
        if (menuOpened && frames::WaitFrames(*pipelines, 3))
            pointer.Click(280, 61 + 35 * 2 + 17);
        pageOpened = frames::WaitFor(*pipelines, [&] { return BarPage() && BarPage()->form; });
        if (pageOpened && frames::WaitFrames(*pipelines, 3)) {
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *BarPage();
                subject = page.subject;
                px = page.pos.x, py = page.pos.y, pw = page.size.x, ph = page.size.y;
                // The cast is unchecked; it relies on BarPage() having found the page by its
                // title, so that the newest data on its stack is the bar chart's.
                auto* d = static_cast<Blocks::BarChartPPGData*>(page.dataStack.back());
                // Read before "Create" is pressed, so these are the proposals as the page opened
                // with them. A section's texts are the name, the label range and the value range.
                for (const auto& section : d->SeriesList.Sections)
                    proposed.push_back(section->Text);
                // Set in the page's data instead of typed; finding it later in the chart's layout
                // shows that "Create" carries the page's details over.
                d->Details.Title = "Made here";
            });
            // The button is found from the page's lower right corner, 44 to the left and 22 up. A
            // page at 100, 100 that is 400 by 300 gets the click at 456, 378.
            pointer.Click(px + pw - 79 + 35, py + ph - 34 + 12);
        }
        AppCore::ChartSheet* pane = nullptr;
        // The sheet does not exist until the click has been handled, so its name and pane are
        // looked up afresh on each poll. The last poll leaves both in the outer variables for the
        // steps below. The editor page must also be gone, or it could cover the bars.
        made = frames::WaitFor(*pipelines, [&] {
            chartSheet = FirstBarSheet();
            pane = chartSheet.empty() ? nullptr : AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false);
            return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
                   pane->Layout->Initialized && !BarPage();
        });
        if (made && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] {
                title = pane->Layout->Details.Title;
                // With another layout type or no records, the values stay empty and the colour
                // stays -1, so the expectations fail instead of the watcher crashing.
                if (auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get()); bar && !bar->Data.empty()) {
                    for (const BarChartData& record : bar->Data)
                        values.push_back(record.Values);
                    barColour = bar->Data[0].Colors.front();
                }
            });
            if (frames::WaitFrames(*pipelines, 2) && BarPageShot(shot)) {
                drawn = true;
                // Counting is limited to the pane's rectangle, so the same colour elsewhere in the
                // window does not add to the result.
                barPixels = tarvo::test::PixelsOfColour(shot, uint32_t(barColour), int(pane->posX), int(pane->posY),
                                                        int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY),
                                                        4);
            }
        }
        program.RequestQuit();
    });
    // Returns after the watcher's RequestQuit. The join comes before the checks so that the locals
    // are no longer being written when they are read.
    program.Run();
    watcher.join();
    ASSERT_TRUE(menuOpened);
    ASSERT_TRUE(pageOpened) << "the bar entry opens the editor page";
    EXPECT_EQ(subject, "") << "a new chart";
    // The label column goes to the first series; the second has an empty label range and just its
    // values.
    EXPECT_EQ(proposed, (std::vector<std::vector<std::string>>{{"Series1", "=Sheet1!B2:B10", "=Sheet1!C2:C10"},
                                                               {"Series2", "", "=Sheet1!D2:D10"}}));
    ASSERT_TRUE(made) << "Create makes a bar chart sheet that is shown";
    EXPECT_EQ(title, "Made here");
    // The records hold the references as text, not the numbers they point to.
    EXPECT_EQ(values, (std::vector<std::string>{"=Sheet1!C2:C10", "=Sheet1!D2:D10"}));
    ASSERT_TRUE(drawn);
    EXPECT_GE(barColour, 0);
    EXPECT_GT(barPixels, 1000u) << shot;
}

Blocks::PropertyPage* SettingsPage()
{
    const int i = Blocks::GetPpgIndex("Chart Settings");
    return i >= 0 ? &(*Blocks::PPGs())[size_t(i)] : nullptr;
}

// A section header of the Chart Settings page by its title.
UILib::UIFormCollapserButton* SettingsHeader(Blocks::PropertyPage& page, const std::string& title)
{
    // Null when the page carries other data or has no section of that title. Callers that use the
    // result directly depend on an earlier wait having seen the header.
    if (Blocks::ChartSettingsPPGData* d = Blocks::ChartSettingsDataOf(page))
        for (UILib::UIFormCollapserButton* header : d->Headers)
            if (header->itemName == title)
                return header;
    return nullptr;
}

// Runs in two stages: a real pointer drag must reach the chart's format and its pixels, then a
// switch to horizontal bars must rebuild the settings page without closing the sections that were
// open.
TEST_F(BarChartPageWindow, ABarWidthDragInChartSettingsWidensTheBars)
{
    if (SetUpStopped())
        return;
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 4; ++row)
        tiles.SetCell(sheet, 0, row, std::to_string(3 + row));
    BarChartData series;
    series.Name = "Count";
    series.Values = "=Sheet1!A1:A4";
    // One colour for all four values, so counting a single colour measures the bars together.
    series.Colors = {0x2E7D32, 0x2E7D32, 0x2E7D32, 0x2E7D32};
    BarChartFormat format;
    format.AutoFit = false;
    // A narrow start leaves the drag room to show: the size must end above 0.5 and the coloured
    // area must grow by more than 1.8 times.
    format.BarSize = 0.2f;
    Blocks::ChartSConfig* made =
        Blocks::SheetChart().MakeChartSheet("Chart", ChartBase("Bar", "Widths"), std::vector<BarChartData>{series}, format, 0, true);
    ASSERT_NE(made, nullptr);
    const std::string chartSheet = made->Name;
    const std::string before = tarvo::test::ShotPath("barwidth_before.png");
    const std::string after = tarvo::test::ShotPath("barwidth_after.png");
    bool shown = false, opened = false, dragged = false, rebuilt = false;
    float barSize = 0;
    bool autoFitAfterDrag = true;
    size_t pixelsBefore = 0, pixelsAfter = 0;
    std::vector<std::string> headingsAfter;
    glm::vec2 from{0, 0}, to{0, 0};
    bool shapeOpenAfter = false, gridOpenAfter = false, horizontalAfter = false;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false);
            return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
                   pane->Layout->Initialized;
        });
        // Without this request the main thread would stay in Run() and the failed wait would not
        // be reported.
        if (!shown) {
            program.RequestQuit();
            return;
        }
        auto barPixels = [&](const std::string& png) {
            return tarvo::test::PixelsOfColour(png, 0x2E7D32, int(pane->posX), int(pane->posY),
                                               int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY), 4);
        };
        if (frames::WaitFrames(*pipelines, 3) && BarPageShot(before))
            pixelsBefore = barPixels(before);
        frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("ChartSettings", ""); });
        // The page, its form, the bar data and the "Shape" header must all be there, because the
        // next steps dereference them unchecked.
        opened = frames::WaitFor(*pipelines, [&] {
            Blocks::PropertyPage* page = SettingsPage();
            return page && page->form && Blocks::BarSettingsDataOf(*page) && SettingsHeader(*page, "Shape");
        });
        if (opened) {
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *SettingsPage();
                SettingsHeader(page, "Shape")->SetState(true, false);
                // Near the left edge, so the pointer reaches it on any screen.
                page.pos.x = 100.0f;
            });
            // Opening the section and moving the page change where the slider is drawn, so a few
            // frames pass before its position is read.
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *SettingsPage();
                Blocks::ChartSettingsPPGData_Bar& d = *Blocks::BarSettingsDataOf(page);
                UILib::UIFormLabeledSlider* width = d.ShapeSliders.sliders[size_t(d.BarWidthSlider)];
                // Adds up the nested offsets: the page, the form 20 below the page's top less its
                // scroll, the labelled row, then the slider within the row. With the page at y 50,
                // no scroll, the row at 200 and the slider at 4, the origin is y 274.
                const glm::vec2 origin = page.pos + glm::vec2{0.0f, 20.0f - page.form->scroll} + width->pos +
                                         width->slider.pos;
                // The knob jumps to the press and follows the pointer from there.
                from = origin + glm::vec2{width->slider.dim.x * 0.85f, width->slider.dim.y * 0.5f};
                // On a slider 200 wide the drag runs from 170 to 180, in five steps of 2.
                to = origin + glm::vec2{width->slider.dim.x * 0.9f, width->slider.dim.y * 0.5f};
            });
            // The window's place is read now: it may have moved since it opened.
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            dragged = pointer.MoveTo(from.x, from.y) && pointer.Press();
            // Step 5 lands exactly on the target. The flag is part of the loop condition, so a
            // failed move ends the drag and the release is skipped.
            for (int step = 1; dragged && step <= 5; ++step)
                dragged = pointer.MoveTo(from.x + (to.x - from.x) * float(step) / 5.0f, to.y);
            dragged = dragged && pointer.Release();
        }
        if (dragged && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] {
                auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get());
                // A missing bar layout gives size 0, which fails the size check; the AutoFit check
                // alone would pass in that case.
                barSize = bar ? bar->Format.BarSize : 0.0f;
                autoFitAfterDrag = bar && bar->Format.AutoFit;
            });
            if (BarPageShot(after))
                pixelsAfter = barPixels(after);
            // Horizontal bars rebuild the page with the open sections kept.
            frames::OnMain(*pipelines, [&] {
                // Opened before the switch, so the rebuild has two open sections to keep, "Shape"
                // and "Grid".
                SettingsHeader(*SettingsPage(), "Grid")->SetState(true, false);
                if (auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get()))
                    bar->Format.HorizontalBar = true;
            });
            // Waits for the settings page's own arrangement to follow, since the chart's flag was
            // set by hand just above and proves nothing.
            rebuilt = frames::WaitFor(*pipelines, [&] {
                Blocks::PropertyPage* page = SettingsPage();
                Blocks::ChartSettingsPPGData_Bar* d = page ? Blocks::BarSettingsDataOf(*page) : nullptr;
                return d && d->HorizontalArrangement();
            });
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *SettingsPage();
                for (UILib::UIFormCollapserButton* header : Blocks::ChartSettingsDataOf(page)->Headers)
                    headingsAfter.push_back(header->itemName);
                shapeOpenAfter = SettingsHeader(page, "Shape")->open;
                gridOpenAfter = SettingsHeader(page, "Grid")->open;
                horizontalAfter = Blocks::BarSettingsDataOf(page)->HorizontalAxis.ShowTicks;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(opened) << "Chart Settings shows the bar sections";
    ASSERT_TRUE(dragged) << "from " << from.x << "," << from.y << " to " << to.x;
    EXPECT_GT(barSize, 0.5f) << "the drag reached the bar width";
    EXPECT_FALSE(autoFitAfterDrag);
    EXPECT_GT(pixelsBefore, 200u) << before;
    // Relative to the first picture: 1000 pixels before the drag need more than 1800 after it.
    EXPECT_GT(double(pixelsAfter), 1.8 * double(pixelsBefore)) << after;
    ASSERT_TRUE(rebuilt) << "Horizontal Bars rebuilds the page";
    EXPECT_TRUE(shapeOpenAfter);
    EXPECT_TRUE(gridOpenAfter);
    EXPECT_TRUE(horizontalAfter) << "the value axis now runs across, with its ticks";
    EXPECT_EQ(headingsAfter.size(), 6u + 3u) << "the bar sections and title, legend, chart area";
}

} // namespace
