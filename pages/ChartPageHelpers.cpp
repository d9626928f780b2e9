/*
 * Measures a chart's sheet link by parsing the text after its "=" and walking over the references
 * found, adding up their columns and keeping the largest row count.
 */
#include "pages/ChartPageHelpers.h"

#include <algorithm>
#include <cstdint>

#include "formula/Coordinate.h"
#include "formula/FormulaParser.h"
#include "formula/ParseD.h"
#include "sheets/DataSConfig.h"
#include "sheets/SheetManager.h"

namespace Blocks {

bool ChartPPGLinkDim(const std::string& link, long& columns, long& rows)
{
    if (link.empty() || link[0] != '=' || link.rfind("={", 0) == 0)
        return false;
    FormulaParser parser;
    const ParseD parsed = parser.ParseSyntax(link.substr(1));
    columns = 0;
    rows = 0;
    SheetManager* sheets = SMGR();
    for (size_t i = 0; i < parsed.kinds.size(); ++i) {
        // Only references naming their sheet count: a chart link always does.
        const int kind = parsed.kinds[i];
        if (kind <= 34 || !IsReferenceKind(kind) || i >= parsed.ranges.size())
            continue;
        const Coordinate& reference = parsed.ranges[i];
        auto [refColumns, refRows] = reference.GetDimensions();
        // A reference without extent in either direction is skipped entirely, so it adds no
        // columns either.
        if (refColumns == 0 || refRows == 0)
            continue;
        if (refRows < 0 && sheets && sheets->GetTabType(reference.sheet) == SheetManager::DataSheet)
            if (DataSConfig* config = sheets->GetDSheetP(reference.sheet))
                refRows = int64_t(config->NbRows);
        // A reference of 1 column by 10 rows and one of 2 columns by 5 rows give 3 columns and 10
        // rows.
        columns += long(refColumns);
        rows = std::max(rows, long(refRows));
    }
    return true;
}

} // namespace Blocks
