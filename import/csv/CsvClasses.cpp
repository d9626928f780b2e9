// The delimiter move of the scanners' class tables.
#include "import/csv/CsvClasses.h"

#include <cstdio>

#include "core/system/LogManager.h"

namespace CsvText {

void MoveDelimiterClasses(ClassTable& table, uint8_t from, uint8_t to)
{
    if (from == to)
        return;
    // A line-break byte keeps ending fields whatever the delimiter was.
    if (!(bm_table[from] & NewlineByte))
        table[from] &= static_cast<uint8_t>(~(FieldEnd | FieldEndShadow));
    DebugTrace("--- changing bm_table[" + std::to_string(from) + "]: " + std::to_string(table[from]));
    table[to] |= FieldEnd | FieldEndShadow;
    DebugTrace("--- changing bm_table[" + std::to_string(to) + "]: " + std::to_string(table[to]));
}

} // namespace CsvText
