// The real program while a formula is typed: the function list opens, Tab
// completes the name, and a click on a cell writes its reference, which is
// coloured and boxed on the sheet (checked on a screenshot).
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "core/ch_ThreadPool.h"
#include "formula/EvalSpec.h"
#include "panes/CellInput.h"
#include "panes/WorkSheet.h"
#include "sheets/CellParts.h"
#include "sheets/SheetManager.h"
#include "sheets/TileCache.h"
#include "ui/core/UIInput.h"
#include "support/ProgramFrames.h"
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

using FormulaWindowClock = std::chrono::steady_clock;

// Pixels within a small distance of the colour inside the box.
size_t FormulaWindowPixelsNear(const std::string& png, uint32_t rgb, const ImRect& box)
{
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!pixels)
        return 0;
    size_t count = 0;
    for (int y = std::max(0, int(box.Min.y)); y < std::min(h, int(box.Max.y)); ++y)
        for (int x = std::max(0, int(box.Min.x)); x < std::min(w, int(box.Max.x)); ++x) {
            const unsigned char* p = pixels + 3 * (static_cast<size_t>(y) * static_cast<size_t>(w) + x);
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(int(p[c]) - int((rgb >> (16 - 8 * c)) & 0xFF)) <= 12;
            count += near;
        }
    stbi_image_free(pixels);
    return count;
}

TEST(FormulaReferenceWindow, TypingAFormulaOffersFunctionsAndAClickWritesAColouredReference)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    std::ostringstream err;
    program.Start(2, argv, err);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string sheet = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
    ASSERT_EQ(sheet, "Sheet1");
    sheets.Tiles().Connect(sheet, 40, 200);

    const std::string shot = (fs::path(TARVO_BINARY_DIR) / "formula_reference.png").string();
    fs::remove(shot);
    bool listShown = false;
    std::string completed, linked, firstSuggestion;
    ImRect b2;
    size_t boxPixels = 0;
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = nullptr;
        const auto deadline = FormulaWindowClock::now() + std::chrono::seconds(60);
        while (!pane && FormulaWindowClock::now() < deadline) {
            tarvo::test::frames::OnMain(*pipelines, [&] { pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false); });
            if (!pane)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!pane || !tarvo::test::frames::WaitFrames(*pipelines, 5)) {
            program.RequestQuit();
            return;
        }
        std::system("xdotool type --delay 80 '=SU' 2>/dev/null");
        tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() == "=SU"; });
        tarvo::test::frames::OnMain(*pipelines, [&] {
            Blocks::CellInput* input = Blocks::CI();
            listShown = input && input->AutoCompleteShowing();
            if (listShown && !input->Suggestions.empty())
                firstSuggestion = input->Suggestions.front()->name;
        });
        // SUBSTITUTE comes first in the catalogue; SUM is the next entry.
        std::system("xdotool key --delay 120 Down Tab 2>/dev/null");
        tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() != "=SU"; });
        tarvo::test::frames::OnMain(*pipelines, [&] {
            completed = Blocks::ActiveValue();
            b2 = Blocks::WS_ImRectFromCord({1, 2}, pane->State);
        });
        // Where the window lies on the screen: the pointer moved to a known
        // place, as the program sees it.
        std::system("xdotool mousemove 600 450 2>/dev/null");
        glm::vec2 seen{-1.0f, -1.0f};
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            seen = UILib::GetGlobalMousePos();
            return seen.x > 0 && seen.y > 0 && seen.x < 600 + 1 && seen.y < 450 + 1;
        });
        const glm::vec2 origin{600.0f - seen.x, 450.0f - seen.y};
        const std::string click =
            "xdotool mousemove " + std::to_string(int(origin.x + (b2.Min.x + b2.Max.x) / 2)) + " " +
            std::to_string(int(origin.y + (b2.Min.y + b2.Max.y) / 2)) + " mousedown 1 sleep 0.3 mouseup 1 2>/dev/null";
        std::system(click.c_str());
        tarvo::test::frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue() != completed; });
        tarvo::test::frames::OnMain(*pipelines, [&] { linked = Blocks::ActiveValue(); });
        // Away from the cell, so the pointer hides nothing of the box.
        std::system("xdotool mousemove 700 500 2>/dev/null");
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            ImRect around(b2.Min.x + origin.x, b2.Min.y + origin.y, b2.Max.x + origin.x, b2.Max.y + origin.y);
            around.Expand(3.0f);
            boxPixels = FormulaWindowPixelsNear(shot, 0x70B945, around);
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
