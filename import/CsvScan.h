// The row scan of the delimited text reader: finds quotes, delimiters and
// line breaks 64 bytes at a time and keeps row starts and field counts for
// both quote states a section may start in.
#pragma once

#include "import/IO_Csv.h"

#include <cstdint>

namespace CsvText {

struct ScanInput {
    const uint8_t* content = nullptr;
    uint64_t size = 0;      // of the whole content; a CR LF may straddle a section end
    uint8_t quote = 0;      // 0: no quoting
    uint8_t delimiter = ',';
    int form = FormLF;
};

// Scans content[begin, end). A row ends at the last byte of its line break;
// the row after it starts one byte later.
IO_Csv::ThreadSectionResult ScanSection(const ScanInput& in, uint64_t begin, uint64_t end);

// The offset just past the first line break at or after from (quoting
// ignored), 0 when there is none.
uint64_t NextRowStart(const ScanInput& in, uint64_t from);

} // namespace CsvText
