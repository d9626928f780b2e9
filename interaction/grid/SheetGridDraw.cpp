// Row lines, row labels and cell texts shared by the grids of stored tables.
#include "interaction/grid/SheetGridDraw.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

namespace {

void GridHorizontalLine(float x0, float x1, float y, int colour)
{
    if (x1 > x0)
        UILib::UIDrawBB(ImRect(x0, y, x1, y + 1), colour);
}

// 0xF3F3F3 with the alphas of the corners top-left, top-right, bottom-right, bottom-left.
void GridFade(const ImRect& r, std::vector<float> alphas)
{
    constexpr int kGridLabelFill = 0xF3F3F3;
    UILib::UIDrawMultiColorBB(r, {kGridLabelFill, kGridLabelFill, kGridLabelFill, kGridLabelFill}, std::move(alphas));
}

} // namespace

int GridFont(int font) { return font >= 0 && font < ImGui::GetIO().Fonts->Fonts.Size ? font : 0; }

void GridRowLine(float left, float right, float contentRight, float y, bool columnsFillView, int lineColour)
{
    if (columnsFillView) {
        GridHorizontalLine(left, right, y, lineColour);
        return;
    }
    GridHorizontalLine(left, std::min(contentRight, right), y, lineColour);
    GridHorizontalLine(contentRight, right, y, 0xEBEBEB);
}

void GridRowLabel(const ImRect& label, long row, int textColour, int font, float scale)
{
    GridFade(label, {1.0f, 0.0f, 0.0f, 1.0f});
    UILib::UIAddTextWithFontBB(label, std::to_string(row + 1), textColour, GridFont(font), {0.5f, 0.5f}, scale);
}

void GridCornerBox(const ImRect& corner, float shade)
{
    GridFade(corner, {1.0f, 1.0f, 0.0f, 0.0f});
    UILib::UIDrawAlphaBB(corner, 0x000000, shade);
}

void GridCellText(const ImRect& cell, const std::string& text, int colour, int font, float scale)
{
    font = GridFont(font);
    if (!UILib::UITextIsWider(text, font, cell.GetWidth(), scale)) {
        UILib::UIAddTextWithFontBB(cell, text, colour, font, {0.5f, 0.5f}, scale);
        return;
    }
    // Too wide for its column: from the left, cut at the cell's edge.
    const ImRect left(cell.Min.x + 2, cell.Min.y, cell.Max.x, cell.Max.y);
    ImGui::PushClipRect(left.Min, left.Max, true);
    UILib::UIAddTextWithFontBB(left, text, colour, font, {0.0f, 0.5f}, scale);
    ImGui::PopClipRect();
}

} // namespace Blocks
