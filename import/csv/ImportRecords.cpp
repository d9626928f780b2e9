// Construction of the import record and the section plans.
#include "import/csv/ImportRecords.h"

#include "import/csv/CsvClasses.h"

#include <algorithm>

namespace Blocks {

SheetImportData::SheetImportData(const std::string& name) : Name(name) {}

// Shares the rows out as evenly as possible, the first sections taking one extra each: 10 rows in
// 3 sections give 4, 3 and 3, starting at rows 0, 4 and 7. lineStarts must hold an entry for each
// of the rows.
SheetThreadPlan SheetThreadPlan::Split(int sections, uint64_t rows, const uint64_t* lineStarts, uint64_t size,
                                       int newlineType)
{
    SheetThreadPlan plan;
    const int n = std::max(1, sections);
    plan.NbThreads = n;
    plan.StartPos.assign(n, size);
    plan.NbBytes.assign(n, 0);
    plan.StartRow.assign(n, rows);
    plan.NbRows.assign(n, 0);
    const uint64_t q = rows / static_cast<uint64_t>(n);
    const uint64_t r = rows % static_cast<uint64_t>(n);
    uint64_t row = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t count = q + (static_cast<uint64_t>(i) < r ? 1 : 0);
        plan.StartRow[i] = row;
        plan.NbRows[i] = count;
        // An empty section keeps StartPos at size; looking up its row would read lineStarts one
        // past the last row. The first section starts at byte 0 whatever lineStarts[0] holds.
        if (count > 0)
            plan.StartPos[i] = i == 0 ? 0 : std::min(lineStarts[row], size);
        row += count;
    }
    const uint64_t width = static_cast<uint64_t>(CsvText::NewlineWidth(newlineType));
    for (int i = 0; i < n; ++i) {
        if (plan.NbRows[i] == 0)
            continue;
        // Empty sections can only come last, so a section whose successor is empty is the final
        // one with rows and runs to the end of the content.
        const bool nextHasRows = i + 1 < n && plan.NbRows[i + 1] > 0;
        const uint64_t end = nextHasRows ? plan.StartPos[i + 1] : size;
        uint64_t bytes = end >= plan.StartPos[i] ? end - plan.StartPos[i] : 0;
        // The line break between two sections belongs to neither: with starts 0 and 40, size 100
        // and width 2, the sections hold 38 and 60 bytes.
        if (nextHasRows)
            bytes = bytes >= width ? bytes - width : 0;
        plan.NbBytes[i] = bytes;
    }
    return plan;
}

SheetThreadPlan SheetThreadPlan::Single(uint64_t rows, uint64_t size)
{
    SheetThreadPlan plan;
    plan.NbThreads = 1;
    plan.StartPos = {0};
    plan.NbBytes = {size};
    plan.StartRow = {0};
    plan.NbRows = {rows};
    return plan;
}

int SheetThreadPlan::SectionOf(uint64_t row) const
{
    // Bounded by the shortest of the three, so a partly filled plan is not read past its vectors.
    // Empty sections match no row, and a row outside the plan gives -1.
    const size_t n = std::min({static_cast<size_t>(std::max(NbThreads, 0)), StartRow.size(), NbRows.size()});
    for (size_t i = 0; i < n; ++i)
        if (StartRow[i] <= row && row < StartRow[i] + NbRows[i])
            return static_cast<int>(i);
    return -1;
}

// Sums skipped minus kept over the sections before this one: skips 5 and 3 with keeps 2 and 0 give
// 6 for section 2. A section without a KeepCounts entry counts as having kept none.
uint64_t SheetThreadPlan::SkippedBefore(int section) const
{
    uint64_t skipped = 0;
    for (int j = 0; j < section && j < static_cast<int>(SkipCounts.size()); ++j)
        skipped += SkipCounts[j] - (j < static_cast<int>(KeepCounts.size()) ? KeepCounts[j] : 0);
    return skipped;
}

} // namespace Blocks
