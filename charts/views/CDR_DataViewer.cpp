// The data viewer's drawer: geometry and scroll model, then one pass per
// part of the table, each clipped to its own area.
#include "charts/views/CDR_DataViewer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "charts/views/PaneViewScrollers.h"
#include "core/basics/StringLib.h"
#include "data/frames/FradSeams.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/grid/SheetGridDraw.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"

namespace {

// Draws a data table with title, column headers, row labels, cells, scrollers and borders inside a
// pane. Each frame DrawPane sets TitleRect first, then UpdateDim places the table under it and
// turns the scroll fractions into offsets and the visible ranges FirstRow to EndRow and FirstCol
// to EndCol. The drawing passes read these shared members, so UpdateDim has to run before them.
// Geometry is kept in content units and converted to screen units when drawn. The cell pass hands
// its current cell to the image and file helpers through CellRect and CellText.
constexpr int kColumnTypeImage = 7;
constexpr int kColumnTypeFile = 11;
constexpr int kLabelFill = 0xF3F3F3;
constexpr int kNullTextColour = 0xCCCCCC;

// A quad of one colour whose alpha runs from the first pair of corners to the other.
void FadeQuad(const ImRect& r, float topLeft, float topRight, float bottomRight, float bottomLeft)
{
    UILib::UIDrawMultiColorBB(r, {kLabelFill, kLabelFill, kLabelFill, kLabelFill},
                              {topLeft, topRight, bottomRight, bottomLeft});
}

} // namespace

CDR_DataViewer::CDR_DataViewer(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                               float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_DataViewer";
    if (AppCore::ADIO)
        ScrollerLook = AppCore::ADIO->Scrollers[1];
    // Null for a missing layout or one of another type; DrawPane and DrawViewer then draw nothing.
    Viewer = layout ? dynamic_cast<CLO_DataViewer*>(layout->GetSelf()) : nullptr;
}

CDR_DataViewer::~CDR_DataViewer() = default;

// The name follows the sheet on view rather than the pane; without a viewer the drawer's own sheet
// name stands in.
std::string CDR_DataViewer::ScrollerFocusName() const
{
    return "Preview_" + (Viewer ? Viewer->SheetName : SheetName);
}

void CDR_DataViewer::Init()
{
    CDR_Base::Init();
    if (!Viewer || !Viewer->Initialized)
        return;
    // Until the first UpdateDim has worked out what is visible, the whole table counts as visible.
    // This matters because UpdateDim passes the column range to ReloadDSConfig before computing a
    // new one.
    FirstRow = 0;
    EndRow = Viewer->Frad.NbRows;
    FirstCol = 0;
    EndCol = Viewer->Frad.NbCols;
}

void CDR_DataViewer::DrawPane()
{
    if (!Viewer)
        return;
    DrawContentBB();
    // Must come before DrawViewer, whose UpdateDim puts the top of the table at the bottom of
    // TitleRect.
    DrawTitleHeader();
    DrawViewer();
}

void CDR_DataViewer::DrawViewer()
{
    if (!Viewer)
        return;
    // The colours depend on the background and are set each frame, so a switch between dark and
    // light shows at once.
    GridColor = Viewer->DarkBackground ? 0x909090 : 0xC0C0C0;
    OuterGridColor = Viewer->DarkBackground ? 0x707070 : 0xEBEBEB;
    ScrollerLook.trackAlpha = Viewer->DarkBackground ? 0.2f : 0.5f;
    UpdateDim();
    // The order is the stacking order: rule colours lie under the grid lines and the text, and the
    // borders go on top of everything else.
    DrawBackground();
    DrawColumnHeaders();
    DrawRowLabels();
    DrawCornerBox();
    DrawCells();
    DrawScrollers();
    DrawBorders();
}

// The size is converted to screen units before a font is chosen, so the text grows with the zoom
// and picks a font that suits its real size. The results come back through font and scale.
void CDR_DataViewer::CellFont(bool bold, bool italic, int& font, float& scale)
{
    const float size = ContentToGlobalSpace(Blocks::ConvertStandardFontSize(Viewer->FontSize));
    Blocks::GetFontIndAndScale(0, size, bold, italic, font, scale);
    font = Blocks::GridFont(font);
}

// The title font is looked up twice: in content units to measure the height that the layout
// reserves, then in screen units to draw. The table's place in the content thus does not depend on
// the view's zoom.
void CDR_DataViewer::DrawTitleHeader()
{
    const DAdvanceOptions_DF& options = Viewer->Options;
    const FontOptions& titleFont = options.TitleFont;
    const ImRect& cb = ContentBB;
    const float size = Blocks::ConvertStandardFontSize(titleFont.Size * options.Zoom);
    int font = 0;
    float scale = 1.0f;
    Blocks::GetFontIndAndScale(0, size, titleFont.Bold, titleFont.Italic, font, scale);
    font = Blocks::GridFont(font);
    if (!options.ShowTitle) {
        // A hidden title still sets a rectangle, of height 0 at the content's top, so the table
        // starts there and loses no height.
        TitleRect = UILib::GetBB(cb.Min.x + 10, cb.Min.y, cb.GetWidth() - 20, 0);
        return;
    }
    const float h = UILib::UIGetFontHeight(font, scale);
    TitleRect = UILib::GetBB(cb.Min.x + 10, cb.Min.y, cb.GetWidth() - 20, h + 10);
    const ImRect screen = ContentToGlobalSpace(TitleRect);
    Blocks::GetFontIndAndScale(0, ContentToGlobalSpace(size), titleFont.Bold, titleFont.Italic, font, scale);
    font = Blocks::GridFont(font);
    const glm::vec2 align{options.TitleAlignX, 0.5f};
    UILib::UIAddTextWithFontBB(screen, Viewer->TitleText, titleFont.Color, font, align, scale);
    if (titleFont.Underline)
        UILib::UIAddTextUnderline(screen, Viewer->TitleText, titleFont.Color, font, align,
                                  std::round(titleFont.Size * (titleFont.Bold ? 0.1f : 0.06f)), scale);
}

// Sizes are recomputed after a resize or a change of layout, while the scroll offsets and visible
// ranges are renewed every frame because the scrollers can move at any time.
void CDR_DataViewer::UpdateDim()
{
    bool relayout = PaneResized;
    // The column range passed on is the one from the previous frame, as the new one is computed at
    // the end of this method.
    if (!relayout)
        relayout = Viewer->ReloadDSConfig(long(FirstCol), long(EndCol)) || Viewer->LayoutChanged;
    if (relayout) {
        const ImRect& cb = ContentBB;
        const ImRect& t = TitleRect;
        // A TitleRect whose Min.y is still FLT_MAX has not been set yet. It then counts as having
        // no height and the table starts at the content's top.
        const float titleHeight = t.Max.y >= t.Min.y && t.Min.y != FLT_MAX ? t.GetHeight() : 0.0f;
        const float top = t.Min.y != FLT_MAX ? t.Max.y : cb.Min.y;
        TableRect = UILib::GetBB(cb.Min.x, top, cb.GetWidth(), cb.GetHeight() - titleHeight);
        // The view is the part left for cells: a table 600 high with a header of 30 leaves 570. A
        // very small pane can make this zero or negative, which is why the drawing passes test it.
        ViewHeight = double(TableRect.GetHeight()) - Viewer->HeaderHeight;
        ViewWidth = double(TableRect.GetWidth()) - Viewer->RowLabelWidth;
        CellsRect = UILib::GetBB(TableRect.Min.x + float(Viewer->RowLabelWidth),
                                 TableRect.Min.y + float(Viewer->HeaderHeight), float(ViewWidth), float(ViewHeight));
        TotalHeight = double(Viewer->Frad.NbRows) * Viewer->RowHeight;
        OverflowY = TotalHeight > ViewHeight;
        // The last entry of ColumnLefts is the right edge of the last column, so it doubles as the
        // total width.
        TotalWidth = Viewer->ColumnLefts.empty() ? 0.0 : Viewer->ColumnLefts.back();
        OverflowX = TotalWidth > ViewWidth;
        Viewer->LayoutChanged = false;
    }
    TableScreenRect = ContentToGlobalSpace(TableRect);
    CellsScreenRect = ContentToGlobalSpace(CellsRect);
    // ScrollY is a fraction of the range. With 1000 rows of 20 and a view of 570 the range is
    // 20000 - 570 = 19430, and ScrollY = 0.5 gives an offset of 9715. A table that fits gets
    // offset 0, whatever fraction is left over from before.
    ScrollRangeY = OverflowY ? TotalHeight - ViewHeight : 0.0;
    ScrollOffsetY = OverflowY ? ScrollY * ScrollRangeY : 0.0;
    ScrollRangeX = OverflowX ? TotalWidth - ViewWidth : 0.0;
    ScrollOffsetX = OverflowX ? ScrollX * ScrollRangeX : 0.0;
    GetStartEndRowI();
    GetStartEndColI();
}

void CDR_DataViewer::GetStartEndRowI()
{
    const double h = Viewer->RowHeight;
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    // The empty range also avoids a division by zero below.
    if (!(h > 0.0) || !(ViewHeight > 0.0)) {
        FirstRow = EndRow = 0;
        return;
    }
    // Rounding outwards includes rows that show in part. Offset 9715, row height 20 and view 570
    // give floor(485.75) = 485 and ceil(514.25) = 515, so rows 485 to 514 are drawn.
    FirstRow = int64_t(std::floor(ScrollOffsetY / h));
    // EndRow is exclusive and not capped at the row count. Five rows of 20 in a view of 570 still
    // give 29, so the row lines go on to the bottom of the view, and code that indexes by row
    // needs its own bounds check.
    EndRow = int64_t(std::ceil((ScrollOffsetY + ViewHeight) / h));
}

// Column widths differ, so the range is found by walking the left edges. With edges 0, 100, 200,
// offset 150 and view 40, the edge 200 is the first at or past the offset, so FirstCol is 1; it
// also lies past 190, so EndCol is 2 and just column 1 is drawn.
void CDR_DataViewer::GetStartEndColI()
{
    const std::vector<double>& lefts = Viewer->ColumnLefts;
    const int64_t count = int64_t(Viewer->ColumnWidths.size());
    FirstCol = 0;
    EndCol = count;
    if (!(ViewWidth > 0.0)) {
        EndCol = 0;
        return;
    }
    bool firstFound = false;
    for (int64_t i = 0; i < count && size_t(i) < lefts.size(); ++i) {
        const double left = lefts[size_t(i)];
        if (!firstFound && left >= ScrollOffsetX) {
            // The column before this one is the one cut by the left edge of the view. At offset 0
            // this gives -1, which the clamp below turns into 0. An edge exactly on the offset
            // brings in one column too many, which the clipping hides.
            FirstCol = i - 1;
            firstFound = true;
        }
        if (left > ScrollOffsetX + ViewWidth) {
            EndCol = i;
            break;
        }
    }
    // No column starts right of the offset: the view lies inside the last one.
    if (!firstFound)
        FirstCol = count - 1;
    // An empty table gives count - 1 = -1 above, so the clamp is needed here as well.
    FirstCol = std::max<int64_t>(FirstCol, 0);
    EndCol = std::min(EndCol, count);
}

// Colours the cells of columns that have a rule formula and at least four theme colours; other
// columns keep the plain background.
void CDR_DataViewer::DrawBackground()
{
    if (!(ViewWidth > 0.0) || !(ViewHeight > 0.0))
        return;
    const std::vector<ColumnFormat>& formats = Viewer->Frad.ColFormat;
    ImGui::PushClipRect(CellsScreenRect.Min, CellsScreenRect.Max, true);
    for (int64_t i = FirstCol; i < EndCol; ++i) {
        // The formats and the weights are separate lists that may be shorter than the column
        // range, so both are checked before use.
        if (size_t(i) >= formats.size() || size_t(i) >= Viewer->CellColors.size())
            continue;
        const ColumnFormat& format = formats[size_t(i)];
        if (format.Formula.empty() || format.Theme.size() < 4)
            continue;
        // One blender serves all columns, so it must get this column's theme before any of its
        // cells asks for a colour.
        RuleBlender.UpdateTheme(std::vector<int>(format.Theme.begin(), format.Theme.end()), 0.1f);
        const std::vector<double>& weights = Viewer->CellColors[size_t(i)];
        for (int64_t j = FirstRow; j < EndRow; ++j) {
            if (j < 0 || size_t(j) >= weights.size())
                continue;
            const double w = weights[size_t(j)];
            // Negative weights and NaN mark cells without a colour; the negated test catches both.
            if (!(w >= 0.0))
                continue;
            // The offset is subtracted in double and the small result narrowed afterwards. Row
            // 2,000,000 at height 20 lies at 40,000,000, where a float can no longer hold every
            // whole number and rows would jitter.
            const ImRect cell = UILib::GetBB(float(Viewer->ColumnLefts[size_t(i)] - ScrollOffsetX) + CellsRect.Min.x,
                                             float(double(j) * Viewer->RowHeight - ScrollOffsetY) + CellsRect.Min.y,
                                             float(Viewer->ColumnWidths[size_t(i)]), float(Viewer->RowHeight));
            UILib::UIDrawBB(ContentToGlobalSpace(cell), RuleBlender.GetColorFromWeight(float(w)));
        }
    }
    ImGui::PopClipRect();
}

// Besides the header cells this draws the vertical grid lines down through the table. The outer
// clip therefore reaches to the table's bottom, and a tighter one around the header is pushed for
// the texts.
void CDR_DataViewer::DrawColumnHeaders()
{
    if (!(ViewWidth > 0.0) || !(ViewHeight > 0.0))
        return;
    const Blocks::TableFormat* sheet = Viewer->DSheet ? &Viewer->DSheet->TF : nullptr;
    const bool formatted = sheet && sheet->ApplyFormat;
    const bool dark = Viewer->DarkBackground;
    const float one = ContentToGlobalSpace(1.0f);
    const ImRect h = ContentToGlobalSpace(UILib::GetBB(TableRect.Min.x + float(Viewer->RowLabelWidth),
                                                       TableRect.Min.y, float(ViewWidth),
                                                       float(Viewer->HeaderHeight)));
    ImGui::PushClipRect(h.Min, TableScreenRect.Max, true);
    // Lines run in the grid colour down to lb, the end of the last row or of the view, and in the
    // outer colour from there to eb, the bottom of the view.
    const float lb = h.Max.y + ContentToGlobalSpace(float(OverflowY ? ViewHeight : TotalHeight));
    const float eb = h.Max.y + ContentToGlobalSpace(float(ViewHeight));

    int font = 0;
    float scale = 1.0f;
    glm::vec2 align{0.5f, 0.5f};
    int textColour = dark ? 0xFFFFFF : 0x000000;
    bool underline = false;
    if (formatted) {
        CellFont(sheet->Bold, sheet->Italic, font, scale);
        // 0 aligns left, 2 right, and any other value centres.
        align.x = sheet->LMRAlign == 0 ? 0.0f : sheet->LMRAlign == 2 ? 1.0f : 0.5f;
        textColour = sheet->TxtColor;
        underline = sheet->Underline;
    } else {
        CellFont(true, false, font, scale);
    }
    const float b = formatted ? ContentToGlobalSpace(sheet->BorderThickness) : 0.0f;
    UILib::UIAddGlobalLine(h.Min.x, h.Max.y, h.Max.x, h.Max.y, GridColor, 1.0f);
    // Runs one past the last column to draw its right edge, using the extra entry in ColumnLefts.
    // That extra round stops before the header text.
    for (int64_t i = FirstCol; i <= EndCol; ++i) {
        if (size_t(i) >= Viewer->ColumnLefts.size())
            break;
        const float x = h.Min.x + ContentToGlobalSpace(float(Viewer->ColumnLefts[size_t(i)] - ScrollOffsetX));
        UILib::UIAddGlobalLine(x, h.Min.y, x, lb, GridColor, 1.0f);
        if (!OverflowY)
            UILib::UIAddGlobalLine(x, lb, x, eb, OuterGridColor, 1.0f);
        if (i == EndCol || size_t(i) >= Viewer->ColumnWidths.size())
            continue;
        ImGui::PushClipRect(h.Min, h.Max, true);
        const ImRect r = UILib::GetBB(x, h.Min.y, ContentToGlobalSpace(float(Viewer->ColumnWidths[size_t(i)])),
                                      h.GetHeight());
        ImRect textRect = r;
        std::string text = size_t(i) < Viewer->Frad.ColNames.size() ? Viewer->Frad.ColNames[size_t(i)] : "";
        if (formatted) {
            UILib::UIDrawBB(r, sheet->BkgdColor);
            // The text box is narrowed by the border's thickness so that the text does not run
            // under the lines.
            if (sheet->ShowHeadBorder) {
                textRect.Min.x += b / 2;
                textRect.Max.x -= b / 2;
                textRect.Min.y += 1.5f * b;
                textRect.Max.y -= 1.5f * b;
            } else if (sheet->ShowDataframeBorder) {
                textRect.Min.y += 1.5f * b;
            }
            // The display name replaces the column name just in formatted tables, and an empty one
            // leaves the column name in place.
            if (size_t(i) < Viewer->Frad.ColFormat.size() && !Viewer->Frad.ColFormat[size_t(i)].DisplayName.empty())
                text = Viewer->Frad.ColFormat[size_t(i)].DisplayName;
        } else {
            FadeQuad(r, dark ? 0.2f : 1.0f, dark ? 0.2f : 1.0f, 0.0f, 0.0f);
            UILib::UIDrawAlphaBB(r, 0x5F9B98, 0.08f);
        }
        const ImRect inner(textRect.Min.x + 2 * one, textRect.Min.y + one, textRect.Max.x - one,
                           textRect.Max.y - one);
        UILib::UIAddTextWithFontBB(inner, text, textColour, font, align, scale);
        if (underline)
            UILib::UIAddTextUnderline(inner, text, textColour, font, align,
                                      std::round(ContentToGlobalSpace(Blocks::ConvertStandardFontSize(Viewer->FontSize)) *
                                                 0.06f),
                                      scale);
        ImGui::PopClipRect();
        // Drawn after the header clip is popped, because the line reaches b below the header and
        // would be cut there. The first visible column gets no separator on its left.
        if (formatted && sheet->ShowHeadBorder && i != FirstCol)
            UILib::UIAddGlobalLine(x, h.Min.y, x, h.Max.y + b, sheet->BorderColor, b);
    }
    ImGui::PopClipRect();
}

// Draws the horizontal grid lines as well as the row numbers, so the clip covers the full table
// width and not just the label column. Hiding the labels leaves the lines in place.
void CDR_DataViewer::DrawRowLabels()
{
    if (!(ViewWidth > 0.0) || !(ViewHeight > 0.0))
        return;
    const ImRect v = ContentToGlobalSpace(UILib::GetBB(TableRect.Min.x, TableRect.Min.y + float(Viewer->HeaderHeight),
                                                       float(Viewer->RowLabelWidth), float(ViewHeight)));
    ImGui::PushClipRect(v.Min, TableScreenRect.Max, true);
    // Where the columns end: at the edge of the view if they overflow, else after the last column.
    // er is the right edge of the view in either case.
    const float lr = v.Max.x + ContentToGlobalSpace(float(OverflowX ? ViewWidth : TotalWidth));
    const float er = v.Max.x + ContentToGlobalSpace(float(ViewWidth));
    int font = 0;
    float scale = 1.0f;
    CellFont(false, false, font, scale);
    const int textColour = Viewer->DarkBackground ? 0xFFFFFF : 0x000000;
    const float rowHeight = ContentToGlobalSpace(float(Viewer->RowHeight));
    for (int64_t i = FirstRow; i < EndRow; ++i) {
        // The position is worked out in double and narrowed last, as in DrawBackground, so labels,
        // lines and cell colours stay in step far down the table.
        const float y = v.Min.y + ContentToGlobalSpace(float(double(i) * Viewer->RowHeight - ScrollOffsetY));
        // The line runs in the grid colour to the last column's edge and in
        // the outer colour beyond it.
        Blocks::GridRowLine(v.Min.x, er, lr, y, OverflowX, GridColor);
        if (Viewer->Options.ShowRowLabel)
            Blocks::GridRowLabel(UILib::GetBB(v.Min.x, y, v.GetWidth(), rowHeight), long(i), textColour, font,
                                 scale);
    }
    ImGui::PopClipRect();
}

// Fills the corner above the row labels and left of the headers, which neither of those passes
// paints. It does not scroll.
void CDR_DataViewer::DrawCornerBox()
{
    const ImRect corner = ContentToGlobalSpace(
        UILib::GetBB(TableRect.Min.x, TableRect.Min.y, float(Viewer->RowLabelWidth), float(Viewer->HeaderHeight)));
    const glm::vec2 clipMin =
        ContentToGlobalSpace(glm::vec2(TableRect.Min.x - float(Viewer->RowLabelWidth), TableRect.Min.y));
    ImGui::PushClipRect(ImVec2(clipMin.x, clipMin.y), TableScreenRect.Max, true);
    const float top = Viewer->DarkBackground ? 0.2f : 1.0f;
    FadeQuad(corner, top, top, 0.0f, 0.0f);
    UILib::UIDrawAlphaBB(corner, 0x000000, 0.08f);
    ImGui::PopClipRect();
}

// Draws the content of the visible cells. For each one CellText, CellColor and CellRect are set
// first, since the image and file helpers take no arguments and read these members.
void CDR_DataViewer::DrawCells()
{
    if (!Viewer->Initialized || !(ViewWidth > 0.0) || !(ViewHeight > 0.0))
        return;
    ImRect clip = CellsScreenRect;
    if (const Blocks::TableFormat* sheet = Viewer->DSheet ? &Viewer->DSheet->TF : nullptr) {
        // Border lines are centred on the edge, so half of their thickness falls on the cells. The
        // clip keeps content out of that strip.
        const float half = ContentToGlobalSpace(0.5f * sheet->BorderThickness);
        if (sheet->ShowHeadBorder)
            clip.Min.y += half;
        if (sheet->ShowDataframeBorder) {
            clip.Min.x += half;
            clip.Max.x -= half;
            // At the bottom a full thickness is kept free, because DrawBorders moves its line up
            // by half a thickness when the table reaches the end of the content.
            clip.Max.y -= ContentToGlobalSpace(sheet->BorderThickness);
        }
    }
    ImGui::PushClipRect(clip.Min, clip.Max, true);
    int font = 0;
    float scale = 1.0f;
    CellFont(false, false, font, scale);
    const std::vector<int32_t>& types = Viewer->Frad.ColTypes;
    for (int64_t i = FirstCol; i < EndCol; ++i) {
        // EndCol is capped by the number of widths, so this relies on ColumnLefts having at least
        // as many entries as ColumnWidths.
        const float x = float(Viewer->ColumnLefts[size_t(i)] - ScrollOffsetX) + CellsRect.Min.x;
        const int32_t type = size_t(i) < types.size() ? types[size_t(i)] : 0;
        for (int64_t j = FirstRow; j < EndRow; ++j) {
            if (!Viewer->GetCellString(long(i), long(j), CellText, CellColor))
                continue;
            // The text "NULL" is greyed even if the cell has a colour of its own. Otherwise a
            // negative colour means none was given, and the default for the background is used.
            if (CellText == "NULL")
                CellColor = kNullTextColour;
            else if (CellColor < 0)
                CellColor = Viewer->DarkBackground ? 0xDFDFDF : 0x000000;
            CellRect = ContentToGlobalSpace(UILib::GetBB(x, float(double(j) * Viewer->RowHeight - ScrollOffsetY) +
                                                                CellsRect.Min.y,
                                                         float(Viewer->ColumnWidths[size_t(i)]),
                                                         float(Viewer->RowHeight)));
            // Image and file cells hold a code that their helper parses; any other type is printed
            // as text.
            if (type == kColumnTypeImage)
                DrawImageCell();
            else if (type == kColumnTypeFile)
                DrawFileCell();
            else
                Blocks::GridCellText(CellRect, CellText, CellColor, font, scale);
        }
    }
    ImGui::PopClipRect();
}

// Draws one picture out of a larger sheet image. The u and v limits are fractions of the sheet, so
// multiplying them by its size gives the picture's true proportions: 0.25 to 0.5 of a sheet 2048
// wide is 512.
void CDR_DataViewer::DrawSprite(int sheetIndex, float uMin, float vMin, float uMax, float vMax, int sheetWidth,
                                int sheetHeight)
{
    // For MediaSheetName "photos" and index 3 the file is photos_3s.png in the dataframe folder.
    const std::string file = Viewer->MediaSheetName + "_" + std::to_string(sheetIndex) + "s.png";
    const std::string path = (std::filesystem::path(FradSeams::HubFields().DataframeFolder) / file).string();
    ImRect fit = UILib::UIGetUniformFitBB(CellRect, (uMax - uMin) * float(sheetWidth),
                                          (vMax - vMin) * float(sheetHeight));
    // The negative Expand leaves 1.5 free on each side, so the picture does not cover the grid
    // lines; the shift after it centres the picture in the cell.
    fit.Expand(-1.5f);
    fit.Translate(ImVec2(CellRect.GetCenter().x - fit.GetCenter().x, CellRect.GetCenter().y - fit.GetCenter().y));
    UILib::UIAddImage(fit, path, ImRect(uMin, vMin, uMax, vMax));
}

void CDR_DataViewer::DrawImageCell()
{
    if (CellText.empty())
        return;
    ImageCode.Set(CellText);
    if (!ImageCode.Drawable())
        return;
    DrawSprite(ImageCode.sheetIndex, ImageCode.uMin, ImageCode.vMin, ImageCode.uMax, ImageCode.vMax,
               ImageCode.sheetWidth, ImageCode.sheetHeight);
}

// A file with a preview picture is drawn like an image cell; one without gets a page symbol tagged
// with its extension.
void CDR_DataViewer::DrawFileCell()
{
    if (CellText.empty())
        return;
    FileCode.Set(CellText);
    if (FileCode.path.empty())
        return;
    if (FileCode.Drawable()) {
        DrawSprite(FileCode.sheetIndex, FileCode.uMin, FileCode.vMin, FileCode.uMax, FileCode.vMax,
                   FileCode.sheetWidth, FileCode.sheetHeight);
        return;
    }
    const size_t dot = FileCode.path.rfind('.');
    // Takes what follows the last dot, so "report.final.pdf" gives "pdf". Without a dot the whole
    // path becomes the tag text, and a path ending in a dot gives an empty one.
    std::string extension = dot == std::string::npos ? FileCode.path : FileCode.path.substr(dot + 1);
    SLib::STR_ToLower(extension);
    DrawFileTag(extension);
}

void CDR_DataViewer::DrawFileTag(std::string extension)
{
    float iw = 73.53f, ih = 77.0f, s = 0.5f;
    // In a cell too small for the full symbol, s shrinks along with it, keeping a margin of 5 on
    // each side. The tag's size, font and text shift all derive from s.
    if (CellRect.GetWidth() < 73.53f || CellRect.GetHeight() < 77.0f)
        s = 0.5f * UILib::RescaleToFit(iw, ih, CellRect.GetWidth() - 10, CellRect.GetHeight() - 10);
    const glm::vec2 c{CellRect.GetCenter().x, CellRect.GetCenter().y};
    // The page: a white sheet with a folded corner, outlined in grey.
    const ImRect page(c.x - 0.39f * iw, c.y - 0.5f * ih, c.x + 0.61f * iw, c.y + 0.5f * ih);
    UILib::UIDrawBB(page, 0xFFFFFF);
    UILib::UIDrawBBOutline(page, 0x9A9A9A, 1.0f);
    // Without an extension the page stays blank.
    if (extension.empty())
        return;
    // The names below are in capitals, so the extension must be too. It was passed by value, so
    // the caller's string does not change.
    SLib::STR_ToUpper(extension);
    int colour = 0x565656;
    const auto in = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (extension == name)
                return true;
        return false;
    };
    if (in({"AI", "PDF", "SVG"}))
        colour = 0xF11921;
    else if (in({"CSV", "SQL", "XLS", "XML", "JSON", "XLSX"}))
        colour = 0x019E5C;
    else if (in({"DOC", "DOCX"}))
        colour = 0x0974B4;
    else if (in({"DWG", "DXF"}))
        colour = 0x0E7875;
    else if (in({"GLB", "GLTF", "OBJ"}))
        colour = 0x000000;
    else if (in({"AVI", "MPG", "M4V", "MP4", "MOV", "WMV"}))
        colour = 0x0051CD;
    ImRect tag = UILib::GetBB(c.x - 0.5f * iw, c.y - 0.12f * ih, 122 * s, 55.5f * s);
    int font = 0;
    float scale = 1.0f;
    Blocks::GetFontIndAndScale(0, 1.2f * 55.5f * s, true, false, font, scale);
    font = Blocks::GridFont(font);
    const float tw = UILib::UIGetTextWidth(extension, font, scale) + 5;
    // At s = 0.5 the tag is 61 wide. Longer text widens it evenly around its middle before the
    // cell's limits are checked.
    if (tw > 122 * s) {
        const float mid = tag.GetCenter().x;
        tag.Min.x = mid - tw / 2;
        tag.Max.x = mid + tw / 2;
        const float room = CellRect.GetWidth() - 10;
        // Too wide for the cell even so: the tag takes the available room and the text shrinks by
        // the same ratio. In a cell 80 wide the room is 70, so a text width of 90 scales the font
        // by 70 / 90, about 0.78.
        if (tag.GetWidth() > room) {
            tag.Min.x = c.x - room / 2;
            tag.Max.x = c.x + room / 2;
            scale *= room / tw;
        } else if (tag.Min.x < CellRect.Min.x + 5) {
            // The tag fits but has grown past the left margin, so it is moved right without
            // changing its size.
            tag.Translate(ImVec2(CellRect.Min.x + 5 - tag.Min.x, 0));
        }
    }
    UILib::UIDrawRoundBB(tag, colour, 4);
    ImRect text = tag;
    text.Translate(ImVec2(0, -0.12f * 55.5f * s));
    UILib::UIAddTextWithFontBB(text, extension, 0xFFFFFF, font, {0.5f, 0.5f}, scale);
}

// The scroll fractions and thumb states are passed by address. As this runs after the cells, a
// change made here moves the table in the next frame, when UpdateDim reads the fractions again.
void CDR_DataViewer::DrawScrollers()
{
    DrawPaneViewScrollers(TableScreenRect, CellsScreenRect, ScrollerThickness,
                          {OverflowY, ContentToGlobalSpace(float(TotalHeight)), &ScrollY, &ThumbHeldY, &ScrollerStateY},
                          {OverflowX, ContentToGlobalSpace(float(TotalWidth)), &ScrollX, &ThumbHeldX, &ScrollerStateX},
                          ScrollerLook, ScrollerFocusName());
}

// Draws the frame around the whole table, the one around the header, or both, for sheets with
// formatting switched on. The frame stays put while the cells scroll beneath it.
void CDR_DataViewer::DrawBorders()
{
    const Blocks::TableFormat* sheet = Viewer->DSheet ? &Viewer->DSheet->TF : nullptr;
    if (!sheet || !sheet->ApplyFormat || !(ViewWidth > 0.0) || !(ViewHeight > 0.0))
        return;
    const float half = 0.5f * sheet->BorderThickness;
    const float x0 = TableRect.Min.x + float(Viewer->RowLabelWidth);
    // The frame starts right of the row labels and follows the full size of the data, so a small
    // table is framed tightly.
    ImRect border(x0, TableRect.Min.y + half, x0 + float(TotalWidth),
                  TableRect.Min.y + float(Viewer->HeaderHeight + TotalHeight));
    // A table larger than the pane would put its right and bottom lines out of sight. They are
    // pulled in to half a thickness from the content's edge, so the whole line shows.
    border.Max.x = std::min(border.Max.x, ContentBB.Max.x - half);
    border.Max.y = std::min(border.Max.y, ContentBB.Max.y - half);
    const ImRect b = ContentToGlobalSpace(border);
    const float thickness = ContentToGlobalSpace(sheet->BorderThickness);
    const float yh = TableScreenRect.Min.y + ContentToGlobalSpace(float(Viewer->HeaderHeight)) - half;
    if (sheet->ShowDataframeBorder) {
        UILib::UIAddPolylineG({{b.Min.x, b.Min.y}, {b.Max.x, b.Min.y}, {b.Max.x, b.Max.y}, {b.Min.x, b.Max.y}},
                              sheet->BorderColor, thickness, true);
        // With the outer frame present the header needs just one line beneath it; without the
        // frame, the other branch draws a box around the header alone.
        if (sheet->ShowHeadBorder)
            UILib::UIAddGlobalLine(b.Min.x, yh, b.Max.x, yh, sheet->BorderColor, thickness);
    } else if (sheet->ShowHeadBorder) {
        UILib::UIAddPolylineG({{b.Min.x, b.Min.y}, {b.Max.x, b.Min.y}, {b.Max.x, yh}, {b.Min.x, yh}},
                              sheet->BorderColor, thickness, true);
    }
}
