// The drawer of a map chart sheet: it closes the pane's Dear ImGui frame,
// uploads the layers that changed to the chart renderer, has the renderer
// draw every layer clipped to the pane, and opens a fresh frame with an
// overlay window for the legend and the camera-view frame. A dashboard's
// anti-aliased preview is drawn into an image of its own instead, which the
// dashboard's UI shows. It also maps the map's data plane to the pane and back.
#pragma once

#include "charts/base/CDR_Base.h"
#include "charts/geo/CLO_Geo2D.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace AppCore {
class TUI_PipelineBase;
class VUI_PipelineBase;
struct VUI_Geo2DStyle;
}

class CDR_Geo2D : public virtual CDR_Base {
public:
    CDR_Geo2D(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
              float& height);
    ~CDR_Geo2D() override = default;

    void GetDataToContentScaleAndShift(float& scaleX, float& scaleY, float& shiftX, float& shiftY) override;
    void DrawPane() override;
    bool KeyEvent(int key) override;

    // Data plane to window units; recomputes the data-to-content mapping.
    glm::mat4 ComputeChartTransform();
    // Uploads the layers the layout marked; nothing when nothing changed.
    void UpdateGpuData(AppCore::VUI_PipelineBase& renderer);
    glm::dvec2 GlobalToCoord(glm::vec2 point, bool flipY) const;
    // {x0, y0, x1, y1}; with flipY the rectangle is ordered in the data plane.
    std::vector<double> GlobalToCoord(const ImRect& rect, bool flipY) const;
    // The empty box for fewer than four numbers.
    ImRect CoordToGlobal(const std::vector<double>& rect, bool flipY) const;
    void StartPane();
    void FinishPane();
    // Draws the map into its own image and shows that with the UI; false
    // when it cannot, and nothing was shown.
    bool DrawPreviewImage(AppCore::TUI_PipelineBase& pipeline, AppCore::VUI_PipelineBase& renderer,
                          const ImRect& content);
    AppCore::VUI_Geo2DStyle MapStyle() const;
    // Where the map is drawn: the pane within the content box (and the
    // dashboard pane of a preview).
    ImRect MapClip(const ImRect& content) const;
    // What is drawn over the map: its frame, camera views, legend and inspect tool.
    void DrawOverMap(bool antiAliasing);
    // Fills the pane with the selected camera view (with force, view 0 when none is selected).
    void FrameCamView(bool force);
    // While the views are shown: the selected view's frame, moved and sized
    // with the mouse, a new rectangle drawn by a left drag, and the
    // coordinate read-out by the mouse.
    void DrawCamView();
    // The "Inspect" button and, while it is on, the shapes under the mouse
    // with their feature names and the read-out.
    void DrawInspect();
    // "Loading..." over the map while a layer's file is read on a worker;
    // the map is drawn as it stood until the layer is handed over.
    void DrawLoading();
    // "( x, y )" of the camera read-out: the data point, or its longitude
    // and latitude under a projection, two decimals each.
    static std::string CamReadOut(const GeoProjection& projection, glm::dvec2 point);
    // The inspect read-out: "Lon/Lat: (..)\nProjected: (..)" under a projection.
    static std::string InspectReadOut(const GeoProjection& projection, glm::dvec2 point);
    // The inspect button, in global units.
    ImRect InspectButton() const;
    // The map's global range is a usable, non-empty box.
    bool HasDataRange() const;
    // The pane's rectangle, in preview mode the parent pane's.
    ImRect PaneRect() const;

    CLO_Geo2D* GeoLayout = nullptr;
    double DataRangeX = 0.0, DataRangeY = 0.0;
    bool TransformReady = false;
    ImRect FitBox = EmptyBox();
    ImRect FitBoxGlobal = EmptyBox();
    double DataScaleX = 0.0, DataScaleY = 0.0;
    double DataMinX = 0.0, DataMinY = 0.0, DataMaxX = 0.0, DataMaxY = 0.0;
    ImRect PaneBoxGlobal = EmptyBox();
    bool DrawingCamBox = false;
    ImRect CamBox = EmptyBox();
    UILib::UITransformBBData CamBoxTransform;
    std::vector<double> CamBoxBackup;
    bool InspectMode = false;
    std::string OverlayWindowName;
    // Frames whose map went to the renderer; for tests and the frame log.
    uint64_t GpuDraws = 0;
};
