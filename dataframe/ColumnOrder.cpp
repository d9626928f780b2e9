// Ordering the visible rows by one column's values: the sort, the
// deduplication and the distinct-value list all rest on it. Records of an
// order-preserving key and the view position make every record distinct, so
// the parallel sort gives the same stable result however it splits the work.
#include "dataframe/ColumnCells.h"

#include "dataframe/ParallelWork.h"

#include <atomic>
#include <new>

namespace ColumnCells {

namespace {

constexpr uint64_t kPiece = 1 << 16;

// A 32-bit key and its entry pack into one number; a 64-bit key needs a pair.
inline uint64_t MakeRecord(uint32_t key, uint32_t entry) { return PackRecord(key, entry); }
inline WideRecord MakeRecord(uint64_t key, uint32_t entry) { return WideRecord{key, entry}; }
inline uint64_t RecordKey(uint64_t record) { return record >> 32; }
inline uint64_t RecordKey(const WideRecord& record) { return record.Key; }
inline uint32_t RecordEntry(uint64_t record) { return static_cast<uint32_t>(record); }
inline uint32_t RecordEntry(const WideRecord& record) { return record.Entry; }

template <class T>
void Numbers(const Column& column, const VisibleRows& rows, bool uniqueOnly, std::vector<uint32_t>& out)
{
    using Record = decltype(MakeRecord(KeyOf(T{}), 0u));
    std::vector<Record> records(rows.Count);
    ColumnWork::ParallelRanges(rows.Count, kPiece, [&](uint64_t begin, uint64_t end) {
        for (uint64_t i = begin; i < end; ++i)
            records[i] = MakeRecord(KeyOf(column.Value<T>(rows.RowAt(i))), static_cast<uint32_t>(i));
    });
    // Records start in entry order, so a stable sort by key alone keeps
    // equal values in view order.
    ColumnWork::RadixSort(records, sizeof(decltype(KeyOf(T{}))), [](const Record& r) { return RecordKey(r); });
    if (!uniqueOnly) {
        out.resize(records.size());
        ColumnWork::ParallelRanges(records.size(), kPiece, [&](uint64_t begin, uint64_t end) {
            for (uint64_t k = begin; k < end; ++k)
                out[k] = RecordEntry(records[k]);
        });
        return;
    }
    out.clear();
    for (uint64_t k = 0; k < records.size(); ++k) {
        const uint64_t key = RecordKey(records[k]);
        if (k > 0 && key == RecordKey(records[k - 1]) && !(KeyZeroIsNaN<T> && key == 0))
            continue;
        out.push_back(RecordEntry(records[k]));
    }
}

bool Texts(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
           std::vector<uint32_t>& out)
{
    std::vector<TextRecord> records(rows.Count);
    std::atomic<bool> broken{false};
    ColumnWork::ParallelRanges(rows.Count, kPiece, [&](uint64_t begin, uint64_t end) {
        for (uint64_t i = begin; i < end; ++i) {
            const unsigned char* bytes = nullptr;
            uint16_t length = 0;
            if (!column.Text(rows.RowAt(i), bytes, length)) {
                broken = true;
                return;
            }
            records[i] = TextRecord{TextPrefix(weights, bytes, length), bytes, static_cast<uint32_t>(i), length};
        }
    });
    if (broken)
        return false;
    const TextLess less{weights};
    ColumnWork::ParallelSort(records, less);
    out.clear();
    for (uint64_t k = 0; k < records.size(); ++k) {
        if (uniqueOnly && k > 0 && less.Same(records[k], records[k - 1]))
            continue;
        out.push_back(records[k].Entry);
    }
    return true;
}

} // namespace

bool OrderPositions(const Column& column, const VisibleRows& rows, const unsigned char* weights, bool uniqueOnly,
                    std::vector<uint32_t>& out, std::string& error)
{
    out.clear();
    try {
        switch (column.Base) {
        case BaseInt: Numbers<int32_t>(column, rows, uniqueOnly, out); return true;
        case BaseFloat: Numbers<float>(column, rows, uniqueOnly, out); return true;
        case BaseBigInt: Numbers<int64_t>(column, rows, uniqueOnly, out); return true;
        case BaseBigFloat: Numbers<double>(column, rows, uniqueOnly, out); return true;
        case BaseText:
            if (Texts(column, rows, weights, uniqueOnly, out))
                return true;
            error = "a text of the column lies outside the text file";
            return false;
        default: return true;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
        out.clear();
        return false;
    }
}

} // namespace ColumnCells
