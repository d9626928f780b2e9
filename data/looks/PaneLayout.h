// A dashboard's pane tree laid out from its size texts into rectangles, over
// the panes' records alone, and the room each pane gives its content, so
// that whatever draws a dashboard (the program's pane, the data server's
// page) places the panes and what they show alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PaneLayout {

// A pane as the layout reads it and what it writes back.
struct Pane {
    // "*", a number of pixels or a number followed by "%"; a text of none of
    // these fills, as "*" does.
    std::string widthExp, heightExp;
    // "x" places the children side by side, anything else stacks them.
    std::string split;
    int32_t parent = -1;
    // Ascending indices of the child panes (LinkChildren).
    std::vector<int32_t> children;
    // Read for the pane the layout starts at, written for the panes below it.
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    // Written: a percentage size along the parent's split as a fraction, -1 for none.
    double perc = -1.0;
    // Written: the depth below the start pane, counted from its depth.
    int32_t level = 0;
};

// An edge between two panes.
struct Segment {
    float x0, y0, x1, y1;
};

// A rectangle: its left top corner and its size.
struct Box {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// The room a pane's content is laid out in: the pane less its padding (pad,
// a share of the pane's smaller side, 0.45 of which goes on each side; none
// for a pad that is not positive), and without stretch the content's own
// size (contentW by contentH) scaled alike both ways to fit that, centred.
// The padding takes at most half the smaller side; a content size that is
// not a positive number keeps the padded box.
Box InnerRoom(Box pane, float pad, bool stretch, float contentW, float contentH);

// Rebuilds every pane's children from the parents; parents out of range own none.
void LinkChildren(std::vector<Pane>& panes);

// Lays out the panes below `start`, parent before children: along the
// parent's split, fixed sizes first (shrunk together when they pass the
// parent's length, and then nothing else gets room), then percentages of the
// rest, then the fill panes share what is left (without fill panes the
// percentages are weights). Appends the edges of every visited pane but the
// first of the list that are not on its parent's edges; a pane whose parent
// is out of range gives all four. A deep tree or a parent loop in the
// records neither exhausts the stack nor hangs it.
void LayOut(std::vector<Pane>& panes, int start, int depth, std::vector<Segment>& borders);

} // namespace PaneLayout
