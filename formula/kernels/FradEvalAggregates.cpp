// The reducing column kernels (sums, products, extremes, averages, counts,
// criteria counts and masks), each written once over the element type and
// run either on the calling thread or split over threads.
#include "formula/kernels/FradEvalCells.h"

#include <cfloat>
#include <limits>

namespace FRADEVAL {

// Reduces one dataframe column to a sum, product, extreme, average or count, or narrows a mask by
// a criterion. The column functions forward to kernel templates in the unnamed namespace: the
// plain forms run with thread count 0, the _T forms with at least 1, so both share one rule per
// cell. Most kernels give Reduce a start value, a step per cell and a merge of partial results;
// the criterion kernels open a Reader themselves and let WithComparison choose the comparison
// before the loop. A mask narrowed by MaskCriteriaAND has the form that SUMIF, MINIF and MAXIF
// read.
std::vector<uint64_t> GetRanges_T(uint64_t count, int64_t threads)
{
    std::vector<uint64_t> offsets{0};
    if (threads < 1)
        return offsets;
    const uint64_t t = static_cast<uint64_t>(threads);
    const uint64_t q = count / t;
    const uint64_t r = count % t;
    offsets.reserve(t + 1);
    uint64_t end = 0;
    for (uint64_t j = 0; j < t; ++j) {
        // The first r ranges take one extra position. With count 2 and 4 threads, q is 0 and r is
        // 2, giving 0, 1, 2, 2, 2: surplus threads get empty ranges and the last offset still
        // equals count.
        end += q + (j < r ? 1 : 0);
        offsets.push_back(end);
    }
    return offsets;
}

namespace {

using namespace Cells;

// Floats go through FloatToDouble, so 0.1f adds 0.1 and not its exact widening, about
// 0.10000000149. Sums, averages and products of floats all use this, while minimum and maximum
// widen exactly. A long beyond 2^53 may be rounded here, which concerns averages only, as integer
// sums take the other branch of WideValue.
template <typename T> double SumValue(T v)
{
    if constexpr (std::is_same_v<T, float>)
        return FloatToDouble(v);
    else
        return static_cast<double>(v);
}

// Integer sums and products wrap at 64 bits; unsigned arithmetic makes the
// wrap defined (and the order of the partials irrelevant).
template <typename A> using Wide = std::conditional_t<std::is_integral_v<A>, uint64_t, double>;

// A negative int is sign-extended before it turns unsigned: -1 becomes 2^64 - 1, and adding 5
// wraps round to 4, as a signed sum would give.
template <typename T, typename A> Wide<A> WideValue(T v)
{
    if constexpr (std::is_integral_v<A>)
        return static_cast<uint64_t>(static_cast<int64_t>(v));
    else
        return SumValue(v);
}

// Reads the 64-bit pattern as signed again, so 2^64 - 1 comes back as -1; a double passes through.
template <typename A> A FromWide(Wide<A> v)
{
    if constexpr (std::is_integral_v<A>)
        return static_cast<A>(static_cast<int64_t>(v));
    else
        return v;
}

// Which positions take part: all, or those whose mask entry is true (a
// type each, so the unmasked loops carry no mask test).
struct AllPositions {
    bool operator()(uint64_t) const { return true; }
};
// Tests the mask by position and not by row: with rowList {7, 2} the cell of row 7 is governed by
// mask[0]. The pointer is borrowed and not tested for null here, so callers must do that first.
struct MaskedPositions {
    const bool* mask;
    bool operator()(uint64_t p) const { return mask[p]; }
};

// Sums the selected non-null cells for SUM, SUMIF and SUM_T. A column with nothing to add still
// succeeds with 0, unlike in the product and extreme kernels.
template <typename T, typename A, class Select>
bool SumKernel(const MiniFrad* frame, int64_t column, A& sum, Select selected, int32_t threads, int64_t listLength,
               const uint32_t* rowList)
{
    using W = Wide<A>;
    // Collecting in a local of the wide type leaves sum untouched when Reduce fails, and puts off
    // the signed conversion until all partials are merged.
    W total{};
    if (!Reduce<T>(
            frame, column, threads, listLength, rowList, W{}, total,
            [selected](W& acc, T v, uint64_t p) {
                if (!IsNull(v) && selected(p))
                    acc += WideValue<T, A>(v);
            },
            [](W& out, const W& part) { out += part; }))
        return false;
    sum = FromWide<A>(total);
    return true;
}

// A running product with a flag for whether a value took part. The value alone cannot tell:
// integer factors can wrap to 0, and an accumulator without values holds 1.
template <typename A> struct Product {
    Wide<A> value;
    bool any;
};

template <typename T, typename A>
bool ProductKernel(const MiniFrad* frame, int64_t column, A& product, int64_t listLength, const uint32_t* rowList)
{
    using P = Product<A>;
    P result{};
    // The start value must be the neutral 1; the zero of P{} would make each product 0.
    if (!Reduce<T>(
            frame, column, 0, listLength, rowList, P{Wide<A>(1), false}, result,
            [](P& acc, T v, uint64_t) {
                if (IsNull(v))
                    return;
                acc.value *= WideValue<T, A>(v);
                acc.any = true;
            },
            [](P& out, const P& part) {
                out.value *= part.value;
                out.any |= part.any;
            }))
        return false;
    product = result.any ? FromWide<A>(result.value) : A(0);
    return result.any;
}

// The best value so far. Until any is set, value is a placeholder, so no column value has to be
// set aside as a sentinel.
template <typename A> struct Extreme {
    A value;
    bool any; // a value other than NaN took part
};

// Strict in both directions, so an equal candidate leaves the current value in place.
template <bool Max, typename A> bool Better(A candidate, A current)
{
    return Max ? candidate > current : candidate < current;
}

// Serves the plain, masked and threaded extremes alike. If no cell takes part, out becomes 0 and
// the return is false, whereas a failed Reduce returns false and this function leaves out
// unassigned.
template <typename T, typename A, bool Max, class Select>
bool ExtremeKernel(const MiniFrad* frame, int64_t column, A& out, Select selected, int32_t threads,
                   int64_t listLength, const uint32_t* rowList)
{
    using E = Extreme<A>;
    E result{};
    if (!Reduce<T>(
            frame, column, threads, listLength, rowList, E{A(0), false}, result,
            [selected](E& acc, T v, uint64_t p) {
                if (IsNull(v) || !selected(p))
                    return;
                const A w = static_cast<A>(v); // floats widen exactly
                // True for NaN only. Without this test a NaN in first place would be stored
                // through !acc.any and then stay, since no later value compares as better.
                if (w != w)
                    return;
                if (!acc.any || Better<Max>(w, acc.value)) {
                    acc.value = w;
                    acc.any = true;
                }
            },
            [](E& acc, const E& part) {
                // The flag must be tested before the value: for a minimum, merging {0, false} into
                // {5, true} would otherwise turn 5 into the placeholder 0.
                if (part.any && (!acc.any || Better<Max>(part.value, acc.value)))
                    acc = part;
            }))
        return false;
    out = result.any ? result.value : A(0);
    return result.any;
}

struct SumCount {
    double sum;
    int64_t count;
};

template <typename T>
bool AverageKernel(const MiniFrad* frame, int64_t column, double& sum, int64_t& count, int32_t threads,
                   int64_t listLength, const uint32_t* rowList)
{
    SumCount result{};
    auto cell = [](SumCount& acc, const auto& v, uint64_t) {
        if (IsNull(v))
            return;
        // Text is left out at compile time, as SumValue has no conversion from text to double; the
        // sum stays 0.0 while the count still grows.
        if constexpr (!std::is_same_v<T, std::string>)
            acc.sum += SumValue(v);
        ++acc.count;
    };
    if (!Reduce<T>(frame, column, threads, listLength, rowList, SumCount{0.0, 0}, result, cell,
                   [](SumCount& out, const SumCount& part) {
                       out.sum += part.sum;
                       out.count += part.count;
                   }))
        return false;
    sum = result.sum;
    count = result.count;
    return true;
}

inline void AddCount(int64_t& out, const int64_t& part) { out += part; }

// Blank picks at compile time what is counted. For text the two counts can overlap: the cells "a",
// "" and null give COUNT 2 and COUNTBLANK 2, so neither may be derived from the other and the
// number of rows.
template <typename T, bool Blank>
bool CountKernel(const MiniFrad* frame, int64_t column, int64_t& count, int32_t threads, int64_t listLength,
                 const uint32_t* rowList)
{
    auto cell = [](int64_t& acc, const auto& v, uint64_t) {
        bool blank = IsNull(v);
        if constexpr (std::is_same_v<T, std::string>)
            blank |= v.empty();
        // An empty text is a value for COUNT and a blank for COUNTBLANK.
        const bool counted = Blank ? blank : !IsNull(v);
        acc += counted ? 1 : 0;
    };
    return Reduce<T>(frame, column, threads, listLength, rowList, int64_t{0}, count, cell, AddCount);
}

struct BoolCounts {
    uint64_t trues;
    uint64_t falses;
};

template <typename T>
bool CountBoolKernel(const MiniFrad* frame, int64_t column, uint64_t& trueCount, uint64_t& falseCount,
                     int32_t threads, int64_t listLength, const uint32_t* rowList)
{
    BoolCounts result{};
    auto cell = [](BoolCounts& acc, const auto& v, uint64_t) {
        if constexpr (std::is_same_v<T, std::string>) {
            // Text needs no null test, because the one-byte null text equals neither word. The
            // comparison is exact, so "true" is ignored.
            acc.trues += v == "TRUE" ? 1 : 0;
            acc.falses += v == "FALSE" ? 1 : 0;
        } else if (!IsNull(v)) {
            // A NaN is not zero, so it counts as true.
            (v == T(0) ? acc.falses : acc.trues) += 1;
        }
    };
    if (!Reduce<T>(frame, column, threads, listLength, rowList, BoolCounts{0, 0}, result, cell,
                   [](BoolCounts& out, const BoolCounts& part) {
                       out.trues += part.trues;
                       out.falses += part.falses;
                   }))
        return false;
    trueCount = result.trues;
    falseCount = result.falses;
    return true;
}

// Tests one cell against a criterion. Numeric null cells never match; a text
// cell is handed to the predicate as a string (the null text as "\0"),
// copied into a buffer reused for every cell of a block.
template <typename T, class Compare> struct Matcher {
    Compare test;
    const T& criterion;
    // The null test comes first because null patterns are ordinary operands to the operators: the
    // INT null, -2147483648, would satisfy < 0, and the float null, a NaN, would satisfy <>.
    bool operator()(T v) const { return !IsNull(v) && test(v, criterion); }
};
// The call operator is not const because it rewrites scratch, so a matcher must not be shared
// between threads; the kernels build one inside each block.
template <class Compare> struct Matcher<std::string, Compare> {
    Compare test;
    const std::string& criterion;
    std::string scratch{};
    bool operator()(std::string_view v)
    {
        // Copying by length keeps a zero byte, so the null text arrives as one byte and the empty
        // text with length 0.
        scratch.assign(v.data(), v.size());
        return test(scratch, criterion);
    }
};

// Calls run(compare) once: for the numeric comparison predicates compare is
// the comparison itself, so the loop can inline it; otherwise it calls the
// predicate.
template <typename T, class Run> void WithComparison(Predicate<T> test, const Run& run)
{
    // Text must not take these shortcuts: its EqualTo is a wildcard match, which a plain == would
    // replace.
    if constexpr (!std::is_same_v<T, std::string>) {
        // Predicates are recognised by address. Each lambda has to mean the same as the predicate
        // it stands in for, so a change to a numeric predicate must be repeated here or these
        // kernels will not see it.
        if (test == &LessThan<T>)
            return run([](T a, T b) { return a < b; });
        if (test == &LessThanEqualTo<T>)
            return run([](T a, T b) { return a <= b; });
        if (test == &GreaterThan<T>)
            return run([](T a, T b) { return a > b; });
        if (test == &GreaterThanEqualTo<T>)
            return run([](T a, T b) { return a >= b; });
        if (test == &EqualTo<T>)
            return run([](T a, T b) { return a == b; });
        if (test == &NotEqualTo<T>)
            return run([](T a, T b) { return a != b; });
    }
    // Reached by SearchContains, by the text predicates and by a function of the caller's own;
    // each test then goes through the pointer.
    run([test](const T& a, const T& b) { return test(a, b); });
}

template <typename T>
bool CountIfKernel(const MiniFrad* frame, int64_t column, int64_t& count, const Predicate<T>& predicate,
                   const T& criterion, int32_t threads, int64_t listLength, const uint32_t* rowList)
{
    Reader<T> reader;
    // Open has to succeed before frame is dereferenced for the position count below. A null
    // predicate also returns false here, with count untouched.
    if (!reader.Open(frame, column) || !predicate)
        return false;
    const Positions positions{listLength, rowList};
    WithComparison<T>(predicate, [&](auto compare) {
        count = ReduceBlocks(
            positions.Count(*frame), threads, int64_t{0},
            [&](int64_t& acc, uint64_t begin, uint64_t end) {
                Matcher<T, decltype(compare)> matches{compare, criterion};
                int64_t local = 0;
                positions.ForEach(begin, end,
                                  [&](uint64_t, uint64_t row) { local += matches(reader.Get(row)) ? 1 : 0; });
                // Overwrites acc instead of adding to it, which is right as long as each
                // accumulator receives one range.
                acc = local;
            },
            AddCount);
    });
    return true;
}

// Narrows the mask in place. A null mask, a null predicate or a column that does not open leaves
// it as it was.
template <typename T>
void MaskKernel(const MiniFrad* frame, int64_t column, int64_t maskLength, bool* mask, const Predicate<T>& predicate,
                const T& criterion, int32_t threads, int64_t listLength, const uint32_t* rowList)
{
    Reader<T> reader;
    if (!mask || !predicate || !reader.Open(frame, column))
        return;
    const Positions positions{listLength, rowList};
    // With a row list maskLength is not consulted, so the mask must have at least listLength
    // entries. Otherwise 100 rows and a maskLength of 80 give 80 positions, a maskLength of 120
    // gives 100 and leaves the last 20 entries as they are, and -1 gives 0 rather than a huge
    // unsigned count.
    const uint64_t n = listLength > 0 ? static_cast<uint64_t>(listLength)
                                      : static_cast<uint64_t>(std::max<int64_t>(
                                            0, std::min<int64_t>(frame->NbRows, maskLength)));
    WithComparison<T>(predicate, [&](auto compare) {
        RunBlocks(n, threads, [&](uint64_t, uint64_t begin, uint64_t end) {
            Matcher<T, decltype(compare)> matches{compare, criterion};
            positions.ForEach(begin, end, [&](uint64_t p, uint64_t row) {
                // An entry already false is skipped without reading its cell, so successive calls
                // combine as AND: on an int column, >= 10 followed by < 20 leaves true only cells
                // from 10 to 19. The entries must therefore be initialised before the first call.
                if (mask[p])
                    mask[p] = matches(reader.Get(row));
            });
        });
    });
}

} // namespace

// ---- Single-threaded ----

template <typename T, typename A>
bool SUM(const MiniFrad* frame, int64_t column, A& sum, int64_t listLength, const uint32_t* rowList)
{
    // Thread count 0 marks the single-threaded form; the _T forms do not pass it, because
    // AtLeastOne raises anything below 1.
    return SumKernel<T, A>(frame, column, sum, AllPositions{}, 0, listLength, rowList);
}
template <typename T, typename A>
bool SUMIF(const MiniFrad* frame, int64_t column, A& sum, const bool* mask, int64_t listLength, const uint32_t* rowList)
{
    // A null mask returns false before the kernel runs, so sum is untouched and MaskedPositions
    // never reads through null.
    return mask && SumKernel<T, A>(frame, column, sum, MaskedPositions{mask}, 0, listLength, rowList);
}
template <typename T, typename A>
bool PRODUCT(const MiniFrad* frame, int64_t column, A& product, int64_t listLength, const uint32_t* rowList)
{
    return ProductKernel<T, A>(frame, column, product, listLength, rowList);
}
template <typename T, typename A>
bool MIN(const MiniFrad* frame, int64_t column, A& minimum, int64_t listLength, const uint32_t* rowList)
{
    return ExtremeKernel<T, A, false>(frame, column, minimum, AllPositions{}, 0, listLength, rowList);
}
template <typename T, typename A>
bool MAX(const MiniFrad* frame, int64_t column, A& maximum, int64_t listLength, const uint32_t* rowList)
{
    return ExtremeKernel<T, A, true>(frame, column, maximum, AllPositions{}, 0, listLength, rowList);
}
template <typename T, typename A>
bool MINIF(const MiniFrad* frame, int64_t column, A& minimum, const bool* mask, int64_t listLength,
           const uint32_t* rowList)
{
    // A null mask leaves minimum untouched, whereas a mask that selects nothing sets it to 0; both
    // return false.
    return mask && ExtremeKernel<T, A, false>(frame, column, minimum, MaskedPositions{mask}, 0, listLength, rowList);
}
template <typename T, typename A>
bool MAXIF(const MiniFrad* frame, int64_t column, A& maximum, const bool* mask, int64_t listLength,
           const uint32_t* rowList)
{
    return mask && ExtremeKernel<T, A, true>(frame, column, maximum, MaskedPositions{mask}, 0, listLength, rowList);
}
template <typename T>
bool COUNTIF(const MiniFrad* frame, int64_t column, int64_t& count, const Predicate<T>& predicate, const T& criterion,
             int64_t listLength, const uint32_t* rowList)
{
    return CountIfKernel<T>(frame, column, count, predicate, criterion, 0, listLength, rowList);
}
template <typename T>
void MaskCriteriaAND(const MiniFrad* frame, int64_t column, int64_t maskLength, bool* mask,
                     const Predicate<T>& predicate, const T& criterion, int64_t listLength, const uint32_t* rowList)
{
    MaskKernel<T>(frame, column, maskLength, mask, predicate, criterion, 0, listLength, rowList);
}
template <typename T>
bool AVERAGE(const MiniFrad* frame, int64_t column, double& sum, int64_t& count, int64_t listLength,
             const uint32_t* rowList)
{
    return AverageKernel<T>(frame, column, sum, count, 0, listLength, rowList);
}
template <typename T>
bool COUNT(const MiniFrad* frame, int64_t column, int64_t& count, int64_t listLength, const uint32_t* rowList)
{
    return CountKernel<T, false>(frame, column, count, 0, listLength, rowList);
}
template <typename T>
bool COUNTBLANK(const MiniFrad* frame, int64_t column, int64_t& count, int64_t listLength, const uint32_t* rowList)
{
    return CountKernel<T, true>(frame, column, count, 0, listLength, rowList);
}
template <typename T>
bool COUNTBOOL(const MiniFrad* frame, int64_t column, uint64_t& trueCount, uint64_t& falseCount, int64_t listLength,
               const uint32_t* rowList)
{
    return CountBoolKernel<T>(frame, column, trueCount, falseCount, 0, listLength, rowList);
}

// ---- Threaded ----

template <typename T, typename A>
bool SUM_T(const MiniFrad* frame, int64_t column, A& sum, int32_t threads, int64_t listLength, const uint32_t* rowList)
{
    return SumKernel<T, A>(frame, column, sum, AllPositions{}, AtLeastOne(threads), listLength, rowList);
}
template <typename T>
bool AVERAGE_T(const MiniFrad* frame, int64_t column, double& sum, int64_t& count, int32_t threads,
               int64_t listLength, const uint32_t* rowList)
{
    return AverageKernel<T>(frame, column, sum, count, AtLeastOne(threads), listLength, rowList);
}
template <typename T>
bool COUNT_T(const MiniFrad* frame, int64_t column, int64_t& count, int32_t threads, int64_t listLength,
             const uint32_t* rowList)
{
    return CountKernel<T, false>(frame, column, count, AtLeastOne(threads), listLength, rowList);
}
template <typename T>
bool COUNTBLANK_T(const MiniFrad* frame, int64_t column, int64_t& count, int32_t threads, int64_t listLength,
                  const uint32_t* rowList)
{
    return CountKernel<T, true>(frame, column, count, AtLeastOne(threads), listLength, rowList);
}
template <typename T>
bool COUNTIF_T(const MiniFrad* frame, int64_t column, int64_t& count, const Predicate<T>& predicate,
               const T& criterion, int32_t threads, int64_t listLength, const uint32_t* rowList)
{
    // The predicate can run on several threads at once, so one supplied by the caller must not
    // change shared state without synchronisation.
    return CountIfKernel<T>(frame, column, count, predicate, criterion, AtLeastOne(threads), listLength, rowList);
}
template <typename T, typename A>
bool MIN_T(const MiniFrad* frame, int64_t column, A& minimum, int32_t threads, int64_t listLength,
           const uint32_t* rowList)
{
    return ExtremeKernel<T, A, false>(frame, column, minimum, AllPositions{}, AtLeastOne(threads), listLength, rowList);
}
template <typename T, typename A>
bool MAX_T(const MiniFrad* frame, int64_t column, A& maximum, int32_t threads, int64_t listLength,
           const uint32_t* rowList)
{
    return ExtremeKernel<T, A, true>(frame, column, maximum, AllPositions{}, AtLeastOne(threads), listLength, rowList);
}
template <typename T>
bool COUNTBOOL_T(const MiniFrad* frame, int64_t column, uint64_t& trueCount, uint64_t& falseCount, int32_t threads,
                 int64_t listLength, const uint32_t* rowList)
{
    return CountBoolKernel<T>(frame, column, trueCount, falseCount, AtLeastOne(threads), listLength, rowList);
}
template <typename T>
void MaskCriteriaAND_T(const MiniFrad* frame, int64_t column, int64_t maskLength, bool* mask,
                       const Predicate<T>& predicate, const T& criterion, int32_t threads, int64_t listLength,
                       const uint32_t* rowList)
{
    MaskKernel<T>(frame, column, maskLength, mask, predicate, criterion, AtLeastOne(threads), listLength, rowList);
}

// ---- Instances ----

#define FRADEVAL_NUMERIC(T, A)                                                                                         \
    template bool SUM<T, A>(const MiniFrad*, int64_t, A&, int64_t, const uint32_t*);                                   \
    template bool SUMIF<T, A>(const MiniFrad*, int64_t, A&, const bool*, int64_t, const uint32_t*);                     \
    template bool PRODUCT<T, A>(const MiniFrad*, int64_t, A&, int64_t, const uint32_t*);                               \
    template bool MIN<T, A>(const MiniFrad*, int64_t, A&, int64_t, const uint32_t*);                                   \
    template bool MAX<T, A>(const MiniFrad*, int64_t, A&, int64_t, const uint32_t*);                                   \
    template bool MINIF<T, A>(const MiniFrad*, int64_t, A&, const bool*, int64_t, const uint32_t*);                     \
    template bool MAXIF<T, A>(const MiniFrad*, int64_t, A&, const bool*, int64_t, const uint32_t*);                     \
    template bool SUM_T<T, A>(const MiniFrad*, int64_t, A&, int32_t, int64_t, const uint32_t*);                        \
    template bool MIN_T<T, A>(const MiniFrad*, int64_t, A&, int32_t, int64_t, const uint32_t*);                        \
    template bool MAX_T<T, A>(const MiniFrad*, int64_t, A&, int32_t, int64_t, const uint32_t*);

// These kernels also exist for text, hence a list apart from the arithmetic ones. The header only
// declares the templates, so a new kernel needs a line in one of the two macros, or callers in
// other sources fail at link time.
#define FRADEVAL_ANY(T)                                                                                                \
    template bool COUNTIF<T>(const MiniFrad*, int64_t, int64_t&, const Predicate<T>&, const T&, int64_t,              \
                             const uint32_t*);                                                                         \
    template void MaskCriteriaAND<T>(const MiniFrad*, int64_t, int64_t, bool*, const Predicate<T>&, const T&,         \
                                     int64_t, const uint32_t*);                                                        \
    template bool AVERAGE<T>(const MiniFrad*, int64_t, double&, int64_t&, int64_t, const uint32_t*);                   \
    template bool COUNT<T>(const MiniFrad*, int64_t, int64_t&, int64_t, const uint32_t*);                              \
    template bool COUNTBLANK<T>(const MiniFrad*, int64_t, int64_t&, int64_t, const uint32_t*);                         \
    template bool COUNTBOOL<T>(const MiniFrad*, int64_t, uint64_t&, uint64_t&, int64_t, const uint32_t*);              \
    template bool AVERAGE_T<T>(const MiniFrad*, int64_t, double&, int64_t&, int32_t, int64_t, const uint32_t*);        \
    template bool COUNT_T<T>(const MiniFrad*, int64_t, int64_t&, int32_t, int64_t, const uint32_t*);                   \
    template bool COUNTBLANK_T<T>(const MiniFrad*, int64_t, int64_t&, int32_t, int64_t, const uint32_t*);              \
    template bool COUNTIF_T<T>(const MiniFrad*, int64_t, int64_t&, const Predicate<T>&, const T&, int32_t, int64_t,   \
                               const uint32_t*);                                                                       \
    template bool COUNTBOOL_T<T>(const MiniFrad*, int64_t, uint64_t&, uint64_t&, int32_t, int64_t, const uint32_t*);   \
    template void MaskCriteriaAND_T<T>(const MiniFrad*, int64_t, int64_t, bool*, const Predicate<T>&, const T&,       \
                                       int32_t, int64_t, const uint32_t*);

// The pairs fix which accumulators exist: integers go to long and floating types to double. A call
// such as SUM<int, double> compiles against the header but finds no instance here when linking.
FRADEVAL_NUMERIC(int, long)
FRADEVAL_NUMERIC(long, long)
FRADEVAL_NUMERIC(float, double)
FRADEVAL_NUMERIC(double, double)
FRADEVAL_ANY(int)
FRADEVAL_ANY(long)
FRADEVAL_ANY(float)
FRADEVAL_ANY(double)
FRADEVAL_ANY(std::string)
#undef FRADEVAL_NUMERIC
#undef FRADEVAL_ANY

} // namespace FRADEVAL
