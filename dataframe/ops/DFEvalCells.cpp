// Null fills and aggregate types of the table operations' output columns.
#include "dataframe/ops/DFEvalCells.h"

namespace DFEvalCells {

// Does nothing for a null pointer or for a kind other than the four numeric ones; text cells, for
// example, need their own fill.
void FillNull(char* cells, int32_t base, uint64_t count)
{
    if (!cells)
        return;
    switch (base) {
    case BaseInt:
        for (uint64_t i = 0; i < count; ++i)
            Store<int32_t>(cells, i, _null_value_int);
        break;
    case BaseBigInt:
        for (uint64_t i = 0; i < count; ++i)
            Store<int64_t>(cells, i, _null_value_bigint);
        break;
    case BaseFloat:
    case BaseBigFloat:
        // Every bit set in every byte.
        std::memset(cells, 0xFF, count * (base == BaseFloat ? 4 : 8));
        break;
    default:
        break;
    }
}

int32_t AggregateType(const std::string& op, int32_t sourceType)
{
    const int32_t base = ColumnBaseTypeOf(sourceType);
    // COUNT does not depend on the source type, so it is settled first.
    if (op == "COUNT")
        return TypeBigInt;
    if (op == "SUM") {
        // Has to precede the integer test: date-times are stored as 64-bit integers and would
        // otherwise sum to BIG INT.
        if (sourceType == TypeDatetime)
            return TypeBigFloat;
        return base == BaseInt || base == BaseBigInt ? TypeBigInt : TypeBigFloat;
    }
    // Reached by AVERAGE and by any other name, as op is not validated here.
    return sourceType == TypeDatetime ? TypeDatetime : TypeBigFloat;
}

std::string OverflowMessage(uint64_t cells, const std::string& columns)
{
    return "Sum beyond the 64-bit integer range in " + std::to_string(cells) + (cells == 1 ? " cell" : " cells") +
           " of " + columns + ": shown as NULL";
}

} // namespace DFEvalCells
