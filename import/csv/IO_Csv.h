// The delimited text reader: detects how a file or a text in memory is split
// (newline form, delimiter, quote byte), indexes its row starts (a preview
// first, then the rest on the worker pool) and cuts rows into cells on demand.
// The content is viewed read-only and never copied.
#pragma once

#include "core/system/FileEngine.h"
#include "import/csv/CsvClasses.h"
#include "import/csv/ImportFileView.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace CsvText {
struct ScanInput;
}

class IO_Csv {
public:
    // One section's scan, kept for both quote states the section may start in.
    struct ThreadSectionResult {
        bool quoteParity = false;
        std::vector<uint64_t> startsIfQuoted;
        std::vector<uint64_t> startsIfUnquoted;
        uint64_t maxFieldsIfQuoted = 0;
        uint64_t maxFieldsIfUnquoted = 0;
        // The rows cut by the section's ends, so the merge counts their fields
        // whole: delimiters before the first row end and after the last one
        // (all of them when the section holds no row end).
        bool rowEndIfQuoted = false;
        bool rowEndIfUnquoted = false;
        uint64_t headDelimsIfQuoted = 0;
        uint64_t headDelimsIfUnquoted = 0;
        uint64_t tailDelimsIfQuoted = 0;
        uint64_t tailDelimsIfUnquoted = 0;
        // Line breaks outside quotes of another form than the text's, which
        // end no row, and the offset of the first.
        uint64_t strayBreaksIfQuoted = 0;
        uint64_t strayBreaksIfUnquoted = 0;
        uint64_t firstStrayIfQuoted = 0;
        uint64_t firstStrayIfUnquoted = 0;
    };
    using Tile = std::vector<std::vector<std::string>>;

    IO_Csv();
    ~IO_Csv();
    IO_Csv(const IO_Csv&) = delete;
    IO_Csv& operator=(const IO_Csv&) = delete;

    // Opens the file (or, with an empty path, uses the content set before),
    // detects the format and indexes the preview (everything when small).
    bool Load1_Preview(std::string path);
    // The caller's text, which must outlive the reader's use of it.
    bool Load1_Preview(const char* data, unsigned long size);
    // Indexes the rest after a preview that left m_fullyLoaded false; runs on
    // a worker and uses the pool for its sections. An index that would not
    // fit in the free memory is not made: m_fullyLoaded stays false and
    // Message() says why. So too when m_stop asks it to end: the preview's
    // rows stay and Message() is kLoadStopped.
    void Load2_Full();
    static const char* const kLoadStopped;
    void Clear();
    void UseDelimiter(char delimiter);

    void GetNewlineAndDelimType(const unsigned char* data, unsigned long window, unsigned long lines,
                                unsigned long size);
    void GetNewlineType(const unsigned char* data, unsigned long window, unsigned long lines);
    void GetColumnCount();
    void GetLoadPlan();
    void LoadPreviewRows();
    void SingleThreadLoad();
    static void GetSystemDetails();

    void RunThreads();
    ThreadSectionResult RunThreadSection(int section, char newlineByte, int width);
    void GetEndCondition();

    // Rows are numbered from 0 and must be below m_nbRows.
    std::vector<std::string> GetRow(unsigned long row, bool displayNewlines);
    void FillTile(unsigned long firstRow, int count, Tile* tile, std::pair<int64_t, int64_t>* range,
                  bool displayNewlines);
    std::string GetRawRow(unsigned long row);
    std::pair<uint64_t, uint64_t> GetRange(unsigned long firstRow, unsigned long lastRow, bool withoutNewline);
    uint64_t GetLineStart(unsigned long offset, int newlineType);

    // Whether the last indexed row is the empty one after a final line break:
    // it is counted in m_nbRows, but a file written the usual way holds no
    // such row, so it is not shown.
    bool EndsWithEmptyRow() const
    {
        return m_nbRows > 1 && m_nbRows == m_lineStarts.size() && m_lineStarts.back() == m_inSize;
    }

    // A user-facing line about the last load: why it failed, or that the last
    // quote never closes. Empty when there is nothing to say.
    const std::string& Message() const { return m_message; }
    // What the reader says of line ends outside quotes that are not of the
    // text's one form (a lone CR in a file of CR LF or LF lines, as old Mac
    // files end theirs): they end no row, so the lines they part are read as
    // one. Empty when the indexed rows hold none.
    std::string StrayBreaksNotice() const;
    // Such line ends in the indexed rows, and the offset of the first.
    uint64_t StrayBreaks() const { return m_strayBreaks; }
    uint64_t FirstStrayBreak() const { return m_firstStray; }

    // The cells a row is cut into: every column, or the first m_columnLimit
    // of them when that is set (not 0).
    uint64_t KeptColumns() const
    {
        return m_columnLimit != 0 && m_columnLimit < m_nbColumns ? m_columnLimit : m_nbColumns;
    }

    bool m_previewPending = true;
    bool m_fullyLoaded = false;
    uint64_t m_nbColumns = 0;
    // The most cells GetRow and FillTile cut a row into (0: no limit); fields
    // past it are not read. The owner's setting: Clear keeps it.
    uint64_t m_columnLimit = 0;
    uint64_t m_nbRows = 0;
    AppCore::FileEngine m_file{false};
    // The file's bytes when imports map files (m_file otherwise).
    Blocks::ImportFileView m_view;
    const unsigned char* m_content = nullptr;
    bool m_contentMapped = false; // m_content is m_view's read-only mapping
    uint64_t m_inSize = 0;
    int m_nbThreads = 1;
    std::clock_t m_clockStart = 0;
    double m_elapsed = 0;
    std::vector<uint64_t> m_sectionBounds;
    int m_newlineType = 0;
    uint64_t m_avgLineLength = 0;
    uint64_t m_detectBytes = 1048576;
    uint64_t m_detectLines = 20;
    uint64_t m_previewLines = 350;
    uint64_t m_quickViewChars = 0;
    bool m_inQuotes = false;
    std::vector<uint64_t> m_lineStarts;
    bool m_autoDelimiter = true;
    unsigned char m_delimiter = ',';
    unsigned char m_quote = '"';
    std::string m_newlineText;
    uint64_t m_strayBreaks = 0;
    uint64_t m_firstStray = 0;

    // Sections of the full load; 0 takes the hardware threads minus 2.
    int m_sectionCount = 0;
    // Threads the full load may take; 0: the usable processors. On one, the
    // sections are indexed in turn, each where the one before ended.
    int m_indexThreads = 0;
    // Content of at most this many bytes is indexed in one step.
    uint64_t m_smallContent = 9999;
    // The bytes the preview indexes at most, whatever its lines' length, and
    // the row that crosses them.
    static constexpr uint64_t kPreviewMostBytes = uint64_t{4} << 20;
    // The owner's ask that a full load end (none: it runs to its end);
    // Clear keeps it.
    const std::atomic<bool>* m_stop = nullptr;

private:
    // The scan's view of the content, the ask to stop included.
    CsvText::ScanInput ScanOf() const;
    void DetectFormat();
    void SetNewlineText();
    void ChooseQuote();
    void ScanWhole(uint64_t end);
    void FinishQuoteCheck();
    // The full load's sections on one thread, in turn; false, with nothing
    // changed, when the memory their rows may take is refused.
    bool ScanSectionsInTurn(const CsvText::ScanInput& in);
    // Grows the table to places.back() rows. Its fresh pages are mapped by
    // the sections that fill them, section k's at [places[k], places[k+1]),
    // in parallel: on one thread the mapping alone would keep the others
    // idle for longer than the scan.
    void GrowTable(const std::vector<uint64_t>& places);
    // The full load's sections side by side, each read once into a slot of
    // the table the preview's row length gives it; false, with nothing
    // changed, when the slots may not fit in the memory free or a section
    // has more rows than its slot holds.
    bool ScanSectionsOnce(const CsvText::ScanInput& in);
    // The sections' results merged into the column count and quote state.
    void MergeSections(const std::vector<ThreadSectionResult>& results);
    // Indexes the content again in one pass, after it changed between passes.
    void IndexChangedContent();

    CsvText::ClassTable m_classes = CsvText::bm_table;
    // The quote state each section of the full load starts in.
    std::vector<CsvText::QuoteStart> m_sectionStarts;
    std::string m_path;
    std::string m_message;
    // Delimiters of the row still open where the indexed part ends.
    uint64_t m_openRowDelims = 0;
};
