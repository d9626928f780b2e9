// Aggregates and order statistics: PRODUCT, COUNT, COUNTA, COUNTBLANK,
// AVERAGE and AVERAGEA over values, worksheet ranges and whole data-sheet
// columns (through the column kernels, each column's result cached), and
// MEDIAN, MODE, RANK and PERCENTILE over sorted value lists.
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/FradEval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DASHEVAL {

namespace {

// Kinds 31 to 38 are read cell by cell through links. Kind 41 lies outside this span on purpose:
// the bodies test for it separately and send it to the column kernels.
bool IsRangeKind(int kind) { return kind >= 31 && kind <= 38; }

// Tested before GetResult, so a text cell inside a range is passed over by the numeric aggregates
// whatever its text says. A direct argument takes another route, ChildToVal.
bool IsNumberCell(const CellResult& cell) { return cell.kind == KindLong || cell.kind == KindDouble; }

// The cells of a text column that hold a value for COUNTA and AVERAGEA. An
// empty field of an imported column is stored as a text of length 0, so a
// length-0 cell is a blank there as it is for COUNTBLANK and ISBLANK, and the
// null text is one too: the values are the visited cells that are neither.
bool CountTextValues(const MiniFrad* frame, int64_t column, int32_t threads, int64_t listLength,
                     const uint32_t* rows, int64_t& count)
{
    // The kernel counts blanks and the values are what remains: 10 visited rows with 3 blanks give
    // 7.
    int64_t blanks = 0;
    // Callers pass 0 threads for a column that is not threaded, so both 0 and 1 take the
    // single-threaded kernel.
    const bool ok = threads > 1 ? FRADEVAL::COUNTBLANK_T<std::string>(frame, column, blanks, threads, listLength, rows)
                                : FRADEVAL::COUNTBLANK<std::string>(frame, column, blanks, listLength, rows);
    // On failure count keeps the value the caller gave it.
    if (!ok)
        return false;
    // The kernels visit the row map's rows, or every row without one.
    count = (listLength > 0 ? listLength : std::max<int64_t>(frame->NbRows, 0)) - blanks;
    return true;
}

} // namespace

// Folds every number found into out with ArithMul. Range cells that are not numbers are skipped
// and a whole column adds its own product as one factor, but a direct argument that cannot be read
// fails the function.
template <typename T> bool DashEval::PRODUCT(int node, T& out)
{
    // 1 leaves the first factor unchanged. Since 1 can also be a real product, the flag any
    // records separately whether a factor was seen.
    out = 1;
    bool any = false;
    auto multiply = [&](T value) {
        out = ArithMul(out, value);
        any = true;
    };
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (IsRangeKind(kind)) {
            const bool ok = VisitRangeCells(child, [&](const CellResult& cell) {
                T value;
                if (IsNumberCell(cell) && cell.GetResult(value))
                    multiply(value);
            });
            if (!ok)
                return false;
        } else if (kind == 41) {
            // Results are cached under the function's token, the sheet and the stored column, so
            // different functions over the same column keep separate entries.
            const std::string& function = nodeTokens[node];
            const std::string& sheet = nodeCoords[child].sheet;
            VisitFrameColumns(child, [&](EvalFrad& frad, int64_t stored) {
                T cached;
                // A hit supplies the column's whole product without running the kernel, and the
                // visit goes on to the next column.
                if (GetCalcResult(function, sheet, stored, cached)) {
                    multiply(cached);
                    return true;
                }
                // If the callback is not run for this element type, or the kernel returns false,
                // the column adds no factor and nothing is cached for it.
                FRADEVAL::WithElementType<false>(frad.frame.BaseType(stored), [&](auto element) {
                    using E = decltype(element);
                    using A = std::conditional_t<std::is_integral_v<E>, long, double>;
                    // The accumulator is wider than narrow elements: integer columns multiply in
                    // long and floating columns in double.
                    A product = 0;
                    if (!FRADEVAL::PRODUCT<E, A>(&frad.frame, stored, product, frad.RowCount(), frad.Rows()))
                        return;
                    // The column's own product is cached, not the running one in out, which also
                    // holds factors from other arguments. It is converted to T only afterwards,
                    // and a floating product headed for a long goes through ToInt because a plain
                    // cast is undefined in C++ when the value does not fit.
                    AddCalcResult(function, sheet, stored, product);
                    if constexpr (std::is_same_v<T, long> && std::is_floating_point_v<A>)
                        multiply(ToInt(product, false));
                    else
                        multiply(static_cast<T>(product));
                });
                return true;
            });
        } else {
            T value;
            if (!ChildToVal(child, value))
                return Fail(ETypes::Value);
            multiply(value);
        }
    }
    // Without any factor the start value 1 would leak out, so a range holding only texts gives 0.
    if (!any)
        out = 0;
    return true;
}

// The template is defined in this source file, so both forms are instantiated here.
// AddStatisticsBodies takes the address of each.
template bool DashEval::PRODUCT<long>(int, long&);
template bool DashEval::PRODUCT<double>(int, double&);

// Tallies each distinct value in the order first seen, then picks the highest tally. The values 3,
// 5, 5, 3 give the entries (3, 2) and (5, 2), and the result is 3. Each new value scans the tally,
// so the cost grows with the number of distinct values.
template <typename T> bool DashEval::MODE(int node, T& out)
{
    out = 0;
    std::vector<std::pair<T, long>> tally;
    auto count = [&tally](T value) {
        // Values match by exact equality, so doubles that differ in the last bit get separate
        // entries.
        for (auto& entry : tally)
            if (entry.first == value) {
                ++entry.second;
                return;
            }
        // Appending keeps first-seen order, which the tie rule below depends on. Sorting the tally
        // would change which of two equal modes wins.
        tally.push_back({value, 1});
    };
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (IsRangeKind(kind)) {
            const bool ok = VisitRangeCells(child, [&](const CellResult& cell) {
                T value;
                if (IsNumberCell(cell) && cell.GetResult(value))
                    count(value);
            });
            if (!ok)
                return false;
        } else if (kind != 41) {
            T value;
            if (!ChildToVal(child, value))
                return Fail(ETypes::Value);
            count(value);
        }
    }
    // The most frequent value, the first seen among equals; a mode needs a
    // value seen at least twice.
    const std::pair<T, long>* best = nullptr;
    // The strict comparison leaves an earlier entry in place when a later one has the same tally.
    for (const auto& entry : tally)
        if (!best || entry.second > best->second)
            best = &entry;
    // best is null when no number was found. The values 4 and 9, seen once each, also end here
    // with NA.
    if (!best || best->second < 2)
        return Fail(ETypes::NA);
    out = best->first;
    return true;
}

template bool DashEval::MODE<long>(int, long&);
template bool DashEval::MODE<double>(int, double&);

// ---- Counts ----

bool DashEval::ColumnCount(int node, int child, long& out, bool countAll, bool blanks)
{
    // Adds to out and does not reset it, so COUNT and COUNTBLANK can sum over several arguments.
    // With blanks set it counts blank cells; otherwise countAll decides whether text columns
    // contribute.
    const std::string& function = nodeTokens[node];
    const std::string& sheet = nodeCoords[child].sheet;
    // Threading is decided once from the sheet's bound frame and then applies to every column
    // visited. Without a bound frame the single-threaded kernels run.
    EvalFrad* bound = GetDF(sheet);
    const bool threaded = bound && Threaded(*bound);
    // Carries an unsupported column type out of the callback, so that the error is raised once,
    // after the visit has ended.
    bool failed = false;
    VisitFrameColumns(child, [&](EvalFrad& frad, int64_t stored) {
        long cached = 0;
        if (GetCalcResult(function, sheet, stored, cached)) {
            out += cached;
            return true;
        }
        const int32_t base = frad.frame.BaseType(stored);
        // Only the blank count rejects a column whose base type lies outside BaseInt to BaseText.
        // It stops the visit there, and the method ends with a Value error.
        if (blanks && (base < BaseInt || base > BaseText)) {
            failed = true;
            return false;
        }
        // A text column holds no numbers for a plain COUNT, so it adds nothing and is neither
        // scanned nor cached.
        if (base == BaseText && !countAll && !blanks)
            return true;
        int64_t counted = 0;
        bool ok = false;
        const int threads = threaded ? environment->Threads() : 0;
        // Text columns take this path for COUNTA, so that cells of length 0 are left out. With
        // blanks set, text goes to the COUNTBLANK kernels below instead.
        if (base == BaseText && !blanks)
            ok = CountTextValues(&frad.frame, stored, threads, frad.RowCount(), frad.Rows(), counted);
        else
            FRADEVAL::WithElementType<true>(base, [&](auto element) {
                using E = decltype(element);
                MiniFrad* frame = &frad.frame;
                // This is the only case in which a text column reaches these kernels, because text
                // without blanks was handled above.
                if (blanks)
                    ok = threaded
                             ? FRADEVAL::COUNTBLANK_T<E>(frame, stored, counted, threads, frad.RowCount(), frad.Rows())
                             : FRADEVAL::COUNTBLANK<E>(frame, stored, counted, frad.RowCount(), frad.Rows());
                else
                    ok = threaded ? FRADEVAL::COUNT_T<E>(frame, stored, counted, threads, frad.RowCount(), frad.Rows())
                                  : FRADEVAL::COUNT<E>(frame, stored, counted, frad.RowCount(), frad.Rows());
            });
        // A kernel that fails adds nothing and leaves no cache entry, and the remaining columns
        // are still counted.
        if (!ok)
            return true;
        // Stored as long, the type the lookup above reads back.
        AddCalcResult(function, sheet, stored, static_cast<long>(counted));
        out += counted;
        return true;
    });
    return !failed || Fail(ETypes::Value);
}

// Counts numbers, or with countAll every cell that has content. Arguments that do not qualify are
// left out and do not fail the function; only a range without links does.
bool DashEval::COUNT(int node, long& out, bool countAll)
{
    out = 0;
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (IsRangeKind(kind)) {
            const NodeLinkList links = Links(child);
            if (!links)
                return Fail(ETypes::Ref);
            for (int link : *links) {
                const CellResult* cell = LinkedCell(link);
                if (!cell || cell->IsBlank())
                    continue;
                // A text of length 0 has no bytes and is not counted even with countAll, which
                // matches how CountTextValues treats whole columns.
                if (IsNumberCell(*cell) || (countAll && !cell->bytes.empty()))
                    ++out;
            }
        } else if (kind == 41) {
            // The result can be ignored: ColumnCount reports failure only when blanks is set.
            ColumnCount(node, child, out, countAll, false);
        } else {
            double value;
            // With countAll a direct argument counts without being evaluated. Otherwise it counts
            // only if it can be read as a number.
            if (countAll || ChildToVal(child, value))
                ++out;
        }
    }
    return true;
}

bool DashEval::COUNTBLANK(int node, long& out)
{
    out = 0;
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (IsRangeKind(kind)) {
            const NodeLinkList links = Links(child);
            if (!links)
                return Fail(ETypes::Ref);
            for (int link : *links) {
                const CellResult* cell = LinkedCell(link);
                // A link without a cell counts as blank here, whereas COUNT skips it. A text of
                // length 0 is blank too, so a cell counted here is not also counted by COUNTA.
                if (!cell || cell->IsBlank() || (cell->kind == KindText && cell->bytes.empty()))
                    ++out;
            }
        } else if (kind == 41) {
            // Unlike in COUNT, this call can fail, because an unsupported column type is an error
            // when blanks are counted.
            if (!ColumnCount(node, child, out, true, true))
                return false;
        } else if (ChildToVal(child, tmpText) && tmpText.empty()) {
            // A direct argument is blank only if it reads as an empty text. One that cannot be
            // read is not counted and raises no error.
            ++out;
        }
    }
    return true;
}

// ---- Averages ----

bool DashEval::ColumnAverage(int node, int child, double& sum, long& count, bool countAll)
{
    // Keeps sum and count apart, because averages of columns cannot be averaged again. A column
    // with sum 10 over 4 cells and one with sum 2 over 1 cell give 12 / 5 = 2.4, while the mean of
    // 2.5 and 2 would be 2.25.
    const std::string& function = nodeTokens[node];
    const std::string& sheet = nodeCoords[child].sheet;
    EvalFrad* bound = GetDF(sheet);
    const bool threaded = bound && Threaded(*bound);
    VisitFrameColumns(child, [&](EvalFrad& frad, int64_t stored) {
        CalcResult* record = GetCalcResult(function, sheet, stored);
        // A filled record holds 16 bytes: the sum as an 8-byte double, then the count as an 8-byte
        // long. A shorter record has not been computed yet.
        if (record->value.size >= 16) {
            double columnSum;
            long columnCount;
            std::memcpy(&columnSum, record->value.data, 8);
            std::memcpy(&columnCount, record->value.data + 8, 8);
            sum += columnSum;
            count += columnCount;
            return true;
        }
        const int32_t base = frad.frame.BaseType(stored);
        double columnSum = 0.0;
        int64_t columnCount = 0;
        bool ok = false;
        // Only the type of element matters; it selects the kernel. The results go to this column's
        // own variables, so a failed kernel cannot disturb the running totals.
        auto average = [&](auto element) {
            using E = decltype(element);
            ok = threaded ? FRADEVAL::AVERAGE_T<E>(&frad.frame, stored, columnSum, columnCount, environment->Threads(),
                                                   frad.RowCount(), frad.Rows())
                          : FRADEVAL::AVERAGE<E>(&frad.frame, stored, columnSum, columnCount, frad.RowCount(),
                                                 frad.Rows());
        };
        // For AVERAGEA each text value counts as 0, so only the count is needed. Numbers adding to
        // 12 over 2 cells, with 4 texts beside them, give 12 / 6 = 2.
        if (countAll && base == BaseText)
            ok = CountTextValues(&frad.frame, stored, threaded ? environment->Threads() : 0, frad.RowCount(),
                                 frad.Rows(), columnCount);
        else if (countAll)
            FRADEVAL::WithElementType<true>(base, average);
        else
            FRADEVAL::WithElementType<false>(base, average);
        if (!ok)
            return true;
        if (base == BaseText)
            columnSum = 0.0;
        // The sum must be added before the count: the cached read above takes them from offsets 0
        // and 8 in that order.
        record->AddResult(columnSum);
        record->AddResult(static_cast<long>(columnCount));
        sum += columnSum;
        count += columnCount;
        return true;
    });
    return true;
}

// Gathers one sum and one count over all arguments and divides at the end, so each value weighs
// the same whether it came from a cell, a column or a direct argument.
bool DashEval::AVERAGE(int node, double& out, bool countAll)
{
    out = 0.0;
    double sum = 0.0;
    long count = 0;
    for (int child : nodeChildren[node]) {
        const int kind = nodeKinds[child];
        if (IsRangeKind(kind)) {
            const bool ok = VisitRangeCells(child, [&](const CellResult& cell) {
                double value;
                if (IsNumberCell(cell) && cell.GetResult(value)) {
                    sum += value;
                    ++count;
                } else if (countAll) {
                    // With countAll a visited cell that gives no number counts as 0. The cells 4,
                    // 8 and a text average 12 / 3 = 4, where plain AVERAGE gives 6.
                    ++count;
                }
            });
            if (!ok)
                return false;
        } else if (kind == 41) {
            ColumnAverage(node, child, sum, count, countAll);
        } else {
            // Counted before it is read, so with countAll an argument that is not a number still
            // takes part as 0. Without countAll the function fails and the count is not used.
            ++count;
            double value;
            if (ChildToVal(child, value))
                sum += value;
            else if (!countAll)
                return Fail(ETypes::Value);
        }
    }
    // Reached with 0 when no argument held a value, for example a range of texts without countAll.
    // The test must come before the division.
    if (count == 0)
        return Fail(ETypes::Div0);
    out = sum / static_cast<double>(count);
    return true;
}

// ---- Order statistics ----

bool DashEval::GatherNumbers(const std::vector<int32_t>& nodes, std::vector<double>& out)
{
    // Flattens the given nodes into one packed buffer of doubles and copies it into a vector the
    // caller may sort.
    bool ok = false;
    const AppCore::CharBuffer buffer = ChildrenToBuffer<double>(nodes, true, ok);
    if (!ok)
        return false;
    // Each double takes 8 bytes. An empty list is still a success, so each caller tests for it and
    // chooses its own error.
    out.resize(buffer.size / 8);
    if (!out.empty())
        std::memcpy(out.data(), buffer.data, out.size() * 8);
    return true;
}

bool DashEval::MEDIAN(int node, double& out)
{
    std::vector<double> values;
    if (!GatherNumbers(nodeChildren[node], values))
        return false;
    if (values.empty())
        return Fail(ETypes::Value);
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // The odd list 1, 3, 8 gives values[1] = 3; the even list 1, 3, 8, 10 gives (3 + 8) * 0.5 =
    // 5.5. An empty list would index out of bounds, hence the test above.
    out = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) * 0.5;
    return true;
}

// The two-argument form gives tied numbers the position of the first of them.
bool DashEval::RANK(int node, long& out) { return RANK<long>(node, out, 'e'); }

// Sorts the list and takes the position of the number in it. Mode 'a' averages the positions of
// equal values; any other mode returns the first one.
template <typename T> bool DashEval::RANK(int node, T& out, char mode)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    double number = 0.0;
    if (children.size() < 2 || !ChildToVal(children[0], number))
        return Fail(ETypes::Value);
    bool descending = true;
    if (children.size() > 2) {
        // The optional third argument sets the order: 0 or an empty text ranks from the largest
        // down, anything else readable from the smallest up. CastConvertChild reports which of the
        // three scratch values to look at.
        switch (CastConvertChild(children[2], tmpLong, tmpDouble, tmpText)) {
        case KindLong: descending = tmpLong == 0; break;
        case KindDouble: descending = tmpDouble == 0.0; break;
        case KindText: descending = tmpText.empty(); break;
        default: return Fail(ETypes::Value);
        }
    }
    std::vector<double> values;
    if (!GatherNumbers({children[1]}, values))
        return false;
    if (values.empty())
        return Fail(ETypes::Value);
    if (descending)
        std::sort(values.begin(), values.end(), std::greater<double>());
    else
        std::sort(values.begin(), values.end());
    // The match is exact, and a number that is not in the list gives NA. As the list is sorted,
    // the offset found is the number of values ranked ahead.
    const auto first = std::find(values.begin(), values.end(), number);
    if (first == values.end())
        return Fail(ETypes::NA);
    const double firstAt = static_cast<double>(first - values.begin());
    if (mode != 'a') {
        // In 9, 7, 7, 3 the number 7 is first found at offset 1, so its rank is 2.
        out = static_cast<T>(firstAt + 1);
        return true;
    }
    // Equal values stand together after the sort, so the first different one ends the run.
    const auto last = std::find_if(first, values.end(), [number](double v) { return v != number; });
    const double lastAt = static_cast<double>(last - values.begin()) - 1;
    // The 2 turns both 0-based offsets into ranks. For 7 in 9, 7, 7, 3 the offsets are 1 and 2,
    // giving (1 + 2 + 2) * 0.5 = 2.5.
    out = static_cast<T>((firstAt + lastAt + 2) * 0.5);
    return true;
}

template bool DashEval::RANK<long>(int, long&, char);
template bool DashEval::RANK<double>(int, double&, char);

// Turns k into a 0-based, possibly fractional position in the sorted list and interpolates between
// its two neighbours. k is read and checked first, so a bad k fails before the list is gathered.
bool DashEval::PERCENTILE(int node, double& out, bool inclusive)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    double k = 0.0;
    if (children.size() != 2 || !ChildToVal(children[1], k))
        return Fail(ETypes::Value);
    // NaN fails both tests.
    if (inclusive ? !(k >= 0.0 && k <= 1.0) : !(k > 0.0 && k < 1.0))
        return Fail(ETypes::Num);
    std::vector<double> values;
    if (!GatherNumbers({children[0]}, values))
        return false;
    if (values.empty())
        return Fail(ETypes::Value);
    const double n = static_cast<double>(values.size());
    // With 4 values and k = 0.5 both forms give position 1.5. With k = 0.1 the inclusive form
    // gives 0.3, but the exclusive one gives 5 * 0.1 - 1 = -0.5 and is refused below.
    const double p = inclusive ? (n - 1) * k : (n + 1) * k - 1;
    // The exclusive form has no value below the first or above the last
    // value: it would extrapolate.
    if (!inclusive && (p < 0.0 || p > n - 1))
        return Fail(ETypes::Num);
    std::sort(values.begin(), values.end());
    double whole = 0.0;
    const double fraction = std::modf(p, &whole);
    // The clamp keeps the index inside the list even if rounding pushes p slightly too high.
    const size_t i = std::min(static_cast<size_t>(whole), values.size() - 1);
    out = values[i];
    // For 10, 20, 30, 40 at position 1.5, i is 1 and the result is 20 * 0.5 + 30 * 0.5 = 25. At
    // the last value there is no right neighbour, so that value stands as it is.
    if (fraction != 0.0 && i + 1 < values.size())
        out = values[i] * (1 - fraction) + values[i + 1] * fraction;
    return true;
}

// Registers the bodies under their formula names. PRODUCT and MODE supply a long and a double
// form; the others have a single result type, and Integer or Number must match the type of their
// out parameter.
void AddStatisticsBodies(BodyList& list)
{
    list.numeric.insert(list.numeric.end(), {
                                                {"PRODUCT", {0, &DashEval::PRODUCT<long>, &DashEval::PRODUCT<double>}},
                                                {"MODE", {0, &DashEval::MODE<long>, &DashEval::MODE<double>}},
                                            });
    list.Integer("COUNT", &DashEval::COUNT);
    list.Integer("COUNTA", &DashEval::COUNTA);
    list.Integer("COUNTBLANK", &DashEval::COUNTBLANK);
    list.Number("AVERAGE", &DashEval::AVERAGE);
    list.Number("AVERAGEA", &DashEval::AVERAGEA);
    list.Number("MEDIAN", &DashEval::MEDIAN);
    list.Integer("RANK", &DashEval::RANK);
    list.Integer("RANK.EQ", &DashEval::RANK_EQ);
    list.Number("RANK.AVG", &DashEval::RANK_AVG);
    // PERCENTILE and PERCENTILE.INC share one body, so a change to the inclusive form affects both
    // names.
    list.Number("PERCENTILE", &DashEval::PERCENTILE_INC);
    list.Number("PERCENTILE.INC", &DashEval::PERCENTILE_INC);
    list.Number("PERCENTILE.EXC", &DashEval::PERCENTILE_EXC);
}

} // namespace DASHEVAL
