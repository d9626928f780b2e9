// The developer dumps of a dashboard's pane tree, traced line by line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "support/TestEnv.h"

namespace {

// The banner is 70 characters long, shorter than the table rows below it, so tests compare it
// whole instead of checking its width against theirs.
const std::string kBanner = "----------------------------- Log Layout -----------------------------";

// std::getline drops the newline and yields no extra entry after a final one, so a dump ending in
// two newlines gives exactly one empty last string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Dump(CLO_Dashboard& dash, bool texts)
{
    // Standard output is captured around the whole dump, so text that leaks there instead of into
    // the debug trace fails the check below.
    tarvo::test::StdoutCapture printed;
    std::string traced;
    {
        tarvo::test::DebugTraceCapture traces;
        texts ? dash.LogLayoutText() : dash.LogLayout();
        // The trace text has to be copied out before this scope ends, because the capture object
        // is gone afterwards.
        traced = traces.Text();
    }
    EXPECT_EQ(printed.Text(), "") << "the dump is a developer trace";
    return traced;
}

} // namespace

TEST(LayoutLog, RootOnlyTable)
{
    CLO_Dashboard dash(nullptr, -1);
    dash.UpdateDim();
    std::string text = Dump(dash, false);
    std::vector<std::string> lines = Lines(text);
    // Banner, header, the root's row and a closing blank line make four.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kBanner);
    EXPECT_EQ(kBanner.size(), 70u);
    EXPECT_EQ(lines[1].size(), 160u);
    EXPECT_EQ(lines[1].substr(0, 11), "      Name ");
    EXPECT_EQ(lines[2].size(), 160u);
    EXPECT_EQ(lines[2].substr(0, 5), " [0] ");
    EXPECT_EQ(lines[2].substr(5, 30), " Dashboard" + std::string(20, ' '));
    EXPECT_EQ(lines[2].substr(35, 10), " -1       ");
    EXPECT_EQ(lines[2].substr(45, 25), " []" + std::string(22, ' '));
    EXPECT_EQ(lines[2].substr(70, 15), " 1000" + std::string(10, ' '));
    EXPECT_EQ(lines[2].substr(150, 10), " -1.000000");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(text.back(), '\n');
    // The buffer is empty again after a dump; leftover text would show up in front of the next
    // table.
    EXPECT_EQ(dash.LayoutLog, "");
    EXPECT_EQ(Dump(dash, false), text) << "a second dump prints the same table";
}

TEST(LayoutLog, CellsAreCutToTheirWidth)
{
    CLO_Dashboard dash(nullptr, -1);
    // 99 panes of 10 pixels and one of 2000 need 2990, so 5000 leaves room and no length is
    // squeezed.
    dash.ChartLayout().Width = 5000;
    dash.PaneNodes[0].Split = "x";
    for (int i = 1; i <= 100; ++i)
        dash.PaneNodes.emplace_back(i == 100 ? std::string(35, 'n') : "P", "10", "*", "", 0);
    dash.PaneNodes[100].WidthExp = "2000";
    dash.UpdateDim();
    std::vector<std::string> lines = Lines(Dump(dash, false));
    ASSERT_EQ(lines.size(), 104u);
    const std::string& last = lines[102];
    EXPECT_EQ(last.size(), 160u);
    EXPECT_EQ(last.substr(0, 5), " [100");
    EXPECT_EQ(last.substr(5, 30), " " + std::string(29, 'n'));
    // x = 990: "990.000000" is cut to nine characters.
    EXPECT_EQ(last.substr(110, 10), " 990.00000");
    EXPECT_EQ(last.substr(120, 10), " 0.000000 ");
    EXPECT_EQ(last.substr(130, 10), " 2000.0000");
    // The root's children: 100 indices do not fit in 24 characters.
    EXPECT_EQ(lines[2].substr(45, 25), " [1,2,3,4,5,6,7,8,9,10,11");

    dash.LayoutLog.clear();
    dash.LogRow("anything", 1);
    // A cell is one blank plus the text cut or padded to width - 1, so width 1 leaves just the
    // blank.
    EXPECT_EQ(dash.LayoutLog, " ");
    dash.LogRow("ab", 4);
    EXPECT_EQ(dash.LayoutLog, "  ab ");
}

TEST(LayoutLog, TextTableShowsTheCardStrings)
{
    CLO_Dashboard dash(nullptr, -1);
    dash.PaneNodes.emplace_back("Card_1", "*", "*", "", 0);
    dash.PaneNodes[1].Text = "Revenue";
    dash.PaneNodes[1].Equation = "=SUM(A1:A3)";
    dash.PaneNodes[1].Text2 = "this year";
    dash.UpdateChildren();
    std::vector<std::string> lines = Lines(Dump(dash, true));
    ASSERT_EQ(lines.size(), 5u);
    // The 70 leading characters match the layout table; three text cells of 40 follow, 70 + 120 =
    // 190.
    EXPECT_EQ(lines[1].size(), 190u);
    EXPECT_EQ(lines[1].substr(70, 6), " Text ");
    EXPECT_EQ(lines[3].size(), 190u);
    EXPECT_EQ(lines[3].substr(45, 25), " []" + std::string(22, ' '));
    EXPECT_EQ(lines[2].substr(45, 5), " [1] ");
    EXPECT_EQ(lines[3].substr(70, 40), " Revenue" + std::string(32, ' '));
    EXPECT_EQ(lines[3].substr(110, 12), " =SUM(A1:A3)");
    EXPECT_EQ(lines[3].substr(150, 10), " this year");
}
