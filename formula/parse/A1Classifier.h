// Decides whether a name read from a formula is an A1 reference, and of which
// shape, splitting it into sheet, first corner and second corner.
#pragma once

#include <cstddef>
#include <string_view>

namespace A1Classifier {

// Reference codes; the same numbers are node kinds of the parse tree.
enum Code : int {
    NotReference = 0,
    Cell = 31,
    CellRange = 32,
    Columns = 33,
    Rows = 34,
    SheetOffset = 4, // a text naming a sheet adds this to the code
};

// The two readers that classify names differ only in these.
struct Rules {
    size_t maxLength;  // texts of this length or more are no reference
    bool spaceIsBlank; // in sheet names: a space counts like "_"
};

inline constexpr Rules kParserRules{88, true};
inline constexpr Rules kMapRules{static_cast<size_t>(-1), false};

struct Pieces {
    std::string_view sheet;  // text before the last "!"
    std::string_view first;  // corner before the ":"
    std::string_view second; // corner after the ":", empty without one
};

// Code of `text` (31 to 38, or 0); `pieces` is filled only for a reference.
int Classify(std::string_view text, const Rules& rules, Pieces& pieces);

} // namespace A1Classifier
