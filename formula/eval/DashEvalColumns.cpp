// Aggregates over whole data-sheet columns: each visible column is mapped to
// its stored column, looked up in the result cache, and otherwise reduced by
// the column kernel of its element type (threaded for long bindings).
#include "formula/eval/DashEval.h"

#include "formula/kernels/FradEval.h"

namespace DASHEVAL {

// Adds onto whatever out already holds, so the caller sets the start value. A sheet with no frame
// or a negative first column leaves out as it was. Each visible column is summed on its own, from
// the cache or by a kernel, and then added.
template <typename T> void DashEval::ColumnSum(int node, int child, T& out)
{
    const Blocks::Coordinate& ref = nodeCoords[child];
    EvalFrad* frad = GetDF(ref.sheet);
    if (!frad || ref.col0 < 0)
        return;
    // The function's token is part of the cache key along with the sheet and stored column, so two
    // functions over the same column keep separate entries.
    const std::string& function = nodeTokens[node];
    // A negative col1 marks a reference to one column, so the loop then runs once.
    const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
    const bool threaded = Threaded(*frad);
    for (int64_t c = ref.col0; c <= last; ++c) {
        const int64_t stored = frad->MapCol(c);
        T cached;
        if (GetCalcResult(function, ref.sheet, stored, cached)) {
            out = ArithAdd(out, cached);
            continue;
        }
        FRADEVAL::WithElementType<false>(frad->frame.BaseType(stored), [&](auto element) {
            using E = decltype(element);
            using A = std::conditional_t<std::is_integral_v<E>, long, double>;
            A sum = 0;
            const bool ok = threaded ? FRADEVAL::SUM_T<E, A>(&frad->frame, stored, sum, environment->Threads(),
                                                             frad->RowCount(), frad->Rows())
                                     : FRADEVAL::SUM<E, A>(&frad->frame, stored, sum, frad->RowCount(), frad->Rows());
            // A kernel that reports failure leaves this column out of the total and out of the
            // cache; the remaining columns are still added.
            if (!ok)
                return;
            // The cache gets the sum in the kernel's own type A, before it is narrowed to T.
            AddCalcResult(function, ref.sheet, stored, sum);
            // For an integer result a floating sum is truncated per column, not at the end: column
            // sums 1.6 and 1.6 add as 1 + 1 = 2.
            if constexpr (std::is_same_v<T, long> && std::is_floating_point_v<A>)
                out = ArithAdd(out, ToInt(sum, false));
            else
                out = ArithAdd(out, static_cast<T>(sum));
        });
    }
}

// The template bodies live in this source file, so callers elsewhere can link only to the
// instantiations named here.
template void DashEval::ColumnSum<long>(int, int, long&);
template void DashEval::ColumnSum<double>(int, int, double&);

// The caller seeds out with a start value that a real one can beat, and reads any to learn whether
// some column delivered a value. Neither is reset here.
template <typename T> void DashEval::ColumnExtreme(int node, int child, T& out, bool isMax, bool& any)
{
    const Blocks::Coordinate& ref = nodeCoords[child];
    EvalFrad* frad = GetDF(ref.sheet);
    if (!frad || ref.col0 < 0)
        return;
    const std::string& function = nodeTokens[node];
    const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
    const bool threaded = Threaded(*frad);
    // Shared by the cached and the computed path, so both update out and any in the same way.
    auto take = [&](T value) {
        if (isMax ? value > out : value < out)
            out = value;
        any = true;
    };
    for (int64_t c = ref.col0; c <= last; ++c) {
        const int64_t stored = frad->MapCol(c);
        T cached;
        if (GetCalcResult(function, ref.sheet, stored, cached)) {
            take(cached);
            continue;
        }
        FRADEVAL::WithElementType<false>(frad->frame.BaseType(stored), [&](auto element) {
            using E = decltype(element);
            using A = std::conditional_t<std::is_integral_v<E>, long, double>;
            A value = 0;
            MiniFrad* frame = &frad->frame;
            const int threads = environment->Threads();
            bool ok;
            if (isMax)
                ok = threaded ? FRADEVAL::MAX_T<E, A>(frame, stored, value, threads, frad->RowCount(), frad->Rows())
                              : FRADEVAL::MAX<E, A>(frame, stored, value, frad->RowCount(), frad->Rows());
            else
                ok = threaded ? FRADEVAL::MIN_T<E, A>(frame, stored, value, threads, frad->RowCount(), frad->Rows())
                              : FRADEVAL::MIN<E, A>(frame, stored, value, frad->RowCount(), frad->Rows());
            if (!ok)
                return;
            AddCalcResult(function, ref.sheet, stored, value);
            // Truncation comes before the comparison: for an integer result, column maxima 2.9 and
            // 2.1 both compare as 2.
            if constexpr (std::is_same_v<T, long> && std::is_floating_point_v<A>)
                take(ToInt(value, false));
            else
                take(static_cast<T>(value));
        });
    }
}

template void DashEval::ColumnExtreme<long>(int, int, long&, bool, bool&);
template void DashEval::ColumnExtreme<double>(int, int, double&, bool, bool&);

// Appends the columns' texts to out from left to right. The member tmpText is the scratch buffer
// for cached and fresh texts alike, so its former content is lost.
void DashEval::ColumnConcat(int node, int child, std::string& out)
{
    const Blocks::Coordinate& ref = nodeCoords[child];
    EvalFrad* frad = GetDF(ref.sheet);
    if (!frad || ref.col0 < 0)
        return;
    const std::string& function = nodeTokens[node];
    const int64_t last = ref.col1 < 0 ? ref.col0 : ref.col1;
    for (int64_t c = ref.col0; c <= last; ++c) {
        const int64_t stored = frad->MapCol(c);
        if (GetCalcResult(function, ref.sheet, stored, tmpText)) {
            out += tmpText;
            continue;
        }
        // columnTypes is indexed by the visible column c, while the frame calls take the stored
        // one. A column beyond the list gets base type 0.
        const int32_t base = c < static_cast<int64_t>(frad->columnTypes.size()) ? ColumnBaseTypeOf(frad->columnTypes[c]) : 0;
        bool ok = false;
        MiniFrad* frame = &frad->frame;
        if (base == BaseText)
            ok = FRADEVAL::CONCAT<std::string>(frame, stored, tmpText, frad->RowCount(), frad->Rows());
        else
            FRADEVAL::WithElementType<false>(base, [&](auto element) {
                ok = FRADEVAL::CONCAT<decltype(element)>(frame, stored, tmpText, frad->RowCount(), frad->Rows());
            });
        // A column whose text can't be built is skipped, and the others are still joined.
        if (!ok)
            continue;
        out += tmpText;
        AddCalcResult(function, ref.sheet, stored, tmpText);
    }
}

} // namespace DASHEVAL
