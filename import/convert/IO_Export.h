// CSV export of a stored dataframe: a header line of column names, then one
// line per visible row in the order the data sheet shows them (sort and
// filter applied) and with the sheet's column order. Text cells are quoted
// with inner quotes doubled, so the file reads back to the same cells. Large
// tables are formatted and copied into the file in parallel parts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IO_Frad;

class IO_Export {
public:
    // Tables of at most this many visible rows are formatted on the calling
    // thread; larger ones in parts of at least this many rows.
    static constexpr uint64_t PartRows = 1000;

    // The data sheet's export job: exports the sheet's reader in its column
    // order and reports the outcome on the main thread. Does nothing for a
    // name without a configured data sheet.
    static void ExportDfToCsv(std::string sheetName, std::string path);

    // Writes the frame's visible rows to path (an empty column list writes
    // every column in stored order). False, with the reason in LastError and
    // the previous file at path left as it was, when nothing was written.
    bool ExportFrad(IO_Frad& frad, std::string path, std::vector<int> columns);
    // The lines of output positions begin to end - 1.
    std::string WriteToString(IO_Frad& frad, unsigned long begin, unsigned long end);

    // Appends a cell or name between double quotes with its quotes doubled.
    static void AppendQuoted(std::string& out, const std::string& text);

    const uint32_t* m_filtRows = nullptr;
    const uint32_t* m_sortRows = nullptr;
    uint64_t m_nbRows = 0;
    uint64_t m_nbCols = 0;
    std::function<unsigned int(unsigned long)> GetRow = [](unsigned long row) {
        return static_cast<unsigned int>(row);
    };
    std::vector<int> m_cols;
    std::vector<bool> m_textCols;
    // Parts of the last export (1 when formatted on the calling thread).
    uint32_t m_nbParts = 0;
    std::string LastError;
};
