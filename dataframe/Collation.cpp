// Stable text sort: row positions carry the first eight weights of their
// text packed into one number, so most comparisons never reach the heap.
#include "dataframe/Collation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace EvalCore {

void TextCells::Text(uint64_t i, const unsigned char*& bytes, uint16_t& length) const
{
    uint64_t offset;
    std::memcpy(&offset, Offsets + i * 8, 8);
    std::memcpy(&length, Lengths + i * 2, 2);
    if (length == 0 || !Heap || offset > HeapSize || length > HeapSize - offset) {
        bytes = Heap;
        length = 0;
        return;
    }
    bytes = Heap + offset;
}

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

void TextStableSort(const TextCells& texts, uint64_t n, uint32_t* index, bool init, const unsigned char* weights)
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
    std::stable_sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        const unsigned char *ba, *bb;
        uint16_t la, lb;
        texts.Text(a.Entry, ba, la);
        texts.Text(b.Entry, bb, lb);
        return CompareText(weights, ba, la, bb, lb) < 0;
    });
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
