// The drawer of a three-dimensional scatter chart. An orbit camera (turned by
// dragging with the left button, moved nearer by the zoom) looks at the data
// box of the first series; the points of every series and three axis lines go
// to the GPU chart renderer, which draws them after the pane's UI frame is
// flushed; a second UI window then takes the title. A preview shows only the
// title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vulkan/vulkan.h>

#include "charts/base/CDR_Base.h"

class CLO_ScatterPlot3D;

class CDR_ScatterPlot3D : public virtual CDR_Base {
public:
    CDR_ScatterPlot3D(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                      float& height);
    ~CDR_ScatterPlot3D() override;

    void Init() override;
    void DrawPane() override;

    // Applies this frame's orbit (while the left button is down), refreshes
    // the render area and returns data space to clip space. Without series
    // there is no data box: the identity, and nothing is read.
    glm::mat4 ComputeChartTransform();
    // Turns the camera by a mouse motion of delta pixels (y down).
    void Orbit(glm::vec2 delta);
    // The transform of a data box (x0, x1, y0, y1, z0, z1) seen by the camera
    // at zoom.
    static glm::mat4 BoxTransform(const double box[6], glm::vec3 zDirection, glm::vec3 yDirection, float zoom);
    // Hands every series' points to the renderer (the lists are kept in Upload),
    // named by the layout's version: points already on the GPU stay there.
    void UploadScatterPlotData();
    // The three axis lines of the data box, from its minimum corner.
    void LayoutPlotAxes();
    // Points of a series of k values shown at progress of a chart whose
    // longest series has longest values.
    static uint64_t VisibleCount(size_t k, float progress, int32_t longest);

    // What the last upload handed to the renderer (also without one).
    struct UploadLists {
        std::vector<const double*> Xs, Ys, Zs;
        std::vector<uint64_t> Counts;
        std::vector<double> MinY, MaxY;
        bool AnyLine = false;
        bool AnyFill = false;
        double FillBaseY = 0.0;
    };

    CLO_ScatterPlot3D* Layout3D = nullptr;
    VkRect2D RenderArea{{0, 0}, {0, 0}};
    glm::vec3 ZDirection{0.0f, 0.0f, -1.0f};
    glm::vec3 YDirection{0.0f, 1.0f, 0.0f};
    std::vector<glm::vec3> AxisPoints;
    UploadLists Upload;
    // Frames drawn by the GPU renderer.
    uint64_t GpuDraws = 0;

private:
    void FinishPane();
    void StartPane();
    std::string OverlayWindowName;
};
