// The 3-D scatter chart drawer: the orbit camera, the chart transform, the
// hand-over of points and axis lines to the GPU chart renderer, and the frame
// split around its draws.
#include "charts/scatter/CDR_ScatterPlot3D.h"

#include <algorithm>
#include <cmath>

#include <glm/mat3x3.hpp>
#include <glm/geometric.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/user_AppDataIO.h"
#include "charts/scatter/CDR_ScatterPlot.h"
#include "charts/base/ChartPaneOverlay.h"
#include "charts/scatter/CLO_ScatterPlot3D.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "ui/context/DisplayStateData.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Rotations about the view's y and x axes, written by rows.
glm::mat3 RotationAboutY(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return glm::transpose(glm::mat3(c, 0, s, 0, 1, 0, -s, 0, c));
}

glm::mat3 RotationAboutX(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return glm::transpose(glm::mat3(1, 0, 0, 0, c, -s, 0, s, c));
}

// The perspective of every 3-D chart: a vertical field of 20 degrees, a fixed
// aspect of 1.33 (the image stretches with the pane) and the near plane at
// the eye, so every point in front of it gets depth 1.
glm::mat4 Scatter3DProjection()
{
    glm::mat4 p(0.0f);
    p[0][0] = 4.264122f;
    p[1][1] = 5.6712818f;
    p[2][2] = -1.0f;
    p[2][3] = -1.0f;
    return p;
}

// The reciprocal extent of one axis; an axis without extent (one point, or
// equal values) takes an extent of 1 around its value.
double ReciprocalExtent(double lo, double hi)
{
    const double extent = hi - lo;
    return extent > 0.0 && std::isfinite(extent) ? 1.0 / extent : 1.0;
}

} // namespace

CDR_ScatterPlot3D::CDR_ScatterPlot3D(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                                     float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_ScatterPlot3D";
    // A left drag turns the camera. The base would also take it to move the
    // chart area or the content box, which this chart does not draw from,
    // and would save the moved paddings into the chart file.
    NoExpando = true;
    Layout3D = layout ? dynamic_cast<CLO_ScatterPlot3D*>(layout->GetSelf()) : nullptr;
    // First half a turn about y, then a quarter turn about x: the data's x
    // runs along the view's +x, its y towards the eye and its z down.
    const glm::mat3 start = RotationAboutX(90.0f * kDegreesToRadians) * RotationAboutY(180.0f * kDegreesToRadians);
    ZDirection = start * ZDirection;
    YDirection = start * YDirection;
    AxisPoints.reserve(64);
}

CDR_ScatterPlot3D::~CDR_ScatterPlot3D() = default;

void CDR_ScatterPlot3D::Init() { CDR_Base::Init(); }

// ---- Camera and transform ----

void CDR_ScatterPlot3D::Orbit(glm::vec2 delta)
{
    const float yaw = 0.07f * delta.x * kDegreesToRadians;
    const float pitch = static_cast<float>(2.0 * static_cast<double>(delta.y) * 0.07) * kDegreesToRadians;
    const glm::mat3 turn = RotationAboutY(yaw) * RotationAboutX(-pitch);
    ZDirection = turn * ZDirection;
    YDirection = turn * YDirection;
}

glm::mat4 CDR_ScatterPlot3D::BoxTransform(const double box[6], glm::vec3 zDirection, glm::vec3 yDirection, float zoom)
{
    const glm::vec3 centre(static_cast<float>(box[0] + 0.5 * (box[1] - box[0])),
                           static_cast<float>(box[2] + 0.5 * (box[3] - box[2])),
                           static_cast<float>(box[4] + 0.5 * (box[5] - box[4])));
    const glm::vec3 scale(static_cast<float>(2.0 * ReciprocalExtent(box[0], box[1])),
                          static_cast<float>(ReciprocalExtent(box[2], box[3])),
                          static_cast<float>(ReciprocalExtent(box[4], box[5])));
    glm::mat4 view(glm::mat3(glm::cross(yDirection, zDirection), yDirection, zDirection));
    view[3] = glm::vec4(0.0f, 0.0f, zoom - 8.0f, 1.0f);
    glm::mat4 normalise(1.0f);
    normalise[0][0] = scale.x;
    normalise[1][1] = scale.y;
    normalise[2][2] = scale.z;
    normalise[3] = glm::vec4(-scale * centre, 1.0f);
    return Scatter3DProjection() * view * normalise;
}

glm::mat4 CDR_ScatterPlot3D::ComputeChartTransform()
{
    RenderArea.offset = {static_cast<int32_t>(PaneX), static_cast<int32_t>(PaneY)};
    RenderArea.extent = {static_cast<uint32_t>(std::max(0.0f, PaneW)), static_cast<uint32_t>(std::max(0.0f, PaneH))};
    // Any left-button drag in a frame that draws the chart turns it.
    if (UILib::UILibIS && UILib::MouseDown())
        Orbit(UILib::GetMouseDelta());
    if (!Layout3D || Layout3D->Series.empty())
        return glm::mat4(1.0f);
    const Series3D& first = Layout3D->Series.front();
    const double box[6] = {first.MinX, first.MaxX, first.MinY, first.MaxY, first.MinZ, first.MaxZ};
    return BoxTransform(box, ZDirection, YDirection, Zoom);
}

// ---- Uploads ----

uint64_t CDR_ScatterPlot3D::VisibleCount(size_t k, float progress, int32_t longest)
{
    if (progress >= 0.9999f)
        return k;
    const float reach = static_cast<float>(std::max(longest - 1, 0)) * std::max(progress, 0.0f);
    return std::min<uint64_t>(k, static_cast<uint64_t>(std::ceil(reach)));
}

void CDR_ScatterPlot3D::UploadScatterPlotData()
{
    Upload = UploadLists();
    if (!Layout3D)
        return;
    CLO_ScatterPlot3D& l = *Layout3D;
    const size_t n = std::min(l.Data.size(), l.Series.size());
    for (size_t i = 0; i < n; ++i) {
        const Series3D& s = l.Series[i];
        Upload.Xs.push_back(s.X.data());
        Upload.Ys.push_back(s.Y.data());
        Upload.Zs.push_back(s.Z.data());
        const size_t length = std::min({s.X.size(), s.Y.size(), s.Z.size()});
        Upload.Counts.push_back(VisibleCount(length, l.AnimProgress, l.MaxSeriesLength));
        Upload.MinY.push_back(s.MinY);
        Upload.MaxY.push_back(s.MaxY);
        Upload.AnyLine = Upload.AnyLine || l.Data[i].HasLine;
        Upload.AnyFill = Upload.AnyFill || l.Data[i].FillType != 0;
    }
    Upload.FillBaseY = l.Format.GridlineY.MinBound;
    if (AppCore::PMPTR)
        if (AppCore::VUI_PipelineBase* renderer = AppCore::PMPTR->layoutManager.GetVUIPipeline())
            renderer->ScatterPlot3DUpload(l.PaneID, Upload.Xs, Upload.Ys, Upload.Zs, Upload.Counts, Upload.MinY,
                                          Upload.MaxY, Upload.AnyLine, Upload.AnyFill, Upload.FillBaseY,
                                          l.SeriesVersion);
}

void CDR_ScatterPlot3D::LayoutPlotAxes()
{
    AxisPoints.clear();
    if (!Layout3D || Layout3D->Series.empty())
        return;
    const Series3D& b = Layout3D->Series.front();
    const glm::vec3 origin(float(b.MinX), float(b.MinY), float(b.MinZ));
    AxisPoints.push_back(origin);
    AxisPoints.emplace_back(float(b.MaxX), origin.y, origin.z);
    AxisPoints.push_back(origin);
    AxisPoints.emplace_back(origin.x, float(b.MaxY), origin.z);
    AxisPoints.push_back(origin);
    AxisPoints.emplace_back(origin.x, origin.y, float(b.MaxZ));
}

// ---- Frame ----

void CDR_ScatterPlot3D::DrawPane()
{
    if (!Layout3D)
        return;
    AppCore::PipelineManager* manager = AppCore::PMPTR;
    AppCore::TUI_PipelineBase* pipeline = manager ? manager->layoutManager.GetRenderer() : nullptr;
    AppCore::VUI_PipelineBase* renderer = manager ? manager->layoutManager.GetVUIPipeline() : nullptr;
    const bool gpu = !PreviewMode && pipeline && renderer && renderer->Ready() && UILib::UILibDS &&
                     ImGui::GetCurrentWindowRead();
    Layout3D->VUIDraw = gpu ? 1 : 0;
    DrawContentBB();
    if (!gpu) {
        DrawTitle();
        return;
    }
    FinishPane();
    pipeline->FlushImGui();
    const AppCore::VUI_FrameData frame = pipeline->ChartFrame();
    // The flushed UI has run before the chart touches the frame's command
    // buffer, fence or descriptor sets again, whether or not it draws.
    if (frame.Fence != VK_NULL_HANDLE)
        renderer->WaitForFence(frame.Fence);

    AppCore::VUI_Plot2DStyle style;
    for (const ScatterPlotData& d : Layout3D->Data)
        style.Series.push_back(CDR_ScatterPlot::SeriesStyleOf(d));
    const int paneId = Layout3D->PaneID;
    renderer->ScatterPlot3DInit(style, Zoom, paneId);
    const glm::mat4 transform = ComputeChartTransform();
    UploadScatterPlotData();

    const UILib::DisplayStateData& ds = *UILib::UILibDS;
    // UI units per framebuffer pixel.
    const glm::vec2 unitsPerPixel(ds.framebufferSize.x > 0 ? ds.displaySize.x / ds.framebufferSize.x : 1.0f,
                                  ds.framebufferSize.y > 0 ? ds.displaySize.y / ds.framebufferSize.y : 1.0f);
    AppCore::VUI_PipelineBase::ScissorsRect scissors;
    scissors.Set(ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH), unitsPerPixel);
    const VkRect2D viewport{{static_cast<int32_t>(float(RenderArea.offset.x) / unitsPerPixel.x),
                             static_cast<int32_t>(float(RenderArea.offset.y) / unitsPerPixel.y)},
                            {static_cast<uint32_t>(float(RenderArea.extent.width) / unitsPerPixel.x),
                             static_cast<uint32_t>(float(RenderArea.extent.height) / unitsPerPixel.y)}};
    const AppCore::CurrentFrameData& current = AppCore::PipelineManager::current_frame;
    AppCore::VUI_Plot2DTarget target;
    target.CommandBuffer = frame.CommandBuffer;
    target.Fence = frame.Fence;
    target.Signal = frame.Signal;
    target.Framebuffer = current.resources ? current.resources->framebuffer.get() : VK_NULL_HANDLE;
    target.Extent = {static_cast<uint32_t>(std::max(0.0f, ds.framebufferSize.x)),
                     static_cast<uint32_t>(std::max(0.0f, ds.framebufferSize.y))};
    target.DisplaySize = ds.displaySize;
    // Without series there is no data box: nothing is drawn.
    if (!Layout3D->Series.empty() && target.Framebuffer != VK_NULL_HANDLE && viewport.extent.width > 0 &&
        viewport.extent.height > 0) {
        renderer->ScatterPlot3DDraw(paneId, transform, scissors, viewport, target);
        LayoutPlotAxes();
        renderer->ScatterPlotAxesAsLinesUpload(paneId, AxisPoints);
        renderer->ScatterPlotAxesAsLinesDraw(paneId, transform, scissors, viewport, target);
        ++GpuDraws;
    }
    StartPane();
    DrawTitle();
}

void CDR_ScatterPlot3D::FinishPane() { OverlayWindowName = ChartPaneOverlay::EndPaneFrame(); }

void CDR_ScatterPlot3D::StartPane()
{
    ChartPaneOverlay::BeginOverlay(OverlayWindowName, ImVec2(PaneX, PaneY), ImVec2(PaneW, PaneH));
}
