// Reading a function's arguments: evaluated nodes, literals, worksheet cells
// through the recalculation graph and data-sheet cells and columns through
// the bound dataframes, as single values, truth values, lists and type
// summaries.
#include "formula/eval/DashEval.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/basics/VectorTools.h"

namespace DASHEVAL {

namespace {

bool ReadDouble(const std::string& text, double& out)
{
    return MLib::MConvertCharsToFLT(&out, text.data(), text.size());
}

bool ReadLong(const std::string& text, long& out) { return MLib::MConvertCharsToINT(&out, text.data(), text.size()); }

// Integer reader, else number reader truncated.
bool ReadLongOrTruncated(const std::string& text, long& out)
{
    if (ReadLong(text, out))
        return true;
    // Reached when the integer reader refuses the text. A text the number reader takes as 2.9
    // gives 2, and -2.9 gives -2.
    double d;
    if (!ReadDouble(text, d))
        return false;
    out = DashEval::ToInt(d, false);
    return true;
}

bool IsNumericColumnType(int32_t type) { return IsColumnTypeId(type) && column_types_lookup[type].IsNumeric; }

} // namespace

// Rounds the magnitude and puts the sign back, so rounding up moves away from zero and rounding
// down moves towards it: -2.1 gives -3 with roundUp and -2 without.
long DashEval::ToInt(double value, bool roundUp)
{
    if (std::isnan(value))
        return INT64_MIN;
    double magnitude = std::fabs(value);
    magnitude = roundUp ? std::ceil(magnitude) : std::floor(magnitude);
    // The bound is 2^63, the first magnitude a 64-bit integer can't hold as a positive number;
    // casting it would be undefined. Every value at or past it, of either sign, gives INT64_MIN,
    // the same result as NaN.
    if (magnitude >= 9223372036854775808.0)
        return INT64_MIN;
    const long whole = static_cast<long>(magnitude);
    return value < 0 ? -whole : whole;
}

NodeLinkList DashEval::Links(int node) const
{
    // Without a graph or a graph node there is no list at all, which callers tell apart from an
    // empty list: the type summary returns -2 for the first and 0 for the second.
    if (!evalLoop || dagNode == -1)
        return std::nullopt;
    return evalLoop->ParseLinks(dagNode, node);
}

// Gives a cell for kind 35 with exactly one link. The other kinds from 31 to 38 yield nullptr,
// which is why the single-value readers fail on them.
const CellResult* DashEval::SingleCell(int node) const
{
    if (nodeKinds[node] != 35)
        return nullptr;
    const NodeLinkList links = Links(node);
    return links && links->size() == 1 ? LinkedCell((*links)[0]) : nullptr;
}

// Turns the node's visible coordinates into stored ones. On failure frad may be null and column
// and row may be unset, so callers must test the result before using them.
bool DashEval::DataCell(int node, EvalFrad*& frad, int64_t& column, int64_t& row)
{
    const Blocks::Coordinate& ref = nodeCoords[node];
    frad = GetDF(ref.sheet);
    if (!frad || ref.col0 < 0 || ref.row0 < 0)
        return false;
    column = frad->MapCol(ref.col0);
    row = frad->MapRow(ref.row0);
    // The check comes after the mapping, because the frame is read by stored position.
    return column >= 0 && column < frad->frame.NbCols && row >= 0 && row < frad->frame.NbRows;
}

int DashEval::ChildError(int node) const
{
    // The token is tried first, as an error may be written out in the formula; then the error slot
    // of the node, and Value when neither gives a code.
    const int fromText = ETypes::GetErrorType(nodeTokens[node]);
    if (fromText)
        return fromText;
    const int slot = nodeSlots[node];
    return slot >= 0 && slot < static_cast<int>(nodeErrors.size()) ? nodeErrors[slot] : ETypes::Value;
}

// ---- Single values ----

bool DashEval::ChildToVal(int node, std::string& out)
{
    // The order of the tests matters: an evaluated result wins over the token, which is the last
    // resort. A slot is an index into the store that belongs to the node's kind, so the two are
    // tested together.
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    if (slot >= 0 && kind == KindDouble) {
        out = SLib::STR_FromNum(nodeDoubles[slot]);
        return true;
    }
    if (slot >= 0 && kind == KindLong) {
        out = std::to_string(nodeLongs[slot]);
        return true;
    }
    if (slot >= 0 && kind == KindText) {
        out = nodeTexts[slot];
        return true;
    }
    if (kind == KindNone) {
        // An argument that evaluated to an empty cell (IF choosing a blank
        // cell) joins texts as the empty text.
        out.clear();
        return true;
    }
    if (kind >= 31 && kind <= 38) {
        // A blank cell, or one holding the empty text, joins texts as the
        // empty text, as a blank that IF chose does and as it counts 0 in
        // arithmetic: B3&"x" is x, LEN(B3) is 0.
        const CellResult* cell = SingleCell(node);
        if (cell && (cell->IsBlank() || (cell->kind == KindText && cell->bytes.empty()))) {
            out.clear();
            return true;
        }
        return cell && cell->GetResult(out);
    }
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        // An unbound sheet makes the call fail, whereas a bound sheet whose cell is out of range
        // or can't be turned into text gives the reference's own token.
        if (!GetDF(nodeCoords[node].sheet))
            return false;
        if (!DataCell(node, frad, column, row) || !frad->frame.ToString(column, row, out))
            out = nodeTokens[node];
        return true;
    }
    out = nodeTokens[node];
    return true;
}

// Numbers come from the slots without going through text. Texts, whether computed or taken from
// the token, have to pass the number reader, and its refusal is the result.
bool DashEval::ChildToVal(int node, double& out)
{
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    if (slot >= 0 && kind == KindDouble) {
        out = nodeDoubles[slot];
        return true;
    }
    if (slot >= 0 && kind == KindLong) {
        out = static_cast<double>(nodeLongs[slot]);
        return true;
    }
    // An empty result counts as 0 here but as the empty text in the text overload, so the target
    // type decides what a blank means.
    if (kind == KindNone) {
        out = 0.0;
        return true;
    }
    if (kind >= 31 && kind <= 38) {
        const CellResult* cell = SingleCell(node);
        return cell && cell->GetResult(out);
    }
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        if (!GetDF(nodeCoords[node].sheet))
            return false;
        if (DataCell(node, frad, column, row) && frad->frame.ToDouble(column, row, out, true))
            return true;
        return ReadDouble(nodeTokens[node], out);
    }
    if (slot >= 0 && kind == KindText)
        return ReadDouble(nodeTexts[slot], out);
    return ReadDouble(nodeTokens[node], out);
}

// Follows the same order as the double overload, but truncates towards zero: a computed 7.9 reads
// as 7. Values outside the 64-bit range come back as INT64_MIN with a true result, as ToInt
// reports no failure.
bool DashEval::ChildToVal(int node, long& out)
{
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    if (slot >= 0 && kind == KindDouble) {
        out = ToInt(nodeDoubles[slot], false);
        return true;
    }
    if (slot >= 0 && kind == KindLong) {
        out = nodeLongs[slot];
        return true;
    }
    if (kind == KindNone) {
        out = 0;
        return true;
    }
    if (kind >= 31 && kind <= 38) {
        const CellResult* cell = SingleCell(node);
        return cell && cell->GetResult(out);
    }
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        if (!GetDF(nodeCoords[node].sheet))
            return false;
        // The frame converts straight to an integer, so a large stored integer need not pass
        // through a double, which is exact only up to 2^53.
        if (DataCell(node, frad, column, row) && frad->frame.ToInt64(column, row, out, true))
            return true;
        return ReadLongOrTruncated(nodeTokens[node], out);
    }
    if (slot >= 0 && kind == KindText)
        return ReadLongOrTruncated(nodeTexts[slot], out);
    return ReadLongOrTruncated(nodeTokens[node], out);
}

bool DashEval::ChildIsNum(int node)
{
    // Runs the whole conversion and drops the value. A text that reads as a number therefore
    // counts as numeric, and so does an empty result.
    double ignored;
    return ChildToVal(node, ignored);
}

bool DashEval::ChildToBool(int node, bool& out)
{
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    // Texts must match TRUE or FALSE exactly, in capitals; "true" and "1" are refused. On refusal
    // out keeps its old value.
    auto fromText = [&out](const std::string& text) {
        if (text == "TRUE" || text == "FALSE") {
            out = text == "TRUE";
            return true;
        }
        return false;
    };
    if (slot >= 0 && kind == KindDouble) {
        out = nodeDoubles[slot] != 0.0;
        return true;
    }
    if (slot >= 0 && kind == KindLong) {
        out = nodeLongs[slot] != 0;
        return true;
    }
    if (slot >= 0 && kind == KindText)
        return fromText(nodeTexts[slot]);
    if (slot >= 0 && kind == KindError)
        return false;
    // Literals are read as doubles, so 0.5 is true; an integer reading that truncates would make
    // it false.
    if (kind == 4 || kind == 6) {
        double d;
        if (!ReadDouble(nodeTokens[node], d))
            return false;
        out = d != 0.0;
        return true;
    }
    if ((kind >= 31 && kind <= 38) || kind == 40 || kind == 41 || kind == 42) {
        // Only kind 35 can supply a cell. Ranges and whole columns have no single truth value and
        // fail on the next test.
        const CellResult* cell = kind == 35 ? SingleCell(node) : nullptr;
        long l;
        double d;
        std::string s;
        int cellKind;
        if (!cell || !cell->GetResult(l, d, s, cellKind))
            return false;
        if (cellKind == KindLong || cellKind == KindDouble) {
            out = cellKind == KindLong ? l != 0 : d != 0.0;
            return true;
        }
        return fromText(s);
    }
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        if (!DataCell(node, frad, column, row))
            return false;
        const char* cell = frad->frame.GetCTilePtr(row, column);
        if (!cell)
            return false;
        // The column type goes by the visible column, while BaseType below takes the stored column
        // that DataCell returned.
        const int32_t type = frad->columnTypes[nodeCoords[node].col0];
        if (IsNumericColumnType(type)) {
            // Each cell is loaded in its stored width and compared with zero there, so 0.25 stays
            // true and large integers lose nothing.
            switch (frad->frame.BaseType(column)) {
            case BaseInt: out = MiniFradCell::Load<int32_t>(cell) != 0; return true;
            case BaseBigInt: out = MiniFradCell::Load<int64_t>(cell) != 0; return true;
            case BaseFloat: out = MiniFradCell::Load<float>(cell) != 0.0f; return true;
            case BaseBigFloat: out = MiniFradCell::Load<double>(cell) != 0.0; return true;
            default: return false;
            }
        }
        std::string text;
        return frad->frame.ToString(column, row, text) && fromText(text);
    }
    return fromText(nodeTokens[node]);
}

// The return value names the kind and thereby the output that was filled: i for integers and error
// codes, d for doubles, s for texts. -1 means there is no single value. Apart from the empty
// result, the other outputs may be stale, so callers must go by the kind.
int DashEval::CastConvertChild(int node, long& i, double& d, std::string& s)
{
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    if (slot >= 0) {
        switch (kind) {
        case KindError: i = nodeErrors[slot]; return KindError;
        case KindDouble: d = nodeDoubles[slot]; return KindDouble;
        case KindLong: i = nodeLongs[slot]; return KindLong;
        case KindText: s = nodeTexts[slot]; return KindText;
        default: break;
        }
    }
    if (kind == KindNone) {
        // An empty result passes on as the blank cell it came from.
        i = 0;
        d = 0.0;
        s.clear();
        return KindNone;
    }
    const std::string& token = nodeTokens[node];
    // A kind 4 literal tries the integer reader before the number reader, so that whole numbers
    // stay integers; a token neither accepts is passed on as text.
    if (kind == 4) {
        if (ReadLong(token, i))
            return KindLong;
        if (ReadDouble(token, d))
            return KindDouble;
        s = token;
        return KindText;
    }
    // A kind 6 literal skips the integer reader, so a token 3 comes back as the double 3.0.
    if (kind == 6) {
        if (ReadDouble(token, d))
            return KindDouble;
        s = token;
        return KindText;
    }
    if (kind >= 31 && kind <= 38) {
        const CellResult* cell = SingleCell(node);
        int cellKind;
        if (!cell || !cell->GetResult(i, d, s, cellKind))
            return -1;
        return cellKind;
    }
    if (kind >= 40 && kind <= 42)
        return -1;
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        if (!DataCell(node, frad, column, row))
            return -1;
        const char* cell = frad->frame.GetCTilePtr(row, column);
        if (!cell)
            return -1;
        switch (frad->frame.BaseType(column)) {
        case BaseInt: i = MiniFradCell::Load<int32_t>(cell); return KindLong;
        case BaseBigInt: i = MiniFradCell::Load<int64_t>(cell); return KindLong;
        case BaseFloat: d = MiniFradCell::Load<float>(cell); return KindDouble;
        case BaseBigFloat: d = MiniFradCell::Load<double>(cell); return KindDouble;
        case BaseText: {
            uint16_t length = 0;
            const char* text = frad->frame.GetCMintPtr(row, column, length);
            // The length comes from the frame, so the copy doesn't depend on a terminating zero. A
            // null pointer becomes the empty text and still counts as a text.
            s.assign(text ? text : "", text ? length : 0);
            return KindText;
        }
        default: return -1;
        }
    }
    s = token;
    return KindText;
}

// Unlike CastConvertChild, this fills both i and d for a number, so the caller can go on in either
// type: 2.7 gives d = 2.7, i = 2 and KindDouble. For an error only i is set, to its code; -1 means
// not a number.
int DashEval::CastConvertNumChild(int node, long& i, double& d)
{
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    if (slot >= 0) {
        switch (kind) {
        case KindError: i = nodeErrors[slot]; return KindError;
        case KindDouble:
            d = nodeDoubles[slot];
            i = ToInt(d, false);
            return KindDouble;
        case KindLong:
            i = nodeLongs[slot];
            d = static_cast<double>(i);
            return KindLong;
        // A computed text may still count as a number, by the stricter rules of
        // ConvertStringToNum.
        case KindText: return ConvertStringToNum(nodeTexts[slot], i, d);
        default: break;
        }
    }
    const std::string& token = nodeTokens[node];
    // Where CastConvertChild passes the blank on as KindNone, arithmetic gets an integer 0.
    if (kind == KindNone) {
        i = 0;
        d = 0.0;
        return KindLong;
    }
    if (kind == 4 && ReadLong(token, i)) {
        d = static_cast<double>(i);
        return KindLong;
    }
    if ((kind == 4 || kind == 6) && ReadDouble(token, d)) {
        i = ToInt(d, false);
        return KindDouble;
    }
    if (kind == 35) {
        if (const CellResult* cell = SingleCell(node)) {
            int code;
            // Errors are tested before blanks and numbers, so that their code reaches the caller
            // instead of a plain -1.
            if (cell->GetError(code)) {
                i = code;
                return KindError;
            }
            if (cell->IsBlank()) {
                i = 0;
                d = 0.0;
                return KindLong;
            }
            if (cell->kind == KindLong || cell->kind == KindDouble) {
                cell->GetResult(i);
                cell->GetResult(d);
                return cell->kind;
            }
            // A worksheet cell holding a text is refused even if it spells a number, while a
            // computed text "12" is converted above. Array cells end here too.
            return -1;
        }
    }
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        if (!DataCell(node, frad, column, row))
            return -1;
        const char* cell = frad->frame.GetCTilePtr(row, column);
        if (!cell)
            return -1;
        switch (frad->frame.BaseType(column)) {
        case BaseInt: i = MiniFradCell::Load<int32_t>(cell); d = static_cast<double>(i); return KindLong;
        case BaseBigInt: i = MiniFradCell::Load<int64_t>(cell); d = static_cast<double>(i); return KindLong;
        case BaseFloat: d = MiniFradCell::Load<float>(cell); i = ToInt(d, false); return KindDouble;
        case BaseBigFloat: d = MiniFradCell::Load<double>(cell); i = ToInt(d, false); return KindDouble;
        // Text columns of a data sheet are refused as well, whatever the cell spells.
        default: return -1;
        }
    }
    return ConvertStringToNum(token, i, d);
}

// Classifies a bare text: KindLong fills i, KindDouble fills d. Otherwise the text itself goes to
// s and the result is KindError or 8; in the error case too the caller finds the text in s, not a
// code in i.
int DashEval::CastConvertString(const std::string& text, long& i, double& d, std::string& s)
{
    if (text.empty()) {
        s.clear();
        return 8;
    }
    // A whole number written in digits is read exactly: through a double, one
    // past 2^53 would come back as a neighbour.
    long whole = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, whole);
    // All characters must be used up: 12a stops at the a and is not taken as 12. Digits too many
    // for 64 bits report an error here and go on to the number reader.
    if (error == std::errc() && stop == end) {
        i = whole;
        return KindLong;
    }
    double value;
    if (ReadDouble(text, value)) {
        // A whole value in another notation still becomes an integer, so 3.0 gives 3. The upper
        // bound is exclusive because 2^63 doesn't fit, while -2^63 does. NaN fails the first
        // comparison and infinity the bounds, so both stay doubles.
        if (value == std::trunc(value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
            i = static_cast<long>(value);
            return KindLong;
        }
        d = value;
        return KindDouble;
    }
    s = text;
    return ETypes::GetErrorType(text) ? KindError : 8;
}

// Takes its own copy of the text because the quotes are cut from it. An empty text is the integer
// 0; anything that isn't a number gives -1.
int DashEval::ConvertStringToNum(std::string text, long& i, double& d)
{
    if (text.empty()) {
        i = 0;
        d = 0.0;
        return KindLong;
    }
    if (text[0] == '"' || text[0] == '\'') {
        // The quotes must be a matching pair: '12' is read as 12, but a lone quote or '12" is
        // refused.
        if (text.size() < 2 || text.back() != text[0])
            return -1;
        text = text.substr(1, text.size() - 2);
    }
    bool hasPoint = false;
    if (!SLib::STR_IsNum(text, hasPoint))
        return -1;
    // The point decides the kind, not the value: 3.0 stays KindDouble with d = 3.0 and i = 3,
    // where CastConvertString would return KindLong.
    if (hasPoint) {
        if (!ReadDouble(text, d))
            return -1;
        i = ToInt(d, false);
        return KindDouble;
    }
    if (!ReadLong(text, i))
        return -1;
    d = static_cast<double>(i);
    return KindLong;
}

// ---- Lists ----

namespace {

template <typename T> bool CellValue(const CellResult& cell, T& out) { return cell.GetResult(out); }

} // namespace

// Collects the linked cells in link order. The caller must have checked that links holds a list,
// as it is dereferenced at once. A missing or unreadable cell fails the whole list, and out may
// then be partly filled.
template <typename T> static bool NumericList(DashEval& e, int node, std::vector<T>& out,
                                             const NodeLinkList& links, const EvalGraphLink* graph)
{
    out.reserve(links->size());
    std::vector<T> array;
    for (int link : *links) {
        const CellResult* cell = graph->Cell(link);
        if (!cell)
            return false;
        // The array reading is tried first, so a cell that holds an array adds all its elements in
        // place: cells 1, {2,3} and 4 give 1, 2, 3, 4.
        if (cell->GetResult(array)) {
            out.insert(out.end(), array.begin(), array.end());
            continue;
        }
        T value;
        if (!CellValue(*cell, value))
            return false;
        out.push_back(value);
    }
    return true;
}

// Lays the columns end to end, each with visibleRows elements: with two columns of 3 rows the list
// has 6 elements and the second column starts at index 3.
template <typename T> static bool ColumnsToList(DashEval& e, int node, std::vector<T>& out)
{
    const Blocks::Coordinate& ref = e.nodeCoords[node];
    DashEval::EvalFrad* frad = e.GetDF(ref.sheet);
    if (!frad || ref.col0 < 0)
        return false;
    const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
    const int64_t n = frad->visibleRows;
    out.assign(static_cast<size_t>((last - ref.col0 + 1) * n), T{});
    for (int64_t c = ref.col0; c <= last; ++c) {
        // One column that isn't numeric, or lies beyond the known types, fails the whole list.
        // This holds for the text list as well, which takes numeric columns only.
        if (c >= static_cast<int64_t>(frad->columnTypes.size()) || !IsNumericColumnType(frad->columnTypes[c]))
            return false;
        uint64_t written = 0;
        T* at = out.data() + (c - ref.col0) * n;
        if constexpr (std::is_same_v<T, std::string>) {
            std::vector<std::string> texts(static_cast<size_t>(n));
            if (n > 0 && !frad->frame.ToStringVector(texts, frad->MapCol(c), frad->RowCount() > 0 ? n : 0, frad->Rows()))
                return false;
            std::move(texts.begin(), texts.end(), at);
        } else {
            using V = std::conditional_t<std::is_same_v<T, long>, int64_t, double>;
            // The frame writes straight into the list's memory, so long must have the same size as
            // int64_t here. With no visible rows nothing is read and the empty list counts as
            // success.
            if (n > 0 && !frad->frame.NumericColumnToBuffer<V>(reinterpret_cast<V*>(at), written, frad->MapCol(c), false,
                                                               frad->RowCount() > 0 ? n : 0, frad->Rows()))
                return false;
        }
    }
    return true;
}

// Serves both numeric ChildToArray overloads. Computed arrays, linked cells, one data cell and
// whole columns can form a list; literals and computed single values return false, so callers read
// those through ChildToVal.
template <typename T> bool DashEval::NumericArray(int node, std::vector<T>& out)
{
    out.clear();
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    // Integers truncate numbers and read texts as integers first.
    auto fromDouble = [](double d) { return std::is_same_v<T, long> ? static_cast<T>(ToInt(d, false)) : static_cast<T>(d); };
    auto fromText = [](const std::string& text, T& value) {
        if constexpr (std::is_same_v<T, long>)
            return ReadLongOrTruncated(text, value);
        else
            return ReadDouble(text, value);
    };
    if (kind == KindNone) {
        // An empty result is a list of one zero, not an empty list.
        out.assign(1, T(0));
        return true;
    }
    if (kind >= 23 && kind <= 25) {
        if (slot < 0)
            return false;
        if (kind == KindLongArray) {
            out.assign(nodeLongArrays[slot].begin(), nodeLongArrays[slot].end());
        } else if (kind == KindDoubleArray) {
            out.reserve(nodeDoubleArrays[slot].size());
            for (double d : nodeDoubleArrays[slot])
                out.push_back(fromDouble(d));
        } else {
            out.reserve(nodeTextArrays[slot].size());
            for (const std::string& text : nodeTextArrays[slot]) {
                T value;
                // One unreadable text fails the whole array: {"1","x"} returns false, though out
                // already holds 1.
                if (!fromText(text, value))
                    return false;
                out.push_back(value);
            }
        }
        return true;
    }
    if (kind >= 31 && kind <= 38) {
        const NodeLinkList links = Links(node);
        return links && NumericList(*this, node, out, links, evalLoop);
    }
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        T value;
        // DataCell has to succeed first, as the visible column isn't known to be non-negative
        // before that and is used as an index here.
        if (!DataCell(node, frad, column, row) || !IsNumericColumnType(frad->columnTypes[nodeCoords[node].col0]))
            return false;
        bool read;
        if constexpr (std::is_same_v<T, long>)
            read = frad->frame.ToInt64(column, row, value, false);
        else
            read = frad->frame.ToDouble(column, row, value, false);
        if (!read)
            return false;
        out.push_back(value);
        return true;
    }
    if (kind == 41)
        return ColumnsToList(*this, node, out);
    return false;
}

bool DashEval::ChildToArray(int node, std::vector<long>& out) { return NumericArray(node, out); }

bool DashEval::ChildToArray(int node, std::vector<double>& out) { return NumericArray(node, out); }

// Formats numbers as texts and otherwise follows the order of the numeric lists. withErrors
// decides whether an error cell among the links enters the list as its error text or makes the
// call fail.
bool DashEval::ChildToArray(int node, std::vector<std::string>& out, bool withErrors)
{
    out.clear();
    const int kind = nodeKinds[node];
    const int slot = nodeSlots[node];
    if (kind == KindNone) {
        out.emplace_back();
        return true;
    }
    if (kind >= 23 && kind <= 25) {
        if (slot < 0)
            return false;
        if (kind == KindLongArray) {
            out.reserve(nodeLongArrays[slot].size());
            for (long l : nodeLongArrays[slot])
                out.push_back(std::to_string(l));
        } else if (kind == KindDoubleArray) {
            out.reserve(nodeDoubleArrays[slot].size());
            for (double d : nodeDoubleArrays[slot])
                out.push_back(SLib::STR_FromNum(d));
        } else {
            out = nodeTextArrays[slot];
        }
        return true;
    }
    if (kind >= 31 && kind <= 38) {
        const NodeLinkList links = Links(node);
        if (!links)
            return false;
        // A single cell may hold a whole array, which then becomes the list. If it doesn't, the
        // loop below reads it as one value.
        if (links->size() == 1) {
            const CellResult* cell = LinkedCell((*links)[0]);
            if (cell && cell->GetResult(out))
                return true;
        }
        out.reserve(links->size());
        for (int link : *links) {
            const CellResult* cell = LinkedCell(link);
            std::string text;
            int code;
            if (!cell)
                return false;
            // Blanks keep their place as empty texts, so the list's positions still match the
            // linked cells: a, blank, c gives three elements, not two.
            if (cell->IsBlank()) {
                out.emplace_back();
            } else if (cell->GetResult(text)) {
                out.push_back(std::move(text));
            } else if (withErrors && cell->GetError(code)) {
                out.push_back(ETypes::GetErrorString(code));
            } else {
                return false;
            }
        }
        return true;
    }
    if (kind == 39) {
        EvalFrad* frad;
        int64_t column, row;
        std::string text;
        if (!DataCell(node, frad, column, row) || !IsNumericColumnType(frad->columnTypes[nodeCoords[node].col0]) ||
            !frad->frame.ToString(column, row, text))
            return false;
        out.push_back(std::move(text));
        return true;
    }
    if (kind == 41)
        return ColumnsToList(*this, node, out);
    return false;
}

// ---- Type summaries ----

int DashEval::GetChildTypeSFromParseLinks(int node, bool stopOnError, bool withTotals)
{
    // No link list gives -2 and an empty one 0. Otherwise the summary is 0 for integers, 1 for
    // doubles, 2 for texts, 3 for integers with texts, 4 once doubles and texts meet, and 5 when a
    // single error cell ends the evaluation.
    const NodeLinkList links = Links(node);
    if (!links)
        return -2;
    if (links->empty())
        return 0;
    // Starts as undecided and moves only towards the wider mix. Cells 1, "a" and 2.5 take it from
    // -1 to 0, then 3, then 4; in the order 2.5, "a", 1 it goes 1, 4, 4.
    int s = -1;
    bool allBlank = true;
    // The sums follow SUM's own reading: blanks skipped, texts and arrays
    // add nothing, and nothing counts after the first error cell.
    RangeTotals totals;
    totals.node = node;
    for (int link : *links) {
        const CellResult* cell = LinkedCell(link);
        if (!cell)
            continue;
        if (cell->IsBlank())
            continue;
        allBlank = false;
        // Only the sums stop at the first error; the type summary goes on through the remaining
        // cells.
        if (withTotals && totals.errorCode < 0) {
            int code;
            long l;
            double d;
            if (cell->GetError(code)) {
                totals.errorCode = code;
            } else {
                // Both sums are kept because the final type isn't known until all the cells have
                // been seen.
                if (cell->GetResult(l))
                    totals.longSum = ArithAdd(totals.longSum, l);
                if (cell->GetResult(d))
                    totals.doubleSum = ArithAdd(totals.doubleSum, d);
            }
        }
        switch (cell->kind) {
        case KindLong:
        case KindLongArray:
            s = s == -1 ? 0 : (s == 2 ? 3 : s);
            break;
        case KindDouble:
        case KindDoubleArray:
            s = (s == -1 || s == 0) ? 1 : ((s == 2 || s == 3) ? 4 : s);
            break;
        case KindText:
        case KindTextArray:
            s = s == -1 ? 2 : (s == 0 ? 3 : (s == 1 ? 4 : s));
            break;
        case KindError:
            // Applies to a single cell reference only; an error inside a range leaves the summary
            // unchanged. The evaluator's own error and result kind are set here, and the return
            // skips storing the totals.
            if (stopOnError && nodeKinds[node] == 35) {
                int code = ETypes::NA;
                cell->GetError(code);
                errorCode = code;
                resultKind = KindError;
                return 5;
            }
            break;
        default: break;
        }
    }
    if (withTotals)
        rangeTotals.push_back(totals);
    // Blank or missing cells alone count as integers, since a blank is 0 in arithmetic. If there
    // was content but none that sets a type, such as only error cells in a range, the result is
    // -1.
    if (s == -1)
        return allBlank ? 0 : -1;
    return s;
}

// Returns the first totals stored for the node, or nullptr if no summary was made with totals. The
// pointer leads into rangeTotals itself, so it must not be kept across a call that adds to it.
const DashEval::RangeTotals* DashEval::FindRangeTotals(int node) const
{
    for (const RangeTotals& totals : rangeTotals)
        if (totals.node == node)
            return &totals;
    return nullptr;
}

// Judges by the column types alone and reads no cells. The codes match the link summary except
// that doubles mixed with texts give 3 here, never 4. -1 means no usable type.
int DashEval::GetChildTypeSFromDataframe(const Blocks::Coordinate& ref)
{
    EvalFrad* frad = GetDF(ref.sheet);
    if (!frad)
        return -1;
    // In live mode a frame that isn't a live source gives -2, distinct from the -1 of an unbound
    // sheet.
    if (LiveMode() && !frad->liveSource)
        return -2;
    // Takes a visible column but looks up the frame's own type list by stored position; an index
    // outside it gives -1 instead of a read past the end.
    auto typeOf = [frad](int64_t visible) {
        const int64_t stored = frad->MapCol(visible);
        return stored >= 0 && stored < static_cast<int64_t>(frad->frame.ColTypes.size()) ? frad->frame.ColTypes[stored]
                                                                                        : -1;
    };
    if (ref.IsCoord()) {
        if (frad->MapCol(ref.col0) >= frad->columnCount)
            return -1;
        const int32_t type = typeOf(ref.col0);
        switch (ColumnBaseTypeOf(type)) {
        case BaseText: return 2;
        case BaseFloat:
        case BaseBigFloat: return 1;
        case BaseInt:
        // Datetimes are set apart from the other integer-based types and summarised as doubles,
        // here and in the column loop below.
        case BaseBigInt: return type == TypeDatetime ? 1 : 0;
        default: return -1;
        }
    }
    if (ref.col0 < 0)
        return -1;
    int s = -1;
    const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
    for (int64_t c = ref.col0; c <= last; ++c) {
        // One column beyond the sheet discards the whole summary, even if the columns before it
        // had a type.
        if (frad->MapCol(c) >= frad->columnCount)
            return -1;
        const int32_t type = typeOf(c);
        // An integer column followed by a text column goes from 0 to 3, and a datetime column
        // followed by a text column from 1 to 3. A column of any other base type leaves the
        // summary as it is.
        const int32_t base = ColumnBaseTypeOf(type);
        if ((base == BaseInt || base == BaseBigInt) && type != TypeDatetime)
            s = s == -1 ? 0 : (s == 2 ? 3 : s);
        else if (base == BaseFloat || base == BaseBigFloat || type == TypeDatetime)
            s = (s == -1 || s == 0) ? 1 : (s == 2 ? 3 : s);
        else if (base == BaseText)
            s = s == -1 ? 2 : ((s == 0 || s == 1) ? 3 : s);
    }
    return s;
}

} // namespace DASHEVAL
