// The scatter chart drawer: plot layout, chart transform, axes, the frame
// split and upload of GPU mode, and the immediate drawing of previews.
#include "charts/scatter/CDR_ScatterPlot.h"

#include <algorithm>
#include <cmath>

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartPaneOverlay.h"
#include "core/basics/StringLib.h"
#include "data/looks/PlotLayout.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/context/DisplayStateData.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UITransformBox.h"

#include <glm/gtc/matrix_transform.hpp>

// Lays out and draws one scatter chart pane, choosing each frame between drawing everything
// through the UI and handing the series to the chart renderer. DrawPane drives it: the layout step
// fixes the plot box and the scales, the chart transform and the axes are built from them, and in
// renderer mode changed data is uploaded before the points are drawn. The UI frame is closed and
// flushed before that draw, and an overlay is opened after it, so the title and the legend come
// later than the points. State is shared through ScatterLayout, whose change flags decide what is
// rebuilt.
CDR_ScatterPlot::CDR_ScatterPlot(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                                 float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    // The cast gives null when there is no layout or it is of another kind. Init and DrawPane
    // return early on null, and the layout and upload steps they lead to dereference it unchecked.
    ScatterLayout = layout ? dynamic_cast<CLO_ScatterPlot*>(layout->GetSelf()) : nullptr;
    LastUploadTime = std::chrono::system_clock::now();
    if (ScatterLayout) {
        ScatterPlotFormat& format = ScatterLayout->Format;
        // The title labels point into the layout's Format instead of copying it, so edits to the
        // text, font or position show at once. The layout must therefore outlive this drawer.
        XTitleLabel.Id = SheetName + "_XAxisTitle";
        XTitleLabel.Text = &format.AxisX.Title;
        XTitleLabel.TextFont = &format.AxisX.TitleFont;
        XTitleLabel.TextPos = &format.AxisX.TitlePos;
        YTitleLabel.Id = SheetName + "_YAxisTitle";
        YTitleLabel.Text = &format.AxisY.Title;
        YTitleLabel.TextFont = &format.AxisY.TitleFont;
        YTitleLabel.TextPos = &format.AxisY.TitlePos;
    }
    YTitleLabel.Vertical = true;
    TypeName = "CDR_ScatterPlot";
}

CDR_ScatterPlot::~CDR_ScatterPlot() = default;

void CDR_ScatterPlot::Init()
{
    CDR_Base::Init();
    if (!ScatterLayout)
        return;
    const size_t n = ScatterLayout->Data.size();
    // The equation arrays run parallel to Data, one entry per record, so they must be sized again
    // whenever the number of records changes.
    EquationBoxes.assign(n, EmptyBox());
    EquationBoxStates.assign(n, UILib::UITransformBBData());
    // Unlike the two assigns above, resize keeps sizes already stored when Init runs again; only
    // new entries start at -1.
    EquationFontSizes.resize(n, -1.0f);
    CLO_ScatterPlot::ChartChanges all;
    // Marking the data as changed is enough to have the labels rebuilt too, because the upload
    // tests DataChanged or LabelsChanged.
    all.DataChanged = true;
    ScatterLayout->SetGraphicsChanges(all);
}

// ---- Rules ----

uint32_t CDR_ScatterPlot::VisibleCount(size_t k, float progress, int32_t longest)
{
    if (k == 0)
        return 0;
    if (progress >= 0.9999f)
        return static_cast<uint32_t>(k);
    const float reach = static_cast<float>(std::max(longest - 1, 0)) * progress;
    const double c = std::ceil(static_cast<double>(reach));
    return static_cast<uint32_t>(std::clamp<double>(c, 0.0, static_cast<double>(k - 1)));
}

// Reads the coefficients in ascending order: c[0] is the intercept and c[1] the slope. Fewer than
// two give an empty string, and those past the second are not used.
std::string CDR_ScatterPlot::EquationText(const std::vector<double>& c)
{
    if (c.size() < 2)
        return {};
    return "y = " + SLib::STR_FromNum(c[1], 4) + "x + " + SLib::STR_FromNum(c[0], 4);
}

std::string CDR_ScatterPlot::FitText(double rSquared) { return "R-squared = " + SLib::STR_FromNum(rSquared, 4); }

// Returns the top left corner of a label box beside point p, with y growing downwards; d and m add
// up to the gap. For p (100, 50), d 4, m 2 and a size of 30 by 10, place 2 gives (64, 45) on the
// left, 3 gives (85, 34) above, 4 gives (85, 56) below, and any other value gives (106, 45) on the
// right.
glm::vec2 CDR_ScatterPlot::LabelAnchor(int position, glm::vec2 p, float d, float m, glm::vec2 size)
{
    switch (position) {
    case 2: return {p.x - d - m - size.x, p.y - size.y / 2};
    case 3: return {p.x - size.x / 2, p.y - d - m - size.y};
    case 4: return {p.x - size.x / 2, p.y + d + m};
    default: return {p.x + d + m, p.y - size.y / 2};
    }
}

// A trend line exists only if the record has coefficients for the layout's current TSIndex. A
// negative index or one past the end counts as none, and without a layout index 0 is tested.
bool CDR_ScatterPlot::HasTrendLineNow(const ScatterPlotData& record) const
{
    const int64_t t = ScatterLayout ? ScatterLayout->TSIndex : 0;
    const auto& coeff = record.EQOptions.Coeff;
    return !coeff.empty() && t >= 0 && static_cast<size_t>(t) < coeff.size();
}

// Series styles are pushed in the order of Data, so a style is matched to its record by index
// alone.
AppCore::VUI_Plot2DStyle CDR_ScatterPlot::StyleOf(const CLO_ScatterPlot& layout)
{
    AppCore::VUI_Plot2DStyle style;
    style.PrimaryColor = layout.Format.PrimaryFont.Color;
    style.SecondaryColor = layout.Format.SecondaryFont.Color;
    for (const ScatterPlotData& d : layout.Data)
        style.Series.push_back(SeriesStyleOf(d));
    return style;
}

AppCore::VUI_Series2DStyle CDR_ScatterPlot::SeriesStyleOf(const ScatterPlotData& d)
{
    AppCore::VUI_Series2DStyle s;
    // Shapes outside 1 to 3 fall back to 0, so the renderer receives only values from 0 to 3.
    s.MarkerShape = d.Marker.Shape >= 1 && d.Marker.Shape <= 3 ? d.Marker.Shape : 0;
    s.MarkerSize = d.Marker.Size;
    s.MarkerColor = d.Marker.Color;
    s.MarkerAlpha = d.Marker.Alpha;
    s.HasLine = d.HasLine;
    s.LineColor = d.Line.Color;
    s.LineSize = d.Line.Size;
    s.LineAlpha = d.Line.Alpha;
    s.FillType = d.FillType;
    // Only the first fill entry is carried over; with an empty list the fill colour and alpha keep
    // the defaults of the style struct.
    if (!d.Fill.empty()) {
        s.FillColor = d.Fill.front().Color;
        s.FillAlpha = d.Fill.front().Alpha;
    }
    s.TrendColor = d.EQOptions.RegressionL.Color;
    s.TrendSize = d.EQOptions.RegressionL.Size;
    s.TrendAlpha = d.EQOptions.RegressionL.Alpha;
    s.EquationColor = d.EQOptions.EquationF.Color;
    s.EquationAlpha = d.EQOptions.EquationF.Alpha;
    return s;
}

// ---- Layout and transform ----

ImRect CDR_ScatterPlot::PaddedArea() const { return ChartArea; }

// A preview is placed by its parent pane, whose array holds x, y, width and height in that order;
// otherwise the pane's own position counts.
glm::vec2 CDR_ScatterPlot::PanePosition() const
{
    return PreviewMode ? glm::vec2(ParentPane[0], ParentPane[1]) : glm::vec2(PaneX, PaneY);
}

// Must run before the axes or the transform in each frame, since both read the PlotBB, DataBB and
// scales set here. The margins come from measured sample labels, so a changed label font moves the
// plot box.
void CDR_ScatterPlot::LayoutPlotAxes()
{
    ScatterPlotFormat& f = ScatterLayout->Format;
    const ImRect area = PaddedArea();
    // SelectFont has to come right before each measurement, because the text size is taken with
    // the FontInd and FontScale then current. Swapping the steps would size one axis with the
    // other's font.
    SelectFont(f.AxisY.LabelFont.Font, f.AxisY.LabelFont.Size, f.AxisY.LabelFont.Bold, f.AxisY.LabelFont.Italic);
    const glm::vec2 yDim = UILib::UIGetTextDim(ScatterLayout->LabelSamples[1], FontInd, FontScale);
    SelectFont(f.AxisX.LabelFont.Font, f.AxisX.LabelFont.Size, f.AxisX.LabelFont.Bold, f.AxisX.LabelFont.Italic);
    const glm::vec2 xDim = UILib::UIGetTextDim(ScatterLayout->LabelSamples[0], FontInd, FontScale);
    // Its labels are drawn flat.
    const PlotMargins m = AxisLabelMargins(f.AxisX, {xDim.x, xDim.y}, 0.0f, f.AxisY, {yDim.x, yDim.y}, 0.0f);
    PlotBB = ImRect(area.Min.x + m.left, area.Min.y + m.top, area.Max.x - m.right, area.Max.y - m.bottom);
    DataBB = PlotBB;
    PlotBBGlobal = ContentToGlobalSpace(PlotBB);
    // Scales are content units per data unit, before zoom: a plot box 400 wide over bounds 0 to 50
    // gives 8.
    XScale = static_cast<double>(DataBB.Max.x - DataBB.Min.x) / (f.GridlineX.MaxBound - f.GridlineX.MinBound);
    YScale = static_cast<double>(DataBB.Max.y - DataBB.Min.y) / (f.GridlineY.MaxBound - f.GridlineY.MinBound);
}

// Each call multiplies on the right, so a point passes through the steps from the last to the
// first: shift by the bounds, scale, move to the data box, zoom, then add Origin and the pane
// position. With bounds 0 to 50 and 0 to 10, scales 8 and 20, and a box at (60, 20), the point
// (25, 10) lands at (260, 20), and at (520, 40) with zoom 2, before the last two shifts.
glm::mat4 CDR_ScatterPlot::ComputeChartTransform()
{
    const ScatterPlotFormat& f = ScatterLayout->Format;
    const glm::vec2 pane = PanePosition();
    glm::mat4 m(1.0f);
    m = glm::translate(m, glm::vec3(pane.x, pane.y, 0.0f));
    m = glm::translate(m, glm::vec3(Origin.x, Origin.y, 0.0f));
    m = glm::scale(m, glm::vec3(Zoom, Zoom, 1.0f));
    m = glm::translate(m, glm::vec3(DataBB.Min.x, DataBB.Min.y, 0.0f));
    // The negative y scale turns the data's upward y into the screen's downward y, which is why
    // the shift below uses the maximum y bound: that value falls on the top edge of the box.
    m = glm::scale(m, glm::vec3(static_cast<float>(XScale), -static_cast<float>(YScale), 1.0f));
    m = glm::translate(m, glm::vec3(-static_cast<float>(f.GridlineX.MinBound), -static_cast<float>(f.GridlineY.MaxBound),
                                    0.0f));
    return m;
}

void CDR_ScatterPlot::DrawScatterPlotAxes()
{
    CLO_ScatterPlot& l = *ScatterLayout;
    ScatterPlotFormat& f = l.Format;
    const LayoutOptions& lo = l.Details.Layout;
    // The fill goes first so that the gridlines, border and axis lines drawn later lie over it.
    if (lo.HasChartFill && lo.ChartFill.Alpha > 0)
        UILib::UIDrawAlphaBB(PlotBBGlobal, lo.ChartFill.Color, lo.ChartFill.Alpha);
    DrawGridAndAxisTicksY(f.AxisY, f.GridlineY, PlotBB, PlotBBGlobal, YScale, l.MajorTicks[1], l.MinorTicks[1],
                          l.TickLabels[1], l.LabelSamples[1]);
    DrawGridAndAxisTicksX(f.AxisX, f.GridlineX, PlotBB, PlotBBGlobal, XScale, l.MajorTicks[0], l.MinorTicks[0],
                          l.TickLabels[0]);
    if (lo.HasChartBorder && lo.ChartBorder.Size > 0)
        UILib::UIDrawAlphaBBOutline(PlotBBGlobal, lo.ChartBorder.Color, ContentToGlobalSpace(lo.ChartBorder.Size),
                                    lo.ChartBorder.Alpha);
    const ImRect& g = PlotBBGlobal;
    if (f.AxisY.ShowAxis)
        UILib::UIAddGlobalLineAlpha(g.Min.x, g.Min.y, g.Min.x, g.Max.y, f.AxisY.Line.Color,
                                    ContentToGlobalSpace(f.AxisY.Line.Size), f.AxisY.Line.Alpha);
    if (f.AxisX.ShowAxis)
        UILib::UIAddGlobalLineAlpha(g.Min.x, g.Max.y, g.Max.x, g.Max.y, f.AxisX.Line.Color,
                                    ContentToGlobalSpace(f.AxisX.Line.Size), f.AxisX.Line.Alpha);
    const ImRect area = PaddedArea();
    // Title positions are stored as fractions of the content box, so they hold when it is resized:
    // x 200 in a box from 0 to 800 gives 0.25. A box with no width or height gives 0.5 instead of
    // dividing by zero.
    auto fraction = [this](float x, float y) {
        const float w = ContentBB.GetWidth(), h = ContentBB.GetHeight();
        return std::vector<float>{w != 0 ? (x - ContentBB.Min.x) / w : 0.5f, h != 0 ? (y - ContentBB.Min.y) / h : 0.5f};
    };
    if (f.AxisX.ShowTitle) {
        // A missing text or an incomplete position resets both to defaults. This writes into the
        // layout's format, which the label reads through its pointers, so it must happen before
        // DrawLabelBB.
        if (f.AxisX.Title.empty() || f.AxisX.TitlePos.size() < 2) {
            f.AxisX.Title = "Axis Title";
            f.AxisX.TitlePos = fraction((PlotBB.Min.x + PlotBB.Max.x) / 2, area.Max.y + f.AxisX.TitleFont.Size);
            XTitleLabel.Changed = true;
        }
        DrawLabelBB(XTitleLabel);
    }
    if (f.AxisY.ShowTitle) {
        if (f.AxisY.Title.empty() || f.AxisY.TitlePos.size() < 2) {
            f.AxisY.Title = "Axis Title";
            f.AxisY.TitlePos = fraction(area.Min.x - f.AxisY.TitleFont.Size, (PlotBB.Min.y + PlotBB.Max.y) / 2);
            YTitleLabel.Changed = true;
        }
        DrawLabelBB(YTitleLabel);
    }
}

// ---- Frame ----

void CDR_ScatterPlot::DrawPane()
{
    if (!ScatterLayout)
        return;
    AppCore::TUI_PipelineBase* pipeline = AppCore::PMPTR ? AppCore::PMPTR->layoutManager.GetRenderer() : nullptr;
    AppCore::VUI_PipelineBase* renderer = AppCore::PMPTR ? AppCore::PMPTR->layoutManager.GetVUIPipeline() : nullptr;
    // A dashboard's pane of many points draws them through the chart
    // renderer as the chart sheet does, not as UI vertices a marker (tens of
    // megabytes at a million points); without the renderer it draws them so.
    const bool gpu = !PreviewMode || (PreviewThroughRenderer() && pipeline && renderer && renderer->Ready() &&
                                      UILib::UILibDS && ImGui::GetCurrentContext() && ImGui::GetCurrentWindowRead());
    ScatterLayout->VUIDraw = gpu ? 1 : 0;
    // Both paths need the plot box and scales of this frame, so the layout comes before the
    // branch.
    LayoutPlotAxes();
    if (!gpu) {
        DrawContentBB();
        DrawScatterPlotAxes();
        DrawScatterPlotData();
        DrawTitle();
        DrawLegend();
        return;
    }
    DrawContentBB();
    DrawScatterPlotAxes();
    // The pane's pixels: a preview's are its content inside the editor showing it.
    ImRect paneRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH);
    if (PreviewMode) {
        paneRect = ContentToGlobalSpace(paneRect);
        // ClipWithFull clamps both corners, so a preview lying wholly outside its parent ends as
        // an empty rectangle, not an inverted one.
        paneRect.ClipWithFull(
            ImRect(ParentPane[0], ParentPane[1], ParentPane[0] + ParentPane[2], ParentPane[1] + ParentPane[3]));
    }
    if (renderer)
        renderer->ScatterPlot2DInit(StyleOf(*ScatterLayout), Zoom, ScatterLayout->PlotID);
    // Built after LayoutPlotAxes and kept as a local that outlives both the upload, which takes
    // its address, and the draw below.
    glm::mat4 transform = ComputeChartTransform();
    UpdatePlotData(transform);
    if (!pipeline || !renderer || !renderer->Ready())
        return;
    // The pane's UI must be ended and flushed before the renderer draws, or the background and
    // axes would not be submitted ahead of the points.
    FinishPane();
    pipeline->FlushImGui();
    if (!UILib::UILibDS)
        return;
    const UILib::DisplayStateData& ds = *UILib::UILibDS;
    // UI units per framebuffer pixel.
    const glm::vec2 unitsPerPixel(ds.framebufferSize.x > 0 ? ds.displaySize.x / ds.framebufferSize.x : 1.0f,
                                  ds.framebufferSize.y > 0 ? ds.displaySize.y / ds.framebufferSize.y : 1.0f);
    AppCore::VUI_PipelineBase::ScissorsRect scissors;
    scissors.Set(paneRect, unitsPerPixel);
    const AppCore::VUI_FrameData frame = pipeline->ChartFrame();
    const AppCore::CurrentFrameData& current = AppCore::PipelineManager::current_frame;
    AppCore::VUI_Plot2DTarget target;
    target.CommandBuffer = frame.CommandBuffer;
    target.Fence = frame.Fence;
    target.Signal = frame.Signal;
    target.Framebuffer = current.resources ? current.resources->framebuffer.get() : VK_NULL_HANDLE;
    target.Extent = {static_cast<uint32_t>(std::max(0.0f, ds.framebufferSize.x)),
                     static_cast<uint32_t>(std::max(0.0f, ds.framebufferSize.y))};
    target.DisplaySize = ds.displaySize;
    target.DisplayZoom = 1.0f;
    // A preview shows no hover.
    if (!PreviewMode)
        target.Mouse = UILib::GetGlobalMousePos();
    // Only a smooth animation passes its progress to the draw. Otherwise 1 is passed, and the
    // animation shows through the clipped point counts, which follow AnimProgress in either case.
    const float progress = ScatterLayout->Details.Animation.Smooth ? ScatterLayout->AnimProgress : 1.0f;
    if (target.Framebuffer != VK_NULL_HANDLE)
        renderer->ScatterPlot2DDraw(ScatterLayout->PlotID, transform, scissors, progress, target);
    StartPane();
    // The editor's clip of the pane ended with its frame: the title and the
    // legend stay inside the pane as they do when drawn with the UI.
    if (PreviewMode)
        ImGui::PushClipRect(paneRect.Min, paneRect.Max, false);
    DrawTitle();
    DrawLegend();
    if (PreviewMode)
        ImGui::PopClipRect();
}

// Counts the points of all series together, so many small series can reach the threshold as well
// as one large one.
bool CDR_ScatterPlot::PreviewThroughRenderer() const
{
    size_t points = 0;
    for (const Series2D& series : ScatterLayout->Series)
        points += series.X.size();
    return points >= PreviewRendererPoints;
}

void CDR_ScatterPlot::FinishPane() { OverlayWindowName = ChartPaneOverlay::EndPaneFrame(); }

// Uses the window name stored by FinishPane, so that call has to come first in the frame.
void CDR_ScatterPlot::StartPane()
{
    const glm::vec2 pane = PanePosition();
    const glm::vec2 size = PreviewMode ? glm::vec2(ParentPane[2], ParentPane[3]) : glm::vec2(PaneW, PaneH);
    ChartPaneOverlay::BeginOverlay(OverlayWindowName, ImVec2(pane.x, pane.y), ImVec2(size.x, size.y));
}

void CDR_ScatterPlot::UpdatePlotData(glm::mat4& transform)
{
    CLO_ScatterPlot::ChartChanges flags;
    ScatterLayout->GetGraphicsChanges(flags);
    const auto now = std::chrono::system_clock::now();
    const double ms =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - LastUploadTime).count()) /
        1000000.0;
    // A new zoom makes label and equation geometry stale, but rebuilding it on each zoom step
    // would be costly, so it waits until over 1000 ms have passed since the last such rebuild.
    // Until then the zooms stay unequal, so a later frame catches up.
    if (!(Zoom == LastUploadZoom) && ms > 1000.0) {
        flags.LabelsChanged = true;
        flags.EquationChanged = true;
        LastUploadZoom = Zoom;
        LastUploadTime = now;
    }
    if (EquationTextDrag())
        flags.EquationChanged = true;
    UploadScatterPlotData(transform, flags);
    // Runs every frame, whatever the flags say, because the animation advances without any data
    // change.
    UpdateClippedLengths();
    // Comes last, once the upload has used the flags read at the top; clearing them earlier would
    // lose the changes.
    ScatterLayout->SetGraphicsChanges(CLO_ScatterPlot::ChartChanges());
}

void CDR_ScatterPlot::UploadScatterPlotData(glm::mat4& transform, CLO_ScatterPlot::ChartChanges& flags)
{
    CLO_ScatterPlot& l = *ScatterLayout;
    const ScatterPlotFormat& f = l.Format;
    AppCore::VUI_Plot2DData plot;
    // The label gap grows with the zoom: zoom 2 and a shift of 0.5 give 2 * (5 + 1) = 12.
    plot.LabelOffset = Zoom * (10.0f * f.LabelShift + 1.0f);
    plot.FillBaseY = f.GridlineY.MinBound;
    plot.Transform = &transform;
    plot.AnimationLength = l.MaxSeriesLength;
    plot.VertexChanged = flags.DataChanged;
    plot.WidelinesChanged = flags.LinesChanged;
    plot.FillChanged = flags.FillsChanged;
    plot.TrendLinesChanged = flags.TrendlineChanged;
    const size_t n = l.Series.size();
    // Records follow Series, which may be longer than Data; the index checks below guard each
    // access to Data.
    std::vector<AppCore::VUI_Series2DData> records(n);
    // A label place outside 1 to 4 shows no labels, as 0 does.
    const bool labelsOn = f.DataLabelPos >= 1 && f.DataLabelPos <= 4 &&
                          std::any_of(f.LabelTypes.begin(), f.LabelTypes.end(), [](int t) { return t > 0; });
    for (size_t i = 0; i < n; ++i) {
        AppCore::VUI_Series2DData& r = records[i];
        r.XValues = &l.Series[i].X.Values();
        r.YValues = &l.Series[i].Y.Values();
        r.MinY = l.Series[i].MinY;
        r.MaxY = l.Series[i].MaxY;
        r.ClippedLength = VisibleCount(l.Series[i].X.size(), l.AnimProgress, l.MaxSeriesLength);
        if (flags.DataChanged || flags.LabelsChanged) {
            // Set even when labels are off, in which case the records carry empty label lists to
            // the upload.
            plot.LabelsChanged = true;
            if (labelsOn && i < l.Data.size()) {
                std::vector<unsigned> primary, secondary;
                GenerateLabels(static_cast<unsigned>(i), transform, plot.LabelOffset, r.LabelVerts, primary,
                               secondary);
                r.PrimaryGlyphCounts.assign(primary.begin(), primary.end());
                r.SecondaryGlyphCounts.assign(secondary.begin(), secondary.end());
                for (unsigned c : primary)
                    r.PrimaryGlyphTotal += c;
                for (unsigned c : secondary)
                    r.SecondaryGlyphTotal += c;
            }
        }
        if (i < l.Data.size())
            GenerateTrendLine(static_cast<unsigned>(i), flags, r.TrendLine, r.EquationVerts, plot.EquationsChanged);
        else
            r.TrendLine.assign(2, glm::vec2(0.0f));
    }
    // Copied only after the loop, which may still set LabelsChanged and EquationsChanged. The
    // transform pointer is dropped from the copy because it refers to the caller's local matrix.
    UploadPlot = plot;
    UploadPlot.Transform = nullptr;
    if (AppCore::PMPTR)
        if (AppCore::VUI_PipelineBase* renderer = AppCore::PMPTR->layoutManager.GetVUIPipeline())
            renderer->ScatterPlot2DUpload(l.PlotID, plot, records);
    // The lists read are the layout's, which a later reading replaces: what
    // is kept of the upload does not point at them.
    for (AppCore::VUI_Series2DData& r : records)
        r.XValues = r.YValues = nullptr;
    UploadSeries = std::move(records);
}

// Sends only the visible counts, leaving the other record fields at their defaults, so an
// animation step needs no new vertex data. The counts use the same rule as the full upload and
// must stay in step with it.
void CDR_ScatterPlot::UpdateClippedLengths()
{
    CLO_ScatterPlot& l = *ScatterLayout;
    std::vector<AppCore::VUI_Series2DData> records(l.Series.size());
    for (size_t i = 0; i < records.size(); ++i)
        records[i].ClippedLength = VisibleCount(l.Series[i].X.size(), l.AnimProgress, l.MaxSeriesLength);
    if (AppCore::PMPTR)
        if (AppCore::VUI_PipelineBase* renderer = AppCore::PMPTR->layoutManager.GetVUIPipeline())
            renderer->ScatterPlot2DUpdateClippedLengths(l.PlotID, records);
}
