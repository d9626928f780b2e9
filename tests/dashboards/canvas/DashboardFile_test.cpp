// The dashboard's ".cdash" file: saved and read back whole, the canvas and
// pane counter it gives, and files that leave no pane or hold hostile bytes.
#include "tests/dashboards/panes/StreamHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetSlider.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"

// Checks what a dashboard writes to its file and what it makes of files it did not write. The
// fixture ties one configuration and one scratch path together, and dashboards opened in a test
// share both, so data passes from one to the next only through the file. Tests either change a
// dashboard and save it, or put chosen bytes at the path, and then open a new dashboard to see the
// result. Stdout is captured around calls expected to print, and each capture must be ended before
// the next begins.
class DashboardFile : public ::testing::Test {
protected:
    DashboardFile()
    {
        config.Name = "Dash";
        config.Category = "Canvas";
        config.Type = "Dashboard";
        path = tarvo::test::ScratchDir("cdash") / "Dash.cdash";
    }
    // A dashboard bound to the scratch file, initialised from it.
    std::unique_ptr<CLO_Dashboard> Open()
    {
        auto dash = std::make_unique<CLO_Dashboard>(&config, 0);
        // Must be set before Init, which reads the file at this path.
        dash->ChartFile = path.string();
        dash->Init();
        return dash;
    }
    void WriteStream(const ByteStream& stream) { tarvo::test::WriteFile(path, dashtest::Bytes(stream)); }
    // Builds panes that differ only in name and parent: entry i of parents becomes the parent
    // index of Pane_i. Nothing is checked here, so broken trees can be made as easily as sound
    // ones.
    static std::vector<DPaneBase> Panes(const std::vector<int32_t>& parents)
    {
        std::vector<DPaneBase> panes;
        for (size_t i = 0; i < parents.size(); ++i)
            panes.emplace_back("Pane_" + std::to_string(i), "*", "*", "x", parents[i]);
        return panes;
    }
    // Returns void because gtest's fatal checks need it. A failure ends only this helper, not the
    // test that called it; the size check protects the two reads of element 0.
    static void ExpectRootOnly(const CLO_Dashboard& dash)
    {
        ASSERT_EQ(dash.PaneNodes.size(), 1u);
        EXPECT_EQ(dash.PaneNodes[0].Name, "Dashboard");
        EXPECT_EQ(dash.PaneNodes[0].Parent, -1);
    }

    Blocks::ChartSConfig config;
    std::filesystem::path path;
};

TEST_F(DashboardFile, SavedDashboardReadsBackWhole)
{
    auto dash = Open();
    dash->ChartLayout().Width = 1200;
    dash->ChartLayout().Height = 700;
    dash->ChartLayout().Origin = {5, 6};
    dash->ChartLayout().OriginScale = 1.5f;
    dash->ChartLayout().ZoomPanMode = 2;
    dash->PaneNodes[0].Split = "x";
    // The parent is an index into PaneNodes: this pane becomes 1 and the next 2, both under the
    // root, while Card_3 becomes 3 under pane 1.
    dash->PaneNodes.emplace_back("LeftPane_7", "30%", "*", "y", 0);
    dash->PaneNodes.emplace_back("RightPane_12", "*", "*", "", 0);
    dash->PaneNodes.emplace_back("Card_3", "*", "120", "", 1);
    ASSERT_TRUE(dash->PaneNodes[3].SetType("Text"));
    dash->PaneNodes[3].Text = "Revenue";
    dash->PaneNodes[2].Stream.AddFloat("Zoom", 2.0f);
    dash->DashData.BkgdMode = 1;
    dash->DashData.LinkMap = {{"a", "b"}};
    // Lays the panes out for the new canvas, which also turns the root's size texts into "1200"
    // and "700" before they are saved.
    dash->UpdateDim();
    {
        // The capture spans just the save, so its text must be that one trace and nothing else.
        tarvo::test::DebugTraceCapture traces;
        dash->WriteToChartFile();
        EXPECT_EQ(traces.Text(), "WriteToChartFile: " + path.string() + "\n");
    }
    // The temporary file used for writing must be gone once the save is done.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    auto back = Open();
    ASSERT_EQ(back->PaneNodes.size(), 4u);
    EXPECT_EQ(back->PaneNodes[0].WidthExp, "1200");
    EXPECT_EQ(back->ChartLayout().Width, 1200);
    EXPECT_EQ(back->ChartLayout().Height, 700);
    EXPECT_EQ(back->ChartLayout().ContentRect, (std::vector<float>{0, 0, 1200, 700}));
    EXPECT_EQ(back->ChartLayout().Origin, (std::vector<float>{5, 6}));
    EXPECT_EQ(back->ChartLayout().OriginScale, 1.5f);
    EXPECT_EQ(back->ChartLayout().ZoomPanMode, 2);
    EXPECT_EQ(back->PaneNodes[1].Name, "LeftPane_7");
    EXPECT_EQ(back->PaneNodes[1].Split, "y");
    EXPECT_EQ(back->PaneNodes[3].Type, "Text");
    EXPECT_EQ(back->PaneNodes[3].IconIndex, 14) << "codes come from the stored type name";
    EXPECT_TRUE(back->PaneNodes[3].Card);
    EXPECT_EQ(back->PaneNodes[3].Text, "Revenue");
    float zoom = 0;
    EXPECT_TRUE(back->PaneNodes[2].Stream.GetFloat("Zoom", zoom));
    EXPECT_EQ(zoom, 2.0f);
    EXPECT_EQ(back->DashData.BkgdMode, 1);
    EXPECT_EQ(back->DashData.LinkMap, dash->DashData.LinkMap);
    // One more than the highest number in the names: 7, 12 and 3 give 13, although the highest is
    // not in the last pane.
    EXPECT_EQ(back->NextPaneNumber, 13u);
    // 30% of the 1200 canvas is 360; the pane beside it fills the rest.
    EXPECT_NEAR(back->PaneNodes[1].W, 360, 1e-3) << "Init lays the panes out";
    EXPECT_EQ(back->PaneNodes[0].Children, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(back->Initialized);

    // A second Init resets and reads again.
    back->PaneNodes.emplace_back("Extra", "*", "*", "", 0);
    back->SelectedPane = 4;
    testing::internal::CaptureStdout();
    back->FullUpdate();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(back->PaneNodes.size(), 4u);
    EXPECT_EQ(back->SelectedPane, -1);
}

TEST_F(DashboardFile, ReadingThatLeavesNoPaneGivesTheRoot)
{
    // No file at the first Init: the 1600 by 900 canvas and the constructor's root.
    auto fresh = Open();
    ExpectRootOnly(*fresh);
    EXPECT_EQ(fresh->ChartLayout().Width, 1600);
    EXPECT_EQ(fresh->ChartLayout().Height, 900);
    EXPECT_EQ(fresh->PaneNodes[0].WidthExp, "1600");

    // No file after a reset.
    fresh->ChartLayout().Width = 800;
    testing::internal::CaptureStdout();
    fresh->Init();
    testing::internal::GetCapturedStdout();
    ExpectRootOnly(*fresh);
    EXPECT_EQ(fresh->PaneNodes[0].WidthExp, "1600");

    struct Case {
        const char* name;
        std::string bytes;
    };
    // A stream that reads well but holds a setting and no panes, unlike the bytes that cannot be
    // read at all.
    ByteStream noPanes;
    noPanes.AddInt32("BkgdMode", 2);
    DashboardData cyclic;
    // Panes 1 and 2 name each other as parent, so neither leads to the root.
    cyclic.Panes = Panes({-1, 2, 1});
    const Case cases[] = {
        {"no Panes record", dashtest::Bytes(noPanes)},
        {"unreadable bytes", "this is no dashboard file at all"},
        {"empty file", ""},
        {"panes that are no tree", dashtest::Bytes(cyclic.ToByteStream())},
    };
    for (const Case& c : cases) {
        tarvo::test::WriteFile(path, c.bytes);
        testing::internal::CaptureStdout();
        auto dash = Open();
        testing::internal::GetCapturedStdout();
        SCOPED_TRACE(c.name);
        ExpectRootOnly(*dash);
        // The root's name, "Dashboard", carries no number, so counting starts at 1.
        EXPECT_EQ(dash->NextPaneNumber, 1u);
        EXPECT_EQ(tarvo::test::ReadFile(path), c.bytes) << "reading never writes";
    }
}

TEST_F(DashboardFile, FileThatDoesNotReadIsKeptUntilTheDashboardChanges)
{
    // kept says whether the dashboard must hold off overwriting the file, and status is a part of
    // the message that goes with it.
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
        const char* status;
    };
    ByteStream noPanes;
    noPanes.AddInt32("BkgdMode", 2);
    DashboardData cyclic;
    cyclic.Panes = Panes({-1, 2, 1});
    const Case cases[] = {
        {"unreadable bytes", "this is no dashboard file at all", true, "could not be read"},
        {"panes that are no tree", dashtest::Bytes(cyclic.ToByteStream()), true, "do not fit together"},
        {"no Panes record", dashtest::Bytes(noPanes), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvo::test::WriteFile(path, c.bytes);
        testing::internal::CaptureStdout();
        auto dash = Open();
        EXPECT_EQ(dash->KeepUnreadFile, c.kept);
        EXPECT_NE(dash->StatusText.find(c.status), std::string::npos) << dash->StatusText;
        // A message and a kept file go together: there is never one without the other.
        EXPECT_EQ(dash->StatusText.empty(), !c.kept);
        // A save without a change (the project being saved) leaves it alone.
        EXPECT_TRUE(dash->WriteToChartFile());
        if (c.kept) {
            EXPECT_EQ(tarvo::test::ReadFile(path), c.bytes);
        }
        // The user's first change is written, through a temporary file.
        float x = 0, y = 0, w = 1600, h = 900;
        // The editor works on the same dashboard object. Splitting the root is a change, so it
        // must clear both the flag and the message, and only then does the next save replace the
        // bytes.
        CDR_Dashboard editor(&config, dash.get(), 0, x, y, w, h);
        editor.SplitPane(0, 4);
        EXPECT_FALSE(dash->KeepUnreadFile);
        EXPECT_TRUE(dash->StatusText.empty());
        EXPECT_TRUE(dash->WriteToChartFile());
        testing::internal::GetCapturedStdout();
        auto reopened = Open();
        // The root and the two halves of the split. Their names start at 1 because the earlier
        // read left only the root.
        ASSERT_EQ(reopened->PaneNodes.size(), 3u);
        EXPECT_EQ(reopened->PaneNodes[1].Name, "LeftPane_1");
        EXPECT_FALSE(reopened->KeepUnreadFile);
    }
}

TEST_F(DashboardFile, PaneCounterFollowsTheNumbersAfterTheLastUnderscore)
{
    struct Case {
        std::vector<std::string> names;
        uint32_t next;
    };
    // Only a whole number after the last underscore counts, or the whole name if it has none.
    // "x1", "3a" and nothing at all are skipped, which leaves 1. 4294967296 is 2^32 and does not
    // fit 32 bits, so "B_2" decides and gives 3. "A_1_5" counts as 5, not 1, and gives 6.
    const Case cases[] = {
        {{"Dashboard", "A_7", "B_12"}, 13},
        {{"Dashboard", "A_x1", "B_", "C_3a"}, 1},
        {{"Dashboard", "42"}, 43},
        {{"Dashboard", "A_4294967296", "B_2"}, 3},
        {{"Dashboard", "A_1_5", "B_2_x"}, 6},
    };
    for (const Case& c : cases) {
        DashboardData data;
        // The first name becomes the root and the others its direct children, so the tree is valid
        // and only the names matter.
        for (size_t i = 0; i < c.names.size(); ++i)
            data.Panes.emplace_back(c.names[i], "*", "*", "", i == 0 ? -1 : 0);
        WriteStream(data.ToByteStream());
        auto dash = Open();
        EXPECT_EQ(dash->NextPaneNumber, c.next) << c.names[1];
    }
}

TEST_F(DashboardFile, HostileStreamsNeverLoopOrLeaveABrokenTree)
{
    DashboardData data;
    // A sound tree: 1 and 2 under the root, 3 and 4 under 1, and 5 under 3. Its size texts below
    // are the hostile part, with huge, negative and non-numeric values.
    data.Panes = Panes({-1, 0, 0, 1, 1, 3});
    data.Panes[1].WidthExp = "1e38";
    data.Panes[2].WidthExp = "-1e30%";
    data.Panes[3].HeightExp = "nan";
    data.Panes[4].HeightExp = "3e38%";
    data.Panes[5].Type = "Widget";
    data.Panes[0].WidthExp = "99999999999";
    data.IncludeViewState = true;
    const std::string good = dashtest::Bytes(data.ToByteStream());

    std::vector<std::string> corpus{good};
    // About a hundred flipped bytes and as many cut-off files, spread over the whole file.
    const size_t stride = good.size() / 100 + 1;
    for (size_t i = 0; i < good.size(); i += stride) {
        std::string flipped = good;
        // Inverting all eight bits changes the byte whatever its value, so no entry repeats the
        // good file.
        flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
        corpus.push_back(flipped);
        corpus.push_back(good.substr(0, i));
    }
    // In order: a root that is its own parent, a child that is its own parent, two panes in a
    // loop, a parent past the end, a second root, a parent below -1 and the largest 32-bit index.
    for (std::vector<int32_t> parents : std::vector<std::vector<int32_t>>{
             {0}, {-1, 1}, {-1, 2, 1}, {-1, 5}, {-1, -1}, {-1, 0, -3}, {-1, 0, 2147483647}}) {
        DashboardData bad;
        bad.Panes = Panes(parents);
        corpus.push_back(dashtest::Bytes(bad.ToByteStream()));
    }

    for (size_t i = 0; i < corpus.size(); ++i) {
        tarvo::test::WriteFile(path, corpus[i]);
        testing::internal::CaptureStdout();
        auto dash = Open();
        dash->UpdateExplorer();
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(dash->PaneNodes.empty()) << i;
        ASSERT_EQ(dash->PaneNodes[0].Parent, -1) << i;
        // A parent always has a smaller index than its child, so a walk upwards lowers the index
        // at each step and must end. A loop of parents cannot meet this rule.
        for (size_t p = 1; p < dash->PaneNodes.size(); ++p)
            ASSERT_LT(dash->PaneNodes[p].Parent, static_cast<int32_t>(p)) << i;
        // More rows than panes would mean that some pane was listed twice.
        ASSERT_LE(dash->ExplorerList.size(), dash->PaneNodes.size()) << i;
        for (const CLO_Dashboard::BorderSegment& line : dash->BorderLines)
            ASSERT_FALSE(std::isnan(line.Start.x) || std::isnan(line.End.y)) << i;
    }
}

// Saves a slider whose position "12x" is no number, reads it, saves the read dashboard and reads
// once more, so the text has to survive a full pass through the widget.
TEST_F(DashboardFile, WidgetSettingsRoundTripAndBadValuesAreKept)
{
    {
        auto dash = Open();
        WidgetData data;
        data.SheetName = "Dash";
        data.Type = "Slider";
        data.Label = "Level";
        data.Grid = {{"1"}, {"12x"}, {"0"}, {"80"}};
        DPaneNode pane("Level_1", "*", "*", "", 0);
        ASSERT_TRUE(pane.SetType("Widget"));
        // The pane's stream is what the file stores, so the settings must be in it before the
        // save.
        pane.Stream = data.ToByteStream();
        pane.SyncCard();
        dash->PaneNodes.push_back(std::move(pane));
        dash->UpdateChildren();
        ASSERT_TRUE(dash->WriteToChartFile());
    }
    // The first dashboard ended with the block above, so everything checked from here on comes
    // from the file.
    auto dash = Open();
    ASSERT_EQ(dash->PaneNodes.size(), 2u);
    DPaneNode& pane = dash->PaneNodes[1];
    auto* card = dynamic_cast<WidgetCard*>(pane.Card.get());
    ASSERT_NE(card, nullptr) << "the widget card is made again when the file is read";
    EXPECT_EQ(card->Data.Grid, (std::vector<std::vector<std::string>>{{"1"}, {"12x"}, {"0"}, {"80"}}));
    ASSERT_EQ(card->Errors.size(), 1u) << "the unreadable position is reported";
    auto* slider = dynamic_cast<WidgetSlider*>(card->Widget.get());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->FilterMode, 1);
    // The unreadable second row leaves the position at 50, while the valid last row still sets its
    // value to 80: one bad entry does not discard the others.
    EXPECT_FLOAT_EQ(slider->Values[0], 50.0f);
    EXPECT_FLOAT_EQ(slider->Values[2], 80.0f);
    // Saved again, the text the widget could not read is still there.
    ASSERT_TRUE(dash->WriteToChartFile());
    auto again = Open();
    WidgetData stored;
    stored.FromByteStream(again->PaneNodes[1].Stream);
    EXPECT_EQ(stored.Grid[1][0], "12x");
}
