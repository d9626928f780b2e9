// The key order of a table's rows found by hashing instead of sorting rows:
// rows are gathered by the bytes of their key cells, only the distinct keys
// are sorted, and the rows are then placed key by key in table order. This is
// the fast way for the group-by and deduplication, where keys repeat.
#pragma once

#include "dataframe/columns/Collation.h"

#include <cstdint>
#include <vector>

namespace EvalCore {

// One key column: packed numeric cells of a storage kind (BaseInt, BaseBigInt,
// BaseFloat, BaseBigFloat; addresses need not be aligned), or texts (BaseText).
struct KeyColumn {
    int32_t Base = 0;
    const unsigned char* Cells = nullptr;
    TextCells Texts;
};

// Writes to index[0 .. rows - 1] the order successive stable sorts by the key
// columns give (keys[0] most significant; numbers by their radix keys, texts
// by the case-blind weights; rows of equal keys in table order). With
// divStarts, also the first position of every run of consecutive rows whose
// key cells are byte-identical, then rows; with divStarts and divisionOf,
// also the run of every row (divisionOf[row]). With firstsOnly and
// divStarts, the index may instead hold only the first row of each run, at
// the run's start, the other positions left as they were: all a caller that
// keeps one row per run reads. Uses up to threads threads. Returns false,
// the index and divStarts left as they were, when the keys take so many
// distinct values that sorting the rows is the faster way.
bool HashOrder(const std::vector<KeyColumn>& keys, uint64_t rows, unsigned threads, uint32_t* index,
               std::vector<uint32_t>* divStarts, uint32_t* divisionOf = nullptr, bool firstsOnly = false);

// One aggregate a grouping adds up per key as it meets the rows: the cells
// holding a value (Count; numbers of any storage kind, or texts), the sum of
// the non-null cells (Sum) or their mean (Mean; the null when none), numbers
// of any storage kind. Sums of BaseInt and BaseBigInt cells are int64 (a
// DATETIME's, Serial, are the double sum of its Excel serial days, as a
// mean of one is), of BaseFloat cells the exact sum rounded once
// (FloatSum.h), of BaseBigFloat cells and means the double sum of the cells
// in table order: the int64 result holds a double's bits for these.
struct KeyAggregate {
    enum class Kind { Count, Sum, Mean };
    Kind What = Kind::Count;
    int32_t Base = 0;
    bool Serial = false;
    const unsigned char* Cells = nullptr;
    TextCells Texts;
};

// The groups of a table's rows, one per distinct key in the order HashOrder
// gives its runs, with no memory per row: each row's key is looked up once
// and its cells added into its group's aggregates there and then. Double
// sums and means add each group's cells in table order, the rows' keys
// found on all threads and their cells added chunk after chunk by one
// thread at a time, so they equal those of one thread over the sorted rows
// bit for bit. Writes the first row (in table order) of every group
// and, by aggregate and group, the int64 result; a sum that leaves the int64
// range at some row in table order is the BIG INT null, and overflowed[a]
// counts such groups. Returns false, nothing written, when there are no
// rows, when the keys take so many distinct values that sorting is the
// faster way, or when some runs would not be one per distinct key (texts
// differing only in case).
bool HashGroups(const std::vector<KeyColumn>& keys, const std::vector<KeyAggregate>& aggregates, uint64_t rows,
                unsigned threads, std::vector<uint32_t>& firstRows, std::vector<std::vector<int64_t>>& results,
                std::vector<uint64_t>& overflowed);

} // namespace EvalCore
