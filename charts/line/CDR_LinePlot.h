// The drawer of a line chart: the plot with its grid, axes and editable axis
// titles, and per series its line, solid or gradient fill, markers, data
// labels and the marker and label at the tip of the line. A "Dynamic Reveal"
// chart is drawn up to its reveal position, its axes following the tick and
// bound key frames of the layout, which the key-frame editor shows and edits
// on the pane.
#pragma once

#include "data/looks/PolylineThinner.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/line/CLO_LinePlot.h"

class CDR_LinePlot : public virtual CDR_Base {
public:
    CDR_LinePlot(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                 float& height);
    ~CDR_LinePlot() override;

    void DrawPane() override;
    void DrawLinePlot();
    // The "Edit Animation" button, and the key-frame editor while it is on.
    void DrawEditOptions();
    // The key-frame panel, tracks, bound lines and handles; mouseInPane says
    // whether the pane takes the mouse this frame.
    void DrawKeyFrameOptions(bool mouseInPane);
    // Applies the verdict a key-frame page left in SaveState.
    void SaveAO();
    // Commits and closes an open key-frame page.
    void CloseAO();

    // Where the drawing of a series stops: the last point index drawn and
    // how far the tip has glided from the point before it (0 .. 1).
    struct RevealTip {
        int64_t Last = -1;
        float Glide = 1.0f;
    };
    // n values of a chart whose longest series has count points, at reveal
    // fraction r; smooth glides the tip between points.
    static RevealTip TipAt(int64_t n, int64_t count, float r, bool smooth);

    // Thins a polyline to the first, lowest, highest and last point of each
    // run of points inside one pixel column; the drawn line looks the same.
    static void ReducePolyline(std::vector<glm::vec2>& points);
    // ReducePolyline as the points come, into out: a line of a million
    // points keeps a few a pixel column, never a list of them all.
    using PolylineThinner = ::PolylineThinner<glm::vec2>;

    // The plot's ranges and scales of this frame.
    struct Ranges {
        double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
        double XScale = 0, YScale = 0;
        // Spans the scales divide by were not positive: nothing is placed.
        bool Flat = false;
    };
    Ranges CurrentRanges() const;
    // The global position of a data point.
    glm::vec2 PointAt(double x, double y, const Ranges& ranges) const;

    CLO_LinePlot* LineLayout = nullptr;
    ImRect PlotBB = EmptyBox();
    ImRect PlotBBGlobal = EmptyBox();
    ImRect DataBB = EmptyBox();
    ImRect DataBBGlobal = EmptyBox();
    int32_t EditKeyFrames = 0;
    int32_t DragTickX = -1;
    int32_t DragTickY = -1;
    int32_t DragBoundUpper = -1;
    int32_t DragBoundLower = -1;
    int32_t HoverBoundUpper = -1;
    int32_t HoverBoundLower = -1;
    int32_t EditTickX = -1;
    int32_t EditTickY = -1;
    int32_t EditBoundUpper = -1;
    int32_t EditBoundLower = -1;
    ImRect KeyFrameBox = EmptyBox();
    UILib::UITransformBBData KeyFrameBoxState;
    TickDisplayData EditTicks;
    std::vector<double> EditBounds{0.0, 0.0};
    unsigned long EditFrame = 0;
    // 0 nothing, 1 store the working copy at EditFrame, other values remove the frame.
    int32_t SaveState = 0;
    bool KeyFocus = false;
    std::vector<glm::vec2> LinePoints;
    // The part of a run drawn as one line, kept between frames like LinePoints.
    std::vector<glm::vec2> StrokePoints;
    LabelTextInputData XTitleLabel;
    LabelTextInputData YTitleLabel;

private:
    void DrawAxes(const Ranges& ranges);
    void DrawAxisTitles();
    void DrawSeries(size_t index, const Ranges& ranges);
    void DrawMarker(const MarkerOptions& marker, glm::vec2 p, float size, const LineOptions& line, bool dot);
    // A measured label beside a point of the given marker size: 1 right,
    // 2 left, 3 above, 4 below.
    void PlaceLabel(const DataLabelsData& label, glm::vec2 p, float markerSize, int position, float shift,
                    const std::vector<float>& align);
    DataLabelsData Label;

    // ---- Key-frame editor ----
    // The time of a track position and back, over the shown part 0 .. r.
    float TrackX(double t) const;
    double TrackTime(float x) const;
    // Picks the nearest handle under the mouse; true when this one won.
    bool PickHandle(const ImRect& box, glm::vec2 mouse, float& best);
    void TransformStep(const ImRect& bounds, bool mouseInPane);
    void DrawTrack(KeyFrameMgr<TickDisplayData>& manager, int32_t& active, int32_t& selected, float y,
                   const ImRect& track, bool xTrack, bool mouseInPane, glm::vec2 mouse);
    void DrawBoundLines(glm::vec2 mouse);
    void DrawBoundHandles(bool mouseInPane, glm::vec2 mouse);
    // The screen position of a bound value at a key time, and the value at a height.
    glm::vec2 BoundPoint(double t, double value) const;
    double BoundValueAt(float y) const;
    void ClearActive();
    // While the key-frame editor is shown, narrows the plot so that the
    // panel above it, its row labels on the left and the exit button all
    // stay inside the pane.
    void MakeRoomForKeyEditor();
    double EditRevealPos = 1.0;
    double EditYMin = 0.0;
    double EditYMax = 1.0;
};

// The major and minor division of a timeline width pixels wide over span frames.
std::pair<double, double> GetTimelineDivs(float width, double span);
