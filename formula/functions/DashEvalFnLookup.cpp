// Lookup and reference functions: INDEX by position, and MATCH, LOOKUP and
// VLOOKUP by search over worksheet ranges, whole data-sheet columns (in the
// sheet's visible order) and array values. Searches are single linear passes
// over unsorted lists; texts compare case-blind.
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/FradEval.h"
#include "formula/parse/ParseD.h"

#include <cmath>
#include <limits>

#include "core/basics/VectorTools.h"

namespace DASHEVAL {

namespace {


// Reader for the numeric searches, which hand it one list text at a time. The converter's verdict
// is passed straight through, and a refused text is skipped by the caller, so headings or words
// among the numbers do not end a search.
bool ReadWholeNumber(const std::string& text, double& out)
{
    return MLib::MConvertCharsToFLT(&out, text.data(), text.size());
}

// Takes its argument by value, so lowering changes a copy and the caller's text keeps its case.
std::string Lowered(std::string text)
{
    SLib::STR_ToLower(text);
    return text;
}

// The position of the lookup value in the list, else of the nearest value
// on one side of it: below (the largest smaller one) or above (the smallest
// larger one); -1 when there is none. An entry read refuses is passed over.
template <class Value, class Read>
int NearestMatch(const Value& lookup, const std::vector<std::string>& list, bool below, Read read)
{
    Value best{};
    int found = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        Value value{};
        if (!read(list[i], value))
            continue;
        if (value == lookup)
            return static_cast<int>(i);
        // The found == -1 test lets the first candidate in whatever its value. Without it the
        // initial best of 0 would block negative numbers: looking below -1 in a list holding just
        // -3 would find nothing.
        if ((below ? value < lookup : lookup < value) && (found == -1 || (below ? best < value : value < best))) {
            best = value;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// A list text as a text search compares it: lowered. An empty entry (an
// empty cell) is no value and only matches an empty lookup.
auto LoweredReader(const std::string& lookup)
{
    // Whether the lookup is empty is captured as a bool by value, so the returned reader holds no
    // reference to the lookup string.
    return [empty = lookup.empty()](const std::string& text, std::string& out) {
        if (text.empty() && !empty)
            return false;
        out = Lowered(text);
        return true;
    };
}

// One text of a lookup's first column, lowered in place: true when it is the
// lookup text (found is its row); otherwise, when looking up approximately,
// the largest text below the lookup text so far becomes best, at its row.
bool TakeLookupText(std::string& text, const std::string& lookup, bool approximate, std::string& best, int64_t row,
                    int64_t& found)
{
    // The lookup must arrive already lowered, since only the cell's text is lowered here. The
    // caller's string stays lowered afterwards.
    SLib::STR_ToLower(text);
    if (text == lookup) {
        found = row;
        return true;
    }
    // Callers start best as an empty string, and no text is greater than itself, so an empty cell
    // never becomes the approximate answer. The strict comparison also keeps the earliest row
    // among equal texts.
    if (approximate && text < lookup && text > best) {
        best = text;
        found = row;
    }
    return false;
}

} // namespace

// ---- Match routines ----

int DashEval::match_exact(std::string lookup, const std::vector<std::string>& list)
{
    SLib::STR_ToLower(lookup);
    for (size_t i = 0; i < list.size(); ++i) {
        tmpText = list[i];
        SLib::STR_ToLower(tmpText);
        if (FRADEVAL::WildcardMatch(lookup.c_str(), tmpText.c_str()))
            return static_cast<int>(i);
    }
    return -1;
}

// Despite the name, an entry equal to the lookup is returned first of all; a smaller one is the
// fallback. The lookup is compared literally here, with no wildcards.
int DashEval::match_largest_lt(std::string lookup, const std::vector<std::string>& list)
{
    SLib::STR_ToLower(lookup);
    return NearestMatch(lookup, list, true, LoweredReader(lookup));
}

// Mirror of match_largest_lt: an equal entry wins, otherwise the smallest text that sorts after
// the lookup.
int DashEval::match_smallest_gt(std::string lookup, const std::vector<std::string>& list)
{
    SLib::STR_ToLower(lookup);
    return NearestMatch(lookup, list, false, LoweredReader(lookup));
}

int DashEval::match_exact(double lookup, const std::vector<std::string>& list)
{
    // tmpDouble is the scratch for the parsed entry, so a lookup value still held there is lost
    // once the scan starts. The comparison is exact, with no tolerance.
    for (size_t i = 0; i < list.size(); ++i)
        if (ReadWholeNumber(list[i], tmpDouble) && tmpDouble == lookup)
            return static_cast<int>(i);
    return -1;
}

int DashEval::match_largest_lt(double lookup, const std::vector<std::string>& list)
{
    return NearestMatch(lookup, list, true, &ReadWholeNumber);
}

int DashEval::match_smallest_gt(double lookup, const std::vector<std::string>& list)
{
    return NearestMatch(lookup, list, false, &ReadWholeNumber);
}

// ---- Shared readers ----

int DashEval::LookupValue(int child)
{
    const int kind = ConvertArg(child, tmpLong, tmpDouble, tmpText);
    if (kind == KindError) {
        // For an error argument, ConvertArg's long output carries the error code, which becomes
        // the error of the whole function.
        Fail(static_cast<int>(tmpLong));
        return KindError;
    }
    if (kind == KindLong) {
        // Integers are widened so that the searches need one numeric form. Past 2^53 neighbouring
        // integers can become the same double and then compare as equal.
        tmpDouble = static_cast<double>(tmpLong);
        return KindDouble;
    }
    if (kind == KindDouble || kind == KindText)
        return kind;
    Fail(ETypes::Value);
    return KindError;
}

// Search lists hold texts, so the kind of a found entry has to be worked out again: a text that
// converts to a number becomes a numeric result, otherwise the entry is returned unchanged. It
// returns true in every case, even for an error text.
bool DashEval::ArrayElementResult(const std::string& element)
{
    std::string text;
    const int kind = CastConvertString(element, resultLong, resultDouble, text);
    if (kind == KindLong || kind == KindDouble) {
        resultKind = kind;
        return true;
    }
    if (kind == KindError) {
        // An error text found in the table is the result, not a failure.
        resultKind = KindError;
        errorCode = ETypes::GetErrorType(element);
        return true;
    }
    resultKind = KindText;
    resultText = element;
    return true;
}

bool DashEval::ReadLinkedValue(const CellResult& cell)
{
    int code = 0;
    // The error is tested before blankness and value, so an error in the source cell passes on
    // with its own code. A blank cell then reads as the integer 0.
    if (cell.GetError(code))
        return Fail(code);
    if (cell.IsBlank()) {
        resultKind = KindLong;
        resultLong = 0;
        return true;
    }
    int kind = 0;
    if (!cell.GetResult(resultLong, resultDouble, resultText, kind))
        return Fail(ETypes::Value);
    resultKind = kind;
    return true;
}

// Mixes two numberings: the column is given in the sheet's visible order and mapped here, while
// the row must already be a stored row. Callers therefore map the row themselves and must not map
// the column.
bool DashEval::FrameCellValue(EvalFrad& frad, int64_t visibleColumn, int64_t storedRow, bool nullAsZero)
{
    const int64_t column = frad.MapCol(visibleColumn);
    // columnTypes is indexed by visible column, unlike the frame, which is indexed by the mapped
    // one. An index outside the list gives type 0.
    const int32_t type = visibleColumn >= 0 && visibleColumn < static_cast<int64_t>(frad.columnTypes.size())
                             ? frad.columnTypes[static_cast<size_t>(visibleColumn)]
                             : 0;
    const char* cell = frad.frame.GetCTilePtr(storedRow, column);
    if (!cell || column < 0 || column >= frad.frame.NbCols)
        return Fail(ETypes::Value);
    // A null cell is 0 for INDEX and an empty cell for VLOOKUP, never its
    // stored bit pattern.
    auto null = [&] {
        // The three result fields are cleared so that no value from an earlier evaluation remains
        // beside the new kind.
        resultLong = 0;
        resultDouble = 0.0;
        resultText.clear();
        resultKind = nullAsZero ? KindLong : KindNone;
        return true;
    };
    switch (ColumnBaseTypeOf(type)) {
    case BaseInt: {
        const int32_t v = MiniFradCell::Load<int32_t>(cell);
        if (v == _null_value_int)
            return null();
        resultKind = KindLong;
        resultLong = v;
        return true;
    }
    case BaseBigInt: {
        const int64_t v = MiniFradCell::Load<int64_t>(cell);
        if (v == _null_value_bigint)
            return null();
        // Datetimes share the 64-bit integer storage, so the declared type decides: they leave as
        // Excel serial numbers in a double, other big integers as they are.
        if (type == TypeDatetime) {
            resultKind = KindDouble;
            resultDouble = IO_Datetimes::DateTime::Datetime64ToExcel(v);
        } else {
            resultKind = KindLong;
            resultLong = v;
        }
        return true;
    }
    case BaseFloat: {
        // The null test compares raw bits before any floating-point reading. That works for a NaN
        // pattern as well, which as a float would equal nothing.
        const uint32_t bits = MiniFradCell::Load<uint32_t>(cell);
        if (bits == _null_value_float_bits)
            return null();
        resultKind = KindDouble;
        resultDouble = FRADEVAL::FloatToDouble(std::bit_cast<float>(bits));
        return true;
    }
    case BaseBigFloat: {
        const uint64_t bits = MiniFradCell::Load<uint64_t>(cell);
        if (bits == _null_value_bigfloat_bits)
            return null();
        resultKind = KindDouble;
        resultDouble = std::bit_cast<double>(bits);
        return true;
    }
    case BaseText: {
        uint16_t length = 0;
        const char* text = frad.frame.GetCMintPtr(storedRow, column, length);
        // A null text is stored as a single zero byte. INDEX turns it into an empty text rather
        // than the 0 used for null numbers. A text of length zero is not null and falls through to
        // an ordinary empty text.
        if (text && length == 1 && text[0] == 0)
            return nullAsZero ? (resultKind = KindText, resultText.clear(), true) : null();
        resultKind = KindText;
        resultText.assign(text ? text : "", text ? length : 0);
        return true;
    }
    default:
        if (!frad.frame.ToString(column, storedRow, resultText))
            return Fail(ETypes::Value);
        resultKind = KindText;
        return true;
    }
}

namespace {

// The texts of a search list: whole data-sheet columns of any type in the
// sheet's order, else the argument's array form (error cells as their texts).
bool SearchTexts(DashEval& e, int child, std::vector<std::string>& out)
{
    if (e.nodeKinds[child] != 41)
        return e.ChildToArray(child, out, true);
    const Blocks::Coordinate& ref = e.nodeCoords[child];
    DashEval::EvalFrad* frad = e.GetDF(ref.sheet);
    if (!frad || ref.col0 < 0)
        return false;
    out.clear();
    // A negative col1 means the reference names one column, so the range is col0 alone.
    const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
    std::vector<std::string> texts;
    for (int64_t c = ref.col0; c <= last; ++c) {
        const int64_t stored = frad->MapCol(c);
        if (stored < 0 || stored >= frad->frame.NbCols)
            return false;
        const int64_t count = frad->RowCount() > 0 ? frad->RowCount() : frad->frame.NbRows;
        texts.assign(static_cast<size_t>(count), std::string());
        if (count > 0 && !frad->frame.ToStringVector(texts, stored, frad->RowCount(), frad->Rows()))
            return false;
        // Columns are laid end to end, so positions run on from one to the next: with 100 rows per
        // column, entry 100 is the first row of the second column.
        out.insert(out.end(), texts.begin(), texts.end());
    }
    return true;
}

bool ReferenceIsTwoDimensional(const DashEval& e, int child)
{
    if (!IsReferenceKind(e.nodeKinds[child]))
        return false;
    const auto [columns, rows] = e.nodeCoords[child].GetDimensions();
    // A dimension of -1 is open-ended and counts as more than one. So 1 by -1 is a single line and
    // passes, while 2 by 3 or -1 by -1 is two-dimensional. Arguments that are not references never
    // count as such.
    return columns != 1 && rows != 1;
}

} // namespace

// ---- INDEX ----

bool DashEval::INDEX(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 2)
        return Fail(ETypes::Value);
    argLongs.clear();
    for (size_t k = 1; k < children.size(); ++k) {
        long position = 0;
        // Positions are written from 1 and kept from 0, in the order row, column. Refusing values
        // below 1 here is what allows the casts to size_t further down.
        if (!ChildToVal(children[k], position) || position < 1)
            return Fail(ETypes::Value);
        argLongs.push_back(position - 1);
    }
    const size_t positions = argLongs.size();
    const int table = children[0];
    const int kind = nodeKinds[table];
    const int slot = nodeSlots[table];
    // The range test relies on the array kinds being numbered consecutively, with the long, double
    // and text arrays between these two bounds.
    if (kind >= KindLongArray && kind <= KindTextArray) {
        if (slot < 0)
            return Fail(ETypes::Value);
        // An array value is a flat list, so a second position has nothing to refer to.
        if (positions > 1)
            return Fail(ETypes::Ref);
        const size_t at = static_cast<size_t>(argLongs[0]);
        if (kind == KindLongArray) {
            if (at >= nodeLongArrays[slot].size())
                return Fail(ETypes::Ref);
            resultKind = KindLong;
            resultLong = nodeLongArrays[slot][at];
        } else if (kind == KindDoubleArray) {
            if (at >= nodeDoubleArrays[slot].size())
                return Fail(ETypes::Ref);
            resultKind = KindDouble;
            resultDouble = nodeDoubleArrays[slot][at];
        } else {
            if (at >= nodeTextArrays[slot].size())
                return Fail(ETypes::Ref);
            resultKind = KindText;
            resultText = nodeTextArrays[slot][at];
        }
        return true;
    }
    if (kind >= 31 && kind <= 38) {
        const NodeLinkList links = Links(table);
        if (!links)
            return Fail(ETypes::Value);
        const auto [columns, rows] = nodeCoords[table].GetDimensions();
        const size_t p1 = static_cast<size_t>(argLongs[0]);
        size_t cellAt = 0;
        long element = -1; // an element of an array held by a single cell
        if (columns == 1 && rows == 1) {
            if (positions != 1 || links->empty())
                return Fail(ETypes::Ref);
            element = static_cast<long>(p1);
        } else if (columns == -1 && rows == -1) {
            return Fail(ETypes::Ref);
        } else if (columns == 1 || rows == 1 || rows == -1 || columns == -1) {
            // A single row or column, or a block open on one side, takes one position that counts
            // straight along the links; the size test below catches a position past the end.
            if (positions != 1)
                return Fail(ETypes::Ref);
            cellAt = p1;
        } else {
            const size_t p2 = positions < 2 ? 0 : static_cast<size_t>(argLongs[1]);
            // Requiring exactly columns * rows links ensures the row-by-row arithmetic lands on
            // the intended cell. In a block 3 wide and 4 high, row 2 and column 3 give p1 = 1 and
            // p2 = 2, so link 1 * 3 + 2 = 5.
            if (positions < 2 || links->size() != static_cast<size_t>(columns * rows) ||
                p1 >= static_cast<size_t>(rows) || p2 >= static_cast<size_t>(columns))
                return Fail(ETypes::Ref);
            cellAt = p1 * static_cast<size_t>(columns) + p2; // row by row, as the graph lists them
        }
        if (cellAt >= links->size())
            return Fail(ETypes::Ref);
        const CellResult* cell = LinkedCell((*links)[cellAt]);
        if (!cell)
            return Fail(ETypes::Value);
        if (cell->kind >= KindLongArray && cell->kind <= KindTextArray) {
            if (element <= 0) {
                // A cell picked from a larger range may itself hold an array, which is then
                // returned whole. The first element type that GetResult accepts decides the result
                // kind.
                if (cell->GetResult(resultLongs))
                    resultKind = KindLongArray;
                else if (cell->GetResult(resultDoubles))
                    resultKind = KindDoubleArray;
                else if (cell->GetResult(resultTexts))
                    resultKind = KindTextArray;
                else
                    return Fail(ETypes::Value);
                return true;
            }
            // Element p of the array: position p + 1 as written.
            const size_t at = static_cast<size_t>(element);
            if (cell->GetResult(resultLongs)) {
                if (at >= resultLongs.size())
                    return Fail(ETypes::Ref);
                resultKind = KindLong;
                resultLong = resultLongs[at];
            } else if (cell->GetResult(resultDoubles)) {
                if (at >= resultDoubles.size())
                    return Fail(ETypes::Ref);
                resultKind = KindDouble;
                resultDouble = resultDoubles[at];
            } else if (cell->GetResult(resultTexts)) {
                if (at >= resultTexts.size())
                    return Fail(ETypes::Ref);
                resultKind = KindText;
                resultText = resultTexts[at];
            } else {
                return Fail(ETypes::Value);
            }
            return true;
        }
        return ReadLinkedValue(*cell);
    }
    if (kind == 41) {
        const Blocks::Coordinate& ref = nodeCoords[table];
        EvalFrad* frad = GetDF(ref.sheet);
        if (!frad || ref.col0 < 0)
            return Fail(ETypes::Value);
        // The width counts both end columns: col0 = 2 and col1 = 4 give 3. With several columns a
        // column position is required; with one column a second position is refused.
        const int64_t width = (ref.col1 < 0 ? ref.col0 : ref.col1) - ref.col0 + 1;
        const int64_t row = argLongs[0];
        int64_t column = 0;
        if (width > 1) {
            if (positions < 2 || row >= frad->visibleRows || argLongs[1] >= width)
                return Fail(ETypes::Ref);
            column = argLongs[1];
        } else if (positions != 1 || row >= frad->visibleRows) {
            return Fail(ETypes::Ref);
        }
        // The row position counts visible rows, so it goes through MapRow to reach the stored row.
        // The column stays in visible numbering because FrameCellValue maps it.
        return FrameCellValue(*frad, ref.col0 + column, frad->MapRow(row), true);
    }
    return Fail(ETypes::Value);
}

// ---- MATCH and LOOKUP ----

bool DashEval::MATCH(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 2)
        return Fail(ETypes::Value);
    const int lookupKind = LookupValue(children[0]);
    if (lookupKind == KindError)
        return false;
    // Copied before the list is read, because the readers and match routines reuse tmpDouble and
    // tmpText as scratch.
    const double number = tmpDouble;
    const std::string text = tmpText;
    if (ReferenceIsTwoDimensional(*this, children[1]))
        return Fail(ETypes::NA);
    if (!SearchTexts(*this, children[1], tmpTexts))
        return Fail(ETypes::Value);
    // A match type that is no number counts as absent.
    double type = 1;
    if (double given; children.size() > 2 && ChildToVal(children[2], given)) {
        if (given != 1 && given != 0 && given != -1)
            return Fail(ETypes::Value);
        type = given;
    }
    int found = -1;
    if (lookupKind == KindDouble) {
        if (type != 0 && tmpTexts.empty())
            return Fail(ETypes::NA);
        // For 25 in 10, 20, 30, type 1 finds 20 and gives 2, type -1 finds 30 and gives 3, and
        // type 0 finds nothing and gives #N/A. The same choice follows for texts.
        found = type == 1 ? match_largest_lt(number, tmpTexts)
              : type == 0 ? match_exact(number, tmpTexts)
                          : match_smallest_gt(number, tmpTexts);
    } else {
        found = type == 1 ? match_largest_lt(text, tmpTexts)
              : type == 0 ? match_exact(text, tmpTexts)
                          : match_smallest_gt(text, tmpTexts);
    }
    if (found < 0)
        return Fail(ETypes::NA);
    resultKind = KindLong;
    // The index counts from 0, the worksheet position from 1.
    resultLong = found + 1;
    return true;
}

bool DashEval::LOOKUP(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 2)
        return Fail(ETypes::Value);
    const int lookupKind = LookupValue(children[0]);
    if (lookupKind == KindError)
        return false;
    const double number = tmpDouble;
    const std::string text = tmpText;
    // One list per argument after the lookup value. Sizing the outer vector up front keeps the
    // lists in place while SearchTexts fills them one by one.
    argTextArrays.assign(children.size() - 1, {});
    for (size_t k = 1; k < children.size(); ++k) {
        if (ReferenceIsTwoDimensional(*this, children[k]))
            return Fail(ETypes::NA);
        if (!SearchTexts(*this, children[k], argTextArrays[k - 1]))
            return Fail(ETypes::Value);
    }
    const std::vector<std::string>& searched = argTextArrays.front();
    if (lookupKind == KindDouble && searched.empty())
        return Fail(ETypes::NA);
    const int found = lookupKind == KindDouble ? match_largest_lt(number, searched) : match_largest_lt(text, searched);
    // With two arguments front and back are the same list, so the matched entry itself is the
    // result. With three, the match comes from the second argument and the answer from the third
    // at the same index; a result list too short for that index gives #N/A.
    const std::vector<std::string>& results = argTextArrays.back();
    if (found < 0 || static_cast<size_t>(found) >= results.size())
        return Fail(ETypes::NA);
    return ArrayElementResult(results[static_cast<size_t>(found)]);
}

// ---- VLOOKUP ----

bool DashEval::VLOOKUP(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 3)
        return Fail(ETypes::Value);
    const int lookupKind = LookupValue(children[0]);
    if (lookupKind == KindError)
        return false;
    long column = 0;
    if (!ChildToVal(children[2], column) || column < 1)
        return Fail(ETypes::Value);
    // An omitted fourth argument means an approximate search. One that is present but cannot be
    // read as a boolean is an error, not a default.
    bool approximate = true;
    if (children.size() > 3 && !ChildToBool(children[3], approximate))
        return Fail(ETypes::Value);
    const int table = children[1];
    const int kind = nodeKinds[table];
    // Both table routines read the lookup value from tmpDouble and tmpText, so these must still
    // hold what LookupValue left there. The column is passed on counted from 0.
    if (kind >= 31 && kind <= 38)
        return VLookupSheet(node, table, lookupKind, column - 1, approximate);
    if (kind == 41)
        return VLookupFrame(node, table, lookupKind, column - 1, approximate);
    if (kind < KindLongArray || kind > KindMixedArray)
        return Fail(ETypes::NA);
    const double number = tmpDouble;
    const std::string text = tmpText;
    if (!ChildToArray(table, tmpTexts, true))
        return Fail(ETypes::Value);
    // An array value is treated as a single column, so the found entry is also the result and any
    // later column is out of range.
    if (column > 1)
        return Fail(ETypes::Ref);
    int found = -1;
    if (lookupKind == KindDouble) {
        if (approximate && tmpTexts.empty())
            return Fail(ETypes::NA);
        found = approximate ? match_largest_lt(number, tmpTexts) : match_exact(number, tmpTexts);
    } else {
        found = approximate ? match_largest_lt(text, tmpTexts) : match_exact(text, tmpTexts);
    }
    if (found < 0)
        return Fail(ETypes::NA);
    return ArrayElementResult(tmpTexts[static_cast<size_t>(found)]);
}

bool DashEval::VLookupSheet(int node, int table, int lookupKind, long column, bool approximate)
{
    const NodeLinkList links = Links(table);
    if (!links)
        return Fail(ETypes::Ref);
    // Plain names rather than a structured binding: cellAt below captures them.
    const auto dimensions = nodeCoords[table].GetDimensions();
    auto columns = dimensions.first, rows = dimensions.second;
    const int64_t size = static_cast<int64_t>(links->size());
    // One open dimension is worked out from the number of links: 12 links in 3 rows make 4
    // columns. When both are open there is nothing to divide by.
    if (columns == -1) {
        if (rows == -1 || rows == 0)
            return Fail(ETypes::NA);
        columns = size / rows;
    } else if (rows == -1) {
        rows = columns > 0 ? size / columns : 0;
    }
    // Integer division may have dropped a remainder, and this test notices: 13 links in 3 rows
    // give 4 columns, and 4 * 3 is not 13.
    if (column >= columns || columns * rows != size)
        return Fail(ETypes::Ref);
    // The graph lists a block's cells row by row, left to right.
    auto cellAt = [&, &columns = columns](int64_t r, int64_t k) {
        return LinkedCell((*links)[static_cast<size_t>(r * columns + k)]);
    };
    const double number = tmpDouble;
    // The lookup is copied out of tmpText because the loop reads cell texts into that same member.
    const std::string lookup = Lowered(tmpText);
    int64_t found = -1;
    double bestNumber = 0.0;
    std::string bestText;
    for (int64_t r = 0; r < rows; ++r) {
        const CellResult* cell = cellAt(r, 0);
        if (!cell)
            continue;
        if (lookupKind == KindDouble) {
            double value;
            if (!cell->GetResult(value))
                continue;
            if (value == number) {
                found = r;
                break;
            }
            // Testing found < 0 admits the first smaller value even when it lies below the initial
            // 0.0. On a tie the earlier row stays.
            if (approximate && value < number && (found < 0 || value > bestNumber)) {
                bestNumber = value;
                found = r;
            }
        } else {
            if (!cell->GetResult(tmpText))
                continue;
            // Here the exact comparison is plain equality of lowered texts, whereas the array form
            // of VLOOKUP goes through match_exact and its wildcards.
            if (TakeLookupText(tmpText, lookup, approximate, bestText, r, found))
                break;
        }
    }
    if (found < 0)
        return Fail(ETypes::NA);
    const CellResult* result = cellAt(found, column);
    return result ? ReadLinkedValue(*result) : Fail(ETypes::Value);
}

bool DashEval::VLookupFrame(int node, int table, int lookupKind, long column, bool approximate)
{
    const Blocks::Coordinate& ref = nodeCoords[table];
    const int64_t width = ref.col0 < 0 ? 0 : (ref.col1 < 0 ? ref.col0 : ref.col1) - ref.col0 + 1;
    if (width < 1)
        return Fail(ETypes::NA);
    if (column >= width)
        return Fail(ETypes::Ref);
    EvalFrad* frad = GetDF(ref.sheet);
    const int64_t resultColumn = ref.col0 + column;
    if (!frad || resultColumn >= frad->columnCount || resultColumn >= static_cast<int64_t>(frad->columnTypes.size()))
        return Fail(ETypes::Ref);
    const int64_t lookupColumn = frad->MapCol(ref.col0);
    if (lookupColumn < 0 || lookupColumn >= frad->frame.NbCols)
        return Fail(ETypes::NA);
    // Indexed by the visible column ref.col0, not by the mapped lookupColumn. The index is within
    // bounds because resultColumn, which is never smaller, has just been checked against the size.
    const int32_t type = frad->columnTypes[static_cast<size_t>(ref.col0)];
    // A number is searched for in numeric columns and a text in the others; a mismatch is #N/A
    // without reading a cell.
    if (IsNumericTypeId(type) != (lookupKind == KindDouble))
        return Fail(ETypes::NA);
    const int64_t positions = frad->RowCount() > 0 ? frad->RowCount() : frad->frame.NbRows;
    const uint32_t* rows = frad->Rows();
    const double number = tmpDouble;
    const std::string lookup = Lowered(tmpText);
    int64_t foundRow = -1;
    // The best smaller cell so far: no start value is ever a cell's value,
    // so the smallest integer a column holds can be found too.
    bool haveBest = false;
    if (lookupKind == KindDouble) {
        const int32_t base = ColumnBaseTypeOf(type);
        const bool dates = type == TypeDatetime;
        const int64_t lookupTime = dates ? IO_Datetimes::DateTime::ExcelToDatetime64(number) : 0;
        // NaN equals nothing and has nothing below it, so no row could match.
        if (std::isnan(number))
            return Fail(ETypes::NA);
        // Runs the scan once with the column's element type, chosen by the type of the argument
        // passed in. The return inside the lambda ends just the scan; the outcome travels through
        // foundRow. A false result means the base type has no numeric scan.
        const bool known = FRADEVAL::WithElementType<false>(base, [&](auto element) {
            using E = decltype(element);
            E best{};
            for (int64_t k = 0; k < positions; ++k) {
                const int64_t row = rows ? rows[k] : k;
                const char* cell = frad->frame.GetCTilePtr(row, lookupColumn);
                if (!cell)
                    continue;
                const E value = MiniFradCell::Load<E>(cell);
                bool equal, below;
                if constexpr (std::is_same_v<E, int>) {
                    // Nulls are skipped before comparing, otherwise their stored pattern would
                    // compete as a real number.
                    if (value == _null_value_int)
                        continue;
                    // The cell is widened rather than the lookup truncated, so 2.5 never equals 2
                    // but can still settle on it as the nearest smaller value.
                    equal = static_cast<double>(value) == number;
                    below = static_cast<double>(value) < number;
                } else if constexpr (std::is_same_v<E, long>) {
                    if (value == _null_value_bigint)
                        continue;
                    // Dates are compared as 64-bit times against the lookup converted once above,
                    // which avoids converting every cell to a serial number.
                    equal = dates ? value == lookupTime : static_cast<double>(value) == number;
                    below = dates ? value < lookupTime : static_cast<double>(value) < number;
                } else {
                    if (std::isnan(value))
                        continue;
                    double wide;
                    if constexpr (std::is_same_v<E, float>)
                        wide = FRADEVAL::FloatToDouble(value);
                    else
                        wide = value;
                    equal = wide == number;
                    below = wide < number;
                }
                if (equal) {
                    // foundRow holds the stored row, not the position k, so it can go to
                    // FrameCellValue without further mapping.
                    foundRow = row;
                    return;
                }
                if (approximate && below && (!haveBest || value > best)) {
                    best = value;
                    haveBest = true;
                    foundRow = row;
                }
            }
        });
        if (!known)
            return Fail(ETypes::NA);
    } else {
        std::string best;
        for (int64_t k = 0; k < positions; ++k) {
            const int64_t row = rows ? rows[k] : k;
            uint16_t length = 0;
            const char* text = frad->frame.GetCMintPtr(row, lookupColumn, length);
            // Null texts are passed over even when the lookup is empty; a stored text of length
            // zero, however, does match an empty lookup.
            if (text && length == 1 && text[0] == 0)
                continue;
            tmpText.assign(text ? text : "", text ? length : 0);
            if (TakeLookupText(tmpText, lookup, approximate, best, row, foundRow))
                break;
        }
    }
    if (foundRow < 0)
        return Fail(ETypes::NA);
    // With false, a null result cell leaves the kind as KindNone instead of turning into 0.
    return FrameCellValue(*frad, resultColumn, foundRow, false);
}

void AddLookupBodies(BodyList& list)
{
    // These bodies set resultKind and the result fields themselves instead of filling an output
    // argument, and are registered in the control list by function name.
    list.control.insert(list.control.end(), {
                                                {"INDEX", &DashEval::INDEX},
                                                {"MATCH", &DashEval::MATCH},
                                                {"LOOKUP", &DashEval::LOOKUP},
                                                {"VLOOKUP", &DashEval::VLOOKUP},
                                            });
}

} // namespace DASHEVAL
