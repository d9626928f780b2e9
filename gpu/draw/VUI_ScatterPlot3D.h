// What the chart renderer keeps for a three-dimensional scatter chart: the
// per-pane record with its persistently mapped point, line-quad and fill
// buffers (the point buffer also carries the axis lines between the series
// draw and the axes draw), and the vertex layouts it writes.
#pragma once

#include "gpu/draw/VUI_ScatterPlot2D.h"

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace AppCore {

// Float32 values per vertex: a point (x, y, z); a line-quad vertex (segment
// end x, y, z, then the side (dy, -dx) and the segment's z step, all three
// negated on the far side); a fill vertex (x, y, 0).
inline constexpr uint32_t kScatter3DPointFloats = 3;
inline constexpr uint32_t kScatter3DLineFloats = 6;
inline constexpr uint32_t kScatter3DFillFloats = 3;

// The renderer's record of one 3-D chart pane.
struct VUI_ChartScatterPlot3DData {
    float Scale = 0.0f;
    VUI_Plot2DStyle Style;
    std::vector<uint32_t> VertexCounts;
    std::vector<double> MinY;
    std::vector<double> MaxY;
    // What the buffers were last written from: the points' version (0: none
    // named, written every time) and the options of that upload.
    uint64_t PointsVersion = 0;
    bool AnyLine = false;
    bool AnyFill = false;
    double FillBaseY = 0.0;
    // The axis points last written into AxisBuffer.
    std::vector<glm::vec3> AxisPoints;
    uint32_t AxisPointCount = 0;
    VUI_MappedBuffer VertexBuffer;
    VUI_MappedBuffer AxisBuffer;
    VUI_MappedBuffer WidelineBuffer;
    VUI_MappedBuffer FillBuffer;
    uint32_t BuffersMade = 0;
};

} // namespace AppCore
