// The layout of a canvas chart sheet: a free-hand sketch pad. It holds only
// the strokes, in memory; nothing is read from or written to the chart file.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "charts/base/CLO_Base.h"

class CLO_Canvas : public virtual CLO_Base {
public:
    CLO_Canvas(Blocks::ChartSConfig* config, int paneId);
    ~CLO_Canvas() override;

    void Init() override;
    // The base's reset; the strokes stay.
    void Reset() override;
    CLO_Canvas* GetSelf() override { return this; }
    bool WriteToChartFile() override { return true; }

    // Each stroke's points in content units, in drawing order.
    std::vector<std::vector<glm::vec2>> Strokes;
    // One colour per point: the segment from point j to j + 1 takes colour j.
    std::vector<std::vector<int>> StrokeColors;
    // Window-local mouse position of the current stroke's last point.
    glm::vec2 LastPoint{0.0f, 0.0f};
};
