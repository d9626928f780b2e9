// Shared pieces of the import tests: a plain byte-by-byte row index to check
// the reader against, a generator of mixed delimited text, and the set-up of
// an import record the way the import pane fills it.
#pragma once

#include "data/values/IO_Tools.h"
#include "import/csv/CsvClasses.h"
#include "import/csv/IO_Csv.h"
#include "import/csv/ImportRecords.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace csvtest {

struct Index {
    std::vector<uint64_t> starts;
    uint64_t columns = 0;
    bool endsInQuotes = false;
};

// One plain pass: quote bytes toggle the state, row ends outside quotes
// start rows, every row counts delimiters + 1 fields.
inline Index ReferenceIndex(const std::string& text, unsigned char delimiter, unsigned char quote, int form)
{
    Index out;
    out.starts.push_back(0);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    bool inQuotes = false;
    uint64_t delims = 0;
    for (uint64_t p = 0; p < text.size(); ++p) {
        const unsigned char c = data[p];
        if (quote && c == quote) {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == delimiter) {
                ++delims;
            } else if (CsvText::IsRowEnd(data, p, text.size(), form)) {
                out.columns = std::max(out.columns, delims + 1);
                delims = 0;
                p += static_cast<uint64_t>(CsvText::NewlineWidth(form)) - 1;
                out.starts.push_back(p + 1);
            }
        }
    }
    out.columns = std::max(out.columns, delims + 1);
    out.endsInQuotes = inQuotes;
    return out;
}

// Rows of INT, FLOAT, quoted TEXT (with doubled quotes, delimiters and line
// breaks inside) and dates, about `bytes` long, with a header row.
inline std::string MixedCsv(uint64_t bytes, const std::string& newline = "\n", uint32_t seed = 7)
{
    std::mt19937 rng(seed);
    std::string out = "id,price,label,when" + newline;
    uint64_t row = 0;
    while (out.size() < bytes) {
        out += std::to_string(row++);
        out += ',';
        out += std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100);
        out += ',';
        switch (rng() % 5) {
        case 0: out += "plain" + std::to_string(rng() % 1000); break;
        case 1: out += "\"with, comma\""; break;
        case 2: out += "\"say \"\"hi\"\"\""; break;
        case 3: out += "\"two" + newline + "lines\""; break;
        default: out += "\"a\nb\rc\""; break;
        }
        out += ',';
        out += "2021-0" + std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 10) + " 12:3" +
               std::to_string(rng() % 10) + ":00";
        out += newline;
    }
    return out;
}

// The import record after a load, as the pane fills it: letter names (or the
// header row's cells), unset types, zero sizes and flags, optional header.
inline void FillRecord(Blocks::SheetImportData& record, IO_Csv& csv, bool header)
{
    record.NbCols = csv.m_nbColumns;
    record.NbRows = csv.m_nbRows;
    record.ColNames.clear();
    if (header) {
        record.ColNames = csv.GetRow(0, false);
        record.ColNames.resize(record.NbCols);
    } else {
        for (uint64_t c = 0; c < record.NbCols; ++c)
            record.ColNames.push_back(IO_Tools::GetA1ColumnName(static_cast<int64_t>(c) + 1));
    }
    record.ColTypes.assign(record.NbCols, -1);
    record.ColSizes.assign(record.NbCols, 0);
    record.RowFlags.Resize(record.NbRows);
    std::fill(record.RowFlags.data, record.RowFlags.data + record.RowFlags.size, 0);
    record.HeaderRow = header ? 0 : -1;
    if (header && record.NbRows > 0)
        record.RowFlags.data[0] = Blocks::RowHeader;
}

} // namespace csvtest
