// Conditional colours of the data sheet: a column's colour formula evaluated
// once per row of each loaded tile into a weight between 0 and 1, and the
// column colour scales painted from those weights behind the cell values.
#include "panes/DataSheet.h"

#include <algorithm>
#include <climits>

#include "formula/DashEval.h"
#include "formula/FormulaParser.h"
#include "sheets/DataSConfig.h"
#include "ui/core/ColorThemes.h"
#include "ui/core/UIShapes.h"

namespace AppCore {

namespace {

// The weight of one colour-formula result: an integer or a logical says yes
// or no, a number is the weight itself; anything else (text, error) is no
// colour. The evaluator gives comparisons as the texts "TRUE" and "FALSE".
double DataSheetColorWeight(const DASHEVAL::DashEval& eval, bool ok)
{
    if (!ok)
        return -1.0;
    if (eval.resultKind == DASHEVAL::KindLong)
        return eval.resultLong > 0 ? 1.0 : 0.0;
    if (eval.resultKind == DASHEVAL::KindDouble)
        return std::clamp(eval.resultDouble, 0.0, 1.0);
    if (eval.resultKind == DASHEVAL::KindText && (eval.resultText == "TRUE" || eval.resultText == "FALSE"))
        return eval.resultText == "TRUE" ? 1.0 : 0.0;
    return -1.0;
}

// A data-sheet cell reference whose row follows the coloured row: a row
// digit after the "!" that is not fixed by "$".
bool DataSheetRowIsRelative(const std::string& token)
{
    const size_t bang = token.rfind('!');
    const size_t start = bang == std::string::npos ? 0 : bang + 1;
    for (size_t i = start; i < token.size(); ++i)
        if (token[i] >= '0' && token[i] <= '9')
            return i == start || token[i - 1] != '$';
    return false;
}

} // namespace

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
    FormulaParser parser;
    for (long p = 0; p < ColCount; ++p) {
        const long c = StoredColumn(p);
        if (c < 0 || size_t(c) >= SpanFormats.size())
            continue;
        std::string formula = SpanFormats[size_t(c)].Formula;
        if (formula.empty()) {
            if (size_t(c) < colours.size())
                colours[size_t(c)].clear();
            continue;
        }
        colours.resize(std::max(colours.size(), size_t(ColCount)));
        colours[size_t(c)].assign(n, -1.0);
        if (formula.front() == '=')
            formula.erase(0, 1);
        ParseD parse = parser.Parse(formula);

        // References without a sheet name read this sheet; those that name a
        // data sheet read its cells as that sheet shows them.
        int64_t minRow = INT64_MAX;
        for (size_t i = 0; i < parse.kinds.size() && i < parse.ranges.size(); ++i) {
            int& kind = parse.kinds[i];
            if (kind < 31 || kind > 38)
                continue;
            Blocks::Coordinate& ref = parse.ranges[i];
            if (kind <= 34) {
                kind += 4;
                ref.sheet = sheet;
                parse.tokens[i] = sheet + "!" + parse.tokens[i];
            }
            if (!eval.Environment().DataSheet(ref.sheet))
                continue;
            kind += 4;
            if (ref.row0 >= 0)
                minRow = std::min(minRow, ref.row0);
        }
        // The reference with the smallest row points at the row being
        // coloured; the other relative rows keep their distance to it.
        std::vector<size_t> moving;
        for (size_t i = 0; i < parse.kinds.size() && i < parse.ranges.size(); ++i) {
            if (parse.kinds[i] != 39 || !DataSheetRowIsRelative(parse.tokens[i]) || parse.ranges[i].row0 < 0)
                continue;
            moving.push_back(i);
            parse.ranges[i].row0 += range[0] - minRow;
            if (parse.ranges[i].row1 >= 0)
                parse.ranges[i].row1 += range[0] - minRow;
        }
        eval.InitEval(parse, true, -1, {});
        std::string out;
        for (int64_t r = 0; r < range[1] - range[0] && size_t(r) < n; ++r) {
            eval.nodeKinds = parse.kinds;
            eval.nodeCoords = parse.ranges;
            eval.nodeCoords.resize(eval.nodeTokens.size());
            eval.SetCurrentCoord(sheet, c, r);
            const bool ok = eval.Eval(out);
            colours[size_t(c)][size_t(r)] = DataSheetColorWeight(eval, ok);
            for (size_t i : moving) {
                ++parse.ranges[i].row0;
                if (parse.ranges[i].row1 >= 0)
                    ++parse.ranges[i].row1;
            }
        }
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
