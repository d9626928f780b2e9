// A toolbar button's tip after a press on the button, in the real window:
// the tip, shown while the pointer rests on the button, goes with the press
// and stays away while the pointer stays, even when the press selects a new
// sheet and lays the bar out anew; once the pointer has left the button and
// come back to it, the tip shows again.
#include "program/Composition.h"

#include "app/c_PaneTreeManager.h"
#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "panes/chrome/ButtonBar.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace frames = tarvo::test::frames;
using Clock = std::chrono::steady_clock;
using Mode = AppCore::AppDataIO::ButtonBarModes;

// A button of a top tab, pressed at its middle with `sheet` selected;
// `newSheet` when the press makes a sheet and selects it.
struct PressCase {
    const char* sheet;
    Mode mode;
    const char* word;
    bool newSheet;
};

// What the pointer saw around one press.
struct PressSeen {
    bool placed = false, pressed = false;
    std::string before, back;
    // The tips drawn while the pointer stayed after the press.
    std::vector<std::string> whileStaying;
    std::string label;
};

TEST(ToolbarTipPressWindow, APressedButtonsTipStaysAwayUntilThePointerLeavesAndReturns)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::vector<PressCase> cases = {
        // The bar of a selected spreadsheet: the press adds a sheet, the bar
        // keeps its layout.
        {"Sheet1", AppCore::AppDataIO::ButtonBarSpreadsheet, "New Spreadsheet", true},
        // No spreadsheet selected: the hover rectangle of the bar's label
        // "NO SPREADSHEET" reaches over the button, and the press selects the
        // new sheet, so the bar changes to "SPREADSHEET" under the pointer.
        {"Dash1", AppCore::AppDataIO::ButtonBarSpreadsheet, "New Spreadsheet", true},
        {"Sheet1", AppCore::AppDataIO::ButtonBarSpreadsheet, "Bold", false},
        // The same change of the bar from "NO DASHBOARD" to "DASHBOARD".
        {"Sheet1", AppCore::AppDataIO::ButtonBarDashboard, "New Dashboard", true},
    };
    Tarvo::Program program;
    AppCore::PipelineManager* pipelines = frames::StartWithWorksheet(program, "Sheet1");
    ASSERT_NE(pipelines, nullptr);

    std::vector<PressSeen> seen(cases.size());
    std::thread watcher([&] {
        if (!frames::LaidOutWorkSheet(*pipelines, "Sheet1")) {
            program.RequestQuit();
            return;
        }
        Blocks::TipManager* tips = Blocks::TIPS();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        const auto bar = [&] {
            return dynamic_cast<AppCore::TButtonBar*>(pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"));
        };
        // The button's place on the bar drawn last; empty when it is not on it.
        const auto place = [&](const std::string& word) {
            ImRect rect(0, 0, 0, 0);
            frames::OnMain(*pipelines, [&] {
                if (AppCore::TButtonBar* b = bar())
                    for (const AppCore::TButtonBar::Placed& p : b->PlacedThisFrame)
                        if (p.word == word)
                            rect = p.rect;
            });
            return rect;
        };
        // The id of the next tip drawn; empty when none comes within 5 seconds.
        const auto nextTip = [&] {
            uint64_t drawn = 0;
            std::string id;
            frames::OnMain(*pipelines, [&] { drawn = tips->textTipsDrawn; });
            frames::WaitFor(
                *pipelines,
                [&] {
                    if (tips->textTipsDrawn > drawn)
                        id = tips->tipId;
                    return !id.empty();
                },
                std::chrono::milliseconds(5000));
            return id;
        };
        for (size_t i = 0; i < cases.size(); ++i) {
            const PressCase& c = cases[i];
            PressSeen& s = seen[i];
            // Away from the bar while the tab is set up.
            pointer.MoveTo(600, 500);
            size_t sheetsBefore = 0;
            frames::OnMain(*pipelines, [&] {
                Blocks::SMGR()->SelectTabName(c.sheet, -1);
                sheetsBefore = program.Hub().SavedSettings.TabNames.size();
            });
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] { program.Hub().ButtonBarMode = c.mode; });
            frames::WaitFrames(*pipelines, 4);
            const ImRect button = place(c.word);
            s.placed = button.GetWidth() > 0;
            if (!s.placed)
                continue;
            pointer.MoveTo(button.GetCenter().x, button.GetCenter().y);
            s.before = nextTip();
            pointer.Press();
            pointer.Release();
            s.pressed = !c.newSheet || frames::WaitFor(*pipelines, [&] {
                return program.Hub().SavedSettings.TabNames.size() == sheetsBefore + 1;
            });
            frames::OnMain(*pipelines, [&] { s.label = bar() ? bar()->Label : ""; });
            // Longer than a tip waits, the pointer resting where it pressed.
            uint64_t drawn = 0;
            frames::OnMain(*pipelines, [&] { drawn = tips->textTipsDrawn; });
            for (const auto until = Clock::now() + std::chrono::milliseconds(900); Clock::now() < until;)
                frames::OnMain(*pipelines, [&] {
                    if (tips->textTipsDrawn > drawn &&
                        (s.whileStaying.empty() || s.whileStaying.back() != tips->tipId))
                        s.whileStaying.push_back(tips->tipId);
                    drawn = tips->textTipsDrawn;
                });
            // Away and back to the button where the bar now shows it.
            pointer.MoveTo(button.GetCenter().x, button.Max.y + 300);
            frames::WaitFrames(*pipelines, 2);
            const ImRect now = place(c.word);
            if (now.GetWidth() > 0) {
                pointer.MoveTo(now.GetCenter().x, now.GetCenter().y);
                s.back = nextTip();
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const PressCase& c = cases[i];
        const PressSeen& s = seen[i];
        SCOPED_TRACE(std::string(c.word) + " with " + c.sheet + " selected");
        ASSERT_TRUE(s.placed) << "the button was on the bar";
        const std::string own = std::string("IButton") + c.word;
        EXPECT_EQ(s.before, own) << "the tip shown while the pointer rested on the button";
        EXPECT_TRUE(s.pressed) << "the press made a new sheet";
        EXPECT_EQ(s.whileStaying, std::vector<std::string>{})
            << "no tip came back while the pointer stayed (the bar shows " << s.label << ")";
        EXPECT_EQ(s.back, own) << "the tip shown once the pointer had left and come back to the button";
    }
}

} // namespace
