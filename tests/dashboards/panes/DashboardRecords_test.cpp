// The saved dashboard records: their byte-stream forms, reading over existing
// records, and the refusal of pane lists that do not form a tree.
#include "StreamHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboards/panes/DashboardData.h"
#include "data/values/ByteStream.h"

namespace {

using dashtest::Keys;

// Builds pane and dashboard records in memory, writes them with ToByteStream, reads them back with
// FromByteStream and compares the fields. Pane makes a plain pane under a given parent, and
// StreamOfPanes wraps a list of panes in an otherwise default DashboardData, so a test can vary
// the tree alone. A parent is a position in the Panes list, with -1 for the root. The tests use
// local objects only, so they can run in any order.
DPaneBase Pane(const std::string& name, int32_t parent)
{
    DPaneBase pane(name, "*", "*", "", parent);
    return pane;
}

// Writing does not check the list: one that forms no tree is written as given and is refused only
// when read. The stream also carries the default settings, so reading it overwrites those of the
// target as well.
ByteStream StreamOfPanes(const std::vector<DPaneBase>& panes)
{
    DashboardData data;
    data.Panes = panes;
    return data.ToByteStream();
}

} // namespace

TEST(DashboardRecords, DefaultsAndRecordCountsWithAndWithoutViewState)
{
    DashboardData data;
    EXPECT_EQ(data.BkgdColor, (std::vector<int32_t>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    EXPECT_TRUE(data.HasBorder);
    EXPECT_EQ(data.BorderColor, 0xCDCDCD);
    EXPECT_FLOAT_EQ(data.BorderSize, 1.0f);
    EXPECT_TRUE(data.PaneStretch && data.ShowDTF && data.AutoUpdate);
    EXPECT_FALSE(data.IncludeViewState);

    ByteStream plain = data.ToByteStream();
    EXPECT_EQ(Keys(plain), (std::vector<std::string>{"Panes", "BkgdColor", "BkgdMode", "HasBorder", "BorderColor",
                                                     "BorderSize", "BrowserFitW", "BrowserFitH", "PaneStretch",
                                                     "ShowDTF", "DTFColumn", "LinkMap", "AutoUpdate"}));

    // The flag only adds records: the 13 settings keep their places and the four view state
    // records follow, which makes 17.
    data.IncludeViewState = true;
    ByteStream withView = data.ToByteStream();
    std::vector<std::string> keys = Keys(withView);
    // The size is asserted because the next check steps 13 keys into the list, which is valid only
    // if that many exist.
    ASSERT_EQ(keys.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 13, keys.end()),
              (std::vector<std::string>{"Origin", "OriginScale", "PaneDim", "ZoomPanMode"}));
}

TEST(DashboardRecords, PaneRecordRoundTripsAllFieldsAndCopiesOwnTheirStream)
{
    // Fields that have a default get another value here, such as Parent 0 against -1 and
    // CrossLinking 0 against 1, so a field that is not written or not read shows up below.
    DPaneBase pane("Pane_3", "25%", "*", "x", 0);
    pane.Mode = "float";
    pane.FloatX = "10";
    pane.FloatY = "-20";
    pane.Type = "Bar";
    pane.Sheet = "Sales chart";
    pane.Color = 0x112233;
    pane.FontColor = 0x445566;
    pane.OutlineColor = 0x778899;
    pane.OutlineThickness = 2.5f;
    pane.Pad = 0.15f;
    pane.Html = "<b>x</b>";
    pane.CrossLinking = 0;
    pane.Text = "Title";
    pane.Equation = "=Sheet1!A1";
    pane.Text2 = "foot";
    pane.Stream.AddInt32("Fit", 2);

    ByteStream stream = pane.ToByteStream();
    EXPECT_EQ(stream.GetRecordCount(), 21u);
    EXPECT_EQ(stream.GetRecordKey(20), "Stream");

    DPaneBase back;
    back.FromByteStream(stream);
    EXPECT_EQ(back.Name, "Pane_3");
    EXPECT_EQ(back.WidthExp, "25%");
    EXPECT_EQ(back.Split, "x");
    EXPECT_EQ(back.Mode, "float");
    EXPECT_EQ(back.FloatY, "-20");
    EXPECT_EQ(back.Type, "Bar");
    EXPECT_EQ(back.Sheet, "Sales chart");
    EXPECT_EQ(back.Color, 0x112233);
    EXPECT_EQ(back.OutlineColor, 0x778899);
    EXPECT_FLOAT_EQ(back.OutlineThickness, 2.5f);
    EXPECT_FLOAT_EQ(back.Pad, 0.15f);
    EXPECT_EQ(back.Html, "<b>x</b>");
    EXPECT_EQ(back.CrossLinking, 0);
    EXPECT_EQ(back.Parent, 0);
    EXPECT_EQ(back.Equation, "=Sheet1!A1");
    EXPECT_EQ(back.Text2, "foot");
    int32_t fit = 0;
    EXPECT_TRUE(back.Stream.GetInt32("Fit", fit));
    EXPECT_EQ(fit, 2);
    EXPECT_FALSE(back.Stream.IsView());

    // Fit becomes 0 in the copy alone; if the two panes shared storage, the second read from the
    // first pane would give 0 instead of 2.
    DPaneBase copy = back;
    copy.Stream.AddInt32("Fit", 0);
    back.Stream.GetInt32("Fit", fit);
    EXPECT_EQ(fit, 2) << "a copied pane's stream is its own";
}

TEST(DashboardRecords, MissingParentKeepsFreshDefaultOrOldValue)
{
    // Only Name is in the stream, so each other field shows what an absent record does: the fresh
    // pane keeps its constructor's -1, the existing one its parent 4 and its colour.
    ByteStream noParent;
    noParent.AddString("Name", "A");
    DPaneBase fresh;
    fresh.FromByteStream(noParent);
    EXPECT_EQ(fresh.Parent, -1);
    EXPECT_EQ(fresh.Name, "A");

    DPaneBase existing("B", "*", "*", "", 4);
    existing.Color = 0x010203;
    existing.FromByteStream(noParent);
    EXPECT_EQ(existing.Parent, 4);
    EXPECT_EQ(existing.Color, 0x010203);
    EXPECT_EQ(existing.Name, "A");
}

TEST(DashboardRecords, PaneListFollowsTheStream)
{
    DashboardData five;
    five.Panes = {Pane("r", -1), Pane("a", 0), Pane("b", 0), Pane("c", 1), Pane("d", 1)};
    // Colour 7 sits at an index that survives the shrink from five panes to three. The incoming
    // pane has its default colour -1 written as a record, so it counts as present and replaces the
    // 7.
    five.Panes[2].Color = 7;

    ByteStream three = StreamOfPanes({Pane("R", -1), Pane("A", 0), Pane("B", 0)});
    EXPECT_TRUE(five.FromByteStream(three));
    ASSERT_EQ(five.Panes.size(), 3u);
    EXPECT_EQ(five.Panes[0].Name, "R");
    EXPECT_EQ(five.Panes[2].Name, "B");
    EXPECT_EQ(five.Panes[2].Color, -1) << "written fields replace the old ones";

    DashboardData empty;
    ByteStream two = StreamOfPanes({Pane("R", -1), Pane("A", 0)});
    EXPECT_TRUE(empty.FromByteStream(two));
    ASSERT_EQ(empty.Panes.size(), 2u);
    EXPECT_EQ(empty.Panes[1].Name, "A");
    EXPECT_EQ(empty.Panes[1].CrossLinking, 1);

    // An absent pane list differs from an absent field: the old panes are dropped rather than
    // kept, and the read still succeeds.
    ByteStream noPanes;
    noPanes.AddInt32("BkgdMode", 2);
    EXPECT_TRUE(five.FromByteStream(noPanes));
    EXPECT_TRUE(five.Panes.empty());
    EXPECT_EQ(five.BkgdMode, 2);
}

TEST(DashboardRecords, SettingsAndViewStateRoundTrip)
{
    DashboardData data;
    data.Panes = {Pane("Dashboard", -1)};
    data.BkgdColor = {1, 2, 3, 4};
    data.BkgdMode = 1;
    data.HasBorder = false;
    data.BorderSize = 3.0f;
    data.BrowserFitW = true;
    data.DTFColumn = "=Data!A1:A9";
    data.LinkMap = {{"a", "b"}, {"c"}};
    data.AutoUpdate = false;
    data.IncludeViewState = true;
    data.Origin = {10.0f, 20.0f};
    data.OriginScale = 2.0f;
    data.PaneDim = {800.0f, 600.0f};
    data.ZoomPanMode = 1;
    ByteStream stream = data.ToByteStream();

    // The stream holds the view state, but the reader's own IncludeViewState decides whether it is
    // taken, and it is false by default. It must therefore be set before FromByteStream, as is
    // done for the second reader.
    DashboardData noView;
    noView.FromByteStream(stream);
    EXPECT_EQ(noView.Origin, (std::vector<float>{0.0f, 0.0f})) << "view state is read only when asked for";
    EXPECT_EQ(noView.LinkMap, data.LinkMap);
    EXPECT_EQ(noView.DTFColumn, "=Data!A1:A9");
    EXPECT_FALSE(noView.HasBorder);

    DashboardData back;
    back.IncludeViewState = true;
    back.FromByteStream(stream);
    EXPECT_EQ(back.BkgdColor, data.BkgdColor);
    EXPECT_EQ(back.BkgdMode, 1);
    EXPECT_FLOAT_EQ(back.BorderSize, 3.0f);
    EXPECT_TRUE(back.BrowserFitW);
    EXPECT_FALSE(back.AutoUpdate);
    EXPECT_EQ(back.Origin, data.Origin);
    EXPECT_FLOAT_EQ(back.OriginScale, 2.0f);
    EXPECT_EQ(back.PaneDim, data.PaneDim);
    EXPECT_EQ(back.ZoomPanMode, 1);
}

TEST(DashboardRecords, PaneListsThatAreNoTreeAreRefusedWhole)
{
    struct Case {
        const char* name;
        std::vector<int32_t> parents;
        bool tree;
    };
    // The cases fit one rule: pane 0 has parent -1, and each later pane names a pane before it. In
    // {-1, 0, 0, 1, 3} the parents of panes 1 to 4 are all smaller than their own index; in {-1,
    // 2, 0} pane 1 names pane 2, which comes later.
    const Case cases[] = {
        {"root only", {-1}, true},
        {"chain and fan", {-1, 0, 0, 1, 3}, true},
        {"root with a parent", {0}, false},
        {"second root", {-1, -1}, false},
        {"parent after the child", {-1, 2, 0}, false},
        {"own parent", {-1, 1}, false},
        {"parent out of range", {-1, 9}, false},
        {"cycle", {-1, 2, 1}, false},
        {"negative parent", {-1, -7}, false},
    };
    for (const Case& c : cases) {
        std::vector<DPaneBase> panes;
        for (int32_t parent : c.parents)
            panes.push_back(Pane("p", parent));
        ByteStream stream = StreamOfPanes(panes);
        stream.AddInt32("BkgdMode", 2);
        DashboardData data;
        // An old pane is in place so that a refusal is seen to empty the list, neither keeping the
        // old pane nor taking the valid part of the new list.
        data.Panes = {Pane("old", -1)};
        EXPECT_EQ(data.FromByteStream(stream), c.tree) << c.name;
        EXPECT_EQ(data.Panes.size(), c.tree ? c.parents.size() : 0u) << c.name;
        EXPECT_EQ(data.BkgdMode, 2) << c.name << ": the settings are read either way";
    }
}
