// Stable text sort: row positions carry the first eight weights of their
// text packed into one number, so most comparisons never reach the heap;
// pieces sort on threads of their own and merge pairwise.
#include "dataframe/columns/Collation.h"

#include "dataframe/columns/ParallelWork.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace EvalCore {

int CompareText(const unsigned char* weights, const unsigned char* a, uint16_t la, const unsigned char* b,
                uint16_t lb)
{
    const unsigned n = std::min(la, lb);
    for (unsigned k = 0; k < n; ++k)
        if (weights[a[k]] != weights[b[k]])
            return weights[a[k]] < weights[b[k]] ? -1 : 1;
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

namespace {

struct Record {
    uint64_t Prefix; // the first eight weights, high byte first, zero-padded
    uint32_t Entry;
};

} // namespace

void TextStableSort(const TextCells& texts, uint64_t n, uint32_t* index, bool init, const unsigned char* weights,
                    unsigned threads)
{
    if (n == 0)
        return;
    if (init)
        for (uint64_t i = 0; i < n; ++i)
            index[i] = static_cast<uint32_t>(i);
    std::vector<Record> records(n);
    for (uint64_t i = 0; i < n; ++i) {
        const unsigned char* bytes;
        uint16_t length;
        texts.Text(index[i], bytes, length);
        uint64_t prefix = 0;
        for (unsigned k = 0; k < 8; ++k)
            prefix = (prefix << 8) | (k < length ? weights[bytes[k]] : 0);
        records[i] = {prefix, index[i]};
    }
    // Equal prefixes still differ by a padding zero against a weight-0 byte,
    // or by bytes past the eighth: the whole texts decide then.
    auto less = [&](const Record& a, const Record& b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        const unsigned char *ba, *bb;
        uint16_t la, lb;
        texts.Text(a.Entry, ba, la);
        texts.Text(b.Entry, bb, lb);
        return CompareText(weights, ba, la, bb, lb) < 0;
    };
    // Consecutive pieces sorted at once, then merged pairwise; a merge takes
    // the left piece's record first on a tie, so the whole stays stable.
    const uint64_t pieces = n < (uint64_t(1) << 16) ? 1 : std::clamp<uint64_t>(threads, 1, 64);
    std::vector<uint64_t> bounds(pieces + 1);
    for (uint64_t p = 0; p <= pieces; ++p)
        bounds[p] = n * p / pieces;
    ColumnWork::RunParts(pieces, [&](size_t p) {
        std::stable_sort(records.begin() + static_cast<int64_t>(bounds[p]),
                         records.begin() + static_cast<int64_t>(bounds[p + 1]), less);
    });
    if (pieces > 1) {
        std::vector<Record> merged(n);
        for (uint64_t width = 1; width < pieces; width *= 2) {
            const uint64_t pairs = (pieces + 2 * width - 1) / (2 * width);
            ColumnWork::RunParts(pairs, [&](size_t pair) {
                const uint64_t first = pair * 2 * width;
                const uint64_t begin = bounds[first];
                const uint64_t middle = bounds[std::min(pieces, first + width)];
                const uint64_t end = bounds[std::min(pieces, first + 2 * width)];
                std::merge(records.begin() + static_cast<int64_t>(begin), records.begin() + static_cast<int64_t>(middle),
                           records.begin() + static_cast<int64_t>(middle), records.begin() + static_cast<int64_t>(end),
                           merged.begin() + static_cast<int64_t>(begin), less);
            });
            records.swap(merged);
        }
    }
    for (uint64_t i = 0; i < n; ++i)
        index[i] = records[i].Entry;
}

void TextStableSort(const unsigned char* heap, const uint64_t* offsets, const uint16_t* lengths, uint64_t n,
                    uint32_t* index, bool init, int caseSensitive)
{
    TextCells texts;
    texts.Heap = heap;
    texts.HeapSize = std::numeric_limits<uint64_t>::max();
    texts.Offsets = reinterpret_cast<const unsigned char*>(offsets);
    texts.Lengths = reinterpret_cast<const unsigned char*>(lengths);
    TextStableSort(texts, n, index, init, caseSensitive ? ascii_map_with_case : ascii_map_no_case);
}

} // namespace EvalCore
