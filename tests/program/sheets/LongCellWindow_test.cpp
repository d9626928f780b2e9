// A worksheet cell of 10 MB in the real window: the sheet shows it, frames
// go on while it shows (one cell running on to the right, one aligned right
// running on to the left), while it is the active cell that the formula bar
// mirrors and while it is edited, a typed key reaches it and each key after
// it changes the edited row and the formula bar on the screen, and the
// window closes when asked. A frame draws only what the window shows of the cells,
// and the formula bar lays the value out once, not every frame.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "sheets/tiles/CellParser.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace frames = tarvo::test::frames;

const std::string kSheet = "Sheet1";

TEST(LongCellWindow, ACellOfMegabytesCostsTheWorksheetNoFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::string huge(size_t(10) << 20, 'w');
    Tarvo::Program program;
    ASSERT_TRUE(frames::StartNewWithWorksheet(program, kSheet));
    // B2 runs on to the right; F4 is aligned right and runs on to the left.
    Blocks::SMGR()->Tiles().SetCell(kSheet, 1, 1, huge);
    Blocks::SMGR()->Tiles().SetCell(kSheet, 5, 3, huge + Blocks::CellParser::Separator + Blocks::CellParser::Separator + "H3");
    const std::string& sheet = kSheet;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shown = false, drawing = false, selected = false, drawingSelected = false, editing = false,
         drawingEditing = false, typed = false;
    // Per key after the first: whether it was stored, and how many pixels of
    // the edited row and of the formula bar changed on the screen.
    struct KeyShown {
        bool stored = false, shot = false;
        size_t rowPixels = 0, barPixels = 0;
    };
    std::vector<KeyShown> keys;
    int vertices = -1;
    uint64_t barBefore = 0, barAfter = 0;
    size_t barText = 0;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::WaitForWorkSheet(program, sheet);
        if (!pane)
            return;
        shown = frames::WaitFor(*pipelines, [&] {
            const std::string* cell = pane->State.WindowCell(1, 1);
            return cell && cell->size() == huge.size();
        });
        drawing = shown && frames::WaitFrames(*pipelines, 20);
        frames::OnMain(*pipelines, [&] {
            if (const ImDrawData* data = ImGui::GetDrawData())
                vertices = data->TotalVtxCount;
        });
        if (drawing) {
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            selected = frames::ClickWorksheetCell(pointer, *pipelines, *pane, 1, 2);
            frames::WaitFrames(*pipelines, 3);
            frames::OnMain(*pipelines, [&] { barBefore = Blocks::CI()->BarMap().revision; });
            drawingSelected = selected && frames::WaitFrames(*pipelines, 20);
            frames::OnMain(*pipelines, [&] {
                barAfter = Blocks::CI()->BarMap().revision;
                barText = Blocks::CI()->BarMap().chars.size();
            });
            // A double click opens the edit on the whole value (and selects
            // the word under the pointer, as in any cell); End takes the caret
            // to the value's end, where a key typed arrives.
            editing = pointer.DoubleClick([] { return Blocks::CI()->CellIsFocused(); });
            drawingEditing = editing && frames::WaitFrames(*pipelines, 20);
            frames::Xdo("key End");
            frames::WaitFrames(*pipelines, 3);
            frames::Xdo("type x");
            typed = editing && frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue().size() == huge.size() + 1; });
            // Each key shows where it went: the screen taken once the key is
            // stored and two frames drawn differs from the one before it in
            // the edited row and in the formula bar.
            ImRect row, bar;
            frames::OnMain(*pipelines, [&] {
                const ImRect cell = Blocks::WS_ImRectFromCord({1, 2}, pane->State);
                row = ImRect(cell.Min.x, cell.Min.y, pane->State.CellRect.Max.x, cell.Max.y);
                bar = pane->State.FormulaBarRect;
            });
            frames::WaitFrames(*pipelines, 3);
            tarvo::test::Shot before;
            bool haveBefore = typed && tarvo::test::ShootProgramWindow(tarvo::test::ShotPath("long_cell_0.png")) &&
                              before.Load(tarvo::test::ShotPath("long_cell_0.png"));
            for (const char c : std::string("yz")) {
                if (!haveBefore)
                    break;
                KeyShown shown;
                const size_t length = Blocks::ActiveValue().size();
                frames::Xdo(std::string("type ") + c);
                shown.stored = frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue().size() == length + 1; });
                frames::WaitFrames(*pipelines, 2);
                const std::string path = tarvo::test::ShotPath(std::string("long_cell_") + c + ".png");
                tarvo::test::Shot after;
                shown.shot = tarvo::test::ShootProgramWindow(path) && after.Load(path) &&
                             after.width == before.width && after.height == before.height;
                const auto changed = [&](const ImRect& box) {
                    size_t n = 0;
                    for (int y = int(box.Min.y); shown.shot && y < int(box.Max.y); ++y)
                        for (int x = int(box.Min.x); x < int(box.Max.x); ++x)
                            n += after.At(x, y) != before.At(x, y);
                    return n;
                };
                shown.rowPixels = changed(row);
                shown.barPixels = changed(bar);
                keys.push_back(shown);
                before = std::move(after);
                haveBefore = shown.shot;
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the sheet holds the cell";
    EXPECT_TRUE(drawing) << "frames went on while the cells showed";
    EXPECT_GT(vertices, 0);
    EXPECT_LT(vertices, 1 << 20) << "a frame draws what the window shows of the cells, not 10 MB of glyphs";
    EXPECT_TRUE(selected) << "a click made it the active cell";
    EXPECT_TRUE(drawingSelected) << "frames went on while the formula bar mirrored it";
    EXPECT_GE(barText, huge.size()) << "the formula bar holds the whole value";
    EXPECT_EQ(barAfter, barBefore) << "and lays it out once, not every frame";
    EXPECT_TRUE(editing) << "a double click opened the edit";
    EXPECT_TRUE(drawingEditing) << "frames went on while the edit was open";
    EXPECT_TRUE(typed) << "a typed key reached the value";
    ASSERT_EQ(keys.size(), 2u) << "the window's screen could be taken";
    for (size_t k = 0; k < keys.size(); ++k) {
        EXPECT_TRUE(keys[k].stored) << "key " << k;
        EXPECT_TRUE(keys[k].shot) << "key " << k;
        EXPECT_GT(keys[k].rowPixels, 0u) << "key " << k << " changed the edited row on the screen";
        EXPECT_GT(keys[k].barPixels, 0u) << "key " << k << " changed the formula bar on the screen";
    }
}


// Whether the map shows the character: its middle lies inside the map's box.
bool Shows(const UILib::UITextMap& map, int at)
{
    if (!map.CharVisible(at))
        return false;
    const ImVec2 middle = map.CharRect(at).GetCenter();
    return map.rect.Contains(middle);
}

// Whether the map shows the place `at` (the end's by the character before it).
bool ShowsPlace(const UILib::UITextMap& map, int at)
{
    const int size = int(map.chars.size()) - 1; // the end sentinel
    return at < size ? Shows(map, at) : at > 0 && Shows(map, at - 1);
}

// The characters the map shows, lines apart.
std::string ShownText(const UILib::UITextMap& map)
{
    std::string shown;
    int line = -1;
    for (int i = 0; i + 1 < int(map.chars.size()); ++i) {
        if (!Shows(map, i))
            continue;
        if (map.LineOf(i) != line && line >= 0)
            shown += '\n';
        line = map.LineOf(i);
        if (map.chars[size_t(i)].ch != '\n')
            shown += char(map.chars[size_t(i)].ch);
    }
    return shown;
}

// A text of short lines edited in its cell, one of 140 KB (the editor keeps
// a window of it) and one of 2 KB (laid out whole): after every key, the
// place of the caret is one the cell's text shows, and the formula bar shows
// the characters around the caret on its line, where the key went.
TEST(LongCellWindow, EveryKeyOfATextOfLinesIsShownWhereItWent)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // Words of six characters, ten to a line.
    const auto wordLines = [](int words) {
        std::string lines;
        for (int w = 0; w < words; ++w) {
            char word[16];
            std::snprintf(word, sizeof word, "w%05d", w);
            lines += word;
            lines += w % 10 == 9 ? '\n' : ' ';
        }
        lines.pop_back();
        return lines;
    };
    struct Edited {
        long column;
        std::string text;
    };
    const std::vector<Edited> cells = {{1, wordLines(20000)}, {4, wordLines(300)}};
    ASSERT_GT(cells[0].text.size(), size_t(64) << 10) << "a text the editor takes a window of";
    ASSERT_LT(cells[1].text.size(), size_t(64) << 10) << "a text laid out whole";
    Tarvo::Program program;
    ASSERT_TRUE(frames::StartNewWithWorksheet(program, kSheet));
    for (const Edited& cell : cells)
        Blocks::SMGR()->Tiles().SetCell(kSheet, cell.column, 1, cell.text);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // Each key moves the caret: all of the text selected (the view stays
    // where it was, as in any editor) and the caret at its start, then the
    // first line's end scrolls the cell's text to the right and its start
    // back, and lines further down put the lines before the caret's into the
    // bar.
    const std::vector<std::vector<const char*>> keys = {
        {"ctrl", "a"}, {"Left"},          {"End"},  {"Home"}, {"Down"},          {"Down"}, {"Down"},
        {"End"},       {"Home"},          {"Down"}, {"Up"},   {"Up"},            {"Down"}, {"Down"},
        {"End"},       {"ctrl", "Right"}, {"End"},  {"Up"},   {"shift", "Home"}, {"Left"}, {"Down"},
    };
    struct KeyShown {
        bool moved = false, inCell = false, inBar = false;
        size_t caret = 0;
        std::string around, bar;
    };
    std::vector<std::vector<KeyShown>> shown(cells.size());
    std::vector<bool> editing(cells.size(), false);
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::WaitForWorkSheet(program, kSheet);
        const bool held = pane && frames::WaitFor(*pipelines, [&] {
            for (const Edited& cell : cells) {
                const std::string* value = pane->State.WindowCell(cell.column, 1);
                if (!value || value->size() != cell.text.size())
                    return false;
            }
            return true;
        });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        for (size_t c = 0; held && c < cells.size(); ++c) {
            if (frames::ClickWorksheetCell(pointer, *pipelines, *pane, cells[c].column, 2)) {
                frames::WaitFrames(*pipelines, 3);
                editing[c] = pointer.DoubleClick([] { return Blocks::CI()->CellIsFocused(); });
            }
            frames::WaitFrames(*pipelines, 3);
            for (const std::vector<const char*>& key : keys) {
                if (!editing[c])
                    break;
                std::array<size_t, 2> before{};
                frames::OnMain(*pipelines, [&] { before = Blocks::CI()->EditSelection(); });
                KeyShown k;
                const auto moved = [&] { return Blocks::CI()->EditSelection() != before; };
                k.moved = key.size() == 1 ? pointer.Shortcut({key[0]}, moved) : pointer.Shortcut({key[0], key[1]}, moved);
                frames::WaitFrames(*pipelines, 3);
                frames::OnMain(*pipelines, [&] {
                    Blocks::CellInput& input = *Blocks::CI();
                    const std::string& text = Blocks::ActiveValue();
                    k.caret = input.EditSelection()[1];
                    const UILib::UITextMap& cell = input.CellMap();
                    k.inCell = !cell.selections.empty() && ShowsPlace(cell, cell.selections.back().Caret());
                    // Up to six characters each side of the caret, on its line.
                    const size_t start = k.caret == 0 ? 0 : text.rfind('\n', k.caret - 1) + 1;
                    const size_t end = std::min(text.find('\n', k.caret), text.size());
                    const size_t from = std::max(start, k.caret >= 6 ? k.caret - 6 : 0);
                    k.around = text.substr(from, std::min(end, k.caret + 6) - from);
                    k.bar = ShownText(input.BarMap());
                    k.inBar = k.bar.find(k.around) != std::string::npos;
                });
                shown[c].push_back(k);
            }
            pointer.Shortcut({"Escape"}, [] { return !Blocks::CI()->CellIsFocused(); });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    for (size_t c = 0; c < cells.size(); ++c) {
        SCOPED_TRACE("a text of " + std::to_string(cells[c].text.size()) + " bytes");
        ASSERT_TRUE(editing[c]) << "a double click opened the edit";
        ASSERT_EQ(shown[c].size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string name;
            for (const char* part : keys[i])
                name += (name.empty() ? "" : "+") + std::string(part);
            SCOPED_TRACE("key " + std::to_string(i) + " " + name + ", caret at " + std::to_string(shown[c][i].caret));
            EXPECT_TRUE(shown[c][i].moved);
            if (i == 0)
                continue;
            EXPECT_TRUE(shown[c][i].inCell) << "the cell's text shows the caret's place";
            EXPECT_TRUE(shown[c][i].inBar) << "the bar shows \"" << shown[c][i].around << "\"; it shows:\n"
                                            << shown[c][i].bar;
        }
    }
}

} // namespace
