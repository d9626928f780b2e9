// The real program makes a Venn diagram the way a user does: three worksheet
// columns selected, "Venn" picked in the new-chart pop-up, the "Edit Venn
// Diagram" page opened with the selection's links, "Create" pressed; the
// new chart sheet draws its circles, and Chart Settings opens beside it
// (checked on a screenshot).
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/venn/CLO_Venn.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/chart/VennEditorPage.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace frames = tarvo::test::frames;

namespace {

using VennEditorWindow = WorksheetChartWindow;

// The open "Edit Venn Diagram" page for subject; null when none.
Blocks::PropertyPage* VennEditorPage(const std::string& subject)
{
    // The name alone doesn't settle which page is meant, so the subject decides: "" while the
    // chart is still to be made, the chart's name once it exists. The result points into the page
    // list, and the steps below look the page up again each time instead of keeping that pointer.
    for (int i : Blocks::GetPpgIndexes("Edit Venn Diagram"))
        if ((*Blocks::PPGs())[size_t(i)].subject == subject)
            return &(*Blocks::PPGs())[size_t(i)];
    return nullptr;
}

// Two threads share the work. The test's own thread sits in program.Run(), while the watcher plays
// the user and reads results into the locals below. The checks wait until the watcher is joined,
// so each result must be copied out of the program before it quits.
TEST_F(VennEditorWindow, ThreeSelectedColumnsBecomeAVennDiagramThroughTheNewChartPopUp)
{
    // Membership of eight rows in three sets: every region once, and one row in none.
    const int members[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}};
    // SetCell counts columns and rows from 0 and takes text. Row 3, {1, 1, 0}, puts "1" in A4, "1"
    // in B4 and "0" in C4.
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 3; ++column)
            tiles.SetCell(sheet, column, row, std::to_string(members[row][column]));

    const std::string shot = tarvo::test::ShotPath("venn_editor.png");
    // A picture left by an earlier run would otherwise still be there if this run failed to take
    // one.
    fs::remove(shot);
    std::vector<std::string> prefilled, reread;
    // The flags start false, so a step that is never reached fails its check at the end.
    bool reopened = false, cloudPage = false, titleSaved = false;
    std::string chart, settingsSuffix;
    bool pageOpened = false, created = false, shown = false, settingsOpened = false, shotTaken = false;
    std::vector<int32_t> counts;
    size_t circlePixels = 0, headerPixels = 0;
    glm::vec2 confirm(0.0f), settingsAt(0.0f), settingsSize(0.0f);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    // This has to come before the thread starts: a failed ASSERT returns from the test, and
    // destroying a std::thread that is still joinable ends the process.
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* worksheet = frames::WaitForWorkSheet(program, sheet);
        if (!worksheet)
            return;
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // A1:C8 selected, then the button bar's "New Chart" pop-up.
        frames::OnMain(*pipelines, [&] {
            worksheet->State.ActiveCell = {0, 1};
            // The first data row is 1 here, not 0 as in SetCell: columns 0 to 2 and rows 1 to 8
            // are A1:C8, the ranges expected in the page's links.
            worksheet->State.CellSelections = {{0, 1, 2, 8}};
            Blocks::FM()->SetFocus(23, "Popup_NewChart");
            // The click below is worked out from this anchor, so the two must change together: x
            // is 300 + 80 = 380 and y is 61 + 5 * 35 + 17 = 253, five rows of 35 passed and about
            // half of the sixth.
            AppCore::ADIO->PopUpAnchor = {300.0f, 61.0f};
        });
        // "Venn" is the sixth row of the pop-up.
        pointer.Click(300.0f + 80.0f, 61.0f + 35.0f * 5.0f + 17.0f);
        // The condition also does the reading: the call that finds the page ready copies its links
        // and the button's place, so nothing has to point at the page later.
        pageOpened = frames::WaitFor(*pipelines, [&] {
            Blocks::PropertyPage* page = VennEditorPage("");
            // A page can be listed before it has data, and back() on an empty stack is undefined,
            // so an empty stack counts as not open yet.
            if (!page || page->dataStack.empty())
                return false;
            prefilled = static_cast<Blocks::VennPPGData*>(page->dataStack.back())->SeriesInput;
            // The "Create" button is measured from the page's lower right corner, 44 to the left
            // and 21.5 up. A page at (100, 50) of size 400 by 600 gives (456, 628.5).
            confirm = page->pos + page->size - glm::vec2(9.0f + 35.0f, 9.0f + 12.5f);
            return true;
        });
        // Without the page there is nothing to press; quitting lets Run() return, and the check on
        // pageOpened reports the failure.
        if (!pageOpened) {
            program.RequestQuit();
            return;
        }
        pointer.Click(confirm.x, confirm.y);
        AppCore::ChartSheet* pane = nullptr;
        // The chart's name isn't known beforehand, so the sheets are searched by type. Both halves
        // are needed: a Venn sheet exists, and the page with the empty subject has gone.
        created = frames::WaitFor(*pipelines, [&] {
            for (const Blocks::ChartSConfig* config : Blocks::SMGR()->ChartSheets)
                if (config->Type == "Venn")
                    chart = config->Name;
            return !chart.empty() && !VennEditorPage("");
        });
        // The && skips this wait when no chart was made. The pane is kept for the later steps,
        // which read its layout, so the wait goes on until the layout is initialized and a drawer
        // exists.
        shown = created && frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
            return pane && pane->Linked && pane->sizeX > 100 && pane->Layout && pane->Layout->Initialized &&
                   pane->Drawer;
        });
        if (shown) {
            frames::OnMain(*pipelines, [&] {
                // If the layout is of another type the cast gives null, counts stays empty and the
                // comparison with seven ones fails.
                if (auto* venn = dynamic_cast<CLO_Venn*>(pane->Layout.get()))
                    counts = venn->RegionValues;
                x0 = int(pane->posX);
                y0 = int(pane->posY);
                x1 = int(pane->posX + pane->sizeX);
                y1 = int(pane->posY + pane->sizeY);
                AppCore::Chrome().openPage("ChartSettings", "");
            });
            settingsOpened = frames::WaitFor(*pipelines, [&] {
                const int i = Blocks::GetPpgIndex("Chart Settings");
                // The index is negative when there is no such page. A page whose form is still
                // null is treated as not open, so the settings' place and size are read after the
                // form exists.
                if (i < 0 || !(*Blocks::PPGs())[size_t(i)].form)
                    return false;
                const Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(i)];
                settingsSuffix = page.nameSuffix;
                settingsAt = page.pos;
                settingsSize = page.size;
                return true;
            });
            // The frames in between give the newly opened page time to be drawn before the picture
            // is taken; a failed wait or shot leaves shotTaken false.
            if (settingsOpened && frames::WaitFrames(*pipelines, 5) && tarvo::test::ShootProgramWindow(shot)) {
                shotTaken = true;
                // The first set's circle, its colour at the diagram's fill alpha over white.
                const float alpha = VennFormat().FillAlpha;
                // Blends one channel over white and rounds by adding 0.5 before the cast. At an
                // alpha of 0.5, 0x62 (98) becomes 49 + 127.5 + 0.5 = 177, while 0xFF stays 255 at
                // any alpha from 0 to 1.
                const auto mix = [&](int c) { return uint32_t(c * alpha + 255.0f * (1.0f - alpha) + 0.5f); };
                // Packs red, green and blue from the high byte down, the same order as the header
                // colour literal below.
                const uint32_t first = (mix(0xFF) << 16) | (mix(0x62) << 8) | mix(0x62);
                circlePixels = tarvo::test::PixelsOfColour(shot, first, x0, y0, x1, y1, 6);
                headerPixels = tarvo::test::PixelsOfColour(shot, 0xDAE6EB, int(settingsAt.x), int(settingsAt.y),
                                                           int(settingsAt.x + settingsSize.x), int(settingsAt.y) + 300);
            }
            // The button bar's "Edit Data" on the chart opens its page, filled from its file; the
            // new-chart menu's word cloud opens its own page.
            frames::OnMain(*pipelines, [&] { pipelines->SendAppMessage("TUI", "OpenEditChart", {""}); });
            // The subject is now the chart's name, so this can't match the page used to create it.
            // The links read here are later compared with the ones first offered.
            reopened = frames::WaitFor(*pipelines, [&] {
                Blocks::PropertyPage* page = VennEditorPage(chart);
                if (!page || page->dataStack.empty())
                    return false;
                reread = static_cast<Blocks::VennPPGData*>(page->dataStack.back())->SeriesInput;
                return true;
            });
            // A title typed into the page is saved when the input is left, and the pane reads it.
            glm::vec2 titleAt(0.0f), away(0.0f);
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage* page = VennEditorPage(chart);
                // items[2] is read below, so at least three rows must exist; otherwise titleAt
                // stays at zero.
                if (!page || !page->form || page->form->items.size() < 3)
                    return;
                const UILib::UIFormItem* row = page->form->items[2];
                const UILib::UIFormTextInput* input = static_cast<Blocks::VennPPGData*>(page->dataStack.back())->InputItems[0];
                // Each position is relative to its parent, so they add up, with 20 more below the
                // page's top and half the input's size to reach its centre. Page (100, 50), form
                // (0, 0), row (10, 60), input (80, 5) and size (200, 24) give (290, 147).
                titleAt = page->pos + glm::vec2(0.0f, 20.0f) + page->form->pos + row->pos + input->pos + input->dim * 0.5f;
                away = page->pos + glm::vec2(30.0f, page->size.y - 20.0f);
            });
            // Gives the length of the text being edited, or 0 when there is no input or no edit
            // text; "pets" in an empty input gives 4.
            const auto edited = [] {
                Blocks::ChartInput* input = Blocks::CHI();
                return input && input->EditText ? input->EditText->size() : size_t(0);
            };
            // A click on the page beside the input leaves it.
            if (reopened && pointer.Click(titleAt.x, titleAt.y) &&
                frames::WaitFor(*pipelines, [] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); }) &&
                pointer.Type("pets", edited) && pointer.Click(away.x, away.y))
                titleSaved = frames::WaitFor(*pipelines, [&] {
                    return pane->Layout && pane->Layout->Details.Title == "pets";
                });
            frames::OnMain(*pipelines, [&] {
                Blocks::DataPopUps().OpenChartPage(Blocks::NewChartKind::WordCloud, "", false);
            });
            // Here the page's presence is enough; its contents are not looked at.
            cloudPage = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Edit WordCloud") >= 0; });
        }
        program.RequestQuit();
    });
    program.Run();
    // After the join no other thread writes the locals, so the checks can read them without a
    // lock.
    watcher.join();
    ASSERT_TRUE(pageOpened) << "the pop-up's Venn row opens the editor page";
    EXPECT_EQ(prefilled, (std::vector<std::string>{"", "", "=Sheet1!A1:A8", "=Sheet1!B1:B8", "=Sheet1!C1:C8"}));
    ASSERT_TRUE(created) << "Create made a Venn chart sheet and closed the page";
    ASSERT_TRUE(shown) << "the new chart's pane was shown";
    // Three sets have 2 * 2 * 2 - 1 = 7 regions. Seven of the rows fall in one region each, and
    // the eighth, all zeros, adds to none.
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1})) << "counted from the selected cells";
    ASSERT_TRUE(settingsOpened);
    EXPECT_EQ(settingsSuffix, ": Venn");
    ASSERT_TRUE(shotTaken);
    EXPECT_GT(circlePixels, 500u) << "the first circle is drawn: " << shot;
    EXPECT_GT(headerPixels, 300u) << "Chart Settings is drawn beside it: " << shot;
    ASSERT_TRUE(reopened) << "OpenEditChart opens the chart's Venn page";
    EXPECT_EQ(reread, prefilled);
    EXPECT_TRUE(cloudPage) << "the new-chart menu's word cloud opens Edit WordCloud";
    EXPECT_TRUE(titleSaved) << "a typed title reaches the chart file and the pane";
}

} // namespace
