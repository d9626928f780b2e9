// The function bodies that prove the evaluation path (SUM, SQRT, CONCAT, CHAR,
// COLUMN, ROW, MAX and MIN) and the flattening of statistical arguments
// into a buffer of doubles.
#include "formula/eval/DashEval.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace DASHEVAL {

namespace {
// The id test must come first, because it guards the index into the lookup table.
bool IsNumericType(int32_t type) { return IsColumnTypeId(type) && column_types_lookup[type].IsNumeric; }
} // namespace

template <typename T> bool DashEval::SUM(int node, T& out)
{
    // out is the running total across all children, so after a failure it may hold a partial sum.
    out = 0;
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        // Kinds 31 to 38 are walked cell by cell, 41 goes to the column helpers, and anything else
        // is evaluated to a single value. CONCAT, MaxMin and ChildrenToBuffer split their
        // arguments the same way.
        if (kind >= 31 && kind <= 38) {
            // The totals of the kind inference stand for the walk below when
            // adding them gives the same bits: always for integers, which
            // wrap, and for doubles when nothing was added before the range.
            const RangeTotals* totals = FindRangeTotals(child);
            // Order matters for doubles: (0.1 + 0.2) + 0.3 gives 0.6000000000000001, while 0.1 +
            // (0.2 + 0.3) gives 0.6. A precomputed total is therefore used only while out is still
            // 0.
            if (totals && (std::is_integral_v<T> || out == 0)) {
                // A negative errorCode means the range holds no error; 0 and above is the code to
                // report.
                if (totals->errorCode >= 0)
                    return Fail(totals->errorCode);
                if constexpr (std::is_integral_v<T>)
                    out = ArithAdd(out, static_cast<T>(totals->longSum));
                else
                    out = totals->doubleSum;
                continue;
            }
            const bool ok = VisitRangeCells(child, [&out](const CellResult& cell) {
                T value;
                // A cell that cannot be read as a number is skipped, whereas a direct argument
                // that cannot be converted fails the whole sum below.
                if (cell.GetResult(value))
                    out = ArithAdd(out, value);
            });
            if (!ok)
                return false;
        } else if (kind == 41) {
            // out goes in holding the total so far, so the helper has to add to it and not start
            // afresh.
            ColumnSum(node, child, out);
        } else {
            T value;
            if (!ChildToVal(child, value))
                return Fail(ETypes::Value);
            out = ArithAdd(out, value);
        }
    }
    return true;
}

// The template body lives in this source file, so other sources can link only against the types
// instantiated here.
template bool DashEval::SUM<long>(int, long&);
template bool DashEval::SUM<double>(int, double&);

bool DashEval::SQRT(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    // out first holds the argument and then the root. Further arguments are ignored, and a missing
    // or non-numeric one gives Value.
    if (children.empty() || !ChildToVal(children[0], out))
        return Fail(ETypes::Value);
    // Tested before the root is taken, so -4 reports Num instead of producing a NaN.
    if (out < 0)
        return Fail(ETypes::Num);
    out = std::sqrt(out);
    return true;
}

bool DashEval::CONCAT(int node, std::string& out)
{
    out.clear();
    tmpText.clear();
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (kind == 41) {
            ColumnConcat(node, child, out);
        } else if (kind >= 31 && kind <= 38) {
            const bool ok = VisitRangeCells(child, [&](const CellResult& cell) {
                if (cell.GetResult(tmpText))
                    out += tmpText;
            });
            if (!ok)
                return false;
        } else if (ChildToVal(child, tmpText)) {
            // Arguments without a text value are left out instead of raising an error, so only a
            // failed range walk makes this function fail.
            out += tmpText;
        }
    }
    return true;
}

bool DashEval::CHAR(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    // tmpLong is compared only after the conversion succeeded. 65 gives "A", while 0 and 128 give
    // Value; the upper limit keeps the result a single ASCII byte.
    if (children.empty() || !ChildToVal(children[0], tmpLong) || tmpLong < 1 || tmpLong > 127)
        return Fail(ETypes::Value);
    out.assign(1, static_cast<char>(tmpLong));
    return true;
}

bool DashEval::COLUMN(int node, long& out)
{
    // The current column counts from 0, so the first one gives 1. A position of -1 gives 0 and
    // fails with Value. The node's arguments are not read.
    out = currentCol + 1;
    return out > 0 || Fail(ETypes::Value);
}

bool DashEval::ROW(int node, long& out)
{
    out = currentRow + 1;
    return out > 0 || Fail(ETypes::Value);
}

template <typename T> bool DashEval::MaxMin(int node, T& out, bool isMax)
{
    // The start value has to lie below any finite input. For double, min() is the smallest
    // positive number, so the negated max() is used instead.
    const T lowest = std::is_same_v<T, long> ? static_cast<T>(-std::numeric_limits<long>::max())
                                             : static_cast<T>(-std::numeric_limits<double>::max());
    const T highest = std::numeric_limits<T>::max();
    out = isMax ? lowest : highest;
    bool any = false;
    // any records that a value was seen even when it did not replace out, for example when it
    // equals the start value.
    auto take = [&](T value) {
        if (isMax ? value > out : value < out)
            out = value;
        any = true;
    };
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (kind == 41) {
            // The helper shares out and any, so a column competes with the values seen before it,
            // and one without numbers can leave any unset.
            ColumnExtreme(node, child, out, isMax, any);
        } else if (kind >= 31 && kind <= 38) {
            const bool ok = VisitRangeCells(child, [&](const CellResult& cell) {
                T value;
                // The kind is checked before the value is read, so only cells that hold numbers
                // compete; text and errors do not.
                if ((cell.kind == KindLong || cell.kind == KindDouble) && cell.GetResult(value))
                    take(value);
            });
            if (!ok)
                return false;
        } else {
            T value;
            if (!ChildToVal(child, value))
                return Fail(ETypes::Value);
            take(value);
        }
    }
    // With no number seen, out still holds the start value, which must not reach the caller; the
    // result is 0.
    if (!any)
        out = 0;
    return true;
}

template bool DashEval::MaxMin<long>(int, long&, bool);
template bool DashEval::MaxMin<double>(int, double&, bool);

bool DashEval::Threaded(const EvalFrad& frad) const
{
    // Both conditions are strict: a sheet with exactly the threshold number of visible rows stays
    // on one thread.
    return frad.visibleRows > environment->RowThreshold() && environment->Threads() > 1;
}

template <typename T>
AppCore::CharBuffer DashEval::ChildrenToBuffer(const std::vector<int32_t>& nodes, bool skipNulls, bool& ok)
{
    static_assert(std::is_same_v<T, double>, "statistical arguments are flattened into doubles");
    // Stays false until the end, so a caller can tell a failed range walk from a successful call
    // that found no numbers; both return an empty buffer.
    ok = false;
    AppCore::CharBuffer buffer;
    uint64_t n = 0;
    // Grows the buffer but never shrinks it. Resize must keep the n values already written and may
    // move them, so data pointers are taken only after this call.
    auto room = [&buffer](uint64_t values) {
        if (buffer.size < values * 8)
            buffer.Resize(values * 8);
    };
    auto append = [&](double value) {
        room(n + 1);
        std::memcpy(buffer.data + n * 8, &value, 8);
        ++n;
    };
    for (int node : nodes) {
        const int kind = nodeKinds[node];
        const Blocks::Coordinate& ref = nodeCoords[node];
        if (kind == 41) {
            EvalFrad* frad = GetDF(ref.sheet);
            // A sheet that is not found or a column that is not set contributes nothing and raises
            // no error.
            if (!frad || ref.col0 < 0)
                continue;
            // A negative col1 means a single column.
            const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
            for (int64_t c = ref.col0; c <= last; ++c) {
                const int64_t stored = frad->MapCol(c);
                // MapCol can return a column outside the frame, so the bounds are tested before
                // the type is looked up.
                if (stored < 0 || stored >= frad->frame.NbCols || !IsNumericType(frad->frame.ColTypes[stored]))
                    continue;
                // Reserves for the worst case, since the column is written straight into the
                // buffer. With n at 10 and 1000 rows there is room for 1010 values; if 400 are
                // written, n becomes 410 and the next argument overwrites the unused part.
                room(n + static_cast<uint64_t>(frad->frame.NbRows));
                uint64_t written = 0;
                if (frad->frame.NumericColumnToBuffer<double>(reinterpret_cast<double*>(buffer.data) + n, written,
                                                              stored, skipNulls, frad->RowCount(), frad->Rows()))
                    n += written;
            }
        } else if (kind == 39) {
            EvalFrad* frad = GetDF(ref.sheet);
            if (!frad || ref.col0 < 0 || ref.row0 < 0)
                continue;
            const int64_t column = frad->MapCol(ref.col0);
            const int64_t row = frad->MapRow(ref.row0);
            const char* cell = frad->frame.GetCTilePtr(row, column);
            // The null test comes first, so the type list is indexed only once a cell was found.
            if (!cell || !IsNumericType(frad->frame.ColTypes[column]))
                continue;
            switch (frad->frame.BaseType(column)) {
            case BaseInt: {
                const int32_t v = MiniFradCell::Load<int32_t>(cell);
                // Nulls are stored as a reserved value of the type. When skipNulls is false, that
                // value is appended like any other number.
                if (!skipNulls || v != _null_value_int)
                    append(v);
                break;
            }
            case BaseBigInt: {
                const int64_t v = MiniFradCell::Load<int64_t>(cell);
                if (!skipNulls || v != _null_value_bigint)
                    append(static_cast<double>(v));
                break;
            }
            case BaseFloat: {
                const uint32_t bits = MiniFradCell::Load<uint32_t>(cell);
                // Compared as bits because floating-point equality is unreliable for this: a NaN
                // never equals itself.
                if (!skipNulls || bits != _null_value_float_bits)
                    append(std::bit_cast<float>(bits));
                break;
            }
            case BaseBigFloat: {
                const uint64_t bits = MiniFradCell::Load<uint64_t>(cell);
                if (!skipNulls || bits != _null_value_bigfloat_bits)
                    append(std::bit_cast<double>(bits));
                break;
            }
            default: break;
            }
        } else if (kind >= 31 && kind <= 38) {
            // Reserving one slot per link up front avoids a resize for each appended cell.
            if (const NodeLinkList links = Links(node))
                room(n + links->size());
            const bool read = VisitRangeCells(node, [&](const CellResult& cell) {
                double value;
                if ((cell.kind == KindLong || cell.kind == KindDouble) && cell.GetResult(value))
                    append(value);
            });
            if (!read)
                return AppCore::CharBuffer();
        } else {
            double value;
            // A single argument that cannot be converted is skipped here, unlike in SUM and
            // MaxMin, where it is an error.
            if (ChildToVal(node, value))
                append(value);
        }
    }
    // Cuts off the unused reserve, so the caller gets the number of values as size / 8.
    buffer.Resize(n * 8);
    ok = true;
    return buffer;
}

template AppCore::CharBuffer DashEval::ChildrenToBuffer<double>(const std::vector<int32_t>&, bool, bool&);

} // namespace DASHEVAL
