// The real program opens Global Settings from the button bar's settings
// icon (checked on a screenshot) and the Help page from its help icon, whose
// hardware diagnostic names the GPU the program draws with.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/app/GlobalSettingsPage.h"
#include "pages/sheet/SetAreaPage.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/chrome/ChromeSeams.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// The frame loop runs on this thread inside Run, while a watcher thread clicks the two icons,
// reads the pages and takes the screenshots. The watcher just fills the locals, and the checks
// wait until it is joined, so a step that fails still reaches RequestQuit and lets Run return.
TEST(AppPagesWindow, SettingsAndHelpOpenFromTheirIcons)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    // Names are matched as whole words: with a space added behind the line and around the name, "
    // Log " is found at the end of a list but not inside a longer name. With no such line there is
    // nothing to check.
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        if (line.rfind("tab, button and bottom bars: these pages do not open yet:", 0) == 0)
            for (const char* name : {" Settings", " Help", " Log", " SetArea"})
                EXPECT_EQ((line + " ").find(std::string(name) + " "), std::string::npos) << line;

    const std::string shot = tarvo::test::ShotPath("globalsettings_open.png");
    const std::string helpShot = tarvo::test::ShotPath("help_open.png");
    fs::remove(shot);
    fs::remove(helpShot);
    frames::OpenWindowWithoutConnectPage(program);
    // Checked before the watcher starts: an ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole process.
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool settingsOpened = false, helpOpened = false, shotTaken = false, helpShotTaken = false;
    ImRect header, helpPage;
    std::string gpu, api;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        glm::vec2 settings{0, 0}, help{0, 0};
        frames::OnMain(*pipelines, [&] {
            auto* bar = dynamic_cast<AppCore::TButtonBar*>(pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"));
            if (bar) {
                // The click points lie 43 and 16 pixels left of the bar's right edge and 18 below
                // its top: for a bar at 0,0 that is 1280 wide, 1237,18 and 1264,18. They have to
                // follow the bar's layout if the icons move.
                settings = {bar->posX + bar->sizeX - 55 + 12, bar->posY + 6 + 12};
                help = {bar->posX + bar->sizeX - 28 + 12, bar->posY + 6 + 12};
            }
        });
        pointer.Click(settings.x, settings.y);
        settingsOpened = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Global Settings") >= 0; });
        if (settingsOpened) {
            frames::WaitFrames(*pipelines, 4);
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Global Settings"))];
                const UILib::UIFormItem* first = p.form->items.front();
                // Positions are nested: the item lies in the form, and the form in the page below
                // a 20 pixel title bar. A page at 100,50 with its form at 0,0 and the item at 10,5
                // gives 110,75. The scroll is left out, so the form must not be scrolled.
                const glm::vec2 o = p.pos + glm::vec2{0, 20} + p.form->pos + first->pos;
                header = ImRect(o.x, o.y, o.x + first->dim.x, o.y + first->dim.y);
            });
            shotTaken = tarvo::test::ShootProgramWindow(shot);
        }
        pointer.Click(help.x, help.y);
        helpOpened = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Help") >= 0; });
        if (helpOpened) {
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Help"))];
                helpPage = ImRect(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);
                // The kind is tested first because static_cast checks nothing at run time. A row
                // that is not found leaves its string empty, which fails the checks after the
                // join.
                for (UILib::UIFormItem* item : p.form->items)
                    if (item->kind == UILib::UIFormKindLabeledText) {
                        auto* row = static_cast<UILib::UIFormLabeledText*>(item);
                        if (row->label.text == "Selected GPU:")
                            gpu = row->inner.text;
                        if (row->label.text == "Graphics API:")
                            api = row->inner.text;
                    }
            });
            helpShotTaken = tarvo::test::ShootProgramWindow(helpShot);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(settingsOpened) << "the settings icon opens Global Settings";
    ASSERT_TRUE(shotTaken);
    // More than a third of the rectangle must have the header's colour, which leaves room for its
    // text: a header of 300 by 30 pixels needs over 3000.
    const size_t headerPixels = tarvo::test::PixelsOfColour(shot, 0xCDCDCD, int(header.Min.x), int(header.Min.y),
                                                            int(header.Max.x), int(header.Max.y));
    EXPECT_GT(headerPixels, size_t(header.GetWidth() * header.GetHeight() / 3))
        << "the version header of Global Settings is drawn: " << shot;
    ASSERT_TRUE(helpOpened) << "the help icon opens the Help page";
    // llvmpipe is Mesa's software renderer, so this check fails on a machine where the program
    // selects a hardware GPU.
    EXPECT_NE(gpu.find("llvmpipe"), std::string::npos) << gpu;
    EXPECT_NE(gpu.find(" GB VRAM"), std::string::npos) << gpu;
    EXPECT_EQ(api, "Vulkan");
    ASSERT_TRUE(helpShotTaken);
    // The three links are drawn in link blue.
    EXPECT_GT(tarvo::test::PixelsOfColour(helpShot, 0x0000FF, int(helpPage.Min.x), int(helpPage.Min.y),
                                          int(helpPage.Max.x), int(helpPage.Max.y), 40),
              100u)
        << helpShot;
}

// The Zoom knob of Global Settings dragged with the pointer: the value
// follows the pointer while the button is held and the display zoom changes
// once it is let go.
TEST(AppPagesWindow, TheZoomKnobFollowsADragAndTheZoomChangesOnRelease)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    // Looks the page up afresh at each call, so a page that has closed gives null instead of a
    // stale pointer. The cast is unchecked and relies on the page of this title carrying
    // SettingsPPGData.
    const auto settingsData = []() -> Blocks::SettingsPPGData* {
        const int i = Blocks::GetPpgIndex("Global Settings");
        if (i < 0 || (*Blocks::PPGs())[size_t(i)].dataStack.empty())
            return nullptr;
        return static_cast<Blocks::SettingsPPGData*>((*Blocks::PPGs())[size_t(i)].dataStack.back());
    };
    bool opened = false, pressed = false, dragged = false, released = false;
    float scaleBefore = 0, scaleWhileHeld = 0, scaleAfter = 0, zoomWhileHeld = 0, zoomAfter = 0, zoomAimed = 0;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [] { AppCore::Chrome().openPage("Settings", ""); });
        // A width above zero shows that the slider has been laid out; before that the track below
        // would be 0 - 9 = -9 pixels long.
        opened = frames::WaitFor(*pipelines, [&] {
            const Blocks::SettingsPPGData* d = settingsData();
            return d && !d->ZoomSliders.sliders.empty() && d->ZoomSliders.sliders[0]->slider.dim.x > 0;
        });
        glm::vec2 from{}, to{};
        if (opened) {
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Global Settings"))];
                const UILib::UIFormLabeledSlider* zoom = settingsData()->ZoomSliders.sliders[0];
                // Scrolling moves the form's content up, so it is taken off the title bar's 20
                // pixels: scrolled by 30, the slider lies 10 pixels higher than the page's top
                // plus its own offset.
                const glm::vec2 origin =
                    page.pos + glm::vec2{0.0f, 20.0f - page.form->scroll} + zoom->pos + zoom->slider.pos;
                // The track starts and ends 4.5 pixels inside the slider; 0 to 2.
                const float track = zoom->slider.dim.x - 9.0f;
                // The press lands at half the track, which is 1.0 on the range 0 to 2, and the
                // drag ends at three quarters, which is 1.5.
                from = origin + glm::vec2{4.5f + track * 0.5f, zoom->slider.dim.y * 0.5f};
                to = origin + glm::vec2{4.5f + track * 0.75f, zoom->slider.dim.y * 0.5f};
                // The target is rounded down to a whole pixel, so the expected value is too. With
                // origin.x 100 and a track of 200, to.x is 254.5, the pointer stands at 254 and
                // the aim is 2 * (254 - 104.5) / 200 = 1.495.
                zoomAimed = 2.0f * (std::floor(to.x) - (origin.x + 4.5f)) / track;
                scaleBefore = AppCore::ADIO->UIScale;
            });
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pressed = pointer.MoveTo(from.x, from.y) && pointer.Press();
            dragged = pressed;
            for (int step = 1; dragged && step <= 8; ++step)
                dragged = pointer.MoveTo(from.x + (to.x - from.x) * float(step) / 8.0f, to.y);
            if (dragged) {
                frames::WaitFrames(*pipelines, 5);
                frames::OnMain(*pipelines, [&] {
                    zoomWhileHeld = settingsData()->Zoom;
                    scaleWhileHeld = AppCore::ADIO->UIScale;
                });
            }
            // The button is let go whenever it was pressed, even after a failed move, so it does
            // not stay down on the display. The wait ends when the scale differs from the one
            // before the press, so the aimed zoom must differ from the starting one.
            released = pressed && pointer.Release() && frames::WaitFor(*pipelines, [&] {
                return AppCore::ADIO->UIScale != scaleBefore;
            });
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] {
                if (const Blocks::SettingsPPGData* d = settingsData())
                    zoomAfter = d->Zoom;
                scaleAfter = AppCore::ADIO->UIScale;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(opened) << "Global Settings opened with its Zoom slider laid out";
    ASSERT_TRUE(dragged) << "the pointer pressed on the knob and moved along the track";
    EXPECT_NEAR(zoomWhileHeld, zoomAimed, 0.03f) << "the knob follows the pointer while the button is held";
    // Exact equality is right here: both values are plain reads of the same field, with no
    // arithmetic between them.
    EXPECT_EQ(scaleWhileHeld, scaleBefore) << "the zoom waits for the release";
    EXPECT_TRUE(released) << "the display zoom changed when the button was let go";
    EXPECT_NEAR(zoomAfter, zoomAimed, 0.03f);
    // Compared with the page's own value and not with zoomAimed, so the pointer's rounding plays
    // no part in this check.
    EXPECT_FLOAT_EQ(scaleAfter, Blocks::ZoomToUIScale(zoomAfter));
}

// Stores an area through the Set Area page's function, then undoes and redoes it once. A single
// Undo has to bring back the whole old area, and the open page has to show it too.
TEST(AppPagesWindow, SetAreaEditIsOneUndoStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sales", -1), "Sales");
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool opened = false;
    std::vector<int64_t> original, stored, undone, redone;
    std::string shownAfterUndo;
    std::thread watcher([&] {
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] {
            // The tab is selected some frames before the page opens, because the page is expected
            // to take the shown sheet as its subject.
            sheets.SelectTabName("Sales", 0);
        });
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("SetArea", ""); });
        opened = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Set Spreadsheet Area") >= 0; });
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] {
            Blocks::WorkSConfig& config = *sheets.GetWSheetP("Sales");
            original = config.SetArea;
            Blocks::StoreSetArea("Sales", "=Sales!B2:D7");
            stored = config.SetArea;
            pipelines->undoManager.Undo();
            undone = config.SetArea;
            // Read between Undo and Redo, in the same job on the main thread. If the page is about
            // another sheet or has no data, the text stays empty and the last check fails.
            const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Set Spreadsheet Area"))];
            if (p.subject == "Sales" && !p.dataStack.empty())
                shownAfterUndo = static_cast<Blocks::SetAreaPPGData*>(p.dataStack.back())->area;
            pipelines->undoManager.Redo();
            redone = config.SetArea;
        });
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(opened) << "the Set Area button's page opens";
    // SetArea holds first column, first row, last column, last row, with columns counted from 0
    // and rows from 1: B2:D7 is 1, 2, 3, 7.
    EXPECT_EQ(stored, (std::vector<int64_t>{1, 2, 3, 7}));
    EXPECT_EQ(undone, original);
    EXPECT_EQ(redone, stored);
    // WriteReference takes both columns first and then both rows, counted from 0, hence the
    // changed order and the - 1. An area A1:J30, stored as 0, 1, 9, 30, is passed as 0, 9, 0, 29.
    EXPECT_EQ(shownAfterUndo, "=" + Blocks::WorkSConfig::WriteReference("Sales", original[0], original[2],
                                                                         original[1] - 1, original[3] - 1));
}

} // namespace
