// The map drawer: the data-to-pane mapping, the split of the pane's Dear
// ImGui frame around the chart renderer's map draw, the overlay window, and
// framing a saved camera view.
#include "charts/geo/CDR_Geo2D.h"

#include "app/c_PipelineManager.h"
#include "app/TUI_PaneBase.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/user_AppDataIO.h"
#include "charts/geo/Geo2DModel.h"
#include "core/basics/StringLib.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "ui/context/DisplayStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UITransformBox.h"
#include "ui/context/UIValueText.h"

#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kMapFrameKey = 80; // P

// The pixels of clip (UI units) and the current frame a map is drawn into;
// false when there is nothing to draw into.
bool MapFrameTarget(const ImRect& clip, AppCore::VUI_PipelineBase::ScissorsRect& scissors,
                    AppCore::VUI_Geo2DTarget& target, glm::vec2& unitsPerPixel)
{
    // UILibDS must be set; DrawPane tests it before it comes here. A display 1280 units wide on a
    // framebuffer of 2560 pixels gives 0.5 units per pixel, and a framebuffer without extent falls
    // back to 1 instead of dividing by zero.
    const UILib::DisplayStateData& ds = *UILib::UILibDS;
    unitsPerPixel = {ds.framebufferSize.x > 0 ? ds.displaySize.x / ds.framebufferSize.x : 1.0f,
                     ds.framebufferSize.y > 0 ? ds.displaySize.y / ds.framebufferSize.y : 1.0f};
    // An empty clip never reaches Set, so the width and height tested below are then the ones the
    // caller passed in.
    if (clip.Max.x > clip.Min.x && clip.Max.y > clip.Min.y)
        scissors.Set(clip, unitsPerPixel);
    const AppCore::CurrentFrameData& current = AppCore::PipelineManager::current_frame;
    // The index test guards the read of ImageViews below. On false, target is left as the caller
    // made it.
    if (scissors.Width <= 0 || scissors.Height <= 0 || !current.resources || !current.swapChain ||
        current.imageIndex >= current.swapChain->ImageViews.size())
        return false;
    target.Framebuffer = current.resources->framebuffer.get();
    target.ImageView = current.swapChain->ImageViews[current.imageIndex];
    target.Format = current.swapChain->Format;
    target.ImageExtent = current.swapChain->Extent;
    // The smaller of the two extents is taken, so that drawing stays inside both. Negative sizes
    // are raised to 0 first, because casting a negative float to an unsigned integer is undefined.
    target.FramebufferSize = {
        std::min(current.swapChain->Extent.width, static_cast<uint32_t>(std::max(0.0f, ds.framebufferSize.x))),
        std::min(current.swapChain->Extent.height, static_cast<uint32_t>(std::max(0.0f, ds.framebufferSize.y)))};
    target.DisplaySize = ds.displaySize;
    return true;
}

} // namespace

CDR_Geo2D::CDR_Geo2D(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                     float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_Geo2D";
    // A layout of another kind leaves GeoLayout null, and DrawPane then draws nothing.
    GeoLayout = layout ? dynamic_cast<CLO_Geo2D*>(layout->GetSelf()) : nullptr;
    HelpActions.push_back("Camera View");
    HelpInputs.push_back("P Key");
}

// ---- Data plane and pane ----------------------------------------------------------

bool CDR_Geo2D::HasDataRange() const
{
    if (!Layout)
        return false;
    // A range of zero width or height, such as that of a single point, and one that is NaN or
    // infinite all count as no range, since the mapping divides by both lengths.
    const double w = Layout->GlobalMax[0] - Layout->GlobalMin[0];
    const double h = Layout->GlobalMax[1] - Layout->GlobalMin[1];
    return std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0;
}

void CDR_Geo2D::GetDataToContentScaleAndShift(float& scaleX, float& scaleY, float& shiftX, float& shiftY)
{
    // Without a layout the four outputs keep the values the caller gave them.
    if (!Layout)
        return;
    DataMinX = Layout->GlobalMin[0];
    DataMinY = Layout->GlobalMin[1];
    DataMaxX = Layout->GlobalMax[0];
    DataMaxY = Layout->GlobalMax[1];
    DataRangeX = DataMaxX - DataMinX;
    DataRangeY = DataMaxY - DataMinY;
    FitBox = UILib::UIGetUniformFitBB(ChartArea, static_cast<float>(DataRangeX), static_cast<float>(DataRangeY));
    // This only says that the mapping fields have been filled. A range of zero still leaves scales
    // that are not finite, so FrameCamView asks HasDataRange as well.
    TransformReady = true;
    DataScaleX = static_cast<double>(FitBox.GetWidth()) / DataRangeX;
    DataScaleY = static_cast<double>(FitBox.GetHeight()) / DataRangeY;
    // For x from 10 to 60 in a fit box 500 wide that starts at 20, the scale is 10 and the shift
    // 20 - 100 = -80, so 10 lands on 20 and 60 on 520.
    scaleX = static_cast<float>(DataScaleX);
    // Data y grows upwards and content y downwards, hence the minus. For y from 0 to 40 in a box
    // 400 high that starts at 30, the scale is -10 and the shift 430: 40 lands on 30, the top
    // edge, and 0 on 430.
    scaleY = static_cast<float>(-DataScaleY);
    shiftX = static_cast<float>(FitBox.Min.x - DataMinX * DataScaleX);
    shiftY = static_cast<float>(FitBox.Min.y + DataMaxY * DataScaleY);
}

ImRect CDR_Geo2D::PaneRect() const
{
    // In a preview the rectangle is that of the parent pane, stored as x, y, width and height,
    // because PaneX to PaneH then place the chart in content space.
    if (PreviewMode)
        return ImRect(ParentPane[0], ParentPane[1], ParentPane[0] + ParentPane[2], ParentPane[1] + ParentPane[3]);
    return ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH);
}

glm::mat4 CDR_Geo2D::ComputeChartTransform()
{
    // Each glm call multiplies on the right, so a vertex meets the steps in reverse: data to
    // content, content to pane, then the pane's corner. As a side effect the call refreshes FitBox
    // and the data scales, which GlobalToCoord and CoordToGlobal read, so it has to run before
    // them.
    const ImRect pane = PaneRect();
    glm::mat4 m(1.0f);
    m = glm::translate(m, glm::vec3(pane.Min.x, pane.Min.y, 0.0f));
    float sx = 1.0f, sy = 1.0f, tx = 0.0f, ty = 0.0f;
    GetContentToPaneScaleAndShift(sx, sy, tx, ty);
    m = glm::translate(m, glm::vec3(tx, ty, 0.0f));
    m = glm::scale(m, glm::vec3(sx, sy, 1.0f));
    GetDataToContentScaleAndShift(sx, sy, tx, ty);
    m = glm::translate(m, glm::vec3(tx, ty, 0.0f));
    m = glm::scale(m, glm::vec3(sx, sy, 1.0f));
    return m;
}

glm::dvec2 CDR_Geo2D::GlobalToCoord(glm::vec2 point, bool flipY) const
{
    const glm::dvec2 c(GlobalToContentSpace(point));
    const double x = ContentToXSpace(c.x, FitBox.Min.x, DataScaleX, DataMinX);
    // Flipped, y is counted down from DataMaxY at the top of the fit box, which matches how the
    // map is drawn. Unflipped, the top edge stands for DataMinY.
    const double y = flipY ? ContentToYSpace(c.y, FitBox.Min.y, DataScaleY, DataMaxY)
                           : ContentToXSpace(c.y, FitBox.Min.y, DataScaleY, DataMinY);
    return {x, y};
}

std::vector<double> CDR_Geo2D::GlobalToCoord(const ImRect& rect, bool flipY) const
{
    const ImRect c = GlobalToContentSpace(rect);
    auto x = [&](float v) { return ContentToXSpace(v, FitBox.Min.x, DataScaleX, DataMinX); };
    if (flipY) {
        auto y = [&](float v) { return ContentToYSpace(v, FitBox.Min.y, DataScaleY, DataMaxY); };
        // The result is ordered least x, least y, greatest x, greatest y. The bottom edge of the
        // box has the larger content y but the smaller data y, so c.Max.y supplies the second
        // number.
        return {x(c.Min.x), y(c.Max.y), x(c.Max.x), y(c.Min.y)};
    }
    auto y = [&](float v) { return ContentToXSpace(v, FitBox.Min.y, DataScaleY, DataMinY); };
    return {x(c.Min.x), y(c.Min.y), x(c.Max.x), y(c.Max.y)};
}

ImRect CDR_Geo2D::CoordToGlobal(const std::vector<double>& rect, bool flipY) const
{
    // A rectangle with fewer than four numbers, such as a camera view not yet drawn, gives the
    // empty box.
    if (rect.size() < 4)
        return EmptyBox();
    auto x = [&](double v) { return static_cast<float>(XToContentSpace(v, FitBox.Min.x, DataScaleX, DataMinX)); };
    ImRect c;
    if (flipY) {
        auto y = [&](double v) { return static_cast<float>(YToContentSpace(v, FitBox.Min.y, DataScaleY, DataMaxY)); };
        // The reverse of the flipped GlobalToCoord: the greatest data y, rect[3], becomes the top
        // edge.
        c = ImRect(x(rect[0]), y(rect[3]), x(rect[2]), y(rect[1]));
    } else {
        auto y = [&](double v) { return static_cast<float>(XToContentSpace(v, FitBox.Min.y, DataScaleY, DataMinY)); };
        c = ImRect(x(rect[0]), y(rect[1]), x(rect[2]), y(rect[3]));
    }
    return ContentToGlobalSpace(c);
}

// ---- Uploads --------------------------------------------------------------------------

namespace {

// One kind of layer: all of them, or each dirty one until the renderer
// refuses one, which then has all of them uploaded instead.
template <class Layer, class UploadOne, class UploadAll>
void UploadDirtyLayers(bool all, const std::vector<int>& dirty, const std::vector<Layer>& layers, UploadOne one,
                       UploadAll every)
{
    if (all) {
        every();
        return;
    }
    for (int index : dirty) {
        // An index outside the layers is handled like a refusal. Uploading everything also covers
        // the dirty layers still waiting, so the loop ends there: with 1 and 3 dirty and 3
        // refused, layer 1 goes up alone and then all go up together.
        const bool known = index >= 0 && static_cast<size_t>(index) < layers.size();
        if (!known || !one(index, layers[static_cast<size_t>(index)])) {
            every();
            return;
        }
    }
}

} // namespace

void CDR_Geo2D::UpdateGpuData(AppCore::VUI_PipelineBase& renderer)
{
    if (!GeoLayout || !GeoLayout->IsDataDirty())
        return;
    const int map = GeoLayout->MapID;
    // The levels of detail follow the geometry about to go up, so that no
    // pan or zoom needs an upload; they are built on a worker, and the layer
    // goes up again once they are handed over.
    const size_t layers = GeoLayout->Models.size();
    if (GeoLayout->AllShapesDirty())
        for (size_t i = 0; i < layers; ++i)
            GeoLayout->PrepareDetailLevels(static_cast<int>(i));
    else
        for (int index : GeoLayout->GetDirtyShapes())
            GeoLayout->PrepareDetailLevels(index);
    // Shapes and coordinates keep separate dirty lists, so a change to one kind does not send the
    // other again.
    UploadDirtyLayers(
        GeoLayout->AllShapesDirty(), GeoLayout->GetDirtyShapes(), GeoLayout->Models,
        [&](int i, const AppCore::Geo2DModel& model) { return renderer.Geo2DUploadShapeLayer(map, i, model); },
        [&] { renderer.Geo2DUploadAllShapeLayers(map, GeoLayout->Models); });
    UploadDirtyLayers(
        GeoLayout->AllCoordsDirty(), GeoLayout->GetDirtyCoords(), GeoLayout->CoordSets,
        [&](int i, const AppCore::Geo2DCoordSet& set) { return renderer.Geo2DUploadCoordLayer(map, i, set); },
        [&] { renderer.Geo2DUploadAllCoordLayers(map, GeoLayout->CoordSets); });
    // The marks are cleared last, since both uploads above read them. Until new data arrives,
    // further calls return at the top.
    GeoLayout->ClearDataDirty();
}

// ---- One frame -----------------------------------------------------------------------

void CDR_Geo2D::DrawPane()
{
    if (!GeoLayout)
        return;
    if (PreviewMode) {
        // A preview always shows the first camera view and is framed anew on each draw.
        // FrameCamView returns early without a mapping, so the transform is computed once
        // beforehand, and MapClip relies on the PaneBoxGlobal set here.
        GeoLayout->SelectedCamView = 0;
        PaneBoxGlobal = ContentToGlobalSpace(ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH));
        if (!TransformReady)
            ComputeChartTransform();
        FrameCamView(true);
    }
    AppCore::PipelineManager* manager = AppCore::PMPTR;
    AppCore::TUI_PipelineBase* pipeline = manager ? manager->layoutManager.GetRenderer() : nullptr;
    AppCore::VUI_PipelineBase* renderer = manager ? manager->layoutManager.GetVUIPipeline() : nullptr;
    const bool antiAliasing = !GeoLayout->GeoData.empty() && GeoLayout->GeoData.front().ShapeAttributes.AntiAliasing;
    // Without the chart renderer the map is not drawn; the frame is not split.
    const bool gpu = pipeline && renderer && renderer->Ready() && UILib::UILibDS && ImGui::GetCurrentWindowRead();
    // A renderer drawing with anti-aliasing clears the pane itself and would wipe out a background
    // drawn now; in that case DrawOverMap adds the frame afterwards.
    if (!antiAliasing || !gpu)
        DrawContentBB();
    if (!gpu) {
        DrawCamView();
        DrawLegend();
        DrawInspect();
        DrawLoading();
        return;
    }
    const ImRect content = ContentToGlobalSpace(ContentBB);
    // A dashboard's preview is drawn into an image of its own, drawn again
    // only when the map changes, and shown with the dashboard's UI: the
    // frame is not split for it.
    if (PreviewMode && antiAliasing && DrawPreviewImage(*pipeline, *renderer, content)) {
        DrawOverMap(antiAliasing);
        return;
    }

    // The split has a fixed order: end the pane's ImGui frame, flush it, wait, draw the map, then
    // open a second frame. What the UI has drawn so far lies under the map, and what follows lies
    // over it.
    FinishPane();
    pipeline->FlushImGui();
    const AppCore::VUI_FrameData frame = pipeline->ChartFrame();
    // The flushed UI is done before anything touches the frame's command
    // buffer or fence again, whether or not the map is drawn.
    if (frame.Fence != VK_NULL_HANDLE)
        renderer->WaitForFence(frame.Fence);

    renderer->Geo2DInit(Zoom, GeoLayout->MapID);
    const glm::mat4 transform = ComputeChartTransform();
    UpdateGpuData(*renderer);

    AppCore::VUI_PipelineBase::ScissorsRect scissors;
    AppCore::VUI_Geo2DTarget target;
    glm::vec2 unitsPerPixel(1.0f);
    // An empty or degenerate data range has no mapping to draw with.
    if (HasDataRange() && MapFrameTarget(MapClip(content), scissors, target, unitsPerPixel)) {
        target.CommandBuffer = frame.CommandBuffer;
        target.Fence = frame.Fence;
        target.Signal = frame.Signal;
        const AppCore::VUI_Geo2DStyle style = MapStyle();
        // The attributes are brought up to date before ShapeAttrs is handed to the draw below.
        GeoLayout->SyncShapeAttributes();
        if (target.Framebuffer != VK_NULL_HANDLE) {
            renderer->Geo2DDraw(GeoLayout->MapID, transform, scissors, Layout->AnimProgress, GeoLayout->ShapeAttrs,
                                GeoLayout->CoordAttrs, style, target);
            ++GpuDraws;
        }
    }

    // This runs even when no map was drawn: FinishPane has ended the frame, and the overlays below
    // need an open frame and window.
    StartPane();
    DrawOverMap(antiAliasing);
}

void CDR_Geo2D::DrawOverMap(bool antiAliasing)
{
    // An anti-aliased map cleared its pane to the background: only the frame is drawn.
    if (antiAliasing) {
        LayoutOptions& options = Layout->Details.Layout;
        const bool fill = options.HasBkgdFill;
        // The fill is switched off in the layout's own options only while the box is drawn. It has
        // to be back before DrawCamView, which may save the chart with these options.
        options.HasBkgdFill = false;
        DrawContentBB();
        options.HasBkgdFill = fill;
    }
    // Drawing order is stacking order, so the loading tag ends up on top of the legend and the
    // inspect outlines.
    DrawCamView();
    DrawLegend();
    DrawInspect();
    DrawLoading();
}

bool CDR_Geo2D::DrawPreviewImage(AppCore::TUI_PipelineBase& pipeline, AppCore::VUI_PipelineBase& renderer,
                                 const ImRect& content)
{
    // Nothing here ends the ImGui frame, so on any false DrawPane can still split it and draw the
    // map that way. The upload is not repeated then, because UpdateGpuData has cleared the dirty
    // marks.
    renderer.Geo2DInit(Zoom, GeoLayout->MapID);
    const glm::mat4 transform = ComputeChartTransform();
    UpdateGpuData(renderer);
    AppCore::VUI_PipelineBase::ScissorsRect scissors;
    AppCore::VUI_Geo2DTarget target;
    glm::vec2 unitsPerPixel(1.0f);
    if (!HasDataRange() || !MapFrameTarget(MapClip(content), scissors, target, unitsPerPixel))
        return false;
    // The frame's commands are opened only once there is a range to map and a target to draw into.
    target.CommandBuffer = pipeline.OpenFrameCommands();
    if (target.CommandBuffer == VK_NULL_HANDLE)
        return false;
    GeoLayout->SyncShapeAttributes();
    AppCore::VUI_PipelineBase::Geo2DImage image;
    if (!renderer.Geo2DDrawToImage(GeoLayout->MapID, transform, scissors, Layout->AnimProgress, GeoLayout->ShapeAttrs,
                                   GeoLayout->CoordAttrs, MapStyle(), target, image))
        return false;
    const int index = pipeline.ChartImage(image.Owner);
    if (index < 0)
        return false;
    // The image's place is in pixels and the UI draws in units: with 0.5 units per pixel, an image
    // at x 200 and 600 wide is shown from 100 to 400.
    const ImRect shown(static_cast<float>(image.X) * unitsPerPixel.x, static_cast<float>(image.Y) * unitsPerPixel.y,
                       static_cast<float>(image.X + static_cast<int32_t>(image.Width)) * unitsPerPixel.x,
                       static_cast<float>(image.Y + static_cast<int32_t>(image.Height)) * unitsPerPixel.y);
    UILib::UIImage(shown, index, ImRect(0.0f, 0.0f, 1.0f, 1.0f));
    ++GpuDraws;
    return true;
}

ImRect CDR_Geo2D::MapClip(const ImRect& content) const
{
    ImRect clip = PaneRect();
    // A previewed map must stay inside its own box as well as inside the parent pane, so that it
    // does not cover its neighbours.
    if (PreviewMode)
        clip.ClipWith(PaneBoxGlobal);
    clip.ClipWith(content);
    return clip;
}

AppCore::VUI_Geo2DStyle CDR_Geo2D::MapStyle() const
{
    AppCore::VUI_Geo2DStyle style;
    const ChartBase& details = Layout->Details;
    // At most four theme colours are passed on; with a shorter theme the remaining entries keep
    // the style's initial values.
    for (size_t i = 0; i < 4 && i < details.ColorTheme.size(); ++i)
        style.ThemeColors[i] = details.ColorTheme[i];
    style.HasBkgdFill = details.Layout.HasBkgdFill;
    style.BkgdColor = details.Layout.BkgdFill.Color;
    style.BkgdAlpha = details.Layout.BkgdFill.Alpha;
    return style;
}

void CDR_Geo2D::FinishPane()
{
    // The name has to be taken before End, after which another window is the current one.
    // StartPane builds the overlay's name from it.
    OverlayWindowName = ImGui::GetCurrentWindow()->Name;
    // The window, six style variables and two colours are still open at this point. ImGui expects
    // balanced stacks at the end of a frame, so these counts must change together with the pushes
    // of the pane style.
    ImGui::End();
    ImGui::PopStyleVar(6);
    ImGui::PopStyleColor(2);
    ImGui::EndFrame();
}

void CDR_Geo2D::StartPane()
{
    ImGui::NewFrame();
    // ImGui drops an active item that no one submits during a frame. Keeping it alive here lets a
    // drag begun in the first frame last through this second one.
    ImGui::KeepAliveID(ImGui::GetActiveID());
    // The pane host's style, with a transparent window over the map.
    AppCore::TUI_PaneBase::PushPaneStyle(0.0f);
    const ImRect pane = PaneRect();
    // Position and size apply to the next Begin only, so they are set before it and put the
    // overlay exactly over the pane.
    ImGui::SetNextWindowPos(pane.Min);
    ImGui::SetNextWindowSize(ImVec2(pane.GetWidth(), pane.GetHeight()));
    // The suffix makes this a window apart from the pane's own. FinishPane fetches the name afresh
    // each frame, so suffixes do not pile up. The window stays open on return, to take the overlay
    // drawing.
    OverlayWindowName += "_O";
    ImGui::Begin(OverlayWindowName.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar);
    ImGui::SetWindowFocus();
}

bool CDR_Geo2D::KeyEvent(int key)
{
    if (key != kMapFrameKey)
        return false;
    // The key counts as handled even when there is no view to frame.
    FrameCamView(true);
    return true;
}

// ---- Camera views ----------------------------------------------------------------------

void CDR_Geo2D::FrameCamView(bool force)
{
    if (!GeoLayout || GeoLayout->GeoData.empty())
        return;
    int& selected = GeoLayout->SelectedCamView;
    // A forced call without a selection picks the first view. An unforced one does nothing unless
    // the views are shown and one is selected.
    if (force && selected < 0)
        selected = 0;
    if (!force && (!GeoLayout->ShowCamViews || selected < 0))
        return;
    const std::vector<std::vector<double>>& views = GeoLayout->GeoData.front().ViewRects;
    // A view that is missing or lacks some of its four numbers cannot be framed, and zoom and
    // origin stay as they are.
    if (selected < 0 || static_cast<size_t>(selected) >= views.size() || views[static_cast<size_t>(selected)].size() < 4)
        return;
    if (!TransformReady || !HasDataRange() || !ImGui::GetCurrentContext() || !ImGui::GetCurrentWindowRead())
        return;
    // CamBox is held in content space for the sums below and goes back to window space near the
    // end, once the new zoom and origin are in place.
    CamBox = GlobalToContentSpace(CoordToGlobal(views[static_cast<size_t>(selected)], true));
    const float cw = CamBox.GetWidth(), ch = CamBox.GetHeight();
    const ImRect shown = ContentToPaneSpace(CamBox);
    const float pw = shown.GetWidth(), ph = shown.GetHeight();
    float w = PaneW, h = PaneH;
    if (PreviewMode) {
        // A preview's pane size is in content units, while pw and ph already include the zoom, so
        // it is scaled to match them.
        w *= Zoom;
        h *= Zoom;
    }
    // Written as a negated test, so that a NaN among the sizes is turned away together with zero
    // and negative ones.
    if (!(cw > 0.0f && ch > 0.0f && pw > 0.0f && ph > 0.0f && w > 0.0f && h > 0.0f))
        return;
    float zoom = Zoom, dx = 0.0f, dy = 0.0f;
    // The side that fills the pane first sets the zoom, and the other is centred. In a pane of 800
    // by 400, a view 100 by 100 in content units at zoom 2 measures 200 by 200. The height
    // decides: the zoom becomes 400 / 200 * 2 = 4 and dx is (2 * 100 - 100) / 2 = 50 content
    // units, or 200 pixels on either side.
    if (w / h >= pw / ph) {
        zoom = (h / ph) * Zoom;
        dx = ((w / h) * ch - cw) * 0.5f;
    } else {
        zoom = (w / pw) * Zoom;
        dy = (cw / (w / h) - ch) * 0.5f;
    }
    // The shift takes the view's corner to the pane's corner plus the centring gap, in content
    // units, and is then scaled by the new zoom. With dx 50 and a corner at 30, the origin's x is
    // 20 * 4 = 80.
    glm::vec2 origin = glm::vec2(dx - CamBox.Min.x, dy - CamBox.Min.y) * zoom;
    if (PreviewMode)
        origin += Origin;
    Zoom = zoom;
    Origin = origin;
    CamBox = ContentToGlobalSpace(CamBox);
    ContentBBChanged = true;
    ZoomPanMode = 4;
    // Framing a preview must not replace the pan and zoom stored for the chart itself.
    if (!PreviewMode)
        SavePanAndZoom();
}

namespace {

constexpr int kCamFrameColor = 0x1FBCC1;
constexpr const char* kLoadingText = "Loading...";

// A black text in a box at corner, sized to the text, on a light back when asked.
void DrawTag(glm::vec2 corner, const std::string& text, bool back)
{
    const glm::vec2 dim = UILib::UIGetTextDim(text, Blocks::BaseFont());
    const ImRect box(corner.x, corner.y, corner.x + dim.x, corner.y + dim.y);
    if (back)
        UILib::UIDrawAlphaBB(box, 0xFFFFFF, 0.8f);
    UILib::UIAddTextWithFontBB(box, text, 0x000000, Blocks::BaseFont(), {0.0f, back ? 0.5f : 0.0f});
}

} // namespace

std::string CDR_Geo2D::CamReadOut(const GeoProjection& projection, glm::dvec2 point)
{
    double u = point.x, v = point.y;
    // An unprojected point is printed from its doubles; only a projected one is converted, to
    // degrees.
    if (projection.Projects()) {
        const glm::vec2 degrees = projection.ReadOut(point);
        u = degrees.x;
        v = degrees.y;
    }
    return "( " + SLib::STR_FromNum(u, 2) + ", " + SLib::STR_FromNum(v, 2) + " )";
}

std::string CDR_Geo2D::InspectReadOut(const GeoProjection& projection, glm::dvec2 point)
{
    const std::string projected =
        UILib::VecToString(glm::vec2(static_cast<float>(point.x), static_cast<float>(point.y)));
    // A projected map gives two lines, the degrees and the plane coordinates; any other gives just
    // the coordinates.
    if (!projection.Projects())
        return projected;
    return "Lon/Lat: " + UILib::VecToString(projection.ReadOut(point)) + "\nProjected: " + projected;
}

void CDR_Geo2D::DrawCamView()
{
    // The selected view can be moved and resized by its box, or replaced by dragging out a new
    // one. The view's numbers, in data coordinates, are what is kept; CamBox is their image in
    // window space.
    if (!GeoLayout || !GeoLayout->ShowCamViews || GeoLayout->GeoData.empty() || !TransformReady)
        return;
    const glm::vec2 m = UILib::GetGlobalMousePos();
    const glm::dvec2 c = GlobalToCoord(m, true);
    const int selected = GeoLayout->SelectedCamView;
    std::vector<std::vector<double>>& views = GeoLayout->GeoData.front().ViewRects;
    // A reference, so the marks set below land in the layout and outlast this call.
    bool& changed = GeoLayout->CamViewsChanged;
    if (selected >= 0 && static_cast<size_t>(selected) < views.size()) {
        std::vector<double>& view = views[static_cast<size_t>(selected)];
        // Taken before the view is altered below, so it tells whether the view was complete when
        // the call began.
        const bool framed = view.size() == 4;
        auto dashed = [&](float thickness) { UILib::UIDashRect(UILib::BBToLocal(CamBox), kCamFrameColor, thickness); };
        auto writeBack = [&] {
            const glm::dvec2 p = GlobalToCoord(glm::vec2(CamBox.Min.x, CamBox.Min.y), true);
            const glm::dvec2 q = GlobalToCoord(glm::vec2(CamBox.Max.x, CamBox.Max.y), true);
            // The box's Min corner is top left on screen and so has the greatest data y. Taking y
            // from the opposite corners puts the least values first.
            view = {p.x, q.y, q.x, p.y};
            changed = true;
        };
        bool done = false;
        // While a new box is being dragged out, CamBox holds its corners and must not be
        // recomputed. Otherwise it is derived from the view on every draw, so it follows pan and
        // zoom.
        if (!DrawingCamBox && framed) {
            CamBox = CoordToGlobal(view, true);
            UILib::CollateBB(CamBox);
            const bool locked = !MouseValid || MouseClaimed;
            UILib::UITransformBB(CamBox, CamBoxTransform, ContentToGlobalSpace(ContentBB), locked, false, false);
            if (!MouseClaimed)
                if (Blocks::FocusManager* focus = Blocks::FM())
                    focus->SetUITransformBBFocus(CamBoxTransform.zone, TypeName + std::to_string(PaneID) + "CamViewBB",
                                                 false, false);
            const int phase = CamBoxTransform.phase;
            if (phase == UILib::UIPhaseHover) {
                if (!MouseClaimed) {
                    UILib::UIDashRectAni(UILib::BBToLocal(CamBox), kCamFrameColor, 3.0f, 7.0f, 5.0f);
                    MouseClaimed = true;
                }
                // Once done, the press that grabbed the box is not also taken as the start of a
                // new one below.
                done = true;
            } else if (phase == UILib::UIPhaseDragStarted || phase == UILib::UIPhaseDragging) {
                dashed(3.0f);
                MouseClaimed = true;
                writeBack();
                done = true;
            } else if (phase == UILib::UIPhaseDragEnded) {
                writeBack();
                // The last position is written on release. Unless the mouse is claimed, control
                // goes on to the block below, which draws the resting outline.
                done = MouseClaimed;
            }
        }
        if (!done && !MouseClaimed) {
            if (MouseValid && UILib::DragStart()) {
                DrawingCamBox = true;
                CamBox = ImRect(m.x, m.y, m.x, m.y);
                // The old numbers are kept for a press that turns out to be a click.
                CamBoxBackup = view;
                view = {c.x, c.y, c.x, c.y};
                changed = true;
                if (framed)
                    dashed(2.0f);
            } else if (DrawingCamBox) {
                if (UILib::MouseDown()) {
                    // The view may have lost its numbers since the press; it needs four before
                    // entries 2 and 3 are written.
                    if (view.size() < 4)
                        view = {c.x, c.y, c.x, c.y};
                    CamBox.Max = ImVec2(m.x, m.y);
                    // Only the second corner follows the mouse. Until release the corners stand in
                    // drag order, so a drag up or to the left leaves them unsorted in part.
                    view[2] = c.x;
                    view[3] = c.y;
                } else {
                    // A press that hardly moved is a click: the view keeps its numbers.
                    const float dx = m.x - CamBox.Min.x, dy = m.y - CamBox.Min.y;
                    if (std::sqrt(dx * dx + dy * dy) < 3.0f)
                        view = CamBoxBackup;
                    // The distance above takes CamBox.Min as the point of the press, so the box is
                    // put in order only after that test.
                    UILib::CollateBB(CamBox);
                    if (!framed)
                        view = GlobalToCoord(CamBox, true);
                    // The restored backup can be shorter than four numbers. Otherwise the corners
                    // are sorted: a drag from (10, 40) to (30, 20) leaves 10, 40, 30, 20 and
                    // becomes 10, 20, 30, 40.
                    if (view.size() >= 4) {
                        if (view[0] > view[2])
                            std::swap(view[0], view[2]);
                        if (view[1] > view[3])
                            std::swap(view[1], view[3]);
                    }
                    DrawingCamBox = false;
                }
                changed = true;
                if (framed)
                    dashed(2.0f);
            } else if (framed) {
                dashed(2.0f);
            }
        }
    }
    if (changed)
        Layout->SaveChart(false);
    Blocks::FocusManager* focus = Blocks::FM();
    if (MouseValid && !MouseClaimed) {
        if (focus)
            focus->SetMFocus(53, PaneName);
        // In inspect mode DrawInspect shows a read-out of its own at the mouse, so this one is
        // left out.
        if (!InspectMode)
            DrawTag({m.x + 7.0f, m.y + 7.0f}, CamReadOut(GeoLayout->Projection(), c), false);
    } else if (focus) {
        focus->ClearMFocus(53, PaneName);
    }
    // While camera views are shown the mouse counts as taken whatever happened above, for the code
    // that looks at MouseClaimed later on.
    MouseClaimed = true;
}

void CDR_Geo2D::DrawLoading()
{
    if (!GeoLayout || !GeoLayout->AnyLayerLoading())
        return;
    const ImRect content = ContentToGlobalSpace(ContentBB);
    DrawTag({content.Min.x + 6.0f, content.Min.y + 6.0f}, kLoadingText, true);
}

ImRect CDR_Geo2D::InspectButton() const
{
    const bool split = AppCore::ADIO && AppCore::ADIO->SavedSettings.SplitScreen;
    // With a split screen the button moves 4 units to the left: in a pane 600 wide it starts at
    // 466 instead of 470.
    return UILib::GetGlobalBB(PaneW - (split ? 54.0f : 50.0f) - 80.0f, 3.0f, 80.0f, 23.0f);
}

void CDR_Geo2D::DrawInspect()
{
    if (!GeoLayout || PaneID < 0 || GeoLayout->GeoData.empty())
        return;
    const glm::vec2 m = UILib::GetGlobalMousePos();
    const ImRect button = InspectButton();
    const bool overButton = MouseValid && UILib::VecInBB(m, button);
    // The switch comes before the drawing, so the button shows its new state in the same frame.
    if (overButton && UILib::DragStart())
        InspectMode = !InspectMode;
    UILib::UIDrawAlphaRoundBB(button, overButton ? 0xCDCDCD : 0xEEEEEE, 1.0f, 3.0f);
    UILib::UIAddTextWithFontBB(button, std::string("Inspect ") + (InspectMode ? "ON" : "OFF"), 0x000000,
                               Blocks::BaseFont(), {0.5f, 0.5f});
    if (!InspectMode)
        return;
    UILib::UIDrawRoundBBOutline(button, 0xABABAB, 3.0f, 1.0f);
    if (!MouseValid || GeoLayout->Models.empty() || !TransformReady)
        return;
    FitBoxGlobal = ContentToGlobalSpace(FitBox);
    UILib::UIDrawBBOutline(FitBoxGlobal, 0x0000FF, 2.0f);
    const ImRect pane = PaneRect();
    if (UILib::VecInBB(m, FitBoxGlobal)) {
        const auto& layers = GeoLayout->GeoData.front().ShapeLayerData;
        for (size_t i = 0; i < layers.size() && i < GeoLayout->Models.size(); ++i) {
            // Hidden layers are skipped but still count in i, so a layer keeps its outline colour
            // when others are hidden.
            if (!layers[i].Visible)
                continue;
            // The inspected shapes are outlined in the reference colours, by layer.
            const std::vector<int>& colours = AppCore::ReferenceColours();
            const int colour = colours[i % colours.size()];
            for (const AppCore::Geo2DShapeGeometry& shape : GeoLayout->Models[i].Shapes) {
                if (shape.Verts.empty())
                    continue;
                // The bounds are passed in the order CoordToGlobal expects: least x, least y,
                // greatest x, greatest y.
                const ImRect r = CoordToGlobal(
                    {shape.Bounds[0], shape.Bounds[1], shape.Bounds[2], shape.Bounds[3]}, true);
                // A shape reaching past the pane on every side would light up everywhere.
                if (r.Min.x < pane.Min.x && r.Min.y < pane.Min.y && r.Max.x > pane.Max.x && r.Max.y > pane.Max.y)
                    continue;
                // The test uses the bounding box and not the outline, so several neighbouring
                // shapes can be marked at once.
                if (!UILib::VecInBB(m, r))
                    continue;
                // The z of a shape's first vertex is used as its index into the layer's labels,
                // hence the test for empty Verts above. An index outside the list only loses the
                // label; the box is still outlined.
                const int id = static_cast<int>(shape.Verts[0].z);
                if (id >= 0 && static_cast<size_t>(id) < layers[i].AttrLookup.size()) {
                    const std::string& label = layers[i].AttrLookup[static_cast<size_t>(id)];
                    // The 6 units leave 3 on either side of the label.
                    const float width = UILib::UIGetTextDim(label, Blocks::BaseFont()).x + 6.0f;
                    const ImRect tag(r.Min.x, r.Min.y, r.Min.x + width, r.Min.y + 20.0f);
                    UILib::UIDrawAlphaBB(tag, 0xFFFFFF, 0.8f);
                    UILib::UIAddTextWithFontBB(ImRect(tag.Min.x + 3.0f, tag.Min.y, tag.Max.x, tag.Max.y), label,
                                               0x000000, Blocks::BaseFont(), {0.0f, 0.5f});
                }
                UILib::UIDrawBBOutline(r, colour, 2.0f);
            }
        }
    }
    // The read-out does not depend on a shape being hit, and it also appears when the mouse is
    // outside the fit box.
    const std::string text = InspectReadOut(GeoLayout->Projection(), GlobalToCoord(m, true));
    DrawTag({m.x, m.y - 20.0f}, text, true);
}
