// The summary card: style texts, the three lines taken from the pane, the
// value formula with its format code, and where DrawCard puts the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/SummaryCard.h"
#include "support/ProgramFonts.h"
#include "ui/support/UiHarness.h"

namespace {

// Follows a summary card from the pane's texts to what is drawn. A text may hold up to three parts
// joined by this separator: the text or formula, a style and a format code. The SummaryCard
// constructor and SyncCard split them into Lines and Formats, evaluate the formula and set Ready;
// ReadStyle parses the style, LineBoxes places the lines and DrawCard draws them. A card does not
// follow later changes of its pane until SyncCard is called. Measuring and drawing need an ImGui
// context with fonts; parsing and syncing run here without one.
const std::string Sep(1, '\x13');

DPaneNode CardPane(const std::string& text, const std::string& equation, const std::string& text2)
{
    DPaneNode pane("Card_1", "*", "*", "", 0);
    pane.Text = text;
    pane.Equation = equation;
    pane.Text2 = text2;
    return pane;
}

} // namespace

TEST(SummaryCardStyle, CommandsReadLeftToRight)
{
    struct Case {
        const char* style;
        bool bold, italic, underline, flagW;
        float size, gap, alignX, alignY;
        int32_t color, fontColor;
    };
    // "BS24OFF0000" reads as B for bold, S with the number 24 and O with six hex digits. In
    // "C00ff00OBBBBBB" the letters after O are taken as digits, so none of them turns on bold. A
    // bare "S" sets the size to 0 instead of keeping 12. For H and V, 2 means the middle (0.5) and
    // 3 the far end (1).
    const Case cases[] = {
        {"", false, false, false, false, 12, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
        {"BS24OFF0000", true, false, false, false, 24, 12, 0, 0.5f, 0xFFFFFF, 0xFF0000},
        // A blank before the digits: five digits are read.
        {"BS24O FF0000", true, false, false, false, 24, 12, 0, 0.5f, 0xFFFFFF, 0x0FF000},
        {"S", false, false, false, false, 0, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
        {"SB", true, false, false, false, 0, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
        {"IUWE7.5S-3", false, true, true, true, -3, 7.5f, 0, 0.5f, 0xFFFFFF, 0x000000},
        {"H3V2", false, false, false, false, 12, 12, 1.0f, 0.5f, 0xFFFFFF, 0x000000},
        {"H2V3", false, false, false, false, 12, 12, 0.5f, 1.0f, 0xFFFFFF, 0x000000},
        // "H" takes the next character whatever it is; 9 is no alignment.
        {"H9S30", false, false, false, false, 30, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
        {"C00ff00OBBBBBB", false, false, false, false, 12, 12, 0, 0.5f, 0x00FF00, 0xBBBBBB},
        // Fewer than six characters after "C": reading stops there.
        {"CzzB", false, false, false, false, 12, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
        // Cut short at the end: reading stops before the colour.
        {"OAB", false, false, false, false, 12, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
        {"BC", true, false, false, false, 12, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
        {"BH", true, false, false, false, 12, 12, 0, 0.5f, 0xFFFFFF, 0x000000},
    };
    for (const Case& c : cases) {
        // A new format for each case, so whatever a style does not mention shows its default: size
        // and spacing 12, vertical alignment 0.5, white with black text.
        TextFormatD f;
        f.ReadStyle(c.style);
        EXPECT_EQ(f.Bold, c.bold) << c.style;
        EXPECT_EQ(f.Italic, c.italic) << c.style;
        EXPECT_EQ(f.Underline, c.underline) << c.style;
        EXPECT_EQ(f.FlagW, c.flagW) << c.style;
        EXPECT_FLOAT_EQ(f.Size, c.size) << c.style;
        EXPECT_FLOAT_EQ(f.Spacing, c.gap) << c.style;
        EXPECT_FLOAT_EQ(f.AlignX, c.alignX) << c.style;
        EXPECT_FLOAT_EQ(f.AlignY, c.alignY) << c.style;
        EXPECT_EQ(f.Color, c.color) << c.style;
        EXPECT_EQ(f.TextColor, c.fontColor) << c.style;
    }
}

TEST(SummaryCardSync, LinesStylesAndTheValueFormula)
{
    struct Case {
        const char* name;
        std::string text, equation, text2;
        bool ready;
        std::vector<std::string> lines;
    };
    // The card is ready as soon as one of the three texts is not empty, even if its formula fails.
    // A formula without a result is shown as typed, without its style and format parts; with one,
    // the code applies to the result, so 2*21 under "0.00" gives "42.00".
    const Case cases[] = {
        {"all empty", "", "", "", false, {"", "", ""}},
        {"formula", "Sales", "=2*21", "this year", true, {"Sales", "42", "this year"}},
        {"formula with format code", "", "=2*21" + Sep + "B" + Sep + "0.00", "", true, {"", "42.00", ""}},
        {"failing formula shows itself", "", "=1+", "", true, {"", "=1+", ""}},
        {"unknown function shows itself", "", "=NOSUCHFN(1)", "", true, {"", "=NOSUCHFN(1)", ""}},
        {"literal formatted", "", "1234.5" + Sep + Sep + "#,##0.0", "", true, {"", "1,234.5", ""}},
        {"literal the code cannot format", "", "abc" + Sep + Sep + "0.00", "", true, {"", "abc", ""}},
        {"style part not shown", "Title" + Sep + "BS20", "", "", true, {"Title", "", ""}},
        {"trailing separator", "Title" + Sep, "", "", true, {"Title", "", ""}},
        {"WIDGET has no value in a card", "", "=WIDGET(\"Dash\",\"Slider\")", "", true,
         {"", "=WIDGET(\"Dash\",\"Slider\")", ""}},
    };
    for (const Case& c : cases) {
        DPaneNode pane = CardPane(c.text, c.equation, c.text2);
        SummaryCard card(pane);
        EXPECT_EQ(card.Ready, c.ready) << c.name;
        EXPECT_EQ(card.Lines, c.lines) << c.name;
    }

    DPaneNode styled = CardPane("T" + Sep + "BS24OFF0000", "", "");
    SummaryCard card(styled);
    EXPECT_TRUE(card.Formats[0].Bold);
    EXPECT_FLOAT_EQ(card.Formats[0].Size, 24.0f);
    EXPECT_EQ(card.Formats[0].TextColor, 0xFF0000);
    // A later sync without a style resets the line's format.
    styled.Text = "T";
    // The card keeps no link to the pane's texts, so each change made here needs its own call.
    card.SyncCard(styled);
    EXPECT_FALSE(card.Formats[0].Bold);
    styled.Text.clear();
    card.SyncCard(styled);
    EXPECT_FALSE(card.Ready) << "emptied texts clear the card";
}

// Text is measured with the program's fonts in a context of the test's own.
// Which changes a card's value line reads: the cells and sheets its formula
// names, so a sheet written anew (a data node that ran) brings the card's
// value up to date; a plain text or a formula naming no sheet reads none.
TEST(SummaryCardSync, TheFormulaReadsTheSheetsItNames)
{
    // The numbers are first and last column, then first and last row, counted from 0, with -1 for
    // no limit. So 1, 1, -1, -1 is all of column B, and 0, 0, 2, 2 is cell A3.
    const Blocks::Coordinate wholeNode("Node", -1, -1, -1, -1), nodeB("Node", 1, 1, -1, -1),
        nodeA3("Node", 0, 0, 2, 2), otherSheet("Other", -1, -1, -1, -1);
    struct Case {
        const char* name;
        std::string equation;
        std::vector<Blocks::Coordinate> changed;
        bool reads;
    };
    // A change counts when it overlaps a range the formula names: A3 lies in Node!A:A, column B
    // does not. One match among several ranges is enough. Without the leading "=" the same
    // reference is mere text.
    const Case cases[] = {
        {"its sheet written anew", "=SUM(Node!A:A)" + Sep + "B" + Sep + "0.00", {wholeNode}, true},
        {"a cell of the column it sums", "=SUM(Node!A:A)", {nodeA3}, true},
        {"another column of its sheet", "=SUM(Node!A:A)", {nodeB}, false},
        {"another sheet", "=SUM(Node!A:A)", {otherSheet}, false},
        {"one of two sheets", "=SUM(Node!A:A)+MAX('Other'!C:C)", {otherSheet}, true},
        {"a formula naming no sheet", "=2*21", {wholeNode}, false},
        {"a plain text naming a sheet", "Node!A:A", {wholeNode}, false},
        {"no change", "=SUM(Node!A:A)", {}, false},
    };
    for (const Case& c : cases) {
        DPaneNode pane = CardPane("", c.equation, "");
        const SummaryCard card(pane);
        EXPECT_EQ(card.Reads(c.changed), c.reads) << c.name;
    }
    // A later sync reads the new formula's sheets only.
    DPaneNode pane = CardPane("", "=SUM(Node!A:A)", "");
    SummaryCard card(pane);
    // The references are collected when the card syncs, so the change takes effect with SyncCard;
    // Node must then be forgotten, or the card would go on reacting to a sheet it no longer shows.
    pane.Equation = "=SUM(Other!A:A)";
    card.SyncCard(pane);
    EXPECT_FALSE(card.Reads({wholeNode}));
    EXPECT_TRUE(card.Reads({otherSheet}));
}

// Gives each layout test an ImGui context of its own with the program's fonts, which LineBoxes
// needs to measure text. No frame is begun, as nothing is drawn.
class SummaryCardLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context comes first because the fonts are loaded into the current context.
        context_ = ImGui::CreateContext();
        tarvo::test::UseProgramFonts();
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    const ImRect pane{100, 50, 500, 350};

private:
    ImGuiContext* context_ = nullptr;
};

TEST_F(SummaryCardLayout, TheFirstLineAlignsEveryLine)
{
    struct Case {
        const char* name;
        std::string text;
        std::string equation;
        bool right;
    };
    const Case cases[] = {
        {"no alignment", "Title", "Value", false},
        {"H3 on line 0", "Title" + Sep + "H3", "Value", true},
        {"H3 on line 1 only", "Title", "Value" + Sep + "H3", false},
        {"empty title with H3", Sep + "H3", "Value", true},
    };
    for (const Case& c : cases) {
        DPaneNode node = CardPane(c.text, c.equation, "Subtitle");
        SummaryCard card(node);
        const std::vector<ImRect> boxes = card.LineBoxes(pane, 1.0f);
        for (size_t i = 0; i < 3; ++i) {
            // An empty line has no text to place, so its box is not checked.
            if (card.Lines[i].empty())
                continue;
            ASSERT_GT(boxes[i].GetWidth(), 5.0f) << c.name << " line " << i;
            // Left boxes start 5 pixels inside the pane, at 105. On the right the 5 is taken from
            // both sides and cancels out, so the box itself must end at the pane's edge, 500.
            if (c.right)
                EXPECT_NEAR(boxes[i].Max.x - 5.0f, pane.Max.x - 5.0f, 0.01f) << c.name << " line " << i;
            else
                EXPECT_NEAR(boxes[i].Min.x, pane.Min.x + 5.0f, 0.01f) << c.name << " line " << i;
        }
    }
}

TEST_F(SummaryCardLayout, LinesStackWithTheFirstGapAndCentreAsABlock)
{
    DPaneNode single = CardPane("", "Value", "");
    SummaryCard one(single);
    // The metrics repeat what the card uses for an unstyled line, size 12 and neither bold nor
    // italic, at the same scale of 2 as the LineBoxes call; any difference would shift the
    // expected position.
    const FontMetrics m("Value", 0, 12.0f, false, false, 2.0f);
    const ImRect box = one.LineBoxes(pane, 2.0f)[1];
    // Centring goes by the ascent, not by the box height. In this pane, 300 high from y = 50, an
    // ascent of 30 would put the point at 50 + 135 = 185.
    EXPECT_NEAR(box.Min.y + m.Descent, pane.Min.y + (pane.GetHeight() - m.Ascent) * 0.5f, 0.01f)
        << "a single line is centred without a gap";
    EXPECT_NEAR(box.GetHeight(), m.Height, 0.01f);

    DPaneNode three = CardPane("T" + Sep + "E20", "V", "S");
    SummaryCard card(three);
    const std::vector<ImRect> boxes = card.LineBoxes(pane, 1.0f);
    const FontMetrics t("T", 0, 12.0f, false, false, 1.0f);
    const FontMetrics v("V", 0, 12.0f, false, false, 1.0f);
    // The step from one line to the next is the first line's ascent plus the gap of 20 set by E20
    // on that line. The second line has no gap of its own.
    EXPECT_NEAR((boxes[1].Min.y + v.Descent) - (boxes[0].Min.y + t.Descent), t.Ascent + 20.0f, 0.01f);
    const FontMetrics big("T", 0, 24.0f, true, false, 1.0f);
    EXPECT_GT(big.Height, t.Height);
    // The line weight is a tenth of the size in pixels, rounded: 24 * 1.333333 * 0.1 is 3.2, which
    // gives 3.
    EXPECT_EQ(big.LineWeight, std::round(24.0f * 1.333333f * 0.1f));
}

namespace {

// The horizontal extent of what a frame shows in the colour, each vertex
// held to its command's clip rectangle.
std::pair<float, float> ShownExtent(const ImDrawData* data, ImU32 colour)
{
    // The range starts inside out, so a frame with nothing in the colour returns left greater than
    // right, which the caller's check for drawn lines catches.
    float left = FLT_MAX, right = -FLT_MAX;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            for (unsigned e = 0; e < cmd.ElemCount; ++e) {
                // Indices count from the command's VtxOffset, so it is added before the vertex is
                // looked up.
                const ImDrawVert& v = list->VtxBuffer[static_cast<int>(
                    cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + e)])];
                // A command with an empty clip rectangle shows nothing. It must be skipped before
                // the clamp too, since std::clamp requires its lower bound not to exceed the
                // upper.
                if (v.col != colour || cmd.ClipRect.z <= cmd.ClipRect.x)
                    continue;
                const float x = std::clamp(v.pos.x, cmd.ClipRect.x, cmd.ClipRect.z);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    return {left, right};
}

// A line wider than its pane is cut at the pane's edges, whatever the
// alignment: it never draws over the panes beside it.
TEST(SummaryCardDraw, ALineWiderThanItsPaneIsCutAtThePaneEdges)
{
    // The harness is made before the fonts are loaded and is given a display larger than the pane,
    // so text that ran over the pane's edges would still be on screen and be measured.
    tarvo::test::UiHarness harness({1280.0f, 800.0f});
    tarvo::test::UseProgramFonts();
    const ImRect pane{400, 200, 600, 320};
    // 120 wide letters at size 12 are far wider than the 200 pixel pane, so each alignment would
    // overflow without clipping: left to the right, centred on both sides, right to the left.
    const std::string wide(120, 'W');
    for (const char* style : {"", "H2", "H3"}) {
        DPaneNode node = CardPane("Title" + Sep + style, wide + Sep + "U", "Short");
        SummaryCard card(node);
        const ImDrawData* data = harness.Frame({}, [&] { card.DrawCard(pane, 1.0f); });
        // Opaque black is the default text colour, and no style here sets another. The draw data
        // is measured before EndFrame is called.
        const auto [left, right] = ShownExtent(data, IM_COL32(0, 0, 0, 255));
        harness.EndFrame();
        ASSERT_LT(left, right) << "style \"" << style << "\": the card drew its lines";
        EXPECT_GE(left, pane.Min.x) << "style \"" << style << "\"";
        EXPECT_LE(right, pane.Max.x) << "style \"" << style << "\"";
    }
}

} // namespace
