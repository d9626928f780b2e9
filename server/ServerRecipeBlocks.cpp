// Checking and normalising recipe call arguments by their declared type.
#include "server/ServerRecipeBlocks.h"

#include "core/MathLib.h"
#include "core/StringLib.h"
#include "data/IO_Datetimes.h"
#include "formula/Coordinate.h"
#include "sheets/SheetFormula.h"

namespace Blocks {

namespace {

bool BlocksFail(std::string& error, const char* message)
{
    error = message;
    return false;
}

// "letters:letters" with the same letters on both sides: the 0-based column.
bool BlocksWholeColumn(const std::string& value, int32_t& column)
{
    std::string first, second;
    bool colon = false;
    for (char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            const char upper = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
            (colon ? second : first) += upper;
        } else if (c == ':' && !colon) {
            colon = true;
        } else {
            return false;
        }
    }
    if (first != second)
        return false;
    column = STR_A1ColumnToInt(first) - 1;
    return column >= 0;
}

} // namespace

bool ServerRecipeBlocks::ValidateArg(std::string& value, RecipeArgTypes type, std::string& error)
{
    switch (type) {
    case RecipeArgTypes::BOOL: {
        std::string lower = value;
        SLib::STR_ToLower(lower);
        value = lower == "0" || lower == "false" ? "False" : "True";
        return true;
    }
    case RecipeArgTypes::INT: return SLib::STR_IsInt(value) || BlocksFail(error, "Not an integer");
    case RecipeArgTypes::NUM: return SLib::STR_IsNum(value) || BlocksFail(error, "Not a number");
    case RecipeArgTypes::STRING:
    case RecipeArgTypes::FILE:
    case RecipeArgTypes::FOLDER:
    case RecipeArgTypes::DF: return SLib::STR_IsQuoted(value) || BlocksFail(error, "Missing quotes");
    case RecipeArgTypes::DATE: {
        if (value == "TODAY") {
            value = MLib::CurrentDate("/");
            return true;
        }
        IO_Datetimes::DatetimeParser parser;
        int position = 0;
        return parser.DetectDatetime(value.data(), value.size(), position) ||
               BlocksFail(error, "Invalid datetime format");
    }
    case RecipeArgTypes::COL: {
        int32_t column = -1;
        if (!BlocksWholeColumn(value, column))
            return BlocksFail(error, "Invalid A1 column notation");
        value = std::to_string(column);
        return true;
    }
    case RecipeArgTypes::CELL: {
        const auto [column, row] = STR_A1ToPy(value);
        if (column < 0 || row < 0)
            return BlocksFail(error, "Invalid A1 cell notation");
        value = std::to_string(row) + "," + std::to_string(column);
        return true;
    }
    case RecipeArgTypes::DFCOL: {
        Coordinate reference;
        reference.Set(value);
        return reference.IsColumn() || reference.IsColumnRange() ||
               BlocksFail(error, "Invalid A1 column or column range notation");
    }
    default: return true;
    }
}

} // namespace Blocks
