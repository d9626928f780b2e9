// Criterion functions: COUNTIF, COUNTIFS, SUMIF(S), AVERAGEIF(S), MINIFS and
// MAXIFS. A criterion such as ">=10" selects positions of a worksheet range
// or of a whole data-sheet column; the selections of several ranges are
// ANDed into one mask over the range to aggregate.
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/FradEval.h"

#include <cmath>
#include <limits>

namespace DASHEVAL {

namespace {

// Turns criteria into a mask with one flag per position, then counts, sums, averages or takes the
// extreme of the positions still true. EvalIF and EvalIFS fix the aggregate range, size the mask
// and let MaskRange clear the positions that fail; the counting functions call MaskRange
// themselves or count a single data-sheet column with a kernel. Worksheet ranges are walked
// through graph links, data-sheet columns through the FRADEVAL kernels or a row loop. RangeLength
// must succeed first, because later steps dereference links and frames without checking them
// again.
bool IsCriteriaRange(int kind) { return kind >= 31 && kind <= 38; }

// A numeric criterion against integer cells of type E: the operator and the
// operand as an E. A decimal operand or one beyond E's range is turned into
// the comparison that selects the same integers ("<1.5" is "<=1"); nothing
// or everything is written as a bound no value passes or every value passes
// (null cells never pass).
template <typename E> std::pair<std::string, E> IntegerCriterion(const EvalCriteria& criterion)
{
    using Limits = std::numeric_limits<E>;
    const std::string& op = criterion.op;
    const bool integral = static_cast<double>(criterion.intValue) == criterion.doubleValue;
    // No integer lies below the smallest one and every integer is at least that, so these two
    // bounds work for any E.
    const std::pair<std::string, E> none{"<", Limits::min()};
    const std::pair<std::string, E> all{">=", Limits::min()};
    // A whole operand within E's range needs no rewriting: ">=10" stays ">=" with 10.
    if (integral && criterion.intValue >= Limits::min() && criterion.intValue <= Limits::max())
        return {op, static_cast<E>(criterion.intValue)};
    const double c = criterion.doubleValue;
    // A fraction or an out-of-range number equals no value of type E, so "=" selects nothing and
    // "<>" selects every cell that is not null.
    if (op == "=" || op == "<>")
        return op == "=" ? none : all;
    const bool below = op == "<" || op == "<=";
    // x < c and x <= c hold for the integers up to floor(c); x > c and x >= c
    // for those from ceil(c) (c not a whole number here, or out of range).
    const double bound = below ? std::floor(c) : std::ceil(c);
    // NaN compares false with both limits below and would otherwise reach the cast to E, which is
    // undefined for it.
    if (std::isnan(c))
        return none;
    // With a 32-bit E, "<-3000000000" selects nothing and ">-3000000000" everything. Beyond the
    // maximum the two outcomes swap.
    if (bound < static_cast<double>(Limits::min()))
        return below ? none : all;
    if (bound > static_cast<double>(Limits::max()))
        return below ? all : none;
    // The bound has been rounded to the nearest integer that passes, so the operator must include
    // it: ">1.5" becomes ">=2", where ">2" would lose the 2.
    return {below ? "<=" : ">=", static_cast<E>(bound)};
}

// Calls run(predicate, criterion value) typed for the column's element type;
// false when the criterion cannot apply to that column.
template <typename Run> bool WithColumnCriterion(int32_t base, const EvalCriteria& criterion, Run run)
{
    // A text column is compared with the operand's text even when the operand also reads as a
    // number.
    if (base == BaseText) {
        run(FRADEVAL::CriteriaFunction<std::string>(criterion.op), criterion.operand);
        return true;
    }
    // A numeric column takes only a numeric criterion, and the callers turn false into a Value
    // error. Worksheet cells differ: CellMatches lets a number pass "<>" against a text.
    if (base < BaseInt || base > BaseBigFloat || !criterion.isNumeric)
        return false;
    FRADEVAL::WithElementType<false>(base, [&](auto element) {
        using E = decltype(element);
        // Integer columns are compared in their own type, since a double cannot hold every 64-bit
        // integer exactly. The operator must come from IntegerCriterion together with the value,
        // as both may have been rewritten.
        if constexpr (std::is_integral_v<E>) {
            const auto [op, value] = IntegerCriterion<E>(criterion);
            run(FRADEVAL::CriteriaFunction<E>(op), value);
        } else {
            run(FRADEVAL::CriteriaFunction<E>(criterion.op), static_cast<E>(criterion.doubleValue));
        }
    });
    return true;
}

} // namespace

void DashEval::Selection::Reset(int64_t n, bool value)
{
    // At least one flag is allocated even for an empty range. The new array starts uninitialised,
    // so only the n flags filled below may be read.
    mask.reset(new bool[static_cast<size_t>(std::max<int64_t>(n, 1))]);
    length = n;
    std::fill(mask.get(), mask.get() + n, value);
}

bool DashEval::CellMatches(const CellResult& cell, const EvalCriteria& criterion) const
{
    long l = 0;
    double d = 0.0;
    std::string s;
    int kind = 0;
    // A blank matches no criterion, not even "<>". Array results fail the read and so match
    // nothing either.
    if (cell.IsBlank() || !cell.GetResult(l, d, s, kind))
        return false;
    if (kind == KindLong || kind == KindDouble) {
        // A number is unequal to every text and matches no other text test.
        if (!criterion.isNumeric)
            return criterion.op == "<>";
        // Integer cells are compared as double as well, so a fractional operand needs no rewriting
        // here: a cell of 3 passes "<3.5" directly.
        return FRADEVAL::CriteriaFunction<double>(criterion.op)(d, criterion.doubleValue);
    }
    if (kind == KindText || kind == KindError) {
        if (kind == KindError)
            s = ETypes::GetErrorString(static_cast<int>(l));
        // Text cells are compared as text even under a numeric criterion, and error cells by their
        // error text.
        return FRADEVAL::CriteriaFunction<std::string>(criterion.op)(s, criterion.operand);
    }
    return false;
}

int64_t DashEval::RangeLength(int range, bool& ok)
{
    // Callers must go by ok and not by the returned number, because 0 is also the length of a
    // range that reaches no cells.
    ok = false;
    const int kind = nodeKinds[range];
    if (IsCriteriaRange(kind)) {
        const NodeLinkList links = Links(range);
        if (!links)
            return Fail(ETypes::Ref);
        ok = true;
        // Blank cells are linked too, so position i stands for the same offset in each worksheet
        // range of a call. Leaving blanks out would shift the mask against the aggregate range.
        return static_cast<int64_t>(links->size());
    }
    // Among data-sheet references only a kind 41 that is a column qualifies; the others end in the
    // Value error below.
    if (kind == 41 && nodeCoords[range].IsColumn()) {
        EvalFrad* frad = GetDF(nodeCoords[range].sheet);
        if (!frad)
            return Fail(ETypes::Ref);
        ok = true;
        return frad->visibleRows;
    }
    return Fail(ETypes::Value);
}

// ANDs one criterion into the mask: a position that is already false stays false, so several calls
// can be chained. The caller must have set the candidate positions to true beforehand and provide
// at least length flags. With sameLength, a range of another size is a Value error; without it,
// only the positions both have are tested.
bool DashEval::MaskRange(int range, int criterionNode, bool* mask, int64_t length, bool sameLength)
{
    bool ok = false;
    const int64_t n = RangeLength(range, ok);
    if (!ok)
        return false;
    if (sameLength && n != length)
        return Fail(ETypes::Value);
    std::string text;
    if (!ChildToVal(criterionNode, text))
        return Fail(ETypes::Value);
    const EvalCriteria criterion(text);
    if (IsCriteriaRange(nodeKinds[range])) {
        const std::span<const int> links = *Links(range);
        for (int64_t i = 0; i < std::min(n, length); ++i) {
            // Positions ruled out by an earlier criterion are not looked up again.
            if (!mask[i])
                continue;
            const CellResult* cell = LinkedCell(links[static_cast<size_t>(i)]);
            // A link without a cell result counts as no match.
            mask[i] = cell && CellMatches(*cell, criterion);
        }
        return true;
    }
    EvalFrad& frad = *GetDF(nodeCoords[range].sheet);
    const int64_t visible = nodeCoords[range].col0;
    // The reference holds the visible column number. Types are looked up by that number, but the
    // frame needs the stored column from MapCol; using one for the other could test a different
    // column.
    const int64_t stored = frad.MapCol(visible);
    const int32_t type = visible < static_cast<int64_t>(frad.columnTypes.size()) ? frad.columnTypes[visible] : 0;
    const bool threaded = Threaded(frad);
    const int64_t positions = std::min(n, length);
    // The kernel's element type is taken from the value handed to the lambda, so predicate,
    // operand and kernel agree on it.
    const bool applied = WithColumnCriterion(ColumnBaseTypeOf(type), criterion, [&](auto predicate, const auto& value) {
        using E = std::decay_t<decltype(value)>;
        if (threaded)
            FRADEVAL::MaskCriteriaAND_T<E>(&frad.frame, stored, positions, mask, predicate, value,
                                           environment->Threads(), frad.RowCount(), frad.Rows());
        else
            FRADEVAL::MaskCriteriaAND<E>(&frad.frame, stored, positions, mask, predicate, value, frad.RowCount(),
                                         frad.Rows());
    });
    return applied || Fail(ETypes::Value);
}

// Records what to aggregate and leaves the mask to the caller. The frad pointer later serves as
// the switch in SUMIF, MINIF and AVERAGEIF: null means worksheet links, anything else a data-sheet
// column.
bool DashEval::TakeAggregate(int node, int child, Selection& selection)
{
    bool ok = false;
    selection.length = RangeLength(child, ok);
    if (!ok)
        return false;
    selection.aggregate = child;
    selection.frad = nullptr;
    if (nodeKinds[child] == 41) {
        selection.frad = GetDF(nodeCoords[child].sheet);
        selection.column = nodeCoords[child].col0;
    }
    return true;
}

// With two arguments the first range is both tested and aggregated; with three the last one is
// aggregated. The two ranges may differ in length here, unlike in EvalIFS.
bool DashEval::EvalIF(int node, Selection& selection)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() != 2 && children.size() != 3)
        return Fail(ETypes::Value);
    selection.length = 0;
    if (children.size() == 3) {
        if (!TakeAggregate(node, children[2], selection))
            return false;
        if (selection.frad) {
            const std::vector<int32_t>& types = selection.frad->columnTypes;
            const int64_t c = selection.column;
            // The column number is checked against the type list before it is used as an index,
            // and a column that is not numeric is refused before any row is tested.
            if (c >= static_cast<int64_t>(types.size()) || !IsNumericTypeId(types[static_cast<size_t>(c)]))
                return Fail(ETypes::Value);
        }
    }
    // Kept aside because TakeAggregate may overwrite selection.length below; it is 0 in the
    // two-argument form.
    const int64_t aggregateLength = selection.length;
    bool ok = false;
    const int64_t n = RangeLength(children[0], ok);
    if (!ok)
        return false;
    if (children.size() == 2 && !TakeAggregate(node, children[0], selection))
        return false;
    // The mask spans the longer range, because the kernels receive it without its length. With 5
    // cells to test and 8 to sum, it has 8 flags: the first 5 start true and the last 3 stay
    // false, so the surplus cells are never selected.
    selection.Reset(std::max(n, aggregateLength), false);
    std::fill(selection.mask.get(), selection.mask.get() + n, true);
    return MaskRange(children[0], children[1], selection.mask.get(), n, false);
}

// The argument count must be odd: the aggregate range, then pairs of range and criterion. Five
// arguments pair 1 with 2 and 3 with 4. Each tested range must have the aggregate range's length.
bool DashEval::EvalIFS(int node, Selection& selection)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() < 3 || children.size() % 2 == 0)
        return Fail(ETypes::Value);
    if (!TakeAggregate(node, children[0], selection))
        return false;
    if (selection.frad) {
        const std::vector<int32_t>& types = selection.frad->columnTypes;
        const int64_t c = selection.column;
        if (c >= static_cast<int64_t>(types.size()) || !IsNumericTypeId(types[static_cast<size_t>(c)]))
            return Fail(ETypes::Value);
    }
    // All true is the neutral start for an AND; each pair can then only clear flags.
    selection.Reset(selection.length, true);
    for (size_t k = 1; k + 1 < children.size(); k += 2)
        if (!MaskRange(children[k], children[k + 1], selection.mask.get(), selection.length, true))
            return false;
    return true;
}

bool DashEval::COUNTIF(int node, long& out)
{
    out = 0;
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.size() != 2)
        return Fail(ETypes::Value);
    const int range = children[0];
    bool ok = false;
    const int64_t n = RangeLength(range, ok);
    if (!ok)
        return false;
    // RangeLength has already accepted this reference, so it is a column and its frame was found.
    if (nodeKinds[range] == 41) {
        // Counted by the kernels without a mask.
        std::string text;
        if (!ChildToVal(children[1], text))
            return Fail(ETypes::Value);
        const EvalCriteria criterion(text);
        EvalFrad& frad = *GetDF(nodeCoords[range].sheet);
        const int64_t visible = nodeCoords[range].col0;
        const int32_t type = visible < static_cast<int64_t>(frad.columnTypes.size()) ? frad.columnTypes[visible] : 0;
        const int64_t stored = frad.MapCol(visible);
        const bool threaded = Threaded(frad);
        int64_t count = 0;
        const bool applied =
            WithColumnCriterion(ColumnBaseTypeOf(type), criterion, [&](auto predicate, const auto& value) {
                using E = std::decay_t<decltype(value)>;
                if (threaded)
                    FRADEVAL::COUNTIF_T<E>(&frad.frame, stored, count, predicate, value, environment->Threads(),
                                           frad.RowCount(), frad.Rows());
                else
                    FRADEVAL::COUNTIF<E>(&frad.frame, stored, count, predicate, value, frad.RowCount(), frad.Rows());
            });
        // The criterion does not fit the column's type, for instance a text criterion on a numeric
        // column.
        if (!applied)
            return Fail(ETypes::Value);
        out = count;
        return true;
    }
    // A worksheet range is tested cell by cell into a mask, whose true flags are then the count.
    Selection selection;
    selection.Reset(n, true);
    if (!MaskRange(range, children[1], selection.mask.get(), n, true))
        return false;
    out = std::count(selection.mask.get(), selection.mask.get() + n, true);
    return true;
}

bool DashEval::COUNTIFS(int node, long& out)
{
    out = 0;
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || children.size() % 2 != 0)
        return Fail(ETypes::Value);
    Selection selection;
    // The first range sets the length that all later ones must match. Pairs are ANDed: if one
    // passes positions 0, 1 and 3 and the next passes 0 and 3, the count is 2.
    for (size_t k = 0; k + 1 < children.size(); k += 2) {
        if (k == 0) {
            bool ok = false;
            const int64_t n = RangeLength(children[0], ok);
            if (!ok)
                return false;
            selection.Reset(n, true);
        }
        if (!MaskRange(children[k], children[k + 1], selection.mask.get(), selection.length, true))
            return false;
    }
    out = std::count(selection.mask.get(), selection.mask.get() + selection.length, true);
    return true;
}

namespace {

// The aggregate range of SUMIF and AVERAGEIF is the first argument, or the
// third when there are three; of SUMIFS, AVERAGEIFS and MINIFS the first.
bool AnySelected(const DashEval::Selection& selection)
{
    // An empty selection has equal begin and end pointers and therefore yields false.
    return std::find(selection.mask.get(), selection.mask.get() + selection.length, true) !=
           selection.mask.get() + selection.length;
}

} // namespace

// multi picks the argument layout: EvalIFS with the aggregate range first, or EvalIF with it last
// or shared. Selecting nothing is a success with 0, decided before the aggregate column's type is
// looked at.
template <typename T> bool DashEval::SUMIF(int node, T& out, bool multi)
{
    out = 0;
    Selection selection;
    if (!(multi ? EvalIFS(node, selection) : EvalIF(node, selection)))
        return false;
    if (!AnySelected(selection))
        return true;
    if (selection.frad) {
        EvalFrad& frad = *selection.frad;
        const int64_t stored = frad.MapCol(selection.column);
        const int32_t type = frad.columnTypes[static_cast<size_t>(selection.column)];
        bool summed = false;
        const bool numeric = FRADEVAL::WithElementType<false>(ColumnBaseTypeOf(type), [&](auto element) {
            using E = decltype(element);
            using A = std::conditional_t<std::is_integral_v<E>, long, double>;
            // The column's type, not T, decides how the sum is kept: long for integers, double for
            // fractions. A fractional sum wanted as an integer goes through ToInt once, after all
            // rows are added.
            A sum = 0;
            summed = FRADEVAL::SUMIF<E, A>(&frad.frame, stored, sum, selection.mask.get(), frad.RowCount(), frad.Rows());
            if constexpr (std::is_same_v<T, long> && std::is_floating_point_v<A>)
                out = ToInt(sum, false);
            else
                out = static_cast<T>(sum);
        });
        if (!numeric)
            return Fail(ETypes::Value);
        // When the kernel reports no sum, the result is 0 whatever it left in the accumulator.
        if (!summed)
            out = 0;
        return true;
    }
    const std::span<const int> links = *Links(selection.aggregate);
    // Stops at the shorter of links and mask, because the three-argument form allows them to
    // differ in length.
    for (size_t i = 0; i < links.size() && static_cast<int64_t>(i) < selection.length; ++i) {
        const CellResult* cell = selection.mask[i] ? LinkedCell(links[i]) : nullptr;
        T value;
        // Texts, errors and blanks are passed over without failing the sum. With T as long, each
        // number is converted to an integer before it is added.
        if (cell && (cell->kind == KindLong || cell->kind == KindDouble) && cell->GetResult(value))
            out = ArithAdd(out, value);
    }
    return true;
}

// The template's body stands in this source file, so other source files can link only to the
// versions instantiated here.
template bool DashEval::SUMIF<long>(int, long&, bool);
template bool DashEval::SUMIF<double>(int, double&, bool);

// Takes the smallest selected number, or the largest with isMax. It follows the same steps as
// SUMIF, including success with 0 when nothing is selected.
template <typename T> bool DashEval::MINIF(int node, T& out, bool multi, bool isMax)
{
    out = 0;
    Selection selection;
    if (!(multi ? EvalIFS(node, selection) : EvalIF(node, selection)))
        return false;
    if (!AnySelected(selection))
        return true;
    if (selection.frad) {
        EvalFrad& frad = *selection.frad;
        const int64_t stored = frad.MapCol(selection.column);
        const int32_t type = frad.columnTypes[static_cast<size_t>(selection.column)];
        const bool numeric = FRADEVAL::WithElementType<false>(ColumnBaseTypeOf(type), [&](auto element) {
            using E = decltype(element);
            using A = std::conditional_t<std::is_integral_v<E>, long, double>;
            A extreme = 0;
            const bool found =
                isMax ? FRADEVAL::MAXIF<E, A>(&frad.frame, stored, extreme, selection.mask.get(), frad.RowCount(),
                                              frad.Rows())
                      : FRADEVAL::MINIF<E, A>(&frad.frame, stored, extreme, selection.mask.get(), frad.RowCount(),
                                              frad.Rows());
            // Selected rows in which the kernel finds no value give 0, in line with the worksheet
            // branch.
            if (!found)
                extreme = 0;
            if constexpr (std::is_same_v<T, long> && std::is_floating_point_v<A>)
                out = ToInt(extreme, false);
            else
                out = static_cast<T>(extreme);
        });
        return numeric || Fail(ETypes::Value);
    }
    // Selected cells without a number give 0, like no selected cell.
    bool any = false;
    const std::span<const int> links = *Links(selection.aggregate);
    for (size_t i = 0; i < links.size() && static_cast<int64_t>(i) < selection.length; ++i) {
        const CellResult* cell = selection.mask[i] ? LinkedCell(links[i]) : nullptr;
        T value;
        if (!cell || (cell->kind != KindLong && cell->kind != KindDouble) || !cell->GetResult(value))
            continue;
        // The first number is taken unconditionally, because out starts at 0: without the flag,
        // the minimum of 5 and 7 would stay 0, and so would the maximum of -5 and -7.
        if (!any || (isMax ? value > out : value < out))
            out = value;
        any = true;
    }
    return true;
}

template bool DashEval::MINIF<long>(int, long&, bool, bool);
template bool DashEval::MINIF<double>(int, double&, bool, bool);

// Keeps a sum and a count of its own, since the divisor is the number of values found and not the
// number of selected positions. An empty selection needs no early exit; it ends in the Div0 error
// like a selection without values.
bool DashEval::AVERAGEIF(int node, double& out, bool multi)
{
    out = 0.0;
    Selection selection;
    if (!(multi ? EvalIFS(node, selection) : EvalIF(node, selection)))
        return false;
    double sum = 0.0;
    long count = 0;
    if (selection.frad) {
        EvalFrad& frad = *selection.frad;
        const int64_t stored = frad.MapCol(selection.column);
        const int32_t type = frad.columnTypes[static_cast<size_t>(selection.column)];
        const int32_t base = ColumnBaseTypeOf(type);
        // The mask's length caps the loop, so mask[k] stays in bounds even if the frame has more
        // rows.
        const int64_t positions = std::min(selection.length, frad.RowCount() > 0 ? frad.RowCount() : frad.frame.NbRows);
        const uint32_t* rows = frad.Rows();
        const bool known = FRADEVAL::WithElementType<true>(base, [&](auto element) {
            using E = decltype(element);
            for (int64_t k = 0; k < positions; ++k) {
                if (!selection.mask[k])
                    continue;
                // The mask follows visible positions, the frame its stored rows. With rows holding
                // 4 and 7, mask[1] decides about stored row 7; without a row list the two numbers
                // are the same.
                const int64_t row = rows ? rows[k] : k;
                if constexpr (std::is_same_v<E, std::string>) {
                    uint16_t length = 0;
                    const char* text = frad.frame.GetCMintPtr(row, stored, length);
                    if (!(text && length == 1 && text[0] == 0))
                        ++count;
                } else {
                    const char* cell = frad.frame.GetCTilePtr(row, stored);
                    if (!cell)
                        continue;
                    const E value = MiniFradCell::Load<E>(cell);
                    double wide;
                    if constexpr (std::is_same_v<E, int>) {
                        // The null marker is an ordinary value of the type, so it must be caught
                        // before it is widened and added.
                        if (value == _null_value_int)
                            continue;
                        wide = value;
                    } else if constexpr (std::is_same_v<E, long>) {
                        if (value == _null_value_bigint)
                            continue;
                        wide = static_cast<double>(value);
                    } else if constexpr (std::is_same_v<E, float>) {
                        // Bit patterns are compared because == on floating-point values is not
                        // exact identity: it holds for 0.0 and -0.0, and never for a NaN.
                        if (std::bit_cast<uint32_t>(value) == _null_value_float_bits)
                            continue;
                        wide = FRADEVAL::FloatToDouble(value);
                    } else {
                        if (std::bit_cast<uint64_t>(value) == _null_value_bigfloat_bits)
                            continue;
                        wide = value;
                    }
                    sum += wide;
                    // Reached only past the null tests, so nulls do not weigh on the average.
                    ++count;
                }
            }
        });
        if (!known)
            return Fail(ETypes::Value);
    } else {
        const std::span<const int> links = *Links(selection.aggregate);
        for (size_t i = 0; i < links.size() && static_cast<int64_t>(i) < selection.length; ++i) {
            const CellResult* cell = selection.mask[i] ? LinkedCell(links[i]) : nullptr;
            double value;
            // The kind test matters because GetResult reads a blank as 0.0. The cells 4, blank and
            // 8 average 12 / 2 = 6; counting the blank would give 4.
            if (cell && (cell->kind == KindLong || cell->kind == KindDouble) && cell->GetResult(value)) {
                sum += value;
                ++count;
            }
        }
    }
    // Covers both an empty selection and selected cells without a value, and keeps the division
    // below from a zero divisor.
    if (count == 0)
        return Fail(ETypes::Div0);
    out = sum / static_cast<double>(count);
    return true;
}

void AddCriteriaBodies(BodyList& list)
{
    list.Integer("COUNTIF", &DashEval::COUNTIF);
    list.Integer("COUNTIFS", &DashEval::COUNTIFS);
    list.Number("AVERAGEIF", &DashEval::AVERAGEIF);
    list.Number("AVERAGEIFS", &DashEval::AVERAGEIFS);
    // Sums and extremes are registered with a long and a double body each, whereas counts above
    // have only an integer body and averages only a double one.
    list.numeric.insert(list.numeric.end(),
                        {
                            {"SUMIF", {0, &DashEval::SUMIF<long>, &DashEval::SUMIF<double>}},
                            {"SUMIFS", {0, &DashEval::SUMIFS<long>, &DashEval::SUMIFS<double>}},
                            {"MINIFS", {0, &DashEval::MINIFS<long>, &DashEval::MINIFS<double>}},
                            {"MAXIFS", {0, &DashEval::MAXIFS<long>, &DashEval::MAXIFS<double>}},
                        });
}

} // namespace DASHEVAL
