// CSV export of a stored dataframe: a header line of column names, then one
// line per visible row in the order the data sheet shows them (sort and
// filter applied) and with the sheet's column order. Text cells are quoted
// with inner quotes doubled, so the file reads back to the same cells. Large
// tables are formatted in parallel slices and written a few megabytes at a
// time, so the export holds little more than that whatever the table's size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IO_Frad;

class IO_Export {
public:
    // Tables of at most this many visible rows are formatted on the calling
    // thread; larger ones on at most one lane per this many rows.
    static constexpr uint64_t PartRows = 1000;
    // The text formatted between two writes aims at this size: slices hold
    // whole rows, at least one each.
    uint64_t PieceBytes = uint64_t{4} << 20;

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

    // Appends the lines of output positions begin to end - 1 to out.
    void AppendRows(IO_Frad& frad, unsigned long begin, unsigned long end, std::string& out);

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
    // Lanes of the last export, the slices formatted at once (1 when
    // formatted on the calling thread).
    uint32_t m_nbParts = 0;
    // The most formatted text the last export held at one time, in bytes.
    uint64_t m_peakHeld = 0;
    std::string LastError;
};
