// References picked on the sheets while a chart field is edited: where the
// reference goes in the text, with and without Ctrl, and how worksheet and
// data-sheet links are written.
#include "ChartInputFixture.h"

#include "interaction/grid/SheetStateBase.h"
#include "sheets/state/SheetStateDataWS.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UILibContext.h"

namespace chartinput_test {
namespace {

// A data sheet's selection record, as a data sheet pane holds it.
class ChartLinkGrid : public AppCore::SheetStateBase {
public:
    // TUI_PaneBase is a virtual base, so this most derived class has to initialise it itself. The
    // sheet name matches the fixture's data sheet, which is why the references expected from this
    // record start with "=Frame!".
    ChartLinkGrid() : TUI_PaneBase(nullptr), SheetStateBase(nullptr, 2) { SheetName = "Frame"; }
};

class ChartInputLinks : public ChartInputTest {
protected:
    // Edits the field with the caret at `caret` (-1: the end) and picks the
    // worksheet rectangle {c0, r0, c1, r1} (rows from 1) of `sheet`.
    std::string Pick(const std::string& text, int caret, std::array<long, 4> link, bool ctrl = false,
                     uint32_t rules = 0xF79, const std::string& sheet = "Sheet1")
    {
        // An open field that already holds the text is not entered again, so a source sheet or
        // last reference set up before the call survives. In that case `rules` is not used.
        if (!input.IsFocused() || field != text)
            Enter(rules, text);
        Blocks::SheetStateDataWS record("Work", sheet, 0);
        record.LinkRect = link;
        SetCaret(caret < 0 ? int(field.size()) : caret);
        {
            tarvo::test::StdoutCapture out;
            tarvo::test::DebugTraceCapture traces;
            // Ctrl is held only around InitDragLinkCord, which therefore has to decide between
            // replacing and appending. UpdateDragLinkText runs with the key already up.
            UILib::UILibIS->ctrlDown = ctrl;
            EXPECT_TRUE(input.InitDragLinkCord());
            UILib::UILibIS->ctrlDown = false;
            traced = traces.Text();
            EXPECT_EQ(out.Text(), "") << "where the reference goes is a developer trace";
        }
        // Writes the reference at the place InitDragLinkCord chose, so the two calls must keep
        // this order.
        input.UpdateDragLinkText(record);
        return field;
    }
    void SetCaret(int q)
    {
        // All four positions are equal, which makes a bare caret with nothing selected, and it
        // replaces whatever selections the map had.
        UILib::UITextSelection s;
        s.anchor = s.caret = s.start = s.end = q;
        input.EditMap.selections = {s};
    }
    std::string traced;
};

TEST_F(ChartInputLinks, AFieldThatIsNoLinkListBecomesTheReference)
{
    input.SetSourceSheet("Sheet1");
    for (const char* text : {"", "plain words", "={1,2,3}"}) {
        SCOPED_TRACE(text);
        Enter(0xF79, text);
        // Set after Enter and before Pick, which finds the same text open and leaves the field
        // alone. The link is on Other, so its name must be written: column 1, row 3 gives
        // Other!B3.
        input.SetSourceSheet("Sheet1");
        EXPECT_EQ(Pick(text, -1, {1, 3, 1, 3}, false, 0xF79, "Other"), "=Other!B3");
        input.ExitFocus();
    }
}

TEST_F(ChartInputLinks, InALinkListAClickReplacesAndCtrlAppends)
{
    struct LinkCase {
        const char* name;
        const char* text;
        int caret;
        bool ctrl;
        const char* result;
        const char* caseLine;
    };
    // Offsets in "=Sheet1!A1,Sheet1!B1": 4 is inside the first sheet name, 10 lies between A1 and
    // the comma, and 11 is just after the comma.
    const LinkCase cases[] = {
        {"the range at the end is replaced", "=Sheet1!A1:A5", -1, false, "=Sheet1!C2", "--> CASE:  After A1 (no CTRL) at the end "},
        {"Ctrl appends after a comma", "=Sheet1!A1:A5", -1, true, "=Sheet1!A1:A5,Sheet1!C2", "--> CASE:  After A1 (with CTRL) "},
        {"after a comma the reference is inserted", "=Sheet1!A1,Sheet1!B1", 11, false, "=Sheet1!A1,Sheet1!C2Sheet1!B1",
         "--> CASE:  After Comma (no CTRL) "},
        {"after a comma with Ctrl a comma follows", "=Sheet1!A1,Sheet1!B1", 11, true, "=Sheet1!A1,Sheet1!C2,Sheet1!B1",
         "--> CASE:  After Comma (with CTRL) "},
        {"between a reference and the next token", "=Sheet1!A1,Sheet1!B1", 10, false, "=Sheet1!A1Sheet1!C2,Sheet1!B1",
         "--> CASE:  After A1 (no CTRL) between tokens "},
        {"a space after the comma resets", "=Sheet1!A1, ", -1, false, "=Sheet1!C2", "--> CASE:  Leftover BETWEEN case "},
        {"inside a reference it is replaced", "=Sheet1!A1,Sheet1!B1", 4, false, "=Sheet1!C2,Sheet1!B1", "--> CASE:  Inside of A1 "},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        input.ExitFocus();
        // Columns count from 0 and rows from 1, so {2, 2, 2, 2} is C2. This test sets no source
        // sheet, and the name Sheet1 is expected in each result.
        EXPECT_EQ(Pick(c.text, c.caret, {2, 2, 2, 2}, c.ctrl), c.result);
        EXPECT_EQ(traced.rfind("caretI: ", 0), 0u) << traced;
        // The added newline ties the match to the end of the trace line, so the trailing space in
        // caseLine counts too.
        EXPECT_NE(traced.find(std::string(c.caseLine) + "\n"), std::string::npos) << traced;
    }
}

TEST_F(ChartInputLinks, AReferenceNamesItsSheetOnlyWhenItIsNotTheSourceSheet)
{
    Enter(0xF79, "");
    input.SetSourceSheet("Sheet1");
    // Columns 0 to 1 and rows 1 to 4 give A1:B4, without a name because the link is on the source
    // sheet.
    EXPECT_EQ(Pick("", -1, {0, 1, 1, 4}), "=A1:B4");
    // A second click without typing rewrites the reference written last.
    EXPECT_EQ(input.LastLinkText, "=A1:B4");
    EXPECT_EQ(input.LastLinkCaret, 6);
    input.EditMap.selections.front().caret = 6;
    // The field already holds this text, so Pick does not enter it again and LastLinkText still
    // matches. The whole of A1:B4 gives way to D7.
    EXPECT_EQ(Pick("=A1:B4", 6, {3, 7, 3, 7}), "=D7");
}

TEST_F(ChartInputLinks, InAFormulaOperatorsInsertAndReferencesAreReplaced)
{
    EXPECT_EQ(Pick("=SUM(Sheet1!A1)+", -1, {1, 1, 1, 1}, false, 0x8A0), "=SUM(Sheet1!A1)+Sheet1!B1");
    EXPECT_NE(traced.find("--> CASE:  After an Operator"), std::string::npos);
    input.ExitFocus();
    // Offset 11 lies between the asterisk and the 5. The 5 stays behind the inserted Sheet1!B1,
    // hence the ending B15.
    EXPECT_EQ(Pick("=Sheet1!A1*5", 11, {1, 1, 1, 1}, false, 0x8A0), "=Sheet1!A1*Sheet1!B15");
    EXPECT_NE(traced.find("--> CASE:  After an Operator"), std::string::npos);
    input.ExitFocus();
    // Offset 14 lies between A1 and the closing bracket. The trace is the one the link list gives
    // at offset 10, but in a formula the reference is replaced instead of joined by a second one.
    EXPECT_EQ(Pick("=SUM(Sheet1!A1)", 14, {1, 1, 1, 1}, false, 0x8A0), "=SUM(Sheet1!B1)");
    EXPECT_NE(traced.find("--> CASE:  After A1 (no CTRL) between tokens "), std::string::npos);
    input.ExitFocus();
    EXPECT_EQ(Pick("=SUM(Sheet1!A1)", 14, {1, 1, 1, 1}, true, 0x8A0), "=SUM(Sheet1!A1,Sheet1!B1)");
    input.ExitFocus();
    EXPECT_EQ(Pick("=SUM(", -1, {1, 1, 1, 1}, false, 0x8A0), "=SUM(Sheet1!B1");
}

TEST_F(ChartInputLinks, WorksheetColumnsAreCellRangesAndDataSheetColumnsAreColumns)
{
    // A whole-column link on a worksheet: the link rectangle's corners.
    Blocks::SheetStateDataWS work("Work", "Sheet1", 0);
    work.LinkRect = {1, 1, 3, 1000};
    work.DragMode = 4;
    work.SelKind = 1;
    work.LinkMoved = true;
    Enter(0xF79, "");
    input.SetSourceSheet("Sheet1");
    input.InitDragLinkCord();
    input.UpdateDragLinkText(work);
    EXPECT_EQ(field, "=B1:D1000");
    EXPECT_FALSE(work.LinkMoved);

    ChartLinkGrid frame;
    struct GridCase {
        int dragMode;
        int selKind;
        std::array<long, 4> rect;
        const char* result;
    };
    // Rows of a data sheet count from 0, unlike a worksheet's: {0, 4, 1, 9} is A5:B10. Either drag
    // mode 4 or selection kind 1 yields whole columns. The last case must follow the fourth, whose
    // text it expects to find unchanged.
    const GridCase cases[] = {
        {4, -1, {1, 0, 3, 0}, "=Frame!B:D"},
        {-1, 1, {2, 0, 2, 0}, "=Frame!C:C"},
        {3, -1, {0, 0, 0, 0}, "=Frame!A1"},
        {-1, 0, {0, 4, 1, 9}, "=Frame!A5:B10"},
        {-1, 2, {0, 4, 1, 9}, "=Frame!A5:B10"}, // whole rows write nothing: the text stays
    };
    for (const GridCase& c : cases) {
        frame.DragMode = c.dragMode;
        frame.SelKind = c.selKind;
        frame.LinkRect = c.rect;
        input.InitDragLinkCord();
        input.UpdateDragLinkText(frame);
        EXPECT_EQ(field, c.result) << c.dragMode << " " << c.selKind;
    }
}

} // namespace
} // namespace chartinput_test
