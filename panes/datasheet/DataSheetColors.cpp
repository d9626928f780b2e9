// Conditional colours of the data sheet: a column's colour formula evaluated
// once per row of each loaded tile into a weight between 0 and 1, and the
// column colour scales painted from those weights behind the cell values.
#include "panes/datasheet/DataSheet.h"

#include <algorithm>

#include "formula/eval/ColorRules.h"
#include "formula/eval/DashEval.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/context/ColorThemes.h"
#include "ui/draw/UIShapes.h"

namespace AppCore {

DASHEVAL::DashEval& DataSheet::ColorEval()
{
    // Made on first use, so that it reads the evaluation environment that is
    // installed by then.
    if (!Eval)
        Eval = std::make_shared<DASHEVAL::DashEval>();
    return *Eval;
}

void DataSheet::LoadTileColor(int slot)
{
    const size_t s = size_t(slot);
    const auto& range = TileRanges[s];
    if (range[0] < 0 || range[1] < 0)
        return;
    const size_t n = TileText[s].size();
    ColorTile& colours = TileColor[s];
    DASHEVAL::DashEval& eval = ColorEval();
    const std::string sheet = Config ? Config->Name : SheetName;
    for (long p = 0; p < ColCount; ++p) {
        const long c = StoredColumn(p);
        if (c < 0 || size_t(c) >= SpanFormats.size())
            continue;
        const std::string& formula = SpanFormats[size_t(c)].Formula;
        if (formula.empty()) {
            if (size_t(c) < colours.size())
                colours[size_t(c)].clear();
            continue;
        }
        colours.resize(std::max(colours.size(), size_t(ColCount)));
        colours[size_t(c)].assign(n, -1.0);
        // The rule is written for the first row; the tile's rows follow it.
        DASHEVAL::ColorRule rule = DASHEVAL::PrepareColorRule(eval, formula, sheet, range[0]);
        DASHEVAL::BindColorRule(eval, rule, sheet, false);
        for (int64_t r = 0; r < range[1] - range[0] && size_t(r) < n; ++r)
            colours[size_t(c)][size_t(r)] = DASHEVAL::NextColorWeight(eval, rule, sheet, c, r);
    }
    eval.PostEval();
}

void DataSheet::DrawBackground()
{
    ImGui::PushClipRect(CellRect.Min, CellRect.Max, true);
    for (long i = FirstVisibleCol; i <= LastVisibleCol && i < ColCount; ++i) {
        const long g = StoredColumn(i);
        if (g < 0 || size_t(g) >= SpanFormats.size() || size_t(i) >= ColumnPositions.size())
            continue;
        const ColumnFormat& format = SpanFormats[size_t(g)];
        if (format.Formula.empty() || format.Theme.size() <= 3)
            continue;
        const Blocks::ColorThemeBlender blender(std::vector<int>(format.Theme.begin(), format.Theme.end()), 0.1f);
        const float x = float(ColumnPositions[size_t(i)] - ScrollX) + CellRect.Min.x;
        for (long r = FirstVisibleRow; r < LastVisibleRow && r < RowCount; ++r) {
            const double w = GetCellColor(r, g);
            if (w < 0)
                continue;
            const float y = float(double(r) * RowHeight - ScrollY) + CellRect.Min.y;
            UILib::UIDrawBB(ImRect(x, y, x + float(ColumnWidths[size_t(i)]), y + float(RowHeight)),
                            blender.GetColorFromWeight(float(w)));
        }
    }
    ImGui::PopClipRect();
}

} // namespace AppCore
