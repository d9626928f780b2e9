// The delimiter move of the scanners' class tables.
#include "import/CsvClasses.h"

#include <cstdio>

namespace CsvText {

void MoveDelimiterClasses(ClassTable& table, uint8_t from, uint8_t to)
{
    if (from == to)
        return;
    // A line-break byte keeps ending fields whatever the delimiter was.
    if (!(bm_table[from] & NewlineByte))
        table[from] &= static_cast<uint8_t>(~(FieldEnd | FieldEndShadow));
    std::printf("--- changing bm_table[%i]: %i\n", static_cast<int>(from), static_cast<int>(table[from]));
    table[to] |= FieldEnd | FieldEndShadow;
    std::printf("--- changing bm_table[%i]: %i\n", static_cast<int>(to), static_cast<int>(table[to]));
}

} // namespace CsvText
