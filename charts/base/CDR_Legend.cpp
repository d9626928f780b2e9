// The chart legend, moved and resized inside the content box, and the two
// handles that drag the chart area and the content box themselves.
#include "charts/base/CDR_Base.h"

#include <algorithm>

#include "charts/base/CLO_Base.h"
#include "data/records/CoreChartTypes.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace {

void DrawHoverOutline(ImRect box)
{
    box.Expand(1.0f);
    UILib::UIDrawBBOutline(box, CDR_Base::HoverOutlineColor, 1.0f);
}

// Does nothing when there is no focus manager. The two flags tell it whether size and position are
// fixed; the content box, for example, is registered with its position locked.
void RequestBoxFocus(const UILib::UITransformBBData& state, const std::string& name, bool lockSize,
                     bool lockPosition)
{
    if (Blocks::FocusManager* focus = Blocks::FM())
        focus->SetUITransformBBFocus(state.zone, name, lockSize, lockPosition);
}

} // namespace

// LegendRect is kept in content space between frames and is global only from the conversion before
// UITransformBB to the one after ImplDrawLegend. UITransformBB may move or resize it in between.
void CDR_Base::DrawLegend()
{
    if (!Layout)
        return;
    LegendOptions& legend = Layout->Details.Legend;
    if (!legend.Show)
        return;
    // The last font size, chip size and spacing are remembered so that the legend is measured
    // again only when one of them, the pane or the legend itself has changed.
    if (Layout->LegendChanged || PaneResized || legend.Font.Size != LegendFontSize ||
        legend.ChipSize != LegendChipSize || legend.ChipSpacing != LegendChipSpacing) {
        float w = 0.0f, h = 0.0f;
        ImplUpdateLegend(w, h);
        // Pos gives the top left corner as fractions of the content box, not the centre as for the
        // titles, and missing values mean 0. With content from 10 to 410 and px 0.75, x is 10 +
        // 0.75 * 400 = 310.
        const float px = legend.Pos.size() > 0 ? legend.Pos[0] : 0.0f;
        const float py = legend.Pos.size() > 1 ? legend.Pos[1] : 0.0f;
        const float x = ContentBB.Min.x + px * ContentBB.GetWidth();
        const float y = ContentBB.Min.y + py * ContentBB.GetHeight();
        LegendRect = ImRect(x, y, x + w, y + h);
        UILib::FitBBinBB(LegendRect, ContentBB);
        LegendFontSize = legend.Font.Size;
        LegendChipSize = legend.ChipSize;
        LegendChipSpacing = legend.ChipSpacing;
        Layout->LegendChanged = false;
    }
    LegendRect = ContentToGlobalSpace(LegendRect);
    UILib::UITransformBB(LegendRect, LegendTransform, ContentToGlobalSpace(ContentBB), BoxLock(), false, false);
    if (!MouseClaimed)
        RequestBoxFocus(LegendTransform, FocusName("LegendBB"), false, false);
    const int state = LegendTransform.phase;
    if (state >= 1 && state <= 3) {
        DrawHoverOutline(LegendRect);
        MouseClaimed = true;
    }
    else if (state == 4) {
        const ImRect box = GlobalToContentSpace(LegendRect);
        const float cw = ContentBB.GetWidth(), ch = ContentBB.GetHeight();
        // Phase 4 reverses the placement above: a corner at 310 gives (310 - 10) / 400 = 0.75
        // again.
        legend.Pos = {(box.Min.x - ContentBB.Min.x) / cw, (box.Min.y - ContentBB.Min.y) / ch};
        legend.Dim = {box.GetWidth(), box.GetHeight()};
        Layout->SaveChart(false);
        MouseClaimed = true;
    }
    // Fill, border and entries are painted in this order so that the fill does not cover the
    // others.
    if (legend.HasFill && legend.Fill.Alpha > 0.0f)
        UILib::UIDrawAlphaBB(LegendRect, legend.Fill.Color, legend.Fill.Alpha);
    if (legend.HasBorder && legend.Border.Size > 0.0f)
        UILib::UIDrawAlphaBBOutline(LegendRect, legend.Border.Color, legend.Border.Size, legend.Border.Alpha);
    // Reads LegendRect as a global box, so it must run before the conversion back.
    ImplDrawLegend();
    LegendRect = GlobalToContentSpace(LegendRect);
    if (state == 1)
        MouseClaimed = true;
}

// Measures the legend without zoom. Without a Layout the outputs are left untouched, which is why
// DrawLegend sets them to zero first.
void CDR_Base::ImplUpdateLegend(float& width, float& height)
{
    if (!Layout)
        return;
    const LegendOptions& legend = Layout->Details.Legend;
    SelectFont(0, legend.Font.Size, legend.Font.Bold, legend.Font.Italic);
    const float fh = UILib::UIGetFontHeight(FontInd, FontScale);
    // A chip's side is a fifth of the font height times ChipSize, and a row is as high as the
    // larger of chip and text. With font height 20 and ChipSize 4 the side is 16 and the row is
    // 20.
    const float c = 0.1f * legend.ChipSize * fh * 2.0f;
    const float r = std::max(fh, c);
    float w = 0.0f;
    for (const std::string& label : Layout->LegendLabels)
        w = std::max(w, UILib::UIGetTextWidth(label, FontInd, FontScale));
    const float n = float(Layout->LegendLabels.size());
    // The 16 is a margin of 8 on both sides and the other 8 is the gap between chip and text, as
    // drawn by ImplDrawLegend. With 16 wide chips, a widest label of 50, three rows of 20 and
    // spacing 5, the legend is 90 wide and 60 + 10 + 16 = 86 high.
    width = c + 16.0f + 8.0f + w;
    height = n * r + (n - 1.0f) * legend.ChipSpacing + 16.0f;
}

// Repeats the formulas of ImplUpdateLegend and then scales them by Zoom. Both must be changed
// together, or the entries no longer fit the measured box.
void CDR_Base::ImplDrawLegend()
{
    if (!Layout)
        return;
    const LegendOptions& legend = Layout->Details.Legend;
    const FontOptions& font = legend.Font;
    SelectFont(0, font.Size, font.Bold, font.Italic);
    // The height must be read before the loop, because DrawTextGlobal selects a font itself and so
    // changes FontInd and FontScale.
    const float fh = UILib::UIGetFontHeight(FontInd, FontScale);
    const float c = 0.1f * legend.ChipSize * fh * 2.0f;
    const float r = std::max(fh, c);
    const float z = Zoom;
    const float p = 8.0f * z, cz = c * z, rz = r * z, tz = fh * z;
    const float pitch = legend.ChipSpacing * z + rz;
    // Whichever of chip and text is lower than the row is centred in it. At zoom 1 a 16 high chip
    // in a 20 high row starts 8 + 2 = 10 below the legend's top.
    float chipTop = LegendRect.Min.y + p + (rz > cz ? (rz - cz) / 2.0f : 0.0f);
    float textTop = LegendRect.Min.y + p + (rz > tz ? (rz - tz) / 2.0f : 0.0f);
    const std::vector<std::string>& labels = Layout->LegendLabels;
    const std::vector<int32_t>& colors = Layout->LegendColors;
    for (size_t i = 0; i < labels.size(); ++i) {
        const float x = LegendRect.Min.x + p;
        // A label without a matching colour is drawn with colour 0 rather than reading past the
        // end of the list.
        UILib::UIDrawBB(ImRect(x, chipTop, x + cz, chipTop + cz), i < colors.size() ? colors[i] : 0);
        // The size is passed without zoom because DrawTextGlobal multiplies by Zoom itself.
        DrawTextGlobal(labels[i], glm::vec2(x + cz + p, textTop), {0.0f, 0.0f}, 0, font.Size, unsigned(font.Color),
                       font.Bold, font.Italic, font.Underline, 1.0f);
        chipTop += pitch;
        textTop += pitch;
    }
}

// Handles the chart area first and the content box second, so a hover over the chart area claims
// the mouse before the surrounding box can. ExpandoRect serves as the working box for both.
void CDR_Base::UpdateExpando()
{
    if (NoExpando || !Layout)
        return;
    const ImRect contentGlobal = ContentToGlobalSpace(ContentBB);
    ExpandoRect = ContentToGlobalSpace(ChartArea);
    UILib::UITransformBB(ExpandoRect, LayoutTransform, contentGlobal, BoxLock(), false, false);
    // The earlier claim is remembered because the hover branch below sets MouseClaimed itself. It
    // blocks a new hover, but not a drag already in phases 2 to 4.
    const bool claimedBefore = MouseClaimed;
    if (!claimedBefore)
        RequestBoxFocus(LayoutTransform, FocusName("ExpandoBB_Layout"), false, false);
    int state = LayoutTransform.phase;
    if (state == 1 && !claimedBefore) {
        DrawHoverOutline(ExpandoRect);
        MouseClaimed = true;
    }
    else if (state >= 2 && state <= 4) {
        if (state != 4)
            DrawHoverOutline(ExpandoRect);
        ChartArea = GlobalToContentSpace(ExpandoRect);
        LayoutOptions& o = Layout->Details.Layout;
        // The paddings are the gaps between the chart area and the content box on its four sides.
        // Content from 0 to 400 with a chart area from 50 to 380 gives a left padding of 50 and a
        // right padding of 20. They are updated and saved throughout the drag, not just at its
        // end.
        o.LPadding = ChartArea.Min.x - ContentBB.Min.x;
        o.TPadding = ChartArea.Min.y - ContentBB.Min.y;
        o.RPadding = ContentBB.Max.x - ChartArea.Max.x;
        o.BPadding = ContentBB.Max.y - ChartArea.Max.y;
        ChartAreaChanged = true;
        Layout->SaveChart(false);
    }

    ExpandoRect = contentGlobal;
    // The content box is limited by the whole pane, whereas the chart area above is limited by the
    // content box.
    UILib::UITransformBB(ExpandoRect, ContentTransform, UILib::GetGlobalBB(0.0f, 0.0f, PaneW, PaneH), BoxLock(),
                         false, true);
    state = ContentTransform.phase;
    // With the mouse already claimed, a mere hover is dropped, but a content box drag in progress
    // still goes on to the code below.
    if (MouseClaimed) {
        if (state == 1)
            return;
    }
    else {
        RequestBoxFocus(ContentTransform, FocusName("ExpandoBB_Content"), false, true);
        if (state == 1) {
            DrawHoverOutline(ExpandoRect);
            MouseClaimed = true;
            return;
        }
    }
    if (state < 2 || state > 4)
        return;
    if (state != 4)
        DrawHoverOutline(ExpandoRect);
    ContentBB = GlobalToContentSpace(ExpandoRect);
    ContentBBChanged = true;
    // The mode is written to the drawer and to the layout together, so that the two stay the same.
    ZoomPanMode = 4;
    Layout->Details.Layout.ZoomPanMode = 4;
}
