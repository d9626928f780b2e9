// A data sheet's editors: the output pane's tag colouring and appends, code
// put in by replace and insert with undo, the rename of sheet references in
// recipe calls, and a column argument that follows the sheet.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/editors/DataframeEditors.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "server/ServerRecipe.h"
#include "server/ServerRecipeManager.h"
#include "support/RecipeTestRegistry.h"
#include "support/TestEnv.h"
#include "ui/support/UiHarness.h"

using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

namespace {

using CharData = UILib::UITextMap::CharData;

// The output pane's classes for a text; every character starts at class 3 so
// that a character the hook leaves alone shows.
std::string OutputClasses(const std::string& text)
{
    std::vector<CharData> list;
    for (size_t i = 0; i < text.size(); ++i) {
        CharData c;
        c.ch = uint8_t(text[i]);
        c.style = 3;
        c.textIndex = int(i);
        list.push_back(c);
    }
    CharData end;
    end.textIndex = -1;
    // The end marker starts at class 3 too, like the text before it.
    end.style = 3;
    list.push_back(end);
    UILib::UITextMap::CharStore chars(list);
    // The range starts empty and is not looked at afterwards. Only the classes matter to these
    // cases.
    int first = 0, last = 0;
    Blocks::DataframeEditors::ModifyOMap(chars, first, last);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        out.push_back(char('0' + chars[i].style));
    return out;
}

TEST(DataframeOutput, LinesColourByTheTagAtTheirStart)
{
    struct Case {
        const char* name;
        std::string text;
        std::string classes;
    };
    // The strings are built from run lengths. "[COMPLETE] - " has 13 characters of class 6, and
    // "with warnings" has 13 more that stay plain. In the running line the tag takes 9 characters,
    // " ab " takes 4 and "(c)" takes 3.
    const Case cases[] = {
        {"complete with warnings", "[COMPLETE] - with warnings", std::string(13, '6') + std::string(13, '0')},
        {"complete", "[COMPLETE]", std::string(10, '5')},
        {"error", "[ ERROR ] x", std::string(9, '4') + "00"},
        {"failed", "[ FAILED ]", std::string(10, '4')},
        {"warning", "[WARNING]", std::string(9, '1')},
        {"a tag after a space is not coloured", " [COMPLETE]", std::string(11, '0')},
        {"a tag cut off by the end", "[COMPL", std::string(6, '0')},
        {"marker inside a line", "x>>>HERE>>>y", "0" + std::string(10, '7') + "0"},
        {"marker at a line start", ">>>HERE>>>", std::string(10, '0')},
        {"running line", "[RUNNING] ab (c)", std::string(9, '3') + "9999" + "888"},
        {"tag on the line after a tag", "[COMPLETE]\n[ ERROR ]", std::string(10, '5') + "0" + std::string(9, '4')},
        {"unknown bracket", "[x]", "000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputClasses(c.text), c.classes) << c.name;
}

// Scans "COL(X:X)" calls: the letters become a column argument holding the
// column's number, as the recipe scanner validates it; "DF(...)" holds a
// sheet name. Blocks cut the code without gaps.
class ColumnCallScanner : public Blocks::RecipeCodeScanner {
public:
    // Sheet name and recipe type make no difference to this scanner, so the fixture may set the
    // editors up with either.
    void Setup(const std::string&, int) override {}
    // The classes and the changed range are left as they came, so a test that sees a changed class
    // knows the editor set it.
    void Scan(UILib::UITextMap::CharStore& chars, int&, int&) override
    {
        std::string code;
        // Stops one short of the end marker. Writing it as i + 1 < size also keeps an empty list
        // from wrapping below zero.
        for (size_t i = 0; i + 1 < chars.size(); ++i)
            code.push_back(char(chars[i].ch));
        // Every scan starts over, so blocks put in by hand last only until the next one. Tests
        // that set them switch the map's hook off first.
        blocks.clear();
        size_t at = 0;
        while (at < code.size()) {
            const size_t call = code.find("COL(", at);
            if (call == std::string::npos) {
                Plain(code, at, code.size());
                break;
            }
            const size_t close = code.find(')', call);
            if (close == std::string::npos) {
                // A call without its closing bracket is not a call yet, and the rest of the code
                // becomes one plain block.
                Plain(code, at, code.size());
                break;
            }
            // The text before the call goes in first, which keeps the blocks in order and joined.
            // "x = COL(B:B)" gives a plain block 0 to 4, then the call 4 to 12.
            Plain(code, at, call);
            Blocks::RecipeCodeBlock block;
            block.start = int(call);
            block.end = int(close + 1);
            block.text = code.substr(call, close + 1 - call);
            block.isRecipe = true;
            Blocks::RecipeCodeArg arg;
            // The argument begins after the four characters of "COL(" and ends before the bracket.
            // In "x = COL(B:B)" that is 8 to 11.
            arg.start = int(call + 4);
            arg.end = int(close);
            arg.source = code.substr(call + 4, close - call - 4);
            arg.type = int(Blocks::RecipeArgTypes::COL);
            // Only the first letter counts: "B:B" gives 'B' - 'A' = 1. An empty argument gives -1,
            // which is no column.
            arg.text = std::to_string(arg.source.empty() ? -1 : arg.source[0] - 'A');
            block.args.push_back(arg);
            blocks.push_back(block);
            at = close + 1;
        }
    }
    const Blocks::RecipeCodeBlocks& Blocks() const override
    {
        // Building the list at each read lets a test assign blocks directly and have the editors
        // see them at once. The returned reference is refilled by the next call.
        std::vector<Blocks::RecipeCodeBlock> copy = blocks;
        list.Assign(copy);
        return list;
    }
    bool HasError() const override { return false; }

    std::vector<Blocks::RecipeCodeBlock> blocks;

private:
    void Plain(const std::string& code, size_t from, size_t to)
    {
        // An empty stretch gives no block, so two calls side by side have nothing between them.
        if (to <= from)
            return;
        Blocks::RecipeCodeBlock block;
        block.start = int(from);
        block.end = int(to);
        block.text = code.substr(from, to - from);
        blocks.push_back(block);
    }

    // The blocks as the editors read them, copied from blocks at each read.
    mutable Blocks::RecipeCodeBlocks list;
};

class EditorsGrid : public AppCore::SheetStateBase {
public:
    // The pane base is a virtual base, so this most derived class has to construct it itself and
    // cannot leave that to the sheet state.
    EditorsGrid() : TUI_PaneBase(nullptr), SheetStateBase(nullptr, 2) {}
};

class DataframeEditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string because the setenv below may invalidate the pointer
        // getenv returns. An unset variable is kept as an empty string.
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const std::filesystem::path home = tarvo::test::ScratchDir("editors-home");
        std::filesystem::create_directories(home / "Documents");
        // The home directory is redirected before the application objects are built, so whatever
        // they look up under it lands in the scratch folder.
        setenv("HOME", home.c_str(), 1);
        harness = std::make_unique<UiHarness>(glm::vec2{1000.0f, 700.0f});
        harness->SetFrameMs(0);
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        hub->WindowSize = {1000.0f, 700.0f};
        layer = &Blocks::InteractionLayer::Install(*hub, nullptr);
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        // The links are shared by the whole process. The copy is taken before the test puts its
        // own functions in.
        savedLinks = Blocks::EditorLinks();
        grid.SheetName = "Sales";
        grid.ColCount = 5;
        grid.RowCount = 10;
        grid.CellRect = ImRect(100, 300, 600, 600);
        editors = std::make_unique<Blocks::DataframeEditors>(grid);
        // The recipe registry is not this test's: a scanner of "COL(X:X)" calls.
        auto scanner = std::make_unique<ColumnCallScanner>();
        // The raw pointer is taken before ownership moves to the editors. It is valid only as long
        // as they keep this scanner.
        scanners.push_back(scanner.get());
        // The scanner goes in before the setup call, so the setup already works with it.
        editors->RecipeBlocks = std::move(scanner);
        editors->SetupEditors("Sales", 1);
        // The static calls find their editors through these functions. Only the name "Sales" and
        // slot 1 lead to this object; everything else gets a null pointer.
        Blocks::EditorLinks().editorsOf = [this](const std::string& sheet, bool) {
            return sheet == "Sales" ? editors.get() : nullptr;
        };
        Blocks::EditorLinks().visibleEditors = [this](int slot) { return slot == 1 ? editors.get() : nullptr; };
    }
    void TearDown() override
    {
        // The editors go first, since they refer to the grid and are reached through the links.
        // The links are then put back before the objects behind them are destroyed.
        editors.reset();
        Blocks::EditorLinks() = savedLinks;
        pm.reset();
        hub.reset();
        // The worker has to finish before the global pointer is cleared and the pool destroyed, or
        // a running job could still use either.
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        harness.reset();
        // The log is closed while HOME still names the scratch folder, and only then is the old
        // value set again.
        LogManager::Global.Close();
        setenv("HOME", savedHome.c_str(), 1);
    }

    UILib::UITextMap& Code() { return editors->Editor1.CodeMap; }
    std::string Text() { return Code().GetText(); }
    // A press on the sheet while a column argument is active: the pane starts
    // a single-column link drag in the frame of the press, before its code bar.
    void PressOnColumn(long column)
    {
        // The drag state is set by hand, since this grid draws no cells that could start a drag.
        // The rectangle runs from the first to the last row of one column.
        grid.DragMode = 7;
        grid.LinkRect = {column, 0, column, grid.RowCount - 1};
        // The point 300, 400 lies inside the cell rectangle set up by the fixture, so the press
        // counts as one on the sheet.
        DrawFrame({UiEvent::Move(300, 400), UiEvent::ButtonDown()});
        grid.DragMode = -1;
        DrawFrame({UiEvent::ButtonUp()});
    }
    size_t UndoSteps() const { return pm->undoManager.Size(); }
    // One frame in which the pane draws its code bar.
    void DrawFrame(const std::vector<UiEvent>& events = {})
    {
        // Closes the frame left open by the call before. The new frame stays open on return, so a
        // test reads the state as it is right after drawing.
        harness->EndFrame();
        harness->Frame(events, [this] {
            layer->PreRenderSetup();
            editors->DrawDFEditor1(codeBar, false);
            layer->PostRenderSetup();
        });
    }

    std::string savedHome;
    std::unique_ptr<UiHarness> harness;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::InteractionLayer* layer = nullptr;
    std::unique_ptr<AppCore::PipelineManager> pm;
    Blocks::DataframeEditorLinks savedLinks;
    std::vector<ColumnCallScanner*> scanners;
    // Declared before the editors, which hold a reference to it, so it outlives them in any case.
    EditorsGrid grid;
    std::unique_ptr<Blocks::DataframeEditors> editors;
    ImRect codeBar{0, 0, 900, 200};
};

TEST_F(DataframeEditorsTest, TheOutputPaneTakesAppendsAndJobsByName)
{
    editors->Reset(); // the pane's load gives the output pane its ten entries
    editors->AppendOutput("[RUNNING] a\n");
    EXPECT_EQ(editors->OutputMap.GetText(), "[RUNNING] a\n");
    EXPECT_TRUE(editors->OutputMap.selections.empty()) << "no caret after an append";
    Blocks::DataframeEditors::AppendOutputMessage("Sales", "[COMPLETE]\n");
    // No editors answer to this name, so the message is dropped and the output of "Sales" stays
    // unchanged.
    Blocks::DataframeEditors::AppendOutputMessage("Elsewhere", "lost\n");
    EXPECT_EQ(editors->OutputMap.GetText(), "[RUNNING] a\n[COMPLETE]\n");
    // The first line with its line feed takes elements 0 to 11, so element 12 is the opening
    // bracket of the second tag.
    EXPECT_EQ(editors->OutputMap.chars[12].style, 5) << "the relayout coloured the new line's tag";
    Blocks::DataframeEditors::ClearOutputMessage("Sales");
    EXPECT_EQ(editors->OutputMap.GetText(), "");

    EXPECT_FALSE(editors->HasEditorContent());
    // A single blank already counts as content.
    editors->SetEditor1(" ");
    EXPECT_TRUE(editors->HasEditorContent());
    EXPECT_FALSE(editors->CodeModified) << "loading code is no edit";
    EXPECT_EQ(UndoSteps(), 0u);
}

TEST_F(DataframeEditorsTest, ClearFocusWaitsForAColumnDrag)
{
    Code().SetFocus(true);
    // With drag mode 1 the call leaves the focus alone; with mode 0 it takes it away.
    grid.DragMode = 1;
    editors->ClearFocus();
    EXPECT_TRUE(Code().focused);
    grid.DragMode = 0;
    editors->ClearFocus();
    EXPECT_FALSE(Code().focused);
}

TEST_F(DataframeEditorsTest, InsertedCodeLandsAboveOrBelowTheCaretsLineAsOneUndoStep)
{
    struct Case {
        const char* name;
        std::string before;
        std::vector<std::pair<int, int>> selections; // empty: no caret at all
        std::string after;
    };
    // In "ab\ncd" position 3 is the start of the second line, so the code goes above that line.
    // Position 4 lies inside it, so the code goes below. Two carets in one line insert the code
    // once.
    const Case cases[] = {
        {"empty editor", "", {}, "\nX()"},
        {"text ending with a line feed", "a\n", {}, "a\nX()"},
        {"caret in the middle of the last line", "ab\ncd", {{4, 4}}, "ab\ncd\nX()"},
        {"two carets inside one line", "ab\ncd", {{1, 1}, {2, 2}}, "ab\nX()\ncd"},
        {"caret at a line start", "ab\ncd", {{3, 3}}, "ab\nX()\ncd"},
    };
    for (const Case& c : cases) {
        editors->SetEditor1(c.before);
        // The cases without selections need a map with no caret at all, whatever loading the text
        // has left there.
        Code().selections.clear();
        if (!c.selections.empty())
            Code().SetSelection(c.selections);
        // The history goes on growing from case to case, so each one compares with its own count
        // before the insert.
        const size_t steps = UndoSteps();
        editors->SetFormulaCode("X()", true);
        EXPECT_EQ(Text(), c.after) << c.name;
        EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    }
}

TEST_F(DataframeEditorsTest, ReplaceAndInsertAreUndoneThroughTheHistory)
{
    editors->SetEditor1("first");
    editors->SetFormulaCode("", false);
    EXPECT_EQ(Text(), "first");
    EXPECT_EQ(UndoSteps(), 0u) << "an empty code changes nothing";

    editors->SetFormulaCode("second", false);
    EXPECT_EQ(Text(), "second");
    ASSERT_EQ(Code().selections.size(), 1u);
    EXPECT_EQ(Code().selections[0].start, 6) << "the caret at the end";
    EXPECT_TRUE(editors->CodeModified);

    // With no caret to go by, the insert goes to the end of the text on a line of its own.
    Code().selections.clear();
    editors->SetFormulaCode("third", true);
    EXPECT_EQ(Text(), "second\nthird");
    // The pane saves the code and clears the flag; an undo or a redo after
    // that changes the code again, so the sheet is to be saved again.
    editors->CodeModified = false;
    pm->undoManager.Undo();
    EXPECT_EQ(Text(), "second");
    EXPECT_TRUE(editors->CodeModified) << "an undone edit is saved like a typed one";
    editors->CodeModified = false;
    pm->undoManager.Redo();
    EXPECT_EQ(Text(), "second\nthird");
    EXPECT_TRUE(editors->CodeModified) << "a redone edit is saved like a typed one";
    // If a replay were recorded as a new edit, it would enter the history again and undo could not
    // get past it.
    EXPECT_TRUE(Code().doActions.empty()) << "a replay is not recorded again";
}

TEST_F(DataframeEditorsTest, ARenameRewritesOnlyRecipeArgumentsNamingTheOldSheet)
{
    const std::string code = "DF(\"Old\") DF('Old') C(\"Old!$A:$B\") C(\"Other!A:A\") S(1)";
    editors->SetEditor1(code);
    ColumnCallScanner& scanner = *scanners.back();
    // Builds a call from positions in the code, each end exclusive. Source and text of an argument
    // are the same here, quotes included: 3 to 8 is "Old" with both of its quotes.
    auto call = [&](int start, int end, std::vector<std::pair<int, int>> args, std::vector<int> types) {
        Blocks::RecipeCodeBlock b;
        b.start = start;
        b.end = end;
        b.text = code.substr(size_t(start), size_t(end - start));
        b.isRecipe = true;
        for (size_t i = 0; i < args.size(); ++i) {
            Blocks::RecipeCodeArg a;
            a.start = args[i].first;
            a.end = args[i].second;
            a.source = a.text = code.substr(size_t(a.start), size_t(a.end - a.start));
            a.type = types[i];
            b.args.push_back(a);
        }
        return b;
    };
    auto plain = [&](int start, int end) {
        Blocks::RecipeCodeBlock b;
        b.start = start;
        b.end = end;
        b.text = code.substr(size_t(start), size_t(end - start));
        return b;
    };
    const int df = int(Blocks::RecipeArgTypes::DF), dfcol = int(Blocks::RecipeArgTypes::DFCOL);
    // Hand-made blocks; the editor must not rescan while the test runs.
    Code().useModifyFunction = false;
    // The blocks cover the code from 0 to 54 without a gap, the single blanks included. The last
    // call has an integer argument, which cannot name a sheet and must come through untouched.
    scanner.blocks = {call(0, 9, {{3, 8}}, {df}),   plain(9, 10),  call(10, 19, {{13, 18}}, {df}),
                      plain(19, 20),                call(20, 34, {{22, 33}}, {dfcol}),
                      plain(34, 35),                call(35, 49, {{37, 48}}, {dfcol}),
                      plain(49, 50),                call(50, 54, {{52, 53}}, {int(Blocks::RecipeArgTypes::INT)})};

    editors->RenameSheetRefs("Old", "New");
    EXPECT_EQ(Text(), "DF(\"New\") DF(New) C(\"New!A:B\") C(\"Other!A:A\") S(1)");
    EXPECT_TRUE(Code().doActions.empty());
    EXPECT_FALSE(editors->CodeModified) << "a rename is not an edit of its own";

    // A code without a call naming the sheet is left as it is.
    editors->SetEditor1("DF(\"Other\")");
    scanner.blocks = {plain(0, 3)};
    editors->RenameSheetRefs("Old", "New");
    EXPECT_EQ(Text(), "DF(\"Other\")");

    // The sheet's own rename follows it.
    editors->RenameSheetRefs("Sales", "Sales2");
    EXPECT_EQ(editors->SheetName, "Sales2");
}

TEST_F(DataframeEditorsTest, TwoFlaggedBlocksGiveAReportLineEach)
{
    // The cast holds because the fixture has put exactly this type of scanner into the editors.
    auto& scanner = *static_cast<ColumnCallScanner*>(editors->RecipeBlocks.get());
    Blocks::RecipeCodeBlock good, bad3, bad7;
    bad3.line = 2;
    bad3.error = true;
    bad3.errorText = "unknown recipe";
    bad7.line = 6;
    bad7.error = true;
    bad7.errorText = "argument 2 is not a column";
    // With the hook off, no layout can run the scanner and replace the blocks set next.
    Code().useModifyFunction = false;
    scanner.blocks = {good, bad3, good, bad7};
    EXPECT_EQ(editors->CodeErrorReport(),
              "Error on line 3: unknown recipe\nError on line 7: argument 2 is not a column\n");
}

TEST_F(DataframeEditorsTest, AColumnArgumentFollowsTheArrowKeysAndALinkDragOneUndoStepEach)
{
    editors->SetEditor1("x = COL(B:B)");
    Code().SetFocus(true);
    // Position 9 lies within the argument, which runs from 8 to 11, so the next frame picks that
    // argument up.
    Code().SetCarets({9});
    DrawFrame();
    EXPECT_EQ(editors->LinkArgStart, 8);
    EXPECT_EQ(editors->LinkArgText, "B:B");
    EXPECT_EQ(Code().chars[8].style, UILib::UISyntaxCustomSelect);
    EXPECT_EQ(grid.LinkRect[0], 1) << "the argument's column is placed on the sheet";

    // A press into the sheet's cells (on the argument's own column: the pane
    // starts its single-column link drag) arms Left and Right.
    PressOnColumn(1);
    EXPECT_TRUE(editors->LinkKeysHooked);
    EXPECT_TRUE(Code().focused) << "the press on the sheet keeps the editor focused";
    EXPECT_TRUE(Blocks::DataframeEditors::CanLinkArrow(1));
    EXPECT_FALSE(Blocks::DataframeEditors::CanLinkArrow(2));

    size_t steps = UndoSteps();
    // Press and release go in separate frames, so each key counts once and is up again before the
    // next one.
    DrawFrame({UiEvent::KeyDown(GLFW_KEY_RIGHT)});
    DrawFrame({UiEvent::KeyUp(GLFW_KEY_RIGHT)});
    EXPECT_EQ(Text(), "x = COL(C:C)");
    EXPECT_EQ(UndoSteps(), steps + 1);

    // Three presses of Left from column C: the first two write B and A, and the third finds
    // nothing further left. With the one step for Right, that makes three.
    DrawFrame({UiEvent::KeyDown(GLFW_KEY_LEFT)});
    DrawFrame({UiEvent::KeyUp(GLFW_KEY_LEFT)});
    DrawFrame({UiEvent::KeyDown(GLFW_KEY_LEFT)});
    DrawFrame({UiEvent::KeyUp(GLFW_KEY_LEFT)});
    DrawFrame({UiEvent::KeyDown(GLFW_KEY_LEFT)});
    DrawFrame({UiEvent::KeyUp(GLFW_KEY_LEFT)});
    EXPECT_EQ(Text(), "x = COL(A:A)") << "Left stops at column A";
    EXPECT_EQ(UndoSteps(), steps + 3) << "the press on column A wrote nothing";

    // A single-column link drag writes each new column once.
    steps = UndoSteps();
    EXPECT_TRUE(Blocks::DataframeEditors::CanLinkDrag(1));
    // Column 3 is D. The rectangle is the same in both frames, so the second finds the code
    // already up to date and adds no undo step.
    grid.DragMode = 7;
    grid.LinkRect = {3, 0, 3, 9};
    DrawFrame();
    DrawFrame();
    EXPECT_EQ(Text(), "x = COL(D:D)");
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The drag ends before the undo, or the next frame would write column D again.
    grid.DragMode = -1;

    pm->undoManager.Undo();
    EXPECT_EQ(Text(), "x = COL(A:A)");

    // Enter ends the pointing: the editor lets go of the focus.
    PressOnColumn(0);
    DrawFrame({UiEvent::KeyDown(GLFW_KEY_ENTER)});
    EXPECT_FALSE(Code().focused);
    EXPECT_FALSE(editors->LinkKeysHooked);
    EXPECT_EQ(Text(), "x = COL(A:A)") << "the Enter reached no text";
}

} // namespace

namespace {

// The editors with the server recipes' own scanner over the test registry.
class DataframeEditorsScanTest : public DataframeEditorsTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, because it creates the editors whose scanner is exchanged
        // here. That exchange destroys the earlier scanner, so tests of this class must not use
        // the pointers kept in scanners.
        DataframeEditorsTest::SetUp();
        Blocks::ServerRecipeManager::Publish(tarvo::test::MakeTestRecipeRegistry());
        editors->RecipeBlocks = std::make_unique<Blocks::RecipeBlocksScanner>();
        // The reset comes after the registry and the scanner are in place, so the editors start
        // again with both.
        editors->Reset();
    }
    void TearDown() override
    {
        // The registry is shared by the whole process. An empty one takes its place so that later
        // tests do not see the test recipes.
        Blocks::ServerRecipeManager::Publish(std::make_unique<Blocks::ServerRecipeManager>());
        DataframeEditorsTest::TearDown();
    }
};

TEST_F(DataframeEditorsScanTest, FaultyCallsAreFlaggedAndReportedByLine)
{
    editors->SetupEditors("Sales", int(Blocks::ServerRecipe::LIVE));
    editors->SetEditor1("CONNECT(\"a\",\"b\")\nBAD(1)\nSQL(\"r\")\n\nWORSE(2)");
    EXPECT_TRUE(editors->RecipeBlocks->HasError());
    EXPECT_EQ(Code().chars[17].style, UILib::UISyntaxSheetFIError) << "the faulty call's characters";
    EXPECT_EQ(editors->CodeErrorReport(), "Error on line 2: Formula not found\nError on line 5: Formula not found\n");
    // Position 18 is the second letter of BAD, so the lookup has to find a block from its inside
    // and not just from its start.
    const std::optional<Blocks::RecipeCodeBlock> block = editors->RecipeBlocks->BlockFromCharIndex(18);
    ASSERT_TRUE(block.has_value());
    EXPECT_TRUE(block->error);

    // A good code clears the flag again.
    editors->SetEditor1("CONNECT(\"a\",\"b\")\nSQL(\"r\")");
    EXPECT_FALSE(editors->RecipeBlocks->HasError());
    EXPECT_EQ(editors->CodeErrorReport(), "");
}

TEST_F(DataframeEditorsScanTest, AnErrorTipShowsOverTheFaultyCallWhileTheEditorHasNoFocus)
{
    editors->SetupEditors("Sales", int(Blocks::ServerRecipe::LIVE));
    editors->SetEditor1("CONNECT(\"a\",\"b\")\nBAD(1)\nSQL(\"r\")");
    ASSERT_TRUE(editors->RecipeBlocks->HasError());
    Blocks::TipManager* tips = Blocks::TIPS();
    ASSERT_NE(tips, nullptr);
    // The character positions used below exist only after a frame has laid the text out.
    DrawFrame();
    // The middle of a character of each line, as laid out.
    // The left edge of a character: the editor takes the character whose
    // caret position is nearest to the mouse.
    auto over = [&](int index) {
        // One pixel in from the left edge keeps the mouse on this character's side, nearest to its
        // own caret position.
        const ImRect r = Code().CharRect(index);
        return UiEvent::Move(r.Min.x + 1.0f, r.GetCenter().y);
    };
    const int bad = 18, good = 2; // "A" of BAD, "N" of CONNECT
    ASSERT_EQ(Code().chars[size_t(bad)].style, UILib::UISyntaxSheetFIError);

    DrawFrame({over(bad)});
    // The mouse moves in one frame and the tip is read after a second one, with the pointer at
    // rest on the character.
    DrawFrame();
    EXPECT_EQ(tips->tipId, "Sales_Editor1");
    EXPECT_EQ(tips->text, "Error: Formula not found");
    // The hover box is the character widened by 20 pixels on each side.
    const ImRect c = Code().CharRect(bad);
    EXPECT_FLOAT_EQ(tips->hoverRect.Min.x, c.Min.x - 20.0f);
    EXPECT_FLOAT_EQ(tips->hoverRect.Max.x, c.Max.x + 20.0f);

    DrawFrame({over(good)});
    DrawFrame();
    EXPECT_NE(tips->tipId, "Sales_Editor1") << "a valid call shows no tip";

    // Brings the tip back first, so that in the next step only the focus can be the reason for its
    // going away.
    DrawFrame({over(bad)});
    DrawFrame();
    ASSERT_EQ(tips->tipId, "Sales_Editor1");
    Code().SetFocus(true);
    DrawFrame();
    EXPECT_NE(tips->tipId, "Sales_Editor1") << "no tip while the user edits";
}

// A code block as the editors read it, everything shown.
std::string EditorsBlockText(const Blocks::RecipeCodeBlock& block)
{
    // A plain block holding x from 9 to 10 on the first line gives "9-10 L0 - x|ok". Putting every
    // field into one string lets a single comparison show which of them differs.
    std::string out = std::to_string(block.start) + "-" + std::to_string(block.end) + " L" +
                      std::to_string(block.line) + (block.isRecipe ? " R " : " - ") + block.text + "|" +
                      (block.error ? block.errorText : "ok");
    for (const Blocks::RecipeCodeArg& arg : block.args)
        out += "|" + arg.text + "<" + arg.source + ">" + std::to_string(arg.start) + ":" + std::to_string(arg.end) +
               "/" + std::to_string(arg.type);
    return out;
}

std::vector<std::string> EditorsBlockTexts(const Blocks::RecipeCodeBlocks& blocks)
{
    std::vector<std::string> out;
    for (const Blocks::RecipeCodeBlock& block : blocks)
        out.push_back(EditorsBlockText(block));
    return out;
}

TEST_F(DataframeEditorsScanTest, TypingKeepsTheCallsAndClassesAWholeScanGives)
{
    // Random typing, deleting and pasting in the code editor: after each edit
    // the calls the editors read and the classes in the code map are those a
    // scan of the whole code gives.
    const char* const pieces[] = {"CONNECT(\"a\",\"b\")", "SQL(\"s\")", "CROSSLINK(\"Src\")", "SORT(A:A)",
                                  "FILTER(B:B,\"x\")", "PAIR(\"a\",\"b\")", "# note", "\n", "\n", "\"", "(",
                                  ")", ",", "x", " "};
    // A fixed seed gives the same edits in every run, so a failing step can be repeated.
    uint32_t seed = 77;
    auto next = [&seed] {
        // The unsigned arithmetic wraps at 32 bits by definition. The shift drops the low bits,
        // which repeat after short periods in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int type : {int(Blocks::ServerRecipe::LIVE), int(Blocks::ServerRecipe::CROSSLINK)}) {
        editors->SetupEditors("Sales", type);
        std::string code;
        for (int k = 0; k < 60; ++k)
            code += pieces[next() % std::size(pieces)];
        editors->SetEditor1(code);
        for (int step = 0; step < 120; ++step) {
            // The end marker is not text. Positions run from 0 up to and including the length, so
            // edits at the very end occur as well.
            const int length = int(Code().chars.size()) - 1;
            const int at = int(next() % uint32_t(length + 1));
            if (next() % 3 == 0) {
                // Removes up to nine characters, cut off at the end of the text. The length may be
                // 0, and such a step deletes nothing.
                Code().SetSelection({{at, std::min(length, at + int(next() % 10))}});
                Code().InsertOrReplace("");
            } else {
                Code().SetCarets({at});
                Code().InsertOrReplace(std::string(pieces[next() % std::size(pieces)]));
            }
            SCOPED_TRACE("step " + std::to_string(step) + ":\n" + Text());
            Blocks::RecipeBlocksScanner whole;
            whole.Setup("Sales", type);
            // The full scan works on a copy, since it writes classes. On the editor's own list it
            // would overwrite the very result it is compared with.
            UILib::UITextMap::CharStore copy(std::vector<CharData>(Code().chars.begin(), Code().chars.end()));
            // The range starts inverted, so the first changed element sets both of its ends.
            int first = INT_MAX, end = -1;
            whole.Scan(copy, first, end);
            // Looked up before anything reads the list in order, so the
            // blocks behind the edit still owe their move.
            const int size = int(Code().chars.size());
            // The probes reach outside the text as well: at - 1 is -1 for an edit at the start,
            // and size lies behind the end marker. Both scanners must then agree that there is no
            // block, or on which one.
            for (int probe : {0, at - 1, at, at + 7, size / 2, size - 2, size}) {
                const std::optional<Blocks::RecipeCodeBlock> got = editors->RecipeBlocks->BlockFromCharIndex(probe);
                const std::optional<Blocks::RecipeCodeBlock> want = whole.BlockFromCharIndex(probe);
                ASSERT_EQ(got.has_value(), want.has_value()) << "block at " << probe;
                if (got)
                    ASSERT_EQ(EditorsBlockText(*got), EditorsBlockText(*want)) << "block at " << probe;
            }
            // Reading the whole list comes after the single lookups, so both ways of access are
            // checked after the same edit.
            ASSERT_EQ(EditorsBlockTexts(editors->RecipeBlocks->Blocks()), EditorsBlockTexts(whole.Blocks()));
            ASSERT_EQ(editors->RecipeBlocks->HasError(), whole.HasError());
            // The end marker is among the elements compared, since the copy was taken with it.
            for (size_t i = 0; i < copy.size(); ++i)
                ASSERT_EQ(Code().chars[i].style, copy[i].style) << "class of element " << i;
        }
    }
}

TEST_F(DataframeEditorsTest, TheViewPaneMarksEachVisibleOccurrenceOfItsWordsAndResetEmptiesIt)
{
    editors->SetViewText({3, 1}, "Sales up, sales down.\nMore Sales here", {"Sales"});
    EXPECT_EQ(editors->ViewCell, (std::array<long, 2>{3, 1}));
    // The number is used only when the context has no entry for search terms or that entry's
    // colour is negative.
    int colour = 0x228BC5;
    if (int(UILib::UILibCTX->editorInfos.size()) > UILib::UIEditorSearchTerm &&
        UILib::UILibCTX->editorInfos[UILib::UIEditorSearchTerm].color >= 0)
        colour = UILib::UILibCTX->editorInfos[UILib::UIEditorSearchTerm].color;
    // Boxes of the search colour, see-through: six vertices each.
    auto markedBoxes = [&] {
        harness->EndFrame();
        ImRect view(0, 0, 600, 200);
        ImDrawData* data = harness->Frame({}, [&] { editors->DrawViewModeText(view); });
        size_t vertices = 0;
        for (const tarvo::test::UiDrawnCommand& c : UiHarness::Commands(data))
            for (const ImDrawVert& v : c.vertices) {
                // The vertex colour has red in its lowest byte, while the scheme has it in the
                // highest of three. Red and blue change places here before the comparison.
                const int rgb = int((v.col & 0xFF) << 16 | ((v.col >> 8) & 0xFF) << 8 | ((v.col >> 16) & 0xFF));
                const unsigned alpha = v.col >> 24;
                // The condition adds 1 or 0. Asking for an alpha strictly between 0 and 255 leaves
                // out opaque drawing in the same colour.
                vertices += rgb == colour && alpha > 0 && alpha < 255;
            }
        return vertices / 6;
    };
    // The first frame is drawn without being checked, and the count is taken from the second.
    markedBoxes();
    EXPECT_EQ(markedBoxes(), 2u) << "twice \"Sales\", not the lower-case one";

    // The reset has to empty the text, the cell and the word list together. A frame drawn
    // afterwards then shows no box.
    editors->Reset();
    EXPECT_EQ(editors->ViewMap.GetText(), "");
    EXPECT_EQ(editors->ViewCell, (std::array<long, 2>{-1, -1}));
    EXPECT_TRUE(editors->ViewStrings.empty());
    EXPECT_EQ(markedBoxes(), 0u);
}

} // namespace
