// The real program while a formula is typed: the function list opens, Tab
// completes the name, and a click on a cell writes its reference, which is
// coloured and boxed on the sheet (checked on a screenshot).
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/kernels/EvalSpec.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIInput.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(FormulaReferenceWindow, TypingAFormulaOffersFunctionsAndAClickWritesAColouredReference)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    ASSERT_TRUE(tarvo::test::frames::StartNewWithWorksheet(program, sheet));

    const std::string shot = tarvo::test::ShotPath("formula_reference.png");
    fs::remove(shot);
    bool listShown = false;
    std::string completed, linked, firstSuggestion;
    ImRect b2;
    size_t boxPixels = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = tarvo::test::frames::WaitForWorkSheet(program, sheet);
        if (!pane)
            return;
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.Type("=SU", [] { return Blocks::ActiveValue().size(); });
        tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() == "=SU"; });
        // The list opens in a frame after the text changed.
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            Blocks::CellInput* input = Blocks::CI();
            listShown = input && input->AutoCompleteShowing();
            if (listShown && !input->Suggestions.empty())
                firstSuggestion = input->Suggestions.front()->name;
            return listShown;
        });
        // SUBSTITUTE comes first in the catalogue; SUM is the next entry.
        std::system("xdotool key --delay 120 Down Tab 2>/dev/null");
        tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() != "=SU"; });
        tarvo::test::frames::OnMain(*pipelines, [&] {
            completed = Blocks::ActiveValue();
            b2 = Blocks::WS_ImRectFromCord({1, 2}, pane->State);
        });
        pointer.Click(b2.GetCenter().x, b2.GetCenter().y);
        tarvo::test::frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue() != completed; });
        tarvo::test::frames::OnMain(*pipelines, [&] { linked = Blocks::ActiveValue(); });
        // Away from the cell, so the pointer hides nothing of the box.
        pointer.MoveTo(float(700 - pointer.OriginX()), float(500 - pointer.OriginY()));
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            ImRect around(b2.Min.x + float(pointer.OriginX()), b2.Min.y + float(pointer.OriginY()),
                          b2.Max.x + float(pointer.OriginX()), b2.Max.y + float(pointer.OriginY()));
            around.Expand(3.0f);
            boxPixels = tarvo::test::PixelsOfColour(shot, 0x70B945, int(around.Min.x), int(around.Min.y),
                                                            int(around.Max.x), int(around.Max.y), 12);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_TRUE(listShown) << "typing =SU shows the function list";
    EXPECT_EQ(firstSuggestion, "SUBSTITUTE");
    EXPECT_EQ(completed, "=SUM(") << "Tab completes the highlighted name";
    EXPECT_EQ(linked, "=SUM(B2") << "the click on B2 writes its reference";
    // The box's outline runs round the cell in the first link colour, partly
    // under the white dashes of the link frame on the same cell.
    EXPECT_GT(boxPixels, 120u) << shot;
}

} // namespace
