// The spreadsheet view's drawer: fit and scroll model, then backgrounds,
// grid lines, texts and scroll bars.
#include "charts/views/CDR_SpreadSheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "charts/views/PaneViewScrollers.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/grid/SheetGridDraw.h"
#include "app/user_AppDataIO.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace {

// Draws a sheet whose cells are strings of separated parts, with format letters in part 2.
// UpdateDim must run first: it settles scale, scroll offsets and the visible rows and columns that
// the drawing steps use. Fills, grid lines, texts and scroll bars then follow in that order, each
// over the one before. GetCellGridBB gives boxes in table units less the scroll offset, and
// ViewerToGlobalSpace takes them through content space to the screen. Cells marked as merged are
// left out of the cell loops and painted as whole blocks through ForVisibleMerges.
constexpr char kCellSeparator = 0x13;

// Part 2 of a cell string: the text after the second separator, up to the next.
std::string FormatPartOf(const std::string& cell)
{
    // With | for the separator, "12|a|B|0.0" has separators at 2, 4 and 6 and yields "B". Fewer
    // than two separators yield an empty string; without a third, the part runs to the end.
    const size_t first = cell.find(kCellSeparator);
    if (first == std::string::npos)
        return {};
    const size_t second = cell.find(kCellSeparator, first + 1);
    if (second == std::string::npos)
        return {};
    const size_t end = cell.find(kCellSeparator, second + 1);
    return cell.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
}

} // namespace

CDR_SpreadSheet::CDR_SpreadSheet(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                                 float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_SpreadSheet";
    Sheet = layout ? dynamic_cast<CLO_SpreadSheet*>(layout->GetSelf()) : nullptr;
    CellTextFormat.textColor = 0xFFFFFFFF;
    CellTextFormat.selectColor = 0xCCE1F1;
}

CDR_SpreadSheet::~CDR_SpreadSheet() = default;

void CDR_SpreadSheet::Init()
{
    CDR_Base::Init();
    if (!Sheet || !Sheet->Initialized)
        return;
    // UpdateDim hands the current range to ReloadWSConfig before it computes a new one, so the
    // range has to hold the full sheet from the start.
    FirstRow = 0;
    EndRow = Sheet->NbRows;
    FirstCol = 0;
    EndCol = Sheet->NbCols;
}

void CDR_SpreadSheet::DrawPane()
{
    // A sheet without rows or columns leaves before the content box is drawn and before UpdateDim
    // works with its sizes.
    if (!Sheet || !Sheet->Initialized || Sheet->NbRows <= 0 || Sheet->NbCols <= 0)
        return;
    DrawContentBB();
    DrawViewer();
}

void CDR_SpreadSheet::DrawViewer()
{
    UpdateDim();
    DrawCellsBkgd();
    DrawLines();
    DrawCells();
    DrawScrollers();
}

// Scales each axis on its own, then shifts: (10, 20) at scale (2, 3) and origin (5, 5) becomes
// (25, 65).
glm::vec2 CDR_SpreadSheet::ViewerToContentSpace(glm::vec2 p) const { return p * ViewScale + ViewOrigin; }

glm::vec2 CDR_SpreadSheet::ViewerToGlobalSpace(glm::vec2 p) const
{
    return ContentToGlobalSpace(ViewerToContentSpace(p));
}

ImRect CDR_SpreadSheet::ViewerToGlobalSpace(const ImRect& r) const
{
    // Converting both corners, not one corner and a size, keeps the box right when the two axes
    // have different scales.
    const glm::vec2 a = ViewerToGlobalSpace(glm::vec2(r.Min.x, r.Min.y));
    const glm::vec2 b = ViewerToGlobalSpace(glm::vec2(r.Max.x, r.Max.y));
    return ImRect(a.x, a.y, b.x, b.y);
}

float CDR_SpreadSheet::ViewerToGlobalSpace(float length) const { return ContentToGlobalSpace(length * FitScale); }

ImRect CDR_SpreadSheet::GetCellGridBB(int64_t c0, int64_t r0, int64_t c1, int64_t r1) const
{
    // Both ends are inclusive, and entry i + 1 is the far edge of item i. With lefts 0, 50, 120
    // and a scroll offset of 30, column 1 spans 20 to 90. The offset is subtracted in double
    // before narrowing to float, which keeps cells far down a long sheet precise.
    const std::vector<double>& lefts = Sheet->ColumnLefts;
    const std::vector<double>& tops = Sheet->RowTops;
    // Never past the range's edges, whatever span a block claims.
    const auto at = [](const std::vector<double>& edges, int64_t i) {
        // Clamping needs a last index of at least 0, so an empty list has to return first.
        if (edges.empty())
            return 0.0;
        return edges[size_t(std::clamp<int64_t>(i, 0, int64_t(edges.size()) - 1))];
    };
    return ImRect(float(at(lefts, c0) - ScrollOffsetX), float(at(tops, r0) - ScrollOffsetY),
                  float(at(lefts, c1 + 1) - ScrollOffsetX), float(at(tops, r1 + 1) - ScrollOffsetY));
}

void CDR_SpreadSheet::VisibleRange(const std::vector<double>& edges, int64_t count, double offset, double extent,
                                   int64_t& first, int64_t& end)
{
    // The result is half open. Edges 0, 20, 40, 60, 80 with count 4, offset 30 and extent 25: edge
    // 40 is the first at or past 30, so first is 1, and edge 60 is the first past 55, so end is 3.
    // Items 1 and 2 are drawn, cut ones included.
    first = 0;
    end = count;
    bool firstFound = false;
    for (int64_t i = 0; i < count && size_t(i) < edges.size(); ++i) {
        if (!firstFound && edges[size_t(i)] >= offset) {
            first = i - 1;
            firstFound = true;
        }
        if (edges[size_t(i)] > offset + extent) {
            end = i;
            break;
        }
    }
    // At offset 0 the very first edge matches and gives -1, which is raised to 0 here.
    first = std::max<int64_t>(first, 0);
    end = std::min(end, count);
}

void CDR_SpreadSheet::UpdateDim()
{
    const DAdvanceOptions_SS& options = Sheet->Options;
    bool relayout = PaneResized;
    // ReloadWSConfig is asked only when PaneResized is false; one reason for a new layout is
    // enough.
    if (!relayout)
        relayout = Sheet->ReloadWSConfig(FirstCol, EndCol, FirstRow, EndRow);
    if (!relayout)
        relayout = Sheet->LayoutChanged;
    if (relayout) {
        // Changed edges or view size make the cached ranges stale, even if the scroll position is
        // the same.
        ColsDirty = RowsDirty = true;
        const ImRect cb = ContentBB;
        ViewWidth = cb.GetWidth();
        ViewHeight = cb.GetHeight();
        // The last edge is the total width, as the list holds one edge more than there are
        // columns.
        const double w = Sheet->ColumnLefts.empty() ? 0.0 : Sheet->ColumnLefts.back();
        const double h = Sheet->RowTops.empty() ? 0.0 : Sheet->RowTops.back();
        // Fit 1 scales both axes alike, and the table box shrinks to the fitted rectangle. Fit 2
        // stretches each axis to fill the pane: a 400 by 200 table in an 800 by 300 pane gets
        // ViewScale (2, 1.5). FitScale stays a single factor in both, for font size and padding.
        if (options.Fit == 1 || options.Fit == 2) {
            float s = 1.0f;
            const ImRect fitted = UILib::RescaleToFitBox(ImRect(0, 0, float(w), float(h)), cb, s);
            FitScale = s;
            OverflowX = OverflowY = false;
            if (options.Fit == 1) {
                TableRect = fitted;
                ViewScale = {s, s};
            } else {
                TableRect = cb;
                ViewScale = {float(ViewWidth / w), float(ViewHeight / h)};
            }
            ViewOrigin = {TableRect.Min.x, TableRect.Min.y};
        } else {
            // Without fitting, the table keeps its own size, and each axis that exceeds the pane
            // is marked for scrolling.
            TableRect = cb;
            FitScale = 1.0f;
            ViewOrigin = {cb.Min.x, cb.Min.y};
            ViewScale = {1.0f, 1.0f};
            TotalHeight = h;
            OverflowY = h > ViewHeight;
            TotalWidth = w;
            OverflowX = w > ViewWidth;
        }
        Sheet->LayoutChanged = false;
    }
    // Computed outside the relayout branch, since the mapping from content to screen can change
    // while the layout stays the same.
    TableScreenRect = ContentToGlobalSpace(TableRect);
    // A fitted table is visible as a whole, so the full range is set and old scroll offsets are
    // dropped.
    if (options.Fit != 0) {
        FirstRow = 0;
        EndRow = Sheet->NbRows;
        FirstCol = 0;
        EndCol = Sheet->NbCols;
        ScrollRangeX = ScrollRangeY = ScrollOffsetX = ScrollOffsetY = 0.0;
        return;
    }
    if (OverflowY) {
        // The visible rows are searched again only when the position has moved or a relayout has
        // marked them.
        if (ScrollY != LastScrollY) {
            RowsDirty = true;
            LastScrollY = ScrollY;
        }
        ScrollRangeY = TotalHeight - ViewHeight;
        // ScrollY is a fraction of the scrollable range: a height of 1000 in a view of 400 leaves
        // a range of 600, and 0.5 gives an offset of 300.
        ScrollOffsetY = ScrollY * ScrollRangeY;
    } else {
        // A table that fits starts at its top, whatever position ScrollY still holds.
        ScrollRangeY = ScrollOffsetY = 0.0;
    }
    if (OverflowX) {
        if (ScrollX != LastScrollX) {
            ColsDirty = true;
            LastScrollX = ScrollX;
        }
        ScrollRangeX = TotalWidth - ViewWidth;
        ScrollOffsetX = ScrollX * ScrollRangeX;
    } else {
        ScrollRangeX = ScrollOffsetX = 0.0;
    }
    // Both searches read the offsets set just above, so they come last.
    GetStartEndRowI();
    GetStartEndColI();
}

void CDR_SpreadSheet::GetStartEndRowI()
{
    if (!RowsDirty)
        return;
    VisibleRange(Sheet->RowTops, Sheet->NbRows, ScrollOffsetY, ViewHeight, FirstRow, EndRow);
    RowsDirty = false;
}

void CDR_SpreadSheet::GetStartEndColI()
{
    if (!ColsDirty)
        return;
    VisibleRange(Sheet->ColumnLefts, Sheet->NbCols, ScrollOffsetX, ViewWidth, FirstCol, EndCol);
    ColsDirty = false;
}

int CDR_SpreadSheet::CellFillColor(const std::string& cell, bool stopAtMerge)
{
    // Returns -1 for no fill. "BCFFEE00" gives 0xFFEE00, from the six digits after C. With
    // stopAtMerge, "MCFFEE00" gives -1 because M comes before C; without it, the same string gives
    // the colour.
    const std::string part = FormatPartOf(cell);
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == 'M' && stopAtMerge)
            return -1;
        if (part[i] == 'C')
            return UILib::HexToInt("0x" + part.substr(i + 1, 6));
        // A text colour's digits are no letters of their own ("OCC0000").
        if (part[i] == 'O')
            i += 6;
    }
    return -1;
}

template <class Visit> void CDR_SpreadSheet::ForVisibleMerges(Visit visit) const
{
    for (const std::array<int64_t, 4>& m : Sheet->MergeList) {
        // An entry holds column, row, column span and row span. The overlap test uses the whole
        // block, so a block still appears when its first cell is scrolled out of view.
        const int64_t c = m[0], r = m[1], a = m[2], b = m[3];
        if (c > EndCol || c + a < FirstCol || r > EndRow || r + b < FirstRow)
            continue;
        // Rows may differ in length, so the column is checked against its own row.
        if (r < 0 || c < 0 || size_t(r) >= Sheet->Cells.size() || size_t(c) >= Sheet->Cells[size_t(r)].size())
            continue;
        const std::string& master = Sheet->Cells[size_t(r)][size_t(c)];
        // Spans count cells while GetCellGridBB takes inclusive ends: {2, 5, 3, 1} covers columns
        // 2 to 4 of row 5. A span of 0 counts as 1.
        if (!master.empty())
            visit(master, GetCellGridBB(c, r, c + std::max<int64_t>(a, 1) - 1, r + std::max<int64_t>(b, 1) - 1));
    }
}

void CDR_SpreadSheet::DrawCellsBkgd()
{
    // The range includes cells cut by the table's edge; the clip keeps their fills inside.
    ImGui::PushClipRect(TableScreenRect.Min, TableScreenRect.Max, true);
    for (int64_t r = FirstRow; r < EndRow && size_t(r) < Sheet->Cells.size(); ++r)
        for (int64_t c = FirstCol; c < EndCol && size_t(c) < Sheet->Cells[size_t(r)].size(); ++c) {
            const std::string& cell = Sheet->Cells[size_t(r)][size_t(c)];
            if (cell.empty())
                continue;
            const int colour = CellFillColor(cell, true);
            if (colour >= 0)
                UILib::UIDrawBB(ViewerToGlobalSpace(GetCellGridBB(c, r, c, r)), colour);
        }
    // Comes after the single cells so that a block's fill lies on top across its whole area. Here
    // the M mark must not stop the search for the colour.
    ForVisibleMerges([&](const std::string& master, const ImRect& box) {
        const int colour = CellFillColor(master, false);
        if (colour >= 0)
            UILib::UIDrawBB(ViewerToGlobalSpace(box), colour);
    });
    ImGui::PopClipRect();
}

void CDR_SpreadSheet::DrawLines()
{
    const DAdvanceOptions_SS& options = Sheet->Options;
    if (!options.ShowLines)
        return;
    const ImRect& t = TableScreenRect;
    const std::vector<double>& lefts = Sheet->ColumnLefts;
    const std::vector<double>& tops = Sheet->RowTops;
    const auto edge = [](const std::vector<double>& edges, int64_t i) {
        return edges[size_t(std::clamp<int64_t>(i, 0, int64_t(edges.size()) - 1))];
    };
    const LineOptions& inner = options.InnerLines;
    // The edge lookup below indexes without a test for emptiness, so both lists need at least one
    // entry.
    if (!lefts.empty() && !tops.empty()) {
        // An entry is a row edge followed by the column edges where the segment starts and ends.
        for (const std::array<int64_t, 3>& s : Sheet->HLines) {
            const float y = float(edge(tops, s[0]) - ScrollOffsetY);
            const glm::vec2 a = ViewerToGlobalSpace(glm::vec2(float(edge(lefts, s[1]) - ScrollOffsetX), y));
            const glm::vec2 e = ViewerToGlobalSpace(glm::vec2(float(edge(lefts, s[2]) - ScrollOffsetX), y));
            if (e.y < t.Min.y)
                continue;
            // Stopping at the first line below the view relies on HLines being sorted by row edge.
            if (a.y > t.Max.y)
                break;
            UILib::UIAddGlobalLineAlpha(std::max(t.Min.x, a.x), a.y, std::min(t.Max.x, e.x), e.y, inner.Color,
                                        inner.Size, inner.Alpha);
        }
        // The same with the axes swapped: a column edge, then the row edges of both ends. The
        // break needs VLines sorted by column edge.
        for (const std::array<int64_t, 3>& s : Sheet->VLines) {
            const float x = float(edge(lefts, s[0]) - ScrollOffsetX);
            const glm::vec2 a = ViewerToGlobalSpace(glm::vec2(x, float(edge(tops, s[1]) - ScrollOffsetY)));
            const glm::vec2 e = ViewerToGlobalSpace(glm::vec2(x, float(edge(tops, s[2]) - ScrollOffsetY)));
            if (e.x < t.Min.x)
                continue;
            if (a.x > t.Max.x)
                break;
            UILib::UIAddGlobalLineAlpha(a.x, std::max(t.Min.y, a.y), e.x, std::min(t.Max.y, e.y), inner.Color,
                                        inner.Size, inner.Alpha);
        }
    }
    const LineOptions& outer = options.OuterLines;
    if (outer.Size > 0.0f && outer.Alpha > 0.0f)
        UILib::UIDrawAlphaBBOutline(t, outer.Color, outer.Size, outer.Alpha);
}

std::string CDR_SpreadSheet::FormatCell(const Blocks::CellParser::Parts& parts)
{
    // Part 4, when present, is shown in place of part 0.
    const std::string& text = parts[4].empty() ? parts[0] : parts[4];
    // One format object serves all cells, so each call restores the defaults: left, vertically
    // centred, plain and black. Otherwise the last cell's style would carry over.
    UILib::UITextFormat& f = CellTextFormat;
    f.alignX = 0.0f;
    f.alignY = 0.5f;
    f.bold = f.italic = f.underline = false;
    f.wrap = UILib::UITextWrapWord;
    for (UILib::UIFontData& font : f.fonts)
        font.color = 0x000000;
    if (text.empty())
        return {};
    std::string textColour;
    const std::string& p = parts[2];
    for (size_t i = 0; i < p.size(); ++i) {
        const char letter = p[i];
        if (letter == 'B') {
            f.bold = true;
        } else if (letter == 'I') {
            f.italic = true;
        } else if (letter == 'U') {
            f.underline = true;
        } else if (letter == 'H' || letter == 'V') {
            if (i + 1 >= p.size())
                break;
            // The digit is consumed together with its letter. H1 to H3 give alignX 0, 0.5 and 1,
            // and V0 to V2 do the same for alignY, so "BH3V0" is bold, right and top. Other digits
            // keep the default.
            const char d = p[++i];
            if (letter == 'H' && d >= '1' && d <= '3')
                f.alignX = float(d - '1') * 0.5f;
            else if (letter == 'V' && d >= '0' && d <= '2')
                f.alignY = float(d - '0') * 0.5f;
        } else if (letter == 'C') {
            if (i + 6 >= p.size())
                break;
            // Steps over the fill colour's digits; in "CBB0000" a B would otherwise switch on
            // bold.
            i += 6;
        } else if (letter == 'O') {
            textColour = p.substr(i + 1, 6);
            if (i + 6 >= p.size())
                break;
            i += 6;
        }
    }
    // A negative value whose format's second section names a colour.
    const std::string& code = parts[3];
    const size_t semi = code.find(';');
    if (semi != std::string::npos) {
        const size_t next = code.find(';', semi + 1);
        const std::string section = code.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
        // The sign is read from part 0, not from the text shown, which may write negatives in
        // another way.
        if (!section.empty() && !parts[0].empty() && parts[0][0] == '-') {
            textColour.clear();
            // For "-5" and the code "0.00;[Red]-0.00" the section is "[Red]-0.00"; the bracketed
            // name is lowered to "red" and becomes FF0000, taking precedence over a colour from
            // the letter O.
            for (size_t open = section.find('['); open != std::string::npos; open = section.find('[', open + 1)) {
                const size_t close = section.find(']', open + 1);
                for (size_t k = open + 1; k < (close == std::string::npos ? section.size() : close); ++k)
                    textColour += char(std::tolower(static_cast<unsigned char>(section[k])));
            }
            if (textColour == "red")
                textColour = "FF0000";
        }
    }
    // All the fonts get the colour, because DrawCellText picks one of them by style afterwards.
    if (!textColour.empty()) {
        const uint32_t colour = uint32_t(UILib::HexToInt("0x" + textColour));
        for (UILib::UIFontData& font : f.fonts)
            font.color = colour;
    }
    return text;
}

void CDR_SpreadSheet::DrawCellText(const Blocks::CellParser::Parts& parts, const ImRect& box, float padX, float padY)
{
    // This call also fills CellTextFormat, which the rest of the method reads, so it has to come
    // first.
    const std::string text = FormatCell(parts);
    if (text.empty())
        return;
    ImRect textBox(box.Min.x + padX, box.Min.y + padY, box.Max.x - padX, box.Max.y - padY);
    // A one-line text that fits its box is drawn straight, as the text map
    // would place it; only longer texts are laid out and wrapped by the map.
    const UILib::UITextFormat& f = CellTextFormat;
    // Bold adds 1 and italic 2, so bold italic picks entry 3, the order in which DrawCells fills
    // the list.
    const size_t style = size_t(f.bold ? 1 : 0) + size_t(f.italic ? 2 : 0);
    const UILib::UIFontData& font = f.fonts[style < f.fonts.size() ? style : 0];
    if (text.find('\n') == std::string::npos &&
        !UILib::UITextIsWider(text, font.font, textBox.GetWidth(), font.scale)) {
        // The width test says nothing about height; a text taller than its box is cut here.
        ImGui::PushClipRect(textBox.Min, textBox.Max, true);
        const glm::vec2 align{f.alignX, f.alignY};
        if (f.underline)
            UILib::UIAddTextUnderline(textBox, text, int(font.color), font.font, align, 1.0f, font.scale);
        else
            UILib::UIAddTextWithFontBB(textBox, text, int(font.color), font.font, align, font.scale);
        ImGui::PopClipRect();
        return;
    }
    // The map is created for the first text that needs it and then reused; Set replaces text, box
    // and format for each later cell.
    if (!CellTextMap) {
        CellTextMap.emplace(UILib::UITextMap::ModeReadOnly, std::string(), CellTextFormat, textBox);
        CellTextMap->mouseLocked = true;
        CellTextMap->noScroll = true;
        CellTextMap->autoFocus = false;
    }
    CellTextMap->Set(text, textBox, CellTextFormat);
    ImGui::PushClipRect(textBox.Min, textBox.Max, true);
    CellTextMap->Draw(textBox, box);
    ImGui::PopClipRect();
}

void CDR_SpreadSheet::DrawCells()
{
    ImGui::PushClipRect(TableScreenRect.Min, TableScreenRect.Max, true);
    // Padding and font size use the single FitScale, so letters keep their proportions even when
    // Fit 2 stretches the axes unevenly.
    const float padX = ContentToGlobalSpace(Sheet->CellPad[0] * FitScale);
    const float padY = ContentToGlobalSpace(Sheet->CellPad[1] * FitScale);
    const float size = ContentToGlobalSpace(Blocks::ConvertStandardFontSize(Sheet->FontSize) * FitScale);
    int font = 0;
    float scale = 1.0f;
    Blocks::GetFontIndAndScale(0, size, false, false, font, scale);
    // DrawCellText needs this list ready. The four styles are expected at consecutive indices from
    // the regular font: regular, bold, italic, bold italic. The black set here is replaced per
    // cell by FormatCell.
    CellTextFormat.fonts.resize(4);
    for (int k = 0; k < 4; ++k)
        CellTextFormat.fonts[size_t(k)] = {Blocks::GridFont(font + k), scale, 0x000000};
    for (int64_t r = FirstRow; r < EndRow && size_t(r) < Sheet->Cells.size(); ++r)
        for (int64_t c = FirstCol; c < EndCol && size_t(c) < Sheet->Cells[size_t(r)].size(); ++c) {
            const std::string& cell = Sheet->Cells[size_t(r)][size_t(c)];
            if (cell.empty())
                continue;
            const Blocks::CellParser::Parts parts = Blocks::CellParser::ParseCell(cell.c_str());
            // Cells of a merged block get no text of their own; the pass below writes the master's
            // text once.
            if (parts[2].find('M') != std::string::npos)
                continue;
            DrawCellText(parts, ViewerToGlobalSpace(GetCellGridBB(c, r, c, r)), padX, padY);
        }
    // The text is aligned and wrapped within the whole block, not within its first cell.
    ForVisibleMerges([&](const std::string& master, const ImRect& box) {
        DrawCellText(Blocks::CellParser::ParseCell(master.c_str()), ViewerToGlobalSpace(box), padX, padY);
    });
    ImGui::PopClipRect();
}

void CDR_SpreadSheet::DrawScrollers()
{
    static const UILib::UIFormatScroller kPlainLook;
    // The plain look stands in while there is no ADIO.
    const UILib::UIFormatScroller& look = AppCore::ADIO ? AppCore::ADIO->Scrollers[1] : kPlainLook;
    // Total sizes are converted to screen units to match the table's screen box. In the fit modes
    // both overflow flags are false. A position changed through these pointers is first applied by
    // the next UpdateDim, as the cells are already drawn.
    DrawPaneViewScrollers(TableScreenRect, TableScreenRect, ScrollerThickness,
                          {OverflowY, ContentToGlobalSpace(float(TotalHeight)), &ScrollY, &ThumbHeldY, &ScrollerStateY},
                          {OverflowX, ContentToGlobalSpace(float(TotalWidth)), &ScrollX, &ThumbHeldX, &ScrollerStateX},
                          look, "Preview_" + Sheet->SheetName);
}
