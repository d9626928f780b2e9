// The Venn layout: reading the chart file and the set columns, region counts
// of two and three sets, the rotations and the legend.
#include "charts/venn/CLO_Venn.h"
#include "charts/venn/CDR_Venn.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"

#include "charts/records/ChartFileFixture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The region order of an unrotated three-set diagram, which the rotation tests expect to come back
// to.
const std::vector<int32_t> kIdentity3 = {0, 1, 2, 3, 4, 5, 6};

// A Venn layout bound to a chart file in a scratch folder.
struct VennFile {
    // Any chart file left at this path is removed, so a test starts without one and a file found
    // later must have been saved by the code under test.
    VennFile()
    {
        config.Name = "Venn1";
        config.Category = "Chart";
        config.Type = "Venn";
        layout.ChartFile = (tarvo::test::ScratchDir("venn") / "venn.chart").string();
        std::filesystem::remove(layout.ChartFile);
    }
    // Saves one data block with the given links, replacing what an earlier call wrote. Init has to
    // follow before the layout shows any of it.
    void Write(const std::vector<std::string>& values, const std::string& labels = "", int rotate = 0)
    {
        VennData sets;
        sets.Values = values;
        sets.Labels = labels;
        VennFormat format;
        format.RotateIndex = rotate;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument.
        ASSERT_TRUE((Blocks::SheetChart().WriteChartFile<VennData, VennFormat>(layout.ChartFile, ChartBase(), {sets},
                                                                                 format)));
    }
    // Loads the chart from its file and hands back the debug trace of that load, which most tests
    // ignore.
    std::string Init()
    {
        tarvo::test::DebugTraceCapture out;
        layout.Init();
        return out.Text();
    }
    Blocks::ChartSConfig config;
    // The 3 is the pane number that turns up in the trace text of a reset. config is declared
    // first because the layout is given its address.
    CLO_Venn layout{&config, 3};
};

// The number of filled links picks the diagram, whichever slots they are in: three give seven
// regions, one or two give three regions, and none gives seven zeros.
TEST(VennLayout, LinksChooseATwoOrThreeSetDiagram)
{
    struct Case {
        std::vector<std::string> links;
        std::vector<int32_t> counts;
        const char* what;
    };
    // In the second-link row, B = 1, 0, 1, 2 and C = 0, 1, 1, 2 give one row only in B, one only
    // in C and two in both, hence 1, 1, 2. In the plain membership row, each of the first seven
    // rows falls into a region of its own, in region order, and the last, all zeros, is counted
    // nowhere.
    for (const Case& c : std::vector<Case>{
             {{"", "", ""}, {0, 0, 0, 0, 0, 0, 0}, "no set: seven zero counts"},
             {{"={1, 0, 1}", "", ""}, {2, 0, 0}, "one set against a column of 0"},
             {{"", "", "={0, 1}"}, {1, 0, 0}, "the third link alone"},
             {{"={1, 1, 1}", "={1}", ""}, {2, 0, 1}, "missing rows count as 0"},
             {{"", "={1, 0, 1, 2}", "={0, 1, 1, 2}"}, {1, 1, 2}, "B and C; equal positive values are shared"},
             {{"={1, 0, 0, 1, 0, 1, 1, 0}", "={0, 1, 0, 1, 1, 0, 1, 0}", "={0, 0, 1, 0, 1, 1, 1, 0}"},
              {1, 1, 1, 1, 1, 1, 1},
              "plain membership"},
             {{"={1, 2}", "={0, 2}", "={2, 1}"}, {0, 0, 1, 1, 0, 0, 0}, "(1, 0, 2) is A and B; (2, 2, 1) is C"},
         }) {
        // A fresh file and layout for each case, so nothing carries over from the case before.
        VennFile file;
        file.Write(c.links, "={\"Cats\", \"Dogs\", \"Birds\"}");
        file.Init();
        EXPECT_TRUE(file.layout.Initialized) << c.what;
        EXPECT_EQ(file.layout.RegionValues, c.counts) << c.what;
        // Three labels are always offered, but a two-set diagram keeps two names and two colours;
        // SetValues below stays at three columns either way.
        EXPECT_EQ(file.layout.SetNames.size(), c.counts.size() == 3 ? 2u : 3u) << c.what;
        EXPECT_EQ(file.layout.SetValues.size(), 3u) << c.what;
        EXPECT_EQ(file.layout.LegendColors.size(), c.counts.size() == 3 ? 2u : 3u) << c.what;
    }
}

// Columns that are not membership marks leave every region empty: the chart
// says why instead of drawing an empty diagram without a word, and says
// nothing once the marks count.
TEST(VennLayout, ColumnsThatCountNoRowSayWhy)
{
    struct Case {
        std::vector<std::string> links;
        const char* notice; // a part of the notice; empty for none
        const char* what;
    };
    // The cases separate columns that give numbers but no membership from links that give no
    // numbers at all. In the last table with amounts, the second row is (1, 18, 9), and that
    // single 1 is enough to silence the notice.
    for (const Case& c : std::vector<Case>{
             {{"={12.5, 40, 7}", "={3, 18, 22}", "={5, 9, 60}"}, "No row is marked 1", "three columns of amounts"},
             {{"={12.5, 40}", "={3, 18}", ""}, "No row is marked 1", "two columns of amounts"},
             {{"={0, 0}", "={0, 0}", "={0, 0}"}, "No row is marked 1", "nobody in any set"},
             {{"={\"a\", \"b\"}", "={\"c\"}", ""}, "No row is marked 1", "texts read as 0"},
             {{"set one", "set two", ""}, "No numbers", "texts that are no links give no numbers"},
             {{"={1, 0, 1}", "={0, 1, 1}", ""}, "", "membership marks count"},
             {{"={12.5, 1, 7}", "={3, 18, 22}", "={5, 9, 60}"}, "", "one row marked 1 counts"},
             {{"", "", ""}, "", "no link at all: nothing to explain"},
         }) {
        VennFile file;
        file.Write(c.links);
        file.Init();
        EXPECT_TRUE(chart_test::NoticeSays(file.layout.DataNotice, c.notice)) << c.what;
    }
    // A chart mended in its file says nothing on its next reading.
    VennFile file;
    // One layout is loaded twice here, so the second Init has to drop the notice of the first.
    file.Write({"={12.5, 40}", "={3, 18}", ""});
    file.Init();
    ASSERT_FALSE(file.layout.DataNotice.empty());
    file.Write({"={1, 0}", "={1, 1}", ""});
    file.Init();
    EXPECT_TRUE(file.layout.DataNotice.empty()) << file.layout.DataNotice;
    // Row 0 is (1, 1) and counts as shared, row 1 is (0, 1) and counts for the second set alone,
    // hence 0, 1, 1.
    EXPECT_EQ(file.layout.RegionValues, (std::vector<int32_t>{0, 1, 1}));
}

TEST(VennLayout, AFileWithoutSetsReadsAsThreeEmptyLinks)
{
    VennFile file;
    // Written without the Write helper, since that one puts a data block into the file every time.
    ASSERT_TRUE((Blocks::SheetChart().WriteChartFile<VennData, VennFormat>(file.layout.ChartFile, ChartBase(), {},
                                                                             VennFormat())));
    file.Init();
    // The layout makes up one block with three empty links, so code that reads Data[0] has
    // something to read.
    ASSERT_EQ(file.layout.Data.size(), 1u);
    EXPECT_EQ(file.layout.Data[0].Values, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(file.layout.RegionValues, (std::vector<int32_t>(7, 0)));
    EXPECT_EQ(file.layout.PairRegionCount, 0);
    EXPECT_EQ(file.layout.RegionOrder, kIdentity3);

    // A second Init starts from a reset, which says so.
    const std::string said = file.Init();
    EXPECT_NE(said.find("Got to CLO_Venn::Reset for Pane 3\n"), std::string::npos) << said;
}

TEST(VennLayout, RotationsCycleThroughTheirStates)
{
    // Two sets: a stored 2 is reset, then 0, 1, 0.
    VennFile two;
    // A two-set diagram has just the states 0 and 1, so the stored 2 is out of range and must not
    // survive Init.
    two.Write({"={1, 0, 1}", "={0, 1, 1}", ""}, "={\"Cats\", \"Dogs\"}", 2);
    two.Init();
    EXPECT_EQ(two.layout.Format.RotateIndex, 0);
    EXPECT_EQ(two.layout.RegionOrder, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(two.layout.LegendLabels, (std::vector<std::string>{"Cats", "Dogs"}));
    // A copy taken before the rotation. The names move with the regions, but each position keeps
    // its colour.
    const std::vector<int32_t> colours = two.layout.LegendColors;
    two.layout.UpdateRotation();
    EXPECT_EQ(two.layout.RegionOrder, (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(two.layout.LegendLabels, (std::vector<std::string>{"Dogs", "Cats"}));
    EXPECT_EQ(two.layout.LegendColors, colours) << "colours keep their positions";
    two.layout.UpdateRotation();
    EXPECT_EQ(two.layout.Format.RotateIndex, 0);
    EXPECT_EQ(two.layout.RegionOrder, (std::vector<int32_t>{0, 1, 2}));

    // Three sets, every pair region filled: 0, 1, 2, 0.
    VennFile three;
    // The rows are A and B, all three, B and C, C and A, so each pair region and the triple hold
    // one element, which gives three rotation states instead of two.
    three.Write({"={1, 1, 0, 1}", "={1, 1, 1, 0}", "={0, 1, 1, 1}"});
    three.Init();
    EXPECT_EQ(three.layout.PairRegionCount, 3);
    // In the first order, positions 0, 1, 2 show C, A, B. Position 3 joins circles 0 and 1, now C
    // and A, so it shows region 5; in the same way 4 shows region 3 and 5 shows region 4. The
    // triple stays last.
    const std::vector<std::vector<int32_t>> orders = {
        {2, 0, 1, 5, 3, 4, 6}, {1, 2, 0, 4, 5, 3, 6}, kIdentity3};
    for (const std::vector<int32_t>& order : orders) {
        three.layout.UpdateRotation();
        EXPECT_EQ(three.layout.RegionOrder, order);
    }
}

TEST(VennLayout, OneOrTwoSharedRegionsMirrorOrMoveTheLoneCircle)
{
    struct Case {
        std::vector<int32_t> counts;
        std::vector<int32_t> rotated;
        bool flipLone;
    };
    // With two filled pairs the set they share is the middle of the row and stays, while the outer
    // two swap: with BC and CA filled, C keeps position 2 and A and B change places. A single
    // filled pair leaves one circle alone, and then the flag is set as well.
    for (const Case& c : std::vector<Case>{
             {{1, 1, 1, 2, 0, 0, 0}, {2, 1, 0, 4, 3, 5, 6}, true},
             {{1, 1, 1, 0, 2, 0, 0}, {1, 0, 2, 3, 5, 4, 6}, true},
             {{1, 1, 1, 0, 0, 2, 0}, {0, 2, 1, 5, 4, 3, 6}, true},
             {{1, 1, 1, 0, 2, 2, 0}, {1, 0, 2, 3, 5, 4, 6}, false},
             {{1, 1, 1, 2, 0, 2, 0}, {0, 2, 1, 5, 4, 3, 6}, false},
             {{1, 1, 1, 2, 2, 0, 0}, {2, 1, 0, 4, 3, 5, 6}, false},
         }) {
        CLO_Venn venn(nullptr, 0);
        venn.RegionValues = c.counts;
        // No Init runs here, so the number of filled pair regions, 3 to 5, is worked out by hand;
        // it has to be in place before SyncRotation.
        for (int k = 3; k <= 5; ++k)
            venn.PairRegionCount += c.counts[k] > 0 ? 1 : 0;
        venn.SyncRotation();
        EXPECT_EQ(venn.RegionOrder, kIdentity3);
        venn.UpdateRotation();
        EXPECT_EQ(venn.RegionOrder, c.rotated);
        EXPECT_EQ(venn.FlipLoneCircle, c.flipLone);
        // With one or two filled pairs there are two states, so a second press already returns to
        // index 0.
        venn.UpdateRotation();
        EXPECT_EQ(venn.Format.RotateIndex, 0);
        EXPECT_EQ(venn.RegionOrder, kIdentity3) << "the next press goes back";
        EXPECT_FALSE(venn.FlipLoneCircle);
    }
}

TEST(VennLayout, RenamesAndDeletesFollowEveryLink)
{
    VennFile file;
    file.layout.PaneName = "Pane0";
    // The layout is filled in by hand and no file is written, so a file that appears below can
    // only come from a save.
    file.layout.Initialized = true;
    file.layout.Data.resize(1);
    file.layout.Data[0].Values = {"=Sheet1!A1:A4", "", ""};
    file.layout.Data[0].Labels = "=Names!A1:A2";
    file.layout.RenameSheetRefs("Other", "Else");
    EXPECT_FALSE(std::filesystem::exists(file.layout.ChartFile)) << "no link changed, nothing saved";
    file.layout.RenameSheetRefs("Names", "People");
    EXPECT_TRUE(std::filesystem::exists(file.layout.ChartFile)) << "the labels link alone saves the chart";
    // The rename replaces the sheet name and leaves the cell range as it was.
    EXPECT_EQ(file.layout.Data[0].Labels, "=People!A1:A2");
    file.layout.DeleteSheetRefs("Sheet1");
    // Deleting the sheet marks the link as broken instead of emptying it, so it remains
    // distinguishable from the unset links beside it.
    EXPECT_NE(file.layout.Data[0].Values[0].find("#REF!"), std::string::npos);
    EXPECT_EQ(file.layout.Data[0].Values[1], "");
}

TEST(VennLayout, TheFactoryMakesTheVennPair)
{
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Base> layout = ChartTypePairs().MakeLayout("CLO_Venn", &config, 0);
    // The casts check the real type behind the base pointer; a factory that fell back to a base
    // object would fail here.
    ASSERT_NE(dynamic_cast<CLO_Venn*>(layout.get()), nullptr);
    EXPECT_EQ(layout->ClassName, "CLO_Venn");
    float x = 0, y = 0, w = 100, h = 100;
    std::unique_ptr<CDR_Base> drawer = ChartTypePairs().MakeDrawer("CDR_Venn", &config, layout.get(), 0, x, y, w, h);
    ASSERT_NE(dynamic_cast<CDR_Venn*>(drawer.get()), nullptr);
    EXPECT_EQ(drawer->TypeName, "CDR_Venn");
    CLO_Base plain(&config, 0);
    // The temporary drawer is gone at the end of this statement, so the cast pointer is only
    // compared with null and not kept.
    EXPECT_EQ(dynamic_cast<CDR_Venn*>(
                  ChartTypePairs().MakeDrawer("CDR_Venn", &config, &plain, 0, x, y, w, h).get()),
              nullptr)
        << "a Venn drawer needs a Venn layout";
}

} // namespace
