// The pane tree's layout over plain records: sizes "*", pixels and
// percentages along either split, nesting, the edges between panes, and
// records that do not form a tree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/looks/PaneLayout.h"

namespace {

using PaneLayout::Pane;
using PaneLayout::Segment;

// A pane of the given sizes and split under the given parent.
Pane Child(const std::string& width, const std::string& height, const std::string& split, int32_t parent)
{
    Pane pane;
    pane.widthExp = width;
    pane.heightExp = height;
    pane.split = split;
    pane.parent = parent;
    return pane;
}

// A root of the given size split as asked, with one child per size text.
std::vector<Pane> Children(const std::string& split, const std::vector<std::string>& sizes, double w = 1000,
                           double h = 600)
{
    std::vector<Pane> panes(1);
    panes[0].split = split;
    panes[0].w = w;
    panes[0].h = h;
    for (const std::string& size : sizes) {
        Pane pane;
        (split == "x" ? pane.widthExp : pane.heightExp) = size;
        (split == "x" ? pane.heightExp : pane.widthExp) = "*";
        pane.parent = 0;
        panes.push_back(pane);
    }
    PaneLayout::LinkChildren(panes);
    return panes;
}

} // namespace

TEST(PaneLayout, ChildrenShareTheParentAlongItsSplit)
{
    struct Case {
        const char* name;
        std::string split;
        std::vector<std::string> sizes;
        std::vector<double> lengths;
    };
    const double kPerc = 0.009999999776482582; // 1% as a 32-bit float
    const Case cases[] = {
        {"fills share alike", "x", {"*", "*", "*", "*"}, {250, 250, 250, 250}},
        {"pixels are kept", "x", {"100", "300", "600"}, {100, 300, 600}},
        {"pixels, then fills share the rest", "x", {"100", "*", "*"}, {100, 450, 450}},
        {"a percentage of what pixels leave", "x", {"200", "50%", "*"}, {200, 800 * 50 * kPerc, 800 * (1 - 50 * kPerc)}},
        {"percentages without fills are weights", "x", {"10%", "30%"}, {250, 750}},
        {"pixels past the length shrink, the rest get none", "x", {"800", "1200", "*", "5%"}, {400, 600, 0, 0}},
        {"decimals and signs", "x", {"+250.5", "1e2", "*"}, {250.5, 100, 649.5}},
        {"a text of no form fills", "x", {"wide", "", "%", "400"}, {200, 200, 200, 400}},
        {"stacked along y", "y", {"100", "*", "25%"}, {100, 500 * (1 - 25 * kPerc), 500 * 25 * kPerc}},
        {"any split but x stacks", "z", {"*", "*", "*"}, {200, 200, 200}},
    };
    for (const Case& c : cases) {
        std::vector<Pane> panes = Children(c.split, c.sizes);
        std::vector<Segment> borders;
        PaneLayout::LayOut(panes, 0, 1, borders);
        const bool alongX = c.split == "x";
        double cursor = 0;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const Pane& pane = panes[i + 1];
            const double length = alongX ? pane.w : pane.h;
            EXPECT_NEAR(length, c.lengths[i], 1e-3) << c.name << " #" << i;
            EXPECT_NEAR(alongX ? pane.x : pane.y, cursor, 1e-3) << c.name << " #" << i;
            EXPECT_EQ(alongX ? pane.y : pane.x, 0) << c.name << " #" << i;
            EXPECT_EQ(alongX ? pane.h : pane.w, alongX ? 600 : 1000) << c.name << " #" << i;
            EXPECT_EQ(pane.level, 1) << c.name;
            cursor += length;
        }
    }
}

TEST(PaneLayout, NestedPanesStartInsideTheirParentAndCountTheirLevel)
{
    // root (stacked): a 100-pixel header, then a body split along x into a
    // 30% side and a fill that holds two stacked halves.
    std::vector<Pane> panes(6);
    panes[0].w = 1200;
    panes[0].h = 700;
    panes[1] = Child("*", "100", "", 0);
    panes[2] = Child("*", "*", "x", 0);
    panes[3] = Child("30%", "*", "", 2);
    panes[4] = Child("*", "*", "", 2);
    panes[5] = Child("*", "50%", "", 4);
    panes.push_back(Child("*", "50%", "", 4));
    PaneLayout::LinkChildren(panes);
    EXPECT_EQ(panes[0].children, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(panes[4].children, (std::vector<int32_t>{5, 6}));

    std::vector<Segment> borders;
    PaneLayout::LayOut(panes, 0, 1, borders);
    const double side = 1200 * 30 * 0.009999999776482582;
    struct Box {
        int pane;
        double x, y, w, h;
        int level;
    };
    const Box boxes[] = {
        {1, 0, 0, 1200, 100, 1},           {2, 0, 100, 1200, 600, 1},
        {3, 0, 100, side, 600, 2},         {4, side, 100, 1200 - side, 600, 2},
        {5, side, 100, 1200 - side, 300, 3}, {6, side, 400, 1200 - side, 300, 3},
    };
    for (const Box& b : boxes) {
        const Pane& p = panes[b.pane];
        EXPECT_NEAR(p.x, b.x, 1e-3) << b.pane;
        EXPECT_NEAR(p.y, b.y, 1e-3) << b.pane;
        EXPECT_NEAR(p.w, b.w, 1e-3) << b.pane;
        EXPECT_NEAR(p.h, b.h, 1e-3) << b.pane;
        EXPECT_EQ(p.level, b.level) << b.pane;
    }
    EXPECT_NEAR(panes[3].perc, 0.3, 1e-6);
    EXPECT_EQ(panes[1].perc, -1.0);
}

TEST(PaneLayout, EdgesBetweenPanesOnceAndNotOnTheParents)
{
    std::vector<Pane> halves = Children("x", {"*", "*"});
    std::vector<Segment> borders;
    PaneLayout::LayOut(halves, 0, 1, borders);
    // Each half gives the inner edge; the outer ones are the root's.
    ASSERT_EQ(borders.size(), 2u);
    for (const Segment& s : borders) {
        EXPECT_EQ(s.x0, 500);
        EXPECT_EQ(s.x1, 500);
        EXPECT_EQ(s.y0, 0);
        EXPECT_EQ(s.y1, 600);
    }

    // Laid out from a pane whose parent is gone, it gives all four edges.
    std::vector<Pane> orphan = Children("x", {"*"});
    orphan[1].parent = 9;
    orphan[1].w = 40;
    orphan[1].h = 30;
    borders.clear();
    PaneLayout::LayOut(orphan, 1, 2, borders);
    ASSERT_EQ(borders.size(), 4u);
    EXPECT_EQ(borders[1].x0, 40);
    EXPECT_EQ(borders[3].y0, 30);
}

TEST(PaneLayout, RecordsThatAreNoTreeEndTheLayout)
{
    // A parent loop (1 -> 2 -> 1) under the root, children lists made by hand.
    std::vector<Pane> panes = Children("x", {"*"});
    panes.push_back(Child("*", "*", "", 1));
    panes[1].parent = 2;
    panes[1].children = {2};
    panes[2].children = {1};
    panes[0].children = {1};
    std::vector<Segment> borders;
    PaneLayout::LayOut(panes, 0, 1, borders);
    EXPECT_LE(borders.size(), 4u * panes.size());

    // Parents out of range own nothing; a start out of range lays out nothing.
    std::vector<Pane> stray(2);
    stray[1].parent = 5;
    PaneLayout::LinkChildren(stray);
    EXPECT_TRUE(stray[0].children.empty());
    borders.clear();
    PaneLayout::LayOut(stray, 3, 1, borders);
    PaneLayout::LayOut(stray, -1, 1, borders);
    std::vector<Pane> none;
    PaneLayout::LayOut(none, 0, 1, borders);
    EXPECT_TRUE(borders.empty());
}

// The room a pane leaves its content: the padding (0.45 of the pad's share
// of the smaller side on each side), and with stretch off the content's own
// shape fitted into that and centred.
TEST(PaneLayoutTest, InnerRoomTakesThePaddingAndTheContentsOwnShape)
{
    using PaneLayout::Box;
    struct Case {
        const char* name;
        Box pane;
        float pad;
        bool stretch;
        float contentW, contentH;
        Box room;
    };
    const Case cases[] = {
        {"no padding, stretched: the whole pane", {10, 20, 400, 300}, 0.0f, true, 800, 400, {10, 20, 400, 300}},
        {"padding off the smaller side", {10, 20, 400, 300}, 0.2f, true, 800, 400, {37, 47, 346, 246}},
        {"a negative padding is none", {0, 0, 400, 300}, -0.5f, true, 800, 400, {0, 0, 400, 300}},
        {"wider content: as wide as the room, centred down", {10, 20, 400, 300}, 0.2f, false, 800, 400,
         {37, 83.5f, 346, 173}},
        {"taller content: as high as the room, centred across", {0, 0, 400, 300}, 0.0f, false, 100, 200,
         {125, 0, 150, 300}},
        {"no content size: the padded room", {0, 0, 400, 300}, 0.2f, false, 0, 400, {27, 27, 346, 246}},
        {"a content size past any number: the padded room", {0, 0, 400, 300}, 0.2f, false, INFINITY, 400,
         {27, 27, 346, 246}},
        {"a padding past half the smaller side: no height, at the middle", {0, 0, 400, 300}, 5.0f, true, 800, 400,
         {150, 150, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Box room = PaneLayout::InnerRoom(c.pane, c.pad, c.stretch, c.contentW, c.contentH);
        EXPECT_NEAR(room.x, c.room.x, 1e-3);
        EXPECT_NEAR(room.y, c.room.y, 1e-3);
        EXPECT_NEAR(room.w, c.room.w, 1e-3);
        EXPECT_NEAR(room.h, c.room.h, 1e-3);
    }
    // A NaN padding is none.
    const Box nan = PaneLayout::InnerRoom({0, 0, 400, 300}, std::nanf(""), true, 1, 1);
    EXPECT_EQ(nan.w, 400.0f);
}
