// The CPU dataframe evaluator and the helpers its operations share: the sort
// helper (row order and runs of equal keys), the group-by helper (key cells
// and per-run aggregates) and the row filter.
#pragma once

#include "core/system/ch_Tools.h"
#include "dataframe/ops/DFEval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace EvalCore {
struct KeyColumn;
class RadixSort32;
class RadixSort64;
} // namespace EvalCore

class DFEvalCPU : public DFEval {
public:
    // A table's row order by key columns and its divisions: runs of
    // consecutive sorted rows whose cells are byte-identical in every valid
    // key column (texts: same length and bytes). The owner fills the index
    // with IndirectSort, then asks for the divisions.
    class SortHelper {
    public:
        MiniFrad* Frad = nullptr;   // not owned; may be null
        std::vector<int> KeyCols;   // most significant first; may hold invalid columns
        int NbKeyCols = 0;
        AppCore::CharBuffer IndexBuffer; // uint32 row per sorted position
        std::vector<uint32_t> DivStarts; // first position of each division, then the row count
        size_t NbDivs = 0;

        SortHelper(MiniFrad* table, const std::vector<int>& columns);
        // A helper whose divisions were found elsewhere: one index position
        // per division, holding its first row.
        SortHelper(MiniFrad* table, const std::vector<int>& columns, const std::vector<uint32_t>& firstRows);
        virtual ~SortHelper() = default;

        bool HasCol(int column) const;
        uint32_t* GetIndexBuffer();
        const uint32_t* GetIndexBuffer() const;
        uint64_t NbRows() const { return IndexBuffer.size / sizeof(uint32_t); }
        void ReverseIndexBuffer();
        void ComputeDivs();
        // Also returns the division of every row (uint32 per table row).
        AppCore::CharBuffer ComputeDivsMap();
        // The key cells of the division's first row as text, joined by separator.
        std::string GetDivName(int division, std::string separator) const;

    private:
        void Divide(uint32_t* map);
    };

    // Group-by results over the divisions of a sorted helper. Output pointers
    // address row 0 of an output column (cells need not be aligned); each
    // receives one cell per division. Aggregates skip null cells (and empty
    // texts); callers pass a valid column whose base type matches T.
    class GroupByHelper : public virtual SortHelper {
    public:
        // The division of every row (uint32 per table row), when the owner
        // has it: the aggregates then read the rows in table order, one
        // sequential pass, with the same result as division by division.
        AppCore::CharBuffer DivOfRow;

        GroupByHelper(MiniFrad* source, const std::vector<int>& keys);
        // Divisions found elsewhere, by their first rows: the key cells can
        // be written, the aggregates (which read every row) cannot.
        GroupByHelper(MiniFrad* source, const std::vector<int>& keys, const std::vector<uint32_t>& firstRows);

        // The key cell of each division, or null for a column out of range.
        template <class T> void GetCategoryNumber(int column, char* out, const T& null) const;
        // The key texts of all divisions, concatenated; division g's text lies
        // at heap position offsets[g] once the result is placed at base.
        std::string GetCategoryString(int column, uint64_t base, char* offsets, char* lengths) const;
        // Key cells of every key column into the output's listed columns (all
        // key columns in order when the list is empty).
        void WriteCategories(MiniFrad* output, std::vector<int> columns) const;
        // Non-null cells, int64.
        template <class T> void GetCount(int column, char* out) const;
        // Sums in accumulator type A. An int64 sum that overflows becomes the
        // BIG INT null; the result is the number of such divisions.
        template <class T, class A> uint64_t GetSum(int column, char* out) const;
        // Means as doubles (DATETIME: of Excel serial days); a division
        // without a non-null cell gets the BIG FLOAT null.
        template <class T> void GetAverage(int column, char* out) const;
    };

    // One column compared with a filter term ("<>7", ">=2.5", "=abc"...).
    template <class T> class FilterHelper {
    public:
        MiniFrad* Source = nullptr;
        MiniFrad* Output = nullptr; // kept for reference only
        int Column = -1;
        int BaseType = 0;
        T Value{};
        std::string Operator; // "=", "!=", "<", "<=", ">", ">="
        AppCore::CharBuffer MatchingRows; // uint32 rows, ascending
        uint64_t MatchCount = 0;
        // False when the value text is not empty and is not a value of the
        // column's type (Value is then the type's null).
        bool ValueRead = true;
        std::string ValueText;

        FilterHelper(MiniFrad* source, int column, const std::string& term, MiniFrad* output);
        void ComputeFilter();
    };

    void IndirectSort(MiniFrad* table, int column, uint32_t* index) override;
    void IndirectSort(MiniFrad* table, const std::vector<int>& columns, uint32_t* index) override;
    void GroupByCount(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) override;
    void GroupBySum(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) override;
    void GroupByAverage(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) override;
    void GroupByOps(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) override;
    void Dedup(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output) override;
    bool Drop(MiniFrad* source, int column, const std::string& term, MiniFrad* output) override;
    bool Filter(MiniFrad* source, int column, const std::string& term, MiniFrad* output) override;
    bool Pivot(MiniFrad* source, MiniFrad* output) override;
    void Sort(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output, bool ascending) override;

    // The stable case-blind text sort of a TEXT column (T = unsigned char);
    // direction is accepted for the interface, the order is ascending.
    template <class T> void ComputeSort(MiniFrad* table, int column, uint32_t* index, bool init, int direction);

private:
    enum class Aggregate { Count, Sum, Average, Ops };
    void GroupBy(MiniFrad* source, const std::vector<int>& columns, MiniFrad* output, Aggregate kind);
    // Fills the helper's index with the key order and, with divide, its
    // divisions (with divisionOf, also the division of every row): by
    // hashing the keys when they repeat enough, else by IndirectSort and
    // ComputeDivs, with the same result either way. With firstsOnly the
    // caller reads only each division's first row of the index.
    void OrderRows(SortHelper& helper, bool divide, AppCore::CharBuffer* divisionOf = nullptr, bool firstsOnly = false);
    // The table's key columns as the hash passes read them; false when some
    // key has no bytes to hash or the rows go to another device.
    bool HashKeys(MiniFrad* table, const std::vector<int>& keyCols, std::vector<EvalCore::KeyColumn>& keys);
    // Sorts by one numeric or text column; false when the column has no sort.
    bool SortColumn(MiniFrad* table, int column, uint32_t* index, bool init, EvalCore::RadixSort32& sort32,
                    EvalCore::RadixSort64& sort64);
    bool RowFilter(MiniFrad* source, int column, const std::string& term, MiniFrad* output, bool keepMatches);
};
