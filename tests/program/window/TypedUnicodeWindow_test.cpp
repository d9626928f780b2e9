// The real program keeps typed text beyond Latin-1 as UTF-8: "é€✓" typed
// into a worksheet cell is stored, saved into the sheet's tile file and
// read back by the reopened project byte for byte; keys typed among such
// characters move and delete whole characters; and the same characters
// typed into a data sheet's step code pick the rows that hold them, which a
// CSV export then writes unchanged. The characters reach the window's input
// as its callbacks report a character typed without a key of the layout
// (see frames::QueueTypedCharacter), ASCII and Enter through xdotool; the
// edits among the characters queue their keys with them in one burst.
#include "program/Composition.h"

#include "program/support/CrossLinkNode.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"
#include "ui/context/UIInputEvents.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// e acute (Latin-1), the euro sign and the check mark, as UTF-8.
const std::string kTypedUnicode = "\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93";

std::string TypedUnicodeFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A key among the typed characters of a case.
constexpr char32_t TypedUnicodeKey(int key) { return 0x110000 + char32_t(key); }

struct TypedUnicodeCellCase {
    std::u32string typing; // characters, and keys as TypedUnicodeKey
    std::string stored;
};

// Each typed into its own cell (A2, A3, ...) and stored with Enter.
const TypedUnicodeCellCase kTypedUnicodeCellCases[] = {
    // Left steps over the check mark, Backspace takes the euro whole.
    {U"a\u20ac\u2713" + std::u32string{TypedUnicodeKey(GLFW_KEY_LEFT), TypedUnicodeKey(GLFW_KEY_BACKSPACE)} +
         U"\u00e9",
     "a\xC3\xA9\xE2\x9C\x93"},
    // Home, Right over e acute, and Delete of the whole euro.
    {U"\u00e9\u20ac!" + std::u32string{TypedUnicodeKey(GLFW_KEY_HOME), TypedUnicodeKey(GLFW_KEY_RIGHT),
                                      TypedUnicodeKey(GLFW_KEY_DELETE)},
     "\xC3\xA9!"},
};

// Queues a case's typing at once, in order, as the window's callbacks would
// report it between two frames (main thread).
void TypedUnicodeQueue(const std::u32string& typing)
{
    for (char32_t c : typing) {
        const bool key = c >= 0x110000;
        const int code = key ? int(c - 0x110000) : GLFW_KEY_UNKNOWN;
        UILib::UIRecordKey(code, GLFW_PRESS);
        if (!key)
            UILib::UIRecordChar(unsigned(c));
        UILib::UIRecordKey(code, GLFW_RELEASE);
    }
}

TEST(TypedUnicodeWindow, TextTypedIntoACellIsSavedToItsTileAndReopenedByteForByte)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    const std::string sheet = frames::NewConnectedWorksheet("Sheet1");
    ASSERT_EQ(sheet, "Sheet1");
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    const fs::path copy = tarvo::test::ScratchDir("typed_unicode") / "Project";

    std::string typed, stored, tileBytes, reopenedCell;
    std::vector<std::string> edited;
    bool saved = false, reopened = false;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::WaitForClearedWorkSheet(program, sheet);
        if (!pane)
            return;
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(400.0f - float(pointer.OriginX()), 300.0f - float(pointer.OriginY()));

        // Typing on the sheet starts the edit of A1 with the first character,
        // which is outside ASCII; Enter stores the text.
        pointer.Type(kTypedUnicode, [] { return Blocks::ActiveValue().size(); });
        frames::WaitFor(*pipelines, [&] { return (typed = Blocks::ActiveValue()) == kTypedUnicode; });
        frames::Xdo("key Return");
        frames::WaitFor(*pipelines, [&] { return !(stored = Blocks::TCACHE()->GetCell(sheet, 0, 0)).empty(); });

        int64_t row = 1;
        for (const TypedUnicodeCellCase& c : kTypedUnicodeCellCases) {
            frames::OnMain(*pipelines, [&] { TypedUnicodeQueue(c.typing); });
            frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue() == c.stored; });
            frames::Xdo("key Return");
            std::string cell;
            frames::WaitFor(*pipelines, [&] { return !(cell = Blocks::TCACHE()->GetCell(sheet, 0, row)).empty(); });
            edited.push_back(cell);
            ++row;
        }

        // Saved as a quit would leave it, then opened again from a copy.
        frames::OnMain(*pipelines, [&] {
            Blocks::SheetManager& sheets = *Blocks::SMGR();
            saved = sheets.Tiles().SaveTiles() && sheets.SaveProject();
            if (saved)
                tileBytes = TypedUnicodeFileBytes(sheets.Tiles().TilePath(sheet, 0, 0));
            std::error_code ec;
            fs::remove_all(copy, ec);
            fs::create_directories(copy.parent_path(), ec);
            fs::copy(sheets.ProjectPath(), copy, fs::copy_options::recursive, ec);
            saved = saved && !ec;
        });
        if (saved) {
            frames::OnMain(*pipelines, [&] { reopened = Blocks::SMGR()->OpenProject(copy.string(), 0); });
            frames::WaitFor(*pipelines, [&] {
                reopenedCell = Blocks::TCACHE()->GetCell(sheet, 0, 0);
                return reopenedCell == kTypedUnicode;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_EQ(typed, kTypedUnicode) << "the cell editor holds the typed bytes";
    EXPECT_EQ(stored, kTypedUnicode) << "Enter stores them in A1";
    std::vector<std::string> expected;
    for (const TypedUnicodeCellCase& c : kTypedUnicodeCellCases)
        expected.push_back(c.stored);
    EXPECT_EQ(edited, expected) << "keys among the characters act on whole characters";
    ASSERT_TRUE(saved) << "the project saves";
    EXPECT_NE(tileBytes.find(kTypedUnicode), std::string::npos) << "the tile file holds the UTF-8 bytes";
    EXPECT_NE(tileBytes.find(expected[0]), std::string::npos);
    ASSERT_TRUE(reopened) << "the saved copy opens";
    EXPECT_EQ(reopenedCell, kTypedUnicode) << "the reopened project's A1";
}

// Step code typed with the characters in a text literal: the filter finds
// the rows that hold them, and the CSV export of the result has their bytes.
TEST(TypedUnicodeWindow, TypedStepCodeFiltersOnTheTextAndTheCsvExportKeepsIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}, {"Name", TypeText, {}, "", 0}};
    // Two rows hold the text; the others its characters alone or in part,
    // which a filter on cut or narrowed bytes could take for it.
    const std::vector<std::string> names = {"e",          "\xC3\xA9",    kTypedUnicode, "\xE2\x82\xAC",
                                            kTypedUnicode, "\xC3\xA9\xE2\x82\xAC", "\xE2\x9C\x93", "x"};
    for (size_t r = 0; r < names.size(); ++r) {
        table.Columns[0].Cells.push_back(std::to_string(100 + r));
        table.Columns[1].Cells.push_back(names[r]);
    }
    const std::string sheet = tarvo::test::MakeCrossLinkNode(table);
    ASSERT_EQ(sheet, "Node");

    const std::string code = "CROSSLINK(\"Src\")\nFILTER(B:B, \"" + kTypedUnicode + "\")";
    const fs::path csv = tarvo::test::ScratchDir("typed_unicode_csv") / "node.csv";
    fs::remove(csv);
    bool shown = false, typed = false, ran = false, exported = false;
    std::string typedCode, output, csvBytes;
    std::vector<std::string> shownNames;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::DataSheet* pane = nullptr;
        AppCore::TButtonBar* toolbar = nullptr;
        auto finish = [&] { program.RequestQuit(); };
        shown = tarvo::test::WaitForCrossLinkNode(*pipelines, sheet, pane, toolbar);
        if (!shown) {
            finish();
            return;
        }
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        float x = 0, y = 0;
        frames::OnMain(*pipelines, [&] {
            x = pane->posX + 60;
            y = pane->posY + 30;
        });
        pointer.Click(x, y);
        if (!frames::WaitFor(*pipelines, [&] { return pane->DFEditors.Editor1.CodeMap.focused; })) {
            finish();
            return;
        }
        // The editor pairs brackets and quotes: the caret tells how far the typing has come.
        pointer.Type(code, [&] {
            const auto selection = pane->DFEditors.Editor1.CodeMap.GetSelection();
            return selection.empty() ? -1 : selection[0].first;
        });
        typed = frames::WaitFor(*pipelines, [&] {
            typedCode = pane->DFEditors.Editor1.CodeMap.GetText();
            return typedCode == code;
        });
        if (!typed) {
            finish();
            return;
        }
        // "Run CrossDF" is the first button right of the toolbar's label box.
        float bx = 0, by = 0;
        frames::OnMain(*pipelines, [&] {
            bx = toolbar->posX + toolbar->LabelBoxWidth + 5 + 40;
            by = toolbar->posY + 17;
        });
        pointer.Click(bx, by);
        ran = frames::WaitFor(*pipelines, [&] {
            output = pane->DFEditors.OutputMap.GetText();
            if (output.find("[COMPLETE]") == std::string::npos || !pane->Linked)
                return false;
            shownNames.clear();
            for (long r = 0; r < pane->RowCount; ++r)
                shownNames.push_back(pane->ShownCellText(uint64_t(r), 1));
            return true;
        });
        if (ran) {
            frames::OnMain(*pipelines, [&] { exported = pane->ExportToPath(csv.string()); });
            frames::WaitFor(*pipelines, [&] {
                csvBytes = TypedUnicodeFileBytes(csv);
                return pane->JobStatus.load() == 0 && csvBytes.find(kTypedUnicode) != std::string::npos;
            });
        }
        finish();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the cross-link sheet is shown with its code bar";
    ASSERT_TRUE(typed) << "the typed code: " << typedCode;
    ASSERT_TRUE(ran) << "the step code ran: " << output;
    EXPECT_EQ(shownNames, (std::vector<std::string>{kTypedUnicode, kTypedUnicode}))
        << "only the rows holding the typed text are left";
    ASSERT_TRUE(exported);
    size_t quoted = 0;
    for (size_t at = csvBytes.find("\"" + kTypedUnicode + "\""); at != std::string::npos;
         at = csvBytes.find("\"" + kTypedUnicode + "\"", at + 1))
        ++quoted;
    EXPECT_EQ(quoted, 2u) << "both rows' text, quoted, with its bytes unchanged: " << csvBytes;
    EXPECT_EQ(csvBytes.find("\"\xC3\xA9\xE2\x82\xAC\""), std::string::npos) << "no near miss was exported";
}

} // namespace
