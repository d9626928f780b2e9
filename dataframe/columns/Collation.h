// Text order of the dataframe table operations: the two byte-weight
// collation tables and a stable sort of row positions by the texts they
// address in a heap of bytes.
#pragma once

#include "core/system/ch_Tools.h"

#include <cstdint>
#include <cstring>

namespace EvalCore {

// The program's one pair of weight tables (the column store's), under the
// names the sorts use.
inline constexpr const unsigned char (&ascii_map_with_case)[256] = AppCore::Tools::ascii_map_with_case;
inline constexpr const unsigned char (&ascii_map_no_case)[256] = AppCore::Tools::ascii_map_no_case;

// Texts addressed by position i: heap[offsets[i] .. + lengths[i]). The two
// arrays are read byte-wise, so they may sit unaligned inside a table's
// cells. A text that does not lie inside the heap reads as the empty text.
struct TextCells {
    const unsigned char* Heap = nullptr;
    uint64_t HeapSize = 0;
    const unsigned char* Offsets = nullptr; // 8 bytes per position
    const unsigned char* Lengths = nullptr; // 2 bytes per position

    void Text(uint64_t i, const unsigned char*& bytes, uint16_t& length) const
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
};

// -1, 0 or 1: the first differing weight decides, then the shorter text
// comes first.
int CompareText(const unsigned char* weights, const unsigned char* a, uint16_t la, const unsigned char* b,
                uint16_t lb);

// Stable sort of index[0 .. n - 1] (a permutation of 0 .. n - 1, or set to
// it first when init) by ascending collation order of the texts, on up to
// threads threads.
void TextStableSort(const TextCells& texts, uint64_t n, uint32_t* index, bool init, const unsigned char* weights,
                    unsigned threads = 1);
// caseSensitive not 0 selects ascii_map_with_case, 0 ascii_map_no_case.
void TextStableSort(const unsigned char* heap, const uint64_t* offsets, const uint16_t* lengths, uint64_t n,
                    uint32_t* index, bool init, int caseSensitive);

} // namespace EvalCore
