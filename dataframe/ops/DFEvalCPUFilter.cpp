// Row filters: the rows whose cell in one column satisfies a term (an
// optional comparison operator and a value), or the rows whose cell does not.
#include "dataframe/ops/DFEvalCPU.h"

#include "core/basics/VectorTools.h"
#include "dataframe/ops/DFEvalCells.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

using namespace DFEvalCells;

namespace {

// Operator and value text of a term; the term ends at its first zero byte.
void SplitTerm(const std::string& term, std::string& op, std::string& value)
{
    const std::string t(term.c_str());
    auto starts = [&](const char* p) { return t.compare(0, std::strlen(p), p) == 0; };
    // The two-character operators are tried first; otherwise "<=5" would be read as "<" with the
    // value "=5". "<>" is stored as "!=", which has the same length, so cutting by op's length
    // still removes exactly what was matched.
    if (starts("!=") || starts("<>"))
        op = "!=";
    else if (starts("<=") || starts(">="))
        op = t.substr(0, 2);
    else if (starts("<") || starts(">") || starts("="))
        op = t.substr(0, 1);
    else
        op.clear();
    // The cut comes before the default operator is set: for the bare term "7", op is still empty
    // here, so the whole "7" stays as the value. With the two steps swapped, its first character
    // would be lost.
    value = t.substr(op.size());
    if (op.empty())
        op = "=";
}

template <class T> T NullOf()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return _null_value_int;
    else if constexpr (std::is_same_v<T, int64_t>)
        return _null_value_bigint;
    else if constexpr (std::is_same_v<T, float>)
        return _null_value_float;
    else
        return _null_value_bigfloat;
}

} // namespace

// BaseType is asked in the initialiser list, before any check, so source must be non-null and
// column in range; RowFilter tests both first.
template <class T>
DFEvalCPU::FilterHelper<T>::FilterHelper(MiniFrad* source, int column, const std::string& term, MiniFrad* output)
    : Source(source), Output(output), Column(column), BaseType(source->BaseType(column))
{
    SplitTerm(term, Operator, ValueText);
    if constexpr (std::is_same_v<T, std::string>) {
        Value = ValueText;
    } else {
        // An empty value asks for the null cells; anything else must be a
        // whole number of the column's type.
        Value = NullOf<T>();
        if (ValueText.empty())
            return;
        if constexpr (std::is_integral_v<T>)
            ValueRead = MLib::MConvertCharsToINT(&Value, ValueText.data(), ValueText.size());
        else
            ValueRead = MLib::MConvertCharsToFLT(&Value, ValueText.data(), ValueText.size());
        if (!ValueRead)
            Value = NullOf<T>();
    }
}

template <class T> void DFEvalCPU::FilterHelper<T>::ComputeFilter()
{
    MatchCount = 0;
    const auto n = static_cast<uint64_t>(std::max<int64_t>(Source->NbRows, 0));
    // Room for the case where every row matches; the last line trims it. With 10 rows and 3
    // matches the buffer goes from 40 bytes to 12. Row numbers are stored in 32 bits.
    MatchingRows.Resize(n * sizeof(uint32_t));
    const DFEvalCells::Column c = ColumnOf(*Source, Column);
    // A column without cells matches nothing, so Filter then keeps no row and Drop keeps them all.
    if (!c.Cells) {
        MatchingRows.Resize(0);
        return;
    }
    auto* rows = reinterpret_cast<uint32_t*>(MatchingRows.data);
    // The operator is chosen once, outside the loop, and each choice gets its own scan. Rows are
    // visited in table order, which is what keeps MatchingRows ascending.
    auto scan = [&](auto satisfies) {
        for (uint64_t k = 0; k < n; ++k)
            if (satisfies(k))
                rows[MatchCount++] = static_cast<uint32_t>(k);
    };
    if constexpr (std::is_same_v<T, std::string>) {
        const EvalCore::TextCells texts = TextsOf(*Source, c);
        auto equal = [&](uint64_t k) {
            const unsigned char* bytes;
            uint16_t length;
            texts.Text(k, bytes, length);
            // Lengths are compared first, so memcmp never reads past either text, and an empty
            // text matches without its pointer being used. The match is by bytes and therefore
            // case-sensitive; a value longer than a uint16 length can hold equals no cell.
            return length == Value.size() && (length == 0 || std::memcmp(bytes, Value.data(), length) == 0);
        };
        if (Operator == "=")
            scan(equal);
        else if (Operator == "!=")
            scan([&](uint64_t k) { return !equal(k); });
        // Texts have no order here: "<", ">" and the like match nothing.
    } else {
        // Null cells get no special test: their stored null value is compared like any other. The
        // last branch can stand for ">=" because SplitTerm produces only the six operators.
        const T v = Value;
        auto cell = [&](uint64_t k) { return Load<T>(c.Cells, k); };
        if (Operator == "=")
            scan([&](uint64_t k) { return cell(k) == v; });
        else if (Operator == "!=")
            scan([&](uint64_t k) { return cell(k) != v; });
        else if (Operator == "<")
            scan([&](uint64_t k) { return cell(k) < v; });
        else if (Operator == "<=")
            scan([&](uint64_t k) { return cell(k) <= v; });
        else if (Operator == ">")
            scan([&](uint64_t k) { return cell(k) > v; });
        else
            scan([&](uint64_t k) { return cell(k) >= v; });
    }
    MatchingRows.Resize(MatchCount * sizeof(uint32_t));
}

// The member definitions live in this source file, so other files can link only against these five
// types, the same five that RowFilter chooses from.
template class DFEvalCPU::FilterHelper<int32_t>;
template class DFEvalCPU::FilterHelper<int64_t>;
template class DFEvalCPU::FilterHelper<float>;
template class DFEvalCPU::FilterHelper<double>;
template class DFEvalCPU::FilterHelper<std::string>;

bool DFEvalCPU::Filter(MiniFrad* source, int column, const std::string& term, MiniFrad* output)
{
    return RowFilter(source, column, term, output, true);
}

bool DFEvalCPU::Drop(MiniFrad* source, int column, const std::string& term, MiniFrad* output)
{
    return RowFilter(source, column, term, output, false);
}

// Returns false only when the value text cannot be read; Message is then set and output is left as
// it was. A missing table or a column out of range also leaves output alone, but returns true.
bool DFEvalCPU::RowFilter(MiniFrad* source, int column, const std::string& term, MiniFrad* output, bool keepMatches)
{
    Message.clear();
    if (!source || !source->Initialised || !output || column < 0 || column >= source->NbCols)
        return true;
    const int32_t base = source->BaseType(column);
    auto run = [&](auto cell) -> bool {
        using T = decltype(cell);
        FilterHelper<T> helper(source, column, term, output);
        // A value that is not one of the column's type would compare as
        // the null cell and silently select the empty cells instead.
        if (!helper.ValueRead) {
            Message = "Filter value '" + helper.ValueText + "' is not " +
                      (std::is_integral_v<T> ? "a whole number" : "a number") + " in range for column " +
                      source->ColNames[column];
            return false;
        }
        helper.ComputeFilter();
        const std::string name = output->Name;
        const std::string folder = output->Folder;
        // Name and folder are copied before this call so that the rebuilt table can carry them.
        // The source is read again afterwards, so output must be a different table.
        output->Clear();
        const auto* rows = reinterpret_cast<const uint32_t*>(helper.MatchingRows.data);
        if (keepMatches) {
            *output = source->GenerateFromRows<unsigned int>(rows, static_cast<int64_t>(helper.MatchCount), name,
                                                             folder);
            return true;
        }
        // The mask starts with every row kept and the matches are struck out: 5 rows with matches
        // 1 and 3 give true, false, true, false, true. The fill is needed because new bool[]
        // leaves its elements unset.
        std::unique_ptr<bool[]> keep(new bool[static_cast<size_t>(source->NbRows) + 1]);
        std::fill(keep.get(), keep.get() + source->NbRows, true);
        for (uint64_t i = 0; i < helper.MatchCount; ++i)
            keep[rows[i]] = false;
        *output = source->GenerateFromMask(keep.get(), name, folder);
        return true;
    };
    // The argument passed to run only carries the cell type. DATETIME columns have the BIG INT
    // base and so are compared as int64.
    switch (base) {
    case BaseInt: return run(int32_t{});
    case BaseBigInt: return run(int64_t{});
    case BaseFloat: return run(float{});
    case BaseBigFloat: return run(double{});
    case BaseText: return run(std::string{});
    default:
        // The DROP and NULL kinds hold no cells to compare.
        output->Clear();
        return true;
    }
}
