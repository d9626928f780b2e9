// The real program under the virtual display: a mouse drag over B2:D4 draws
// the selection's blue outline with the active cell left clear (checked on a
// screenshot), and Ctrl+C then Ctrl+V at F2 shows the copied cells there.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "panes/WorkSheet.h"
#include "sheets/SheetManager.h"
#include "sheets/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Ends the value in a cell's text: the cells below are filled with a value such as "v11" followed
// by four of these, and the value is read back up to the first.
constexpr char kSelWindowSep = 0x13;

// A screenshot held as rows of three bytes per pixel from the top, with no padding between rows.
struct SelWindowShot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::string& png)
    {
        // Receives the number of channels in the file. The pixels come back with three in any
        // case, because the last argument asks for that, so the size 3 * w * h below holds for
        // every picture.
        int n = 0;
        unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
        if (!pixels)
            return false;
        // Copies the pixels, so that the library's buffer can be freed at once and the vector owns
        // the data.
        rgb.assign(pixels, pixels + 3 * static_cast<size_t>(w) * static_cast<size_t>(h));
        stbi_image_free(pixels);
        return true;
    }
    uint32_t At(int x, int y) const
    {
        // A place outside the picture gives a value with its top byte set, which no 24-bit colour
        // equals. Count can therefore take a box that reaches past the edges.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0xFFFFFFFF;
        // In a picture 100 wide, pixel (2, 1) starts at byte 3 * (1 * 100 + 2) = 306.
        const unsigned char* p = &rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x))];
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    // Pixels of exactly this colour inside the box.
    size_t Count(uint32_t colour, int x0, int y0, int x1, int y1) const
    {
        size_t count = 0;
        // Both ends belong to the box, so x from 0 to 2 covers three columns.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                count += At(x, y) == colour;
        return count;
    }
};

// Blocks until the command has ended and drops its exit status. Whether an input took effect is
// seen only from the program's state, which is why waits follow the commands.
void SelWindowRun(const std::string& command) { std::system((command + " 2>/dev/null").c_str()); }

std::string SelWindowMove(float x, float y)
{
    // Returns the command as text instead of running it, so that a caller can append a click to
    // the same call. Fractions of a pixel are cut off.
    std::ostringstream cmd;
    cmd << "xdotool mousemove " << static_cast<int>(x) << " " << static_cast<int>(y);
    return cmd.str();
}

// Sends input to the virtual display with xdotool, so positions are screen coordinates: a cell's
// place in the window plus the window's own place.
TEST(WorksheetSelectionWindow, ADragOutlinesTheBlockAndCopyPasteShowsItAtF2)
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
    Blocks::TileCache& tiles = sheets.Tiles();
    tiles.Connect(sheet, 40, 200);
    // SetCell counts columns and rows from 0, so (1, 1) is B2, and the value names row before
    // column: "v23" goes to D3.
    for (long r = 1; r <= 3; ++r)
        for (long c = 1; c <= 3; ++c)
            tiles.SetCell(sheet, c, r, "v" + std::to_string(r) + std::to_string(c) + std::string(4, kSelWindowSep));

    const std::string shot = (fs::path(TARVO_BINARY_DIR) / "worksheet_selection.png").string();
    const std::string pasted = (fs::path(TARVO_BINARY_DIR) / "worksheet_pasted.png").string();
    fs::remove(shot);
    fs::remove(pasted);
    bool selected = false, copied = false, pastedSeen = false;
    std::array<long, 4> selection{};
    std::array<long, 2> active{};
    ImRect b2, c3, d4, f2;
    int wx = 0, wy = 0;
    std::vector<std::string> shown;
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = nullptr;
        const bool ready = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
            // The cell rectangles below are computed from this state, so the wait includes a cell
            // width above zero.
            return pane && AppCore::ADIO->SplashState == 2 && pane->State.CellRect.GetWidth() > 0;
        });
        if (!ready || !tarvo::test::frames::WaitFrames(*pipelines, 3)) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::OnMain(*pipelines, [&] {
            // Asked for on the main thread, as GLFW requires for window calls.
            glfwGetWindowPos(program.Window()->GetParameters().Window, &wx, &wy);
            // These coordinates count columns from 0 but rows from 1, so B2 is {1, 2} here while
            // SetCell above takes it as (1, 1).
            b2 = Blocks::WS_ImRectFromCord({1, 2}, pane->State);
            c3 = Blocks::WS_ImRectFromCord({2, 3}, pane->State);
            d4 = Blocks::WS_ImRectFromCord({3, 4}, pane->State);
            f2 = Blocks::WS_ImRectFromCord({5, 2}, pane->State);
        });
        const auto screen = [&](const ImRect& r) { return ImVec2(r.GetCenter().x + wx, r.GetCenter().y + wy); };
        // Press on B2, move over C3 to D4, release.
        SelWindowRun(SelWindowMove(screen(b2).x, screen(b2).y));
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        SelWindowRun("xdotool mousedown 1");
        // The drag has to have begun before the pointer moves on, or the move would not extend a
        // selection.
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == 0; }, 20);
        SelWindowRun(SelWindowMove(screen(c3).x, screen(c3).y));
        tarvo::test::frames::WaitFrames(*pipelines, 2);
        SelWindowRun(SelWindowMove(screen(d4).x, screen(d4).y));
        // Elements 2 and 3 are the last column and row, so this waits for D4 before the button is
        // let go.
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            return !pane->State.CellSelections.empty() && pane->State.CellSelections.back()[2] == 3 &&
                   pane->State.CellSelections.back()[3] == 4;
        }, 20);
        SelWindowRun("xdotool mouseup 1");
        selected = tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == -1; }, 20);
        // The mouse leaves the grid so that nothing hovers over the shot.
        SelWindowRun(SelWindowMove(static_cast<float>(wx) + 5, static_cast<float>(wy) + 5));
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            // Without a selection the result is all zeros, which fails the comparison with {1, 2,
            // 3, 4}.
            selection = pane->State.CellSelections.empty() ? std::array<long, 4>{} : pane->State.CellSelections[0];
            active = pane->State.ActiveCell;
        });
        // Captures the whole screen and not just the window, so the window's position is added to
        // each place examined in the picture.
        SelWindowRun("import -window root '" + shot + "'");

        SelWindowRun("xdotool keydown ctrl keydown c sleep 0.3 keyup c keyup ctrl");
        copied = tarvo::test::frames::WaitFor(*pipelines, [] { return AppCore::ADIO->ClipboardText == "SheetStateDataWS"; }, 20);
        SelWindowRun(SelWindowMove(screen(f2).x, screen(f2).y) + " click 1");
        // The paste goes to the active cell, so F2 must have become active before Ctrl+V is sent.
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->State.ActiveCell == std::array<long, 2>{5, 2}; }, 20);
        SelWindowRun("xdotool keydown ctrl keydown v sleep 0.3 keyup v keyup ctrl");
        pastedSeen = tarvo::test::frames::WaitFor(*pipelines, [&] {
            // WindowCell counts rows from 0, so (7, 3) is H4, the last corner of the block pasted
            // at F2. It may give null, which simply keeps the wait going.
            const std::string* cell = pane->State.WindowCell(7, 3);
            return cell && cell->rfind("v33", 0) == 0;
        }, 30);
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            for (long r = 1; r <= 3; ++r)
                for (long c = 5; c <= 7; ++c) {
                    const std::string* cell = pane->State.WindowCell(c, r);
                    // Cells are collected row by row, the order of the expected list. A text
                    // without the separator is kept whole, since find then returns npos.
                    shown.push_back(cell ? cell->substr(0, cell->find(kSelWindowSep)) : "<none>");
                }
        });
        SelWindowRun("import -window root '" + pasted + "'");
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(selected) << "the drag ended";
    EXPECT_EQ(selection, (std::array<long, 4>{1, 2, 3, 4}));
    EXPECT_EQ(active, (std::array<long, 2>{1, 2}));
    SelWindowShot image;
    ASSERT_TRUE(image.Load(shot)) << shot;
    const int ox = wx, oy = wy;
    // The outline runs around B2:D4 in the selected pane's blue.
    const size_t blue = image.Count(0x228BC5, static_cast<int>(b2.Min.x) + ox - 3, static_cast<int>(b2.Min.y) + oy - 3,
                                    static_cast<int>(d4.Max.x) + ox + 3, static_cast<int>(d4.Max.y) + oy + 3);
    // The limit is twice the block's width: a block 300 pixels wide needs more than 600 pixels of
    // exactly this blue.
    EXPECT_GT(blue, static_cast<size_t>(2 * (d4.Max.x - b2.Min.x))) << shot;
    // The active cell B2 keeps its white; C3 beside it is shaded.
    const int bx = static_cast<int>(b2.GetCenter().x + 40) + ox, by = static_cast<int>(b2.GetCenter().y) + oy;
    const int cx = static_cast<int>(c3.GetCenter().x + 40) + ox, cy = static_cast<int>(c3.GetCenter().y) + oy;
    // A sample that fell outside the picture would give 0xFFFFFFFF and not pass as white.
    EXPECT_EQ(image.At(bx, by), 0xFFFFFFu) << shot;
    const uint32_t shade = image.At(cx, cy);
    // Only the lowest byte, the blue channel, is compared. It must lie from 0xA1 to 0xEF, darker
    // than the white of B2 but still a light shade.
    EXPECT_LT(shade & 0xFF, 0xF0u) << shot << " " << std::hex << shade;
    EXPECT_GT(shade & 0xFF, 0xA0u) << shot << " " << std::hex << shade;

    EXPECT_TRUE(copied) << "Ctrl+C made the worksheet's copy";
    EXPECT_TRUE(pastedSeen) << pasted;
    EXPECT_EQ(shown, (std::vector<std::string>{"v11", "v12", "v13", "v21", "v22", "v23", "v31", "v32", "v33"}))
        << pasted;
}

} // namespace
