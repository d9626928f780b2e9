// The real program makes a bar chart from a worksheet selection: the
// new-chart menu's bar entry opens "Edit Bar Chart" with the series the
// selection proposes, "Create" makes the chart sheet, and its bars are drawn
// (checked on a screenshot).
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/bar/CLO_Bar.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/BarChartPage.h"
#include "pages/chart/ChartEditorParts.h"
#include "pages/settings/ChartSettingsBar.h"
#include "pages/settings/ChartSettingsPage.h"
#include "charts/records/SheetChart.h"
#include "panes/chrome/ChromeSeams.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "panes/chrome/ChartSheet.h"
#include "ui/context/UIInputEvents.h"
#include "panes/worksheet/WorkSheet.h"
#include "panes/worksheet/WorkSheetSelect.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <glm/vec2.hpp>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// Captures the program's window alone, found by the start of its title, and not the whole screen.
// Pixel positions in the picture are therefore window positions, and the tests pass a pane's posX
// and posY to the pixel count unchanged. True means that the capture command ended with 0.
bool BarPageShot(const std::string& png)
{
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + png +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// Null while no such page is open, which the waits below also use to notice that the page has
// closed. The page is looked up anew at each use, so no pointer to it has to outlive a frame.
Blocks::PropertyPage* BarPage()
{
    const int i = Blocks::GetPpgIndex("Edit Bar Chart");
    return i >= 0 ? &(*Blocks::PPGs())[size_t(i)] : nullptr;
}

// Selects the cells (columns from 0, rows as the sheet numbers them) and
// picks vertical bars in the new-chart menu, as the button bar's "New Chart"
// opens it; whether the menu showed (watcher thread).
bool PickBarsForSelection(AppCore::PipelineManager& pipelines, frames::Pointer& pointer, AppCore::WorkSheet& work,
                          const std::array<long, 4>& cells)
{
    // The selection must be in place before the menu's entry is clicked, since the page proposes
    // its series from it. The order is first column, first row, last column, last row: {1, 2, 3,
    // 10} is B2:D10.
    frames::OnMain(pipelines, [&] {
        work.State.CellSelections = {cells};
        Blocks::FM()->SetFocus(23, "Popup_NewChart");
        AppCore::ADIO->PopUpAnchor = {200, 61};
    });
    // Focus alone does not mean that the menu has been drawn, so three more frames pass before the
    // click.
    if (!frames::WaitFor(pipelines, [&] { return Blocks::FM()->HasFocus(23); }) || !frames::WaitFrames(pipelines, 3))
        return false;
    // The third row: vertical bars.
    pointer.Click(280, 61 + 35 * 2 + 17);
    return true;
}

// Opens the window and runs steps(pipelines, pointer, pane) on a watcher
// thread once the sheet's pane is shown; the program ends after them. False
// when the pane never showed.
template <class Steps>
bool RunOnSheet(Tarvo::Program& program, const std::string& sheet, Steps&& steps)
{
    // The window is opened first and Run() comes last on the calling thread, with the watcher
    // started in between. The two threads share shown, which is read only after the join.
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    if (!pipelines)
        return false;
    bool shown = false;
    std::thread watcher([&] {
        AppCore::WorkSheet* work = frames::WaitForWorkSheet(program, sheet);
        shown = work != nullptr;
        if (work) {
            // The pointer needs the window's handle, so it is made once the pane is there and
            // lives as long as the steps do.
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            steps(*pipelines, pointer, *work);
        }
        // A return inside steps leaves only that callable, so the quit is still requested. Test
        // bodies run through here can therefore give up early without leaving Run() waiting.
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    return shown;
}

// The first chart sheet of type "Bar", empty when there is none.
std::string FirstBarSheet()
{
    // The list may hold null entries, which are passed over. The tests call this from OnMain or
    // from a wait's condition, and they take the empty string as the sign that no bar chart has
    // been made yet.
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    for (const Blocks::ChartSConfig* config : sheets.ChartSheets)
        if (config && config->Type == "Bar")
            return config->Name;
    return {};
}

using BarChartPageWindow = WorksheetChartWindow;

TEST_F(BarChartPageWindow, TheNewChartMenuMakesABarChartFromTheSelection)
{
    if (SetUpStopped())
        return;
    // B2:B10 labels, C and D values (tile rows count from 0).
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    // Tile rows 1 to 9 are the sheet's rows 2 to 10. C gets 2, 4, up to 18 and D gets 19 down to
    // 11, so both value columns hold positive numbers and every bar has a height.
    for (int row = 1; row <= 9; ++row) {
        tiles.SetCell(sheet, 1, row, "R" + std::to_string(row));
        tiles.SetCell(sheet, 2, row, std::to_string(row * 2));
        tiles.SetCell(sheet, 3, row, std::to_string(20 - row));
    }
    const std::string shot = tarvo::test::ShotPath("barchartpage.png");
    fs::remove(shot);
    bool menuOpened = false, pageOpened = false, made = false, drawn = false;
    std::vector<std::vector<std::string>> proposed;
    std::string subject = "unset", chartSheet, title;
    float px = 0, py = 0, pw = 0, ph = 0;
    std::vector<std::string> values;
    // Stays -1 when no bar record could be read, which the check for a colour of at least 0 then
    // reports.
    int barColour = -1;
    size_t barPixels = 0;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* work = frames::WaitForWorkSheet(program, sheet);
        if (!work)
            return;
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        menuOpened = PickBarsForSelection(*pipelines, pointer, *work, {1, 2, 3, 10});
        // The page can be listed before its form exists, and the fields are part of the form, so
        // the wait asks for both.
        pageOpened = frames::WaitFor(*pipelines, [&] { return BarPage() && BarPage()->form; });
        if (pageOpened && frames::WaitFrames(*pipelines, 3)) {
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *BarPage();
                subject = page.subject;
                // The page's place and size are copied out on the main thread, because the click
                // is worked out later on the watcher thread.
                px = page.pos.x, py = page.pos.y, pw = page.size.x, ph = page.size.y;
                // The cast is unchecked. It relies on the page having been found by the bar
                // editor's name, whose topmost data is of this type.
                auto* d = static_cast<Blocks::BarChartPPGData*>(page.dataStack.back());
                for (const auto& section : d->SeriesList.Sections)
                    proposed.push_back(section->Texts);
                // The title is put straight into the page's data. Finding it later in the chart's
                // layout shows that Create passes the page's data on.
                d->Details.Title = "Made here";
            });
            // The button is placed from the page's lower right corner: the click lands 79 - 35 =
            // 44 left of the right edge and 34 - 12 = 22 above the bottom, whatever the page's
            // size.
            pointer.Click(px + pw - 79 + 35, py + ph - 34 + 12);
        }
        AppCore::ChartSheet* pane = nullptr;
        // The chart counts as made only when its pane is linked, has a usable size and an
        // initialized layout, and the editor page is gone. Before that, a screenshot could show an
        // unfinished pane or the page lying over the bars. pane keeps the value of the last poll,
        // so it is used only when made is true.
        made = frames::WaitFor(*pipelines, [&] {
            chartSheet = FirstBarSheet();
            pane = chartSheet.empty() ? nullptr : AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false);
            return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
                   pane->Layout->Initialized && !BarPage();
        });
        if (made && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] {
                title = pane->Layout->Details.Title;
                // A layout of another kind, or one without series, leaves values empty and
                // barColour at -1, so the checks after the run fail without a null being followed
                // here.
                if (auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get()); bar && !bar->Data.empty()) {
                    for (const BarChartData& record : bar->Data)
                        values.push_back(record.Values);
                    // The colour to count is taken from the chart itself, so the test does not
                    // depend on which colour the program gives a first series.
                    barColour = bar->Data[0].Colors.front();
                }
            });
            if (frames::WaitFrames(*pipelines, 2) && BarPageShot(shot)) {
                drawn = true;
                // The count is limited to the chart pane's rectangle, so the same colour elsewhere
                // in the window, such as in a toolbar, does not add to it.
                barPixels = tarvo::test::PixelsOfColour(shot, uint32_t(barColour), int(pane->posX), int(pane->posY),
                                                        int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY),
                                                        4);
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(menuOpened);
    ASSERT_TRUE(pageOpened) << "the bar entry opens the editor page";
    EXPECT_EQ(subject, "") << "a new chart";
    // The first selected column becomes the labels and each further one a series. The label link
    // stands with the first series only, so Series2 has an empty one.
    EXPECT_EQ(proposed, (std::vector<std::vector<std::string>>{{"Series1", "=Sheet1!B2:B10", "=Sheet1!C2:C10"},
                                                               {"Series2", "", "=Sheet1!D2:D10"}}));
    ASSERT_TRUE(made) << "Create makes a bar chart sheet that is shown";
    EXPECT_EQ(title, "Made here");
    EXPECT_EQ(values, (std::vector<std::string>{"=Sheet1!C2:C10", "=Sheet1!D2:D10"}));
    ASSERT_TRUE(drawn);
    EXPECT_GE(barColour, 0);
    EXPECT_GT(barPixels, 1000u) << shot;
}

// The window point at the middle of a field inside a labelled input of the
// page's form (the page's title bar is 20 high; the form is not scrolled).
bool FieldCentre(const Blocks::PropertyPage& page, const UILib::UIFormItem* field, glm::vec2& at)
{
    // Walks the form's tree and adds up positions, since each item's pos is relative to its
    // parent. For a page at y 50 with its form at 0, a labelled input at 40 and in it a field at 5
    // that is 20 high, the centre is 50 + 20 + 0 + 40 + 5 + 10 = 125. A std::function is used
    // because the lambda calls itself.
    std::function<bool(const UILib::UIFormItem*, glm::vec2)> find = [&](const UILib::UIFormItem* item,
                                                                        glm::vec2 origin) {
        origin += item->pos;
        // The field is matched by address, not by label, so inputs with equal labels in several
        // series sections are not mixed up.
        if (auto* labeled = dynamic_cast<const UILib::UIFormLabeledItem*>(item); labeled && labeled->item == field) {
            at = origin + field->pos + field->dim * 0.5f;
            return true;
        }
        if (auto* form = dynamic_cast<const UILib::UIForm*>(item))
            for (const UILib::UIFormItem* child : form->items)
                if (find(child, origin))
                    return true;
        return false;
    };
    // at stays as the caller set it when the page has no form or the field is not in it.
    return page.form && find(page.form, page.pos + glm::vec2{0.0f, 20.0f});
}

// While the Labels or Values field of the page is edited, a click on a cell
// writes its reference into the field, a drag over cells writes their range,
// and Return keeps it as the series' link.
TEST_F(BarChartPageWindow, CellsClickedOrDraggedWhileAFieldIsEditedGoIntoIt)
{
    if (SetUpStopped())
        return;
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 1; row <= 9; ++row) {
        tiles.SetCell(sheet, 1, row, "R" + std::to_string(row));
        tiles.SetCell(sheet, 2, row, std::to_string(row * 2));
        tiles.SetCell(sheet, 6, row, std::to_string(30 - row));
    }
    // One round of the test: the field to edit, the cells where the press and the release happen,
    // the text seen in the input while it was edited, and the link the series holds after Return.
    struct Field {
        size_t input; // 1 labels, 2 values
        std::array<long, 2> from, to;
        std::string written, kept;
    };
    // Cells are given as column from 0 and row as the sheet numbers it, so {6, 3} is G3. Equal
    // ends make the first round a plain click, and the second one drags from G3 to G6.
    std::vector<Field> fields = {{1, {6, 3}, {6, 3}, "", ""}, {2, {6, 3}, {6, 6}, "", ""}};
    bool pageOpened = false, focused = false, clear = false;
    float px = 0, py = 0, pw = 0, ph = 0;
    const bool ran = RunOnSheet(program, sheet, [&](AppCore::PipelineManager& pipes, frames::Pointer& pointer,
                                                    AppCore::WorkSheet& work) {
        // B2:C10 gives labels and one value column, so the page has one series and the rounds
        // below can work on Sections[0].
        pageOpened = PickBarsForSelection(pipes, pointer, work, {1, 2, 2, 10}) &&
                     frames::WaitFor(pipes, [&] { return BarPage() && BarPage()->form; });
        if (!pageOpened)
            return;
        frames::WaitFrames(pipes, 3);
        frames::OnMain(pipes, [&] {
            Blocks::PropertyPage& page = *BarPage();
            px = page.pos.x, py = page.pos.y, pw = page.size.x, ph = page.size.y;
        });
        for (Field& field : fields) {
            glm::vec2 at{0, 0};
            // The field's place is worked out anew for each round, from the page as it stands
            // after the round before.
            frames::OnMain(pipes, [&] {
                auto* d = static_cast<Blocks::BarChartPPGData*>(BarPage()->dataStack.back());
                FieldCentre(*BarPage(), d->SeriesList.Sections[0]->Inputs[field.input], at);
            });
            pointer.Click(at.x, at.y);
            focused = frames::WaitFor(pipes, [&] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); });
            // Leaves the loop with focused false, which the assertion after the run reports. Going
            // on would press on cells with no field to receive them.
            if (!focused)
                break;
            ImRect from, to;
            frames::OnMain(pipes, [&] {
                from = Blocks::WS_ImRectFromCord(field.from, work.State);
                to = Blocks::WS_ImRectFromCord(field.to, work.State);
            });
            // Turns true when the centre of a target cell lies under the page, where a press would
            // hit the page and not the sheet. It gathers over both rounds and is expected to stay
            // false.
            clear = clear || ImRect(px, py, px + pw, py + ph).Contains(from.GetCenter()) ||
                    ImRect(px, py, px + pw, py + ph).Contains(to.GetCenter());
            // The pointer goes to the first cell before the press, and the release follows the
            // move to the last one. With equal cells the second move ends where it began, so the
            // same four calls make a click.
            pointer.MoveTo(from.GetCenter().x, from.GetCenter().y);
            pointer.Press();
            pointer.MoveTo(to.GetCenter().x, to.GetCenter().y);
            pointer.Release();
            const std::string expected = field.from == field.to ? "=Sheet1!G3" : "=Sheet1!G3:G6";
            // Waits for the mouse button to be up as well as for the text, so that Return is not
            // sent while the drag is still going on. After a timeout, written holds the text last
            // seen, which the failed check then prints.
            frames::WaitFor(pipes, [&] {
                Blocks::ChartInput* input = Blocks::CHI();
                field.written = input && input->IsFocused() && input->EditText ? *input->EditText : "";
                return field.written == expected && !UILib::MouseDown();
            });
            // Return has done its work when the input loses its focus. Only then is the series'
            // text read as the kept link.
            pointer.Shortcut({"Return"}, [&] { return !Blocks::CHI()->IsFocused(); });
            frames::OnMain(pipes, [&] {
                auto* d = static_cast<Blocks::BarChartPPGData*>(BarPage()->dataStack.back());
                field.kept = d->SeriesList.Sections[0]->Texts[field.input];
            });
        }
    });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(pageOpened);
    ASSERT_TRUE(focused) << "the field takes the chart input";
    EXPECT_FALSE(clear) << "the cells lie beside the page";
    EXPECT_EQ(fields[0].written, "=Sheet1!G3") << "a click on G3 while Labels is edited";
    EXPECT_EQ(fields[0].kept, "=Sheet1!G3");
    EXPECT_EQ(fields[1].written, "=Sheet1!G3:G6") << "a drag from G3 to G6 while Values is edited";
    EXPECT_EQ(fields[1].kept, "=Sheet1!G3:G6");
}

Blocks::PropertyPage* SettingsPage()
{
    // A negative index means that the page is not open, and the waits on this page depend on
    // getting null for it.
    const int i = Blocks::GetPpgIndex("Chart Settings");
    return i >= 0 ? &(*Blocks::PPGs())[size_t(i)] : nullptr;
}

// A section header of the Chart Settings page by its title.
UILib::UIFormCollapserButton* SettingsHeader(Blocks::PropertyPage& page, const std::string& title)
{
    // Titles are compared exactly, trailing spaces included: the headers looked up below as
    // "Legend " and "Title " are not found without the space. Null comes back both for a page
    // without chart settings data and for an unknown title.
    if (Blocks::ChartSettingsPPGData* d = Blocks::ChartSettingsDataOf(page))
        for (UILib::UIFormCollapserButton* header : d->Headers)
            if (header->itemName == title)
                return header;
    return nullptr;
}

// A shown bar chart sheet of the counts 3 to 6 written into Sheet1!A1:A4.
Blocks::ChartSConfig* MakeCountBars(const std::string& sheet, const std::string& title,
                                    const BarChartFormat& format)
{
    // Writes the cells first and then the chart that links to them. The tests call this before the
    // window is opened, so it runs on the test's own thread without OnMain.
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 4; ++row)
        tiles.SetCell(sheet, 0, row, std::to_string(3 + row));
    BarChartData series;
    series.Name = "Count";
    series.Values = "=Sheet1!A1:A4";
    // Four equal colours for the four values, so that one colour count covers all the bars.
    series.Colors = {0x2E7D32, 0x2E7D32, 0x2E7D32, 0x2E7D32};
    return Blocks::SheetChart().MakeChartSheet("Chart", ChartBase("Bar", title), std::vector<BarChartData>{series},
                                               format, 0, true);
}

TEST_F(BarChartPageWindow, ABarWidthDragInChartSettingsWidensTheBars)
{
    if (SetUpStopped())
        return;
    BarChartFormat format;
    // With automatic fitting off and a width of 0.2 the bars start narrow, which leaves the drag
    // room to widen them visibly.
    format.AutoFit = false;
    format.BarSize = 0.2f;
    Blocks::ChartSConfig* made = MakeCountBars(sheet, "Widths", format);
    ASSERT_NE(made, nullptr);
    const std::string chartSheet = made->Name;
    const std::string before = tarvo::test::ShotPath("barwidth_before.png");
    const std::string after = tarvo::test::ShotPath("barwidth_after.png");
    bool shown = false, opened = false, dragged = false, rebuilt = false;
    float barSize = 0;
    // Starts as true because the check expects false: a run that never gets as far as reading the
    // format cannot pass it.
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
        if (!shown) {
            program.RequestQuit();
            return;
        }
        // Both pictures are counted for the colour that MakeCountBars gave the bars, over the
        // pane's rectangle as it is at the time of the call.
        auto barPixels = [&](const std::string& png) {
            return tarvo::test::PixelsOfColour(png, 0x2E7D32, int(pane->posX), int(pane->posY),
                                               int(pane->posX + pane->sizeX), int(pane->posY + pane->sizeY), 4);
        };
        // The first picture is taken before the settings page is opened, so the page cannot hide
        // bars in it.
        if (frames::WaitFrames(*pipelines, 3) && BarPageShot(before))
            pixelsBefore = barPixels(before);
        frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("ChartSettings", ""); });
        // The bar sections are waited for as well as the form, because the slider to be dragged
        // lies in the Shape section.
        opened = frames::WaitFor(*pipelines, [&] {
            Blocks::PropertyPage* page = SettingsPage();
            return page && page->form && Blocks::BarSettingsDataOf(*page) && SettingsHeader(*page, "Shape");
        });
        if (opened) {
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *SettingsPage();
                // The section is opened from code, and its slider gets a usable place only when
                // the page is laid out again. That is why frames pass before a second call reads
                // the positions.
                SettingsHeader(page, "Shape")->SetState(true, false);
                // Near the left edge, so the pointer reaches it on any screen.
                page.pos.x = 100.0f;
            });
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *SettingsPage();
                Blocks::ChartSettingsPPGData_Bar& d = *Blocks::BarSettingsDataOf(page);
                UILib::UIFormLabeledSlider* width = d.ShapeSliders.sliders[size_t(d.BarWidthSlider)];
                // What has been scrolled off moves the contents up, so it is taken from the 20 of
                // the title bar: scrolled by 30, the form starts at 20 - 30 = -10, above the
                // page's top edge.
                const glm::vec2 origin = page.pos + glm::vec2{0.0f, 20.0f - page.form->scroll} + width->pos +
                                         width->slider.pos;
                // The knob jumps to the press and follows the pointer from there.
                from = origin + glm::vec2{width->slider.dim.x * 0.85f, width->slider.dim.y * 0.5f};
                to = origin + glm::vec2{width->slider.dim.x * 0.9f, width->slider.dim.y * 0.5f};
            });
            // The window's place is read now: it may have moved since it opened.
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            // dragged carries the result of each step, and the first one that fails stops the
            // rest, so no further pointer move is sent after it.
            dragged = pointer.MoveTo(from.x, from.y) && pointer.Press();
            // The way is cut into five equal moves, so the program sees a drag and not one jump.
            // On a slider 200 wide the pointer goes from 170 to 180 in steps of 2.
            for (int step = 1; dragged && step <= 5; ++step)
                dragged = pointer.MoveTo(from.x + (to.x - from.x) * float(step) / 5.0f, to.y);
            dragged = dragged && pointer.Release();
        }
        if (dragged && frames::WaitFrames(*pipelines, 5)) {
            frames::OnMain(*pipelines, [&] {
                // The width is read from the layout that draws the bars, not from the settings
                // page, so it shows that the drag reached the chart.
                auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get());
                barSize = bar ? bar->Format.BarSize : 0.0f;
                autoFitAfterDrag = bar && bar->Format.AutoFit;
            });
            if (BarPageShot(after))
                pixelsAfter = barPixels(after);
            // Horizontal bars rebuild the page with the open sections kept.
            frames::OnMain(*pipelines, [&] {
                // Grid is opened next to Shape, which is open already. After the rebuild both have
                // to be open again, so a page that restored only one section would be noticed.
                SettingsHeader(*SettingsPage(), "Grid")->SetState(true, false);
                // The direction is changed in the chart's own format and not through a control of
                // the page, so the page has to notice the change by itself.
                if (auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get()))
                    bar->Format.HorizontalBar = true;
            });
            // The page and its data are looked up again at each poll, because pointers taken
            // before the rebuild may no longer be good.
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
    // A width above 0.5 is at least 2.5 times the 0.2 at the start, so asking for 1.8 times the
    // pixels leaves some slack. The counts are turned into doubles because the factor is a
    // fraction.
    EXPECT_GT(double(pixelsAfter), 1.8 * double(pixelsBefore)) << after;
    ASSERT_TRUE(rebuilt) << "Horizontal Bars rebuilds the page";
    EXPECT_TRUE(shapeOpenAfter);
    EXPECT_TRUE(gridOpenAfter);
    EXPECT_TRUE(horizontalAfter) << "the value axis now runs across, with its ticks";
    EXPECT_EQ(headingsAfter.size(), 6u + 3u) << "the bar sections and title, legend, chart area";
}

// The series' values as the chart file of the sheet holds them.
std::vector<std::string> StoredBarValues(const std::string& chartSheet)
{
    // Reads the chart's file again each time, so the tests can tell what was saved from what the
    // pane holds in memory. The details and the format are needed only for the call. If no series
    // is read, the list is empty and the callers' comparison with one link fails.
    std::vector<std::string> values;
    ChartBase details("Bar", "");
    std::vector<BarChartData> series;
    BarChartFormat format;
    Blocks::SheetChart().ReadChartFile(Blocks::ChartEditorFilePath(chartSheet), details, series, format);
    for (const BarChartData& s : series)
        values.push_back(s.Values);
    return values;
}

// A value link retyped on "Edit Data" of an existing chart is kept when the
// next click is on "Done", without Return first: the click ends the edit, and
// the chart and its file take the new link.
TEST_F(BarChartPageWindow, ALinkTypedWithoutReturnIsKeptByTheDoneClick)
{
    if (SetUpStopped())
        return;
    Blocks::ChartSConfig* made = MakeCountBars(sheet, "Retyped", BarChartFormat());
    ASSERT_NE(made, nullptr);
    const std::string chartSheet = made->Name;
    bool shown = false, pageOpened = false, focused = false, typed = false, closed = false;
    std::string edited, laidOut;
    std::vector<std::string> stored;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        // The page is opened on the existing chart by its sheet name, so Done changes this chart
        // and no new one is made.
        if (shown)
            frames::OnMain(*pipelines, [&] { Blocks::OpenBarChartPPG(chartSheet, false); });
        pageOpened = shown && frames::WaitFor(*pipelines, [&] { return BarPage() && BarPage()->form; }) &&
                     frames::WaitFrames(*pipelines, 3);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Both points are worked out before the edit starts, so that nothing comes between the
        // typing and the click on Done.
        glm::vec2 values{0, 0}, done{0, 0};
        if (pageOpened)
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *BarPage();
                auto* d = static_cast<Blocks::BarChartPPGData*>(page.dataStack.back());
                FieldCentre(page, d->SeriesList.Sections[0]->Inputs[2], values);
                done = page.pos + glm::vec2{page.size.x - 79 + 35, page.size.y - 34 + 12};
            });
        if (pageOpened) {
            pointer.Click(values.x, values.y);
            focused = frames::WaitFor(*pipelines, [] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); });
        }
        if (focused) {
            // The length of the text tells when a key press has arrived; a missing text counts as
            // 0.
            const auto length = [] { return Blocks::CHI()->EditText ? Blocks::CHI()->EditText->size() : 0; };
            // End puts the caret behind "=Sheet1!A1:A4" and BackSpace removes the 4. The wait for
            // the shorter text makes sure that the 2 is typed after that, which gives
            // "=Sheet1!A1:A2".
            frames::Xdo("key End BackSpace");
            frames::WaitFor(*pipelines, [&] { return length() == std::string("=Sheet1!A1:A").size(); });
            typed = pointer.Type("2", length);
            // The text is read before the click, because the click ends the edit.
            frames::OnMain(*pipelines, [&] { edited = *Blocks::CHI()->EditText; });
            pointer.Click(done.x, done.y);
            // The few frames after the page has closed give the chart time to take the new link
            // before its layout and file are read.
            closed = frames::WaitFor(*pipelines, [] { return !BarPage(); }) && frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                if (auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get()); bar && !bar->Data.empty())
                    laidOut = bar->Data[0].Values;
                stored = StoredBarValues(chartSheet);
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(pageOpened) << "Edit Data opens the page on the chart";
    ASSERT_TRUE(focused) << "a click into Values edits it";
    ASSERT_TRUE(typed);
    EXPECT_EQ(edited, "=Sheet1!A1:A2");
    ASSERT_TRUE(closed) << "Done closes the page";
    EXPECT_EQ(laidOut, "=Sheet1!A1:A2") << "the chart shows the link typed before Done";
    EXPECT_EQ(stored, std::vector<std::string>{"=Sheet1!A1:A2"}) << "and its file keeps it";
}

// A value field the chart input refuses keeps "Create" from making a chart:
// the click that leaves the field shows why, no chart tab comes of it, and
// the page stays open with the typed title and values under the message and
// after its OK. The field is mended and "Create" makes the chart with both.
TEST_F(BarChartPageWindow, CreateWithARefusedValueFieldKeepsThePageAndWhatWasTyped)
{
    if (SetUpStopped())
        return;
    // Tile rows 1 to 4 are C2 to C5, the cells selected below.
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 1; row <= 4; ++row)
        tiles.SetCell(sheet, 2, row, std::to_string(row));
    bool pageOpened = false, focused = false, typed = false, refused = false, titled = false;
    bool openAfterRefusal = false, openAfterOk = false, refocused = false, mended = false, made = false;
    // chartSheet starts as "unset" and the count below as 99, because the checks expect an empty
    // name and an unchanged count. Plain defaults could let them pass without the refusal ever
    // being reached.
    std::string message, chartSheet = "unset", titleAfterRefusal, valuesAfterRefusal, valuesAfterOk;
    std::string madeTitle, editing;
    std::vector<std::string> madeValues;
    const size_t chartSheetsBefore = Blocks::SMGR()->ChartSheets.size();
    size_t chartSheets = 99;
    const bool ran = RunOnSheet(program, sheet, [&](AppCore::PipelineManager& pipes, frames::Pointer& pointer,
                                                    AppCore::WorkSheet& work) {
        pageOpened = PickBarsForSelection(pipes, pointer, work, {2, 2, 2, 5}) &&
                     frames::WaitFor(pipes, [&] { return BarPage() && BarPage()->form; }) && frames::WaitFrames(pipes, 3);
        if (!pageOpened)
            return;
        glm::vec2 title{0, 0}, values{0, 0}, create{0, 0};
        // Goes through BarPage() on each call and follows it without a check, so it may be used
        // only while the page is open.
        const auto data = [] { return static_cast<Blocks::BarChartPPGData*>(BarPage()->dataStack.back()); };
        frames::OnMain(pipes, [&] {
            Blocks::PropertyPage& page = *BarPage();
            FieldCentre(page, data()->TitleInput, title);
            FieldCentre(page, data()->SeriesList.Sections[0]->Inputs[2], values);
            create = page.pos + glm::vec2{page.size.x - 79 + 35, page.size.y - 34 + 12};
        });
        // The title, typed as a user does; the chart input edits it too.
        const auto length = [] {
            // Gives 0 unless an input is being edited, so text left in an input that has lost its
            // focus is not taken for progress in typing.
            Blocks::ChartInput* input = Blocks::CHI();
            return input && input->IsFocused() && input->EditText ? input->EditText->size() : 0;
        };
        pointer.Click(title.x, title.y);
        titled = frames::WaitFor(pipes, [] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); }) &&
                 pointer.Type("Units", length);
        // The first click may only end the title's edit.
        for (int attempt = 0; attempt < 2 && !focused; ++attempt) {
            // Focus by itself proves nothing here, since the title's input may still have it. The
            // wait therefore compares the text: only the values field holds "=Sheet1!C2:C5". The
            // limit of ten seconds leaves time for the second try.
            pointer.Click(values.x, values.y);
            focused = frames::WaitFor(
                pipes,
                [&] {
                    Blocks::ChartInput* input = Blocks::CHI();
                    editing = input && input->IsFocused() && input->EditText ? *input->EditText : "";
                    return editing == "=Sheet1!C2:C5";
                },
                std::chrono::seconds(10));
        }
        if (!focused)
            return;
        frames::Xdo("key End");
        // The added text makes the link unreadable as a reference. It is seven characters long
        // with its space, the number taken away again later.
        typed = pointer.Type(" apples", length);
        // No Return comes before this click, so the click itself both ends the edit and presses
        // Create.
        pointer.Click(create.x, create.y);
        refused = frames::WaitFor(pipes, [] { return Blocks::FM()->HasFocus(27, "PopUp_ChartInputError"); });
        // A chart made by mistake, or a page that closes late, would show up in these frames.
        // Without them the checks for nothing having happened could come too early.
        frames::WaitFrames(pipes, 10);
        glm::vec2 ok{0, 0};
        frames::OnMain(pipes, [&] {
            message = AppCore::ADIO->ErrorText;
            chartSheet = FirstBarSheet();
            chartSheets = Blocks::SMGR()->ChartSheets.size();
            openAfterRefusal = BarPage() != nullptr;
            if (openAfterRefusal) {
                titleAfterRefusal = data()->Details.Title;
                // The refused text is read from the input that is still being edited, and the
                // title from the page's data, which took it when the title's edit ended.
                if (Blocks::CHI() && Blocks::CHI()->EditText)
                    valuesAfterRefusal = *Blocks::CHI()->EditText;
            }
            // The message box's OK, where the box draws it.
            const float w = AppCore::ADIO->WindowSize[0], h = AppCore::ADIO->WindowSize[1];
            // The box grows with the wrapped message, so its height is needed before the button
            // can be found. It is centred across and sits at 0.4 of the free height: in a window
            // of 1200 by 800 with no overflow the click is at x = 400 + 321 + 35 = 756 and y = 254
            // + 165 - 34 + 12 = 397.
            const float boxH = 165 + Blocks::WrappedMessageOverflow(message);
            ok = {0.5f * (w - 400) + 321 + 35, 0.4f * (h - boxH) + boxH - 34 + 12};
        });
        if (!openAfterRefusal)
            return;
        pointer.Click(ok.x, ok.y);
        frames::WaitFor(pipes, [] { return !Blocks::FM()->HasFocus(27, "PopUp_ChartInputError"); });
        frames::WaitFrames(pipes, 5);
        frames::OnMain(pipes, [&] {
            openAfterOk = BarPage() != nullptr;
            refocused = Blocks::CHI() && Blocks::CHI()->IsFocused();
            if (refocused && Blocks::CHI()->EditText)
                valuesAfterOk = *Blocks::CHI()->EditText;
        });
        if (!openAfterOk)
            return;
        // If the field did not take the focus again by itself, a click puts the caret back into it
        // for the mend.
        if (!refocused) {
            pointer.Click(values.x, values.y);
            refocused = frames::WaitFor(pipes, [] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); });
        }
        // The mend: the seven typed characters go again.
        frames::Xdo("key End");
        for (int i = 0; i < 7; ++i)
            frames::Xdo("key BackSpace");
        // "=Sheet1!C2:C5 apples" has 20 characters, so the wait is for 13, the length of the link
        // alone. Clicking Create before the last BackSpace had arrived would have the field
        // refused again.
        mended = frames::WaitFor(pipes, [&] { return length() == valuesAfterOk.size() - 7; });
        pointer.Click(create.x, create.y);
        AppCore::ChartSheet* pane = nullptr;
        // The page has to be gone too, so a chart that appears while the page stays open does not
        // count as made.
        made = frames::WaitFor(pipes, [&] {
            const std::string name = FirstBarSheet();
            pane = name.empty() ? nullptr : AppCore::ChartSheet::GetChartSheetPtr(name, false);
            return pane && pane->Layout && pane->Layout->Initialized && !BarPage();
        });
        if (made)
            frames::OnMain(pipes, [&] {
                madeTitle = pane->Layout->Details.Title;
                if (auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get()))
                    for (const BarChartData& record : bar->Data)
                        madeValues.push_back(record.Values);
            });
    });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(pageOpened);
    ASSERT_TRUE(titled);
    ASSERT_TRUE(focused) << editing;
    ASSERT_TRUE(typed);
    EXPECT_TRUE(refused) << "the chart input's error pop-up is up";
    EXPECT_NE(message.find("Input must be"), std::string::npos) << message;
    EXPECT_EQ(chartSheet, "") << "no bar chart sheet was made";
    // FirstBarSheet() sees only charts of type "Bar", so the number of chart sheets is compared as
    // well to catch one of another type.
    EXPECT_EQ(chartSheets, chartSheetsBefore) << "nor any other chart tab";
    ASSERT_TRUE(openAfterRefusal) << "the page stays under the message";
    EXPECT_EQ(titleAfterRefusal, "Units");
    ASSERT_TRUE(openAfterOk) << "and after its OK";
    EXPECT_EQ(valuesAfterRefusal, "=Sheet1!C2:C5 apples");
    EXPECT_TRUE(refocused) << "the refused field is edited again";
    EXPECT_EQ(valuesAfterOk, "=Sheet1!C2:C5 apples") << "with its text as typed";
    ASSERT_TRUE(mended);
    ASSERT_TRUE(made) << "Create with the mended field makes the chart";
    EXPECT_EQ(madeTitle, "Units");
    EXPECT_EQ(madeValues, std::vector<std::string>{"=Sheet1!C2:C5"});
}

// A chart's series link follows the rows inserted or deleted before or
// inside it, as a formula does, and one undo puts it back with the cells.
TEST_F(BarChartPageWindow, ASeriesLinkFollowsInsertedAndDeletedRows)
{
    if (SetUpStopped())
        return;
    Blocks::ChartSConfig* made = MakeCountBars(sheet, "Moving", BarChartFormat());
    ASSERT_NE(made, nullptr);
    const std::string chartSheet = made->Name;
    bool shown = false;
    // What one step left behind: the link in the shown layout and the links in the chart's file.
    // Both have to move together.
    struct Seen {
        std::string laidOut;
        std::vector<std::string> stored;
    };
    std::vector<Seen> seen;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        shown = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false);
            return tarvo::test::ChartPaneReady(pane);
        });
        if (!shown)
            return program.RequestQuit();
        // The worksheet's record, as its pane keeps it whether shown or not.
        AppCore::WorkSheet* work = nullptr;
        // The worksheet's tab is brought to the front, since its pane is what the row commands
        // below work on.
        frames::OnMain(*pipelines, [&] {
            Blocks::SMGR()->SelectTabName(sheet, 1);
        });
        work = frames::WaitForWorkSheet(program, sheet);
        if (!work)
            return;
        // Takes one record per step, after a few frames in which the chart can follow the change.
        // The chart's pane is read although the worksheet's tab is now in front.
        const auto look = [&] {
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                Seen s;
                if (auto* bar = dynamic_cast<CLO_Bar*>(pane->Layout.get()); bar && !bar->Data.empty())
                    s.laidOut = bar->Data[0].Values;
                s.stored = StoredBarValues(chartSheet);
                seen.push_back(s);
            });
        };
        const auto rows = [&](long first, long last, bool insert) {
            frames::OnMain(*pipelines, [&] {
                // Old selections are dropped first, so the command acts on the given rows only.
                // Rows count from 0 here: 2 is the sheet's third row.
                Blocks::WS_ResetSel(work->State);
                work->State.RowSelections = {{first, last}};
                if (insert)
                    Blocks::WS_InsertSelRows(work->State, false);
                else
                    Blocks::WS_DeleteSelRows(work->State);
            });
            look();
        };
        rows(2, 2, true);  // one row inserted at the link's third row
        rows(0, 0, true);  // one above the link
        // A single undo has to take back both the inserted row and the changed link, so the link
        // returns from A2:A6 to A1:A5.
        frames::OnMain(*pipelines, [&] { pipelines->undoManager.Undo(); });
        look();
        rows(0, 1, false); // the link's first two rows deleted
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    // The link starts as A1:A4. A row inserted inside makes it A1:A5, one above it moves it to
    // A2:A6, the undo brings A1:A5 back, and deleting its first two rows leaves A1:A3.
    const std::vector<std::string> wanted = {"=Sheet1!A1:A5", "=Sheet1!A2:A6", "=Sheet1!A1:A5", "=Sheet1!A1:A3"};
    // The lengths must agree before the loop, which indexes both lists with the same number.
    ASSERT_EQ(seen.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(seen[i].laidOut, wanted[i]) << "step " << i;
        EXPECT_EQ(seen[i].stored, std::vector<std::string>{wanted[i]}) << "step " << i;
    }
}

// A click acts where it lands, also when no pointer move told the program
// where the pointer went: one whose move comes in the same frame (the
// pointer jumps there and presses at once, as a tablet or a remote desktop
// sends it), and one whose move never reached the program (the pointer went
// there while another window held it, which the window learns as a leave),
// each opens the section it lands on.
TEST_F(BarChartPageWindow, AClickWithoutAMoveBeforeItOpensTheSectionWhereItLands)
{
    if (SetUpStopped())
        return;
    Blocks::ChartSConfig* made = MakeCountBars(sheet, "Jumps", BarChartFormat());
    ASSERT_NE(made, nullptr);
    const std::string chartSheet = made->Name;
    // Each title is paired with the way at the same place in the next list: the first two headers
    // are clicked with move and press together, the last one with the move unseen.
    const std::vector<std::string> titles = {"Legend ", "Chart Area", "Title "};
    // 0: the move and the click in one frame; 1: the move unseen by the program.
    const std::vector<int> ways = {0, 0, 1};
    std::vector<bool> opened(titles.size(), false);
    bool shown = false, pageOpened = false;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        shown = frames::WaitFor(*pipelines, [&] {
            return tarvo::test::ChartPaneReady(AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false));
        });
        if (shown)
            frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("ChartSettings", ""); });
        pageOpened = shown && frames::WaitFor(*pipelines, [&] {
                         Blocks::PropertyPage* page = SettingsPage();
                         return page && page->form && SettingsHeader(*page, "Legend ");
                     });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        for (size_t k = 0; pageOpened && k < titles.size(); ++k) {
            // Rest the pointer on the chart, away from the page.
            pointer.MoveTo(900, 600);
            frames::WaitFrames(*pipelines, 3);
            glm::vec2 at{0, 0};
            // A header's place is relative to its row and the row's to the page's form, so the row
            // that contains the header has to be found first to add both up.
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *SettingsPage();
                UILib::UIFormCollapserButton* header = SettingsHeader(page, titles[k]);
                // The triangle sits at the left of its header row, a form of the page's form.
                for (UILib::UIFormItem* item : page.form->items)
                    if (auto* row = dynamic_cast<UILib::UIForm*>(item);
                        row && std::find(row->items.begin(), row->items.end(), header) != row->items.end())
                        at = page.pos + glm::vec2{0.0f, 20.0f} + row->pos + header->pos + header->dim * 0.5f;
            });
            if (ways[k] == 0) {
                // Pointer takes positions within the window, but the raw command takes screen
                // positions, so the window's origin is added here.
                const int x = pointer.OriginX() + int(at.x), y = pointer.OriginY() + int(at.y);
                // Move and click go out in one command, so that no frame is waited for between
                // them.
                frames::Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
            } else {
                pointer.MoveTo(at.x, at.y);
                // The program has to handle the real move first. If it came after the old position
                // is put back below, it would overwrite it and the press would find the pointer
                // where it is.
                frames::WaitFrames(*pipelines, 3);
                // The program still sees the pointer where it rested before,
                // and knows the pointer left it (as a grab by another window
                // tells it): the press asks the window where the pointer is.
                frames::OnMain(*pipelines, [&] {
                    // The previous position is set along with the current one, so the program sees
                    // no movement between them either.
                    UILib::UILibIS->mousePos = UILib::UILibIS->prevMousePos = {900.0, 600.0};
                    UILib::UIRecordCursorLeft();
                });
                frames::Xdo("click 1");
            }
            opened[k] = frames::WaitFor(*pipelines, [&] { return SettingsHeader(*SettingsPage(), titles[k])->open; });
            // Closed again, so the next header stays where the page first laid it out.
            frames::OnMain(*pipelines, [&] { SettingsHeader(*SettingsPage(), titles[k])->SetState(false, false); });
            frames::WaitFrames(*pipelines, 3);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(pageOpened);
    EXPECT_EQ(opened, std::vector<bool>(titles.size(), true)) << "each click opened the section it landed on";
}

// A press on a section's title, beside its triangle, opens the section, and
// the next press there closes it again.
TEST_F(BarChartPageWindow, APressOnASectionTitleOpensAndClosesIt)
{
    if (SetUpStopped())
        return;
    Blocks::ChartSConfig* made = MakeCountBars(sheet, "Titles", BarChartFormat());
    ASSERT_NE(made, nullptr);
    const std::string chartSheet = made->Name;
    bool shown = false, pageOpened = false, found = false;
    std::vector<bool> open;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        shown = frames::WaitFor(*pipelines, [&] {
            return tarvo::test::ChartPaneReady(AppCore::ChartSheet::GetChartSheetPtr(chartSheet, false));
        });
        if (shown)
            frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("ChartSettings", ""); });
        pageOpened = shown && frames::WaitFor(*pipelines, [&] {
                         Blocks::PropertyPage* page = SettingsPage();
                         return page && page->form && SettingsHeader(*page, "Legend ");
                     }) && frames::WaitFrames(*pipelines, 3);
        glm::vec2 title{0, 0};
        if (pageOpened)
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *SettingsPage();
                UILib::UIFormCollapserButton* header = SettingsHeader(page, "Legend ");
                // The title is the header row's last item, right of the triangle.
                for (UILib::UIFormItem* item : page.form->items)
                    if (auto* row = dynamic_cast<UILib::UIForm*>(item);
                        row && std::find(row->items.begin(), row->items.end(), header) != row->items.end()) {
                        // The click goes to the title's text and not to the triangle, 20 to the
                        // right of the text's left edge and at half its height.
                        const UILib::UIFormItem* text = row->items.back();
                        title = page.pos + glm::vec2{0.0f, 20.0f} + row->pos + text->pos +
                                glm::vec2{20.0f, text->dim.y * 0.5f};
                        // If the triangle itself is the row's last item there is no title to
                        // press, so the presses are skipped and the assertion on found reports it.
                        found = text != header;
                    }
            });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        for (int press = 0; found && press < 2; ++press) {
            pointer.Click(title.x, title.y);
            const bool wanted = press == 0;
            // The second press must not come before the first has acted, so each press is followed
            // by a wait for its own state: open after the first, closed after the second.
            frames::WaitFor(*pipelines, [&] { return SettingsHeader(*SettingsPage(), "Legend ")->open == wanted; });
            // The state is recorded even when the wait ran out, so the comparison after the run
            // shows what each press really did.
            frames::OnMain(*pipelines, [&] { open.push_back(SettingsHeader(*SettingsPage(), "Legend ")->open); });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(pageOpened);
    ASSERT_TRUE(found) << "the Legend header row holds its title";
    EXPECT_EQ(open, (std::vector<bool>{true, false})) << "the first press opened the section, the second closed it";
}

// The same for an item of a menu: the cell menu's "Format Cells..." picked by
// a click whose move never reached the program opens its page.
TEST_F(BarChartPageWindow, AClickWithoutAMoveBeforeItPicksTheMenuItemWhereItLands)
{
    if (SetUpStopped())
        return;
    bool menu = false, opened = false;
    const bool ran = RunOnSheet(program, sheet, [&](AppCore::PipelineManager& pipelines, frames::Pointer& pointer,
                                                    AppCore::WorkSheet& work) {
        // Column 1 from 0 and row 3 as the sheet numbers it make B3. Its rectangle is kept because
        // the pointer is later reported as still being there.
        const ImRect b3 = frames::WorksheetCell(pipelines, work, 1, 3);
        frames::ClickWorksheetCell(pointer, pipelines, work, 1, 3);
        std::array<float, 4> box{};
        menu = frames::RightClickMenu(pipelines, "WS_RClickSpreadsheet", box);
        if (!menu)
            return;
        // The first two numbers of box serve as the menu's left and top, so the pointer goes 20 to
        // the right and 154 + 20 + 11 = 185 down from that corner.
        pointer.MoveTo(box[0] + 20, box[1] + 7 * 22 + 2 * 10 + 11);
        frames::WaitFrames(pipelines, 3);
        // The program still sees the pointer on the cell it right-clicked,
        // and knows the pointer left it (as a grab by another window tells it).
        frames::OnMain(pipelines, [&] {
            UILib::UILibIS->mousePos = UILib::UILibIS->prevMousePos = {b3.GetCenter().x, b3.GetCenter().y};
            UILib::UIRecordCursorLeft();
        });
        frames::Xdo("click 1");
        // The menu item's text ends in dots, but the page is looked up under "Format Cells"
        // without them.
        opened = frames::WaitFor(pipelines, [] { return Blocks::GetPpgIndex("Format Cells") >= 0; });
    });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(menu) << "a right click on B3 shows the cell menu";
    EXPECT_TRUE(opened) << "the click picked Format Cells... where it landed";
}

} // namespace
