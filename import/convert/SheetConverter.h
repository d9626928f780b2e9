// The sheet converter: turns a diagnosed delimited text (a file or a buffer)
// into the four files of a stored dataframe (".cTile" cells, ".cMint" text
// heap, ".cSort" and ".cFilt" indexes) and describes the result in a data
// sheet configuration. Sections of the diagnostic's plan are written in
// parallel without locks, each into its own rows and its own ranges of the
// text heap, placed once every section's text is measured.
#pragma once

#include "core/system/FileEngine.h"
#include "core/system/ch_Tools.h"
#include "data/values/IO_Datetimes.h"
#include "import/csv/CsvClasses.h"
#include "import/csv/ImportFileView.h"
#include "import/csv/ImportRecords.h"
#include "import/csv/ImportStop.h"
#include "import/convert/SheetConverterFile.h"
#include "import/convert/SheetConverterSeams.h"
#include "media/MediaIngester.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Blocks {

class DataSConfig;

class SheetConverter {
public:
    SheetConverter();
    ~SheetConverter();
    SheetConverter(const SheetConverter&) = delete;
    SheetConverter& operator=(const SheetConverter&) = delete;

    void Clear();

    // 0: refused, nothing written; 1: ran on this thread, Callback has run;
    // 2: running as a pool job, Callback runs on a worker when it ends. A run
    // that fails after it started still calls Callback, with Failed() true.
    int MakeDataSheet(SheetImportData& importData, const uint64_t* lineStarts, int newlineType,
                      SheetThreadPlan* plan, unsigned char delimiter, unsigned char quote);
    // The same on a caller's buffer, used when FilePath is no regular file.
    int MakeDataSheet(SheetImportData& importData, const uint64_t* lineStarts, int newlineType,
                      SheetThreadPlan* plan, unsigned char delimiter, unsigned char quote, const unsigned char* data,
                      uint64_t size);

    void SetDataframeInfo(uint64_t nbCols, uint64_t nbRows, std::vector<std::string> names,
                          std::vector<int32_t> types, std::vector<int32_t> sizes, std::string dfName);
    void RunSingleThread();
    void RunMultiThread();
    void FinishRun();
    // Writes the converted columns (DROP left out), their formats and the row
    // count into config. False, leaving config untouched, unless the last run
    // completed.
    bool WriteConfig(DataSConfig& config);

    // Whether an output file of size bytes goes past the page cache; one
    // that does not counts towards the cache the run's files take.
    bool WritesDirect(uint64_t size);
    // The rule WritesDirect follows, for a file of size bytes, written by
    // several sections or by one, with DirectFrom and LargeFrom as below
    // (largeFrom given), the memory free (UINT64_MAX: not known) and the
    // bytes the run's files written through the cache so far take (cached,
    // which a file written through it adds its size to). A file of fewer
    // than largeFrom bytes goes through the cache; a larger one while the
    // run's files, it among them, fit in three quarters of the free memory.
    static bool PastTheCache(uint64_t size, bool sections, uint64_t directFrom, uint64_t largeFrom,
                             uint64_t freeMemory, uint64_t& cached);
    // File creation; false (with the printed line and LastError) on failure.
    bool CreateDataframeFiles();
    bool CreateMintFile(uint64_t size, int outputFlag);

    void PreScanSetup();
    void PreScan(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine, uint64_t skipBefore, int section);
    bool PreScanFollowup();
    // Writes the section's cells. While text is held, the section's text
    // stays in memory and its cells' heap positions are left out: once every
    // section is measured, PlaceSection writes the text at its place in the
    // heap and the positions from the cells' lengths.
    void WriteDataframeFile(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine, uint64_t skipBefore,
                            int section);
    void PlaceSection(int section);

    // Measures every section's text in a pass over the input of its own
    // before writing, as conversions with media columns always do, and those
    // whose text could take more memory than HoldLimit. Otherwise the input
    // is read once: with the diagnostic's text bytes in the plan, sections
    // write their text straight into the heap ranges those give (and the
    // run starts again the other way should a range not come out exactly
    // full); without them they write their cells and hold their text, which
    // takes its place in the heap when all are done. All write the same
    // bytes.
    bool MeasureFirst = false;
    // The most text the sections may hold; 0: a quarter of the machine's
    // memory.
    uint64_t HoldLimit = 0;
    // Output files of at least this many bytes, written by several sections,
    // go past the page cache (see ConvertedFile); 0: the converter's own
    // size.
    uint64_t DirectFrom = 0;
    // Files of at least this many bytes go through the cache only while the
    // run's files fit in three quarters of the free memory; 0: 1 GB.
    uint64_t LargeFrom = 0;
    // The free memory that rule counts; 0: the machine's, as it is when
    // each file is made.
    uint64_t FreeBytes = 0;
    // The owner's ask that a run end (none: it runs to its end): its
    // passes end at their next check, the run fails with kStopped and
    // leaves no file.
    const std::atomic<bool>* Stop = nullptr;
    static const char* const kStopped;
    // Whether the last run held its text rather than measuring it first.
    bool HeldLastRun() const { return m_heldLastRun; }
    // Whether the last run wrote its text in place from the plan's text
    // bytes, every section filling its ranges exactly.
    bool PlacedByPlanLastRun() const { return m_placedByPlanLastRun; }

    // A date-time field in the fixed-width layout most files use ("yyyy-mm-dd"
    // and "HH:mm" or "HH:mm:ss" with the pattern's separators), read without
    // the general parser. True, with value set, only where the general parser
    // reads the whole field to the same value; false leaves the field to it.
    static bool ReadFixedDatetime(const unsigned char* text, uint64_t length, const IO_Datetimes::DateTimeSpec& spec,
                                  IO_Datetimes::DateTime& value);
    // The same reading straight to nanoseconds since 1970, the value
    // DateTime::ToDatetime64_ns gives; spec must be a pattern
    // FixedDatetimeLayout accepts (it is not checked again per field).
    static bool ReadFixedDatetimeNs(const unsigned char* text, uint64_t length,
                                    const IO_Datetimes::DateTimeSpec& spec, int64_t& ns);
    // Whether a column's pattern is one ReadFixedDatetime can read at all.
    static bool FixedDatetimeLayout(const IO_Datetimes::DateTimeSpec& spec);

    // The last run's outcome: not yet completed, or failed with the reason.
    bool Completed() const { return m_completed; }
    bool Failed() const { return !LastError.empty(); }
    std::string LastError;
    // The message naming the media files of the last run that gave no
    // thumbnail; empty when every one did or the table has no media column.
    std::string MediaNotice() const { return m_mediaColumns.empty() ? std::string() : m_mediaIngester.Skips().Message(); }
    // The final paths of the dataframe files (".cTile", ".cMint", ".cSort", ".cFilt").
    std::string FilePath(const char* extension) const;

    AppCore::FileEngine m_inFile{false};
    // The file's bytes when imports map files (m_inFile otherwise).
    ImportFileView m_inView;
    const unsigned char* m_inData = nullptr;
    uint64_t m_inSize = 0;
    uint64_t m_cachedBytes = 0; // of the run's output files written through the page cache
    bool m_tileDirect = false;  // whether the cell file goes past the page cache
    std::filesystem::path m_outFolder;
    ConvertedFile m_tileFile;
    ConvertedFile m_mintFile;
    ConvertedFile m_sortFile;
    ConvertedFile m_filtFile;
    std::string m_dfName;
    uint64_t m_nbCols = 0;
    uint64_t m_nbRowsIn = 0;
    uint64_t m_nbRows = 0;
    int32_t m_newlineType = 0;
    uint64_t m_rowSize = 0;
    std::vector<std::string> m_colNames;
    std::vector<int32_t> m_colTypes;
    std::vector<int32_t> m_colSizes;
    std::vector<int32_t> m_colOffsets;
    std::vector<IO_Datetimes::DateTimeSpec> m_colDateSpecs;
    int32_t m_nbThreads = 1;
    SheetThreadPlan* m_threadPlan = nullptr;
    std::vector<uint64_t> m_skipBefore;
    // Per piece of the plan, while the cells are written in pieces: the rows
    // left out before it.
    std::vector<uint64_t> m_pieceSkipBefore;
    uint64_t m_nbSkipRows = 0;
    std::vector<std::vector<uint64_t>> m_textBytes; // [section][column]
    // Where each section's text of each column begins in the heap: the
    // columns one after the other, in each the sections in order. Laid out
    // from m_textBytes once its counts are final (LayHeapStarts).
    std::vector<std::vector<uint64_t>> m_heapStarts; // [section][column]
    // A section's text of one column while it waits for its heap position.
    struct HeldText {
        struct Free {
            void operator()(char* bytes) const;
        };
        std::unique_ptr<char, Free> bytes;
        uint64_t size = 0;
        uint64_t capacity = 0;
        // Room for used + more bytes, keeping the first used.
        char* Reserve(uint64_t used, uint64_t more);
    };
    bool m_holdText = false;
    bool m_heldLastRun = false;
    bool m_placedByPlanLastRun = false;
    // Per section: whether its text filled the heap ranges reserved for it
    // exactly, neither cut short by the range nor leaving part of it empty.
    std::vector<char> m_textFilled;
    std::vector<std::vector<HeldText>> m_heldText; // [section][column]
    // The first and one past the last row each section wrote.
    std::vector<std::pair<uint64_t, uint64_t>> m_sectionRows;
    std::future<void> m_runFuture;
    const uint64_t* m_lineStarts = nullptr;
    unsigned char m_delimiter = ',';
    unsigned char m_quote = '"';
    unsigned char m_groupSeparator = 0;
    AppCore::CharBuffer m_mediaStarts;
    AppCore::CharBuffer m_mediaLengths;
    std::vector<MediaInfoData> m_mediaColumns;
    MediaIngester m_mediaIngester;
    SheetImportData* m_importData = nullptr;
    std::function<void()> Callback = [] {};
    std::chrono::system_clock::time_point m_startTime = std::chrono::system_clock::now();

private:
    // The passes over the sections, on the pool or on this thread.
    void RunPasses(const std::string& id);
    // Whether the row-start table rises and stays within the content.
    bool RowStartsFit() const;
    // Whether the most text the cells can take fits in the hold limit.
    bool TextFitsHold() const;
    // Takes the plan's text bytes as the heap layout when it has them for
    // every section and column and they fit the sections' bytes.
    bool TakePlanTextBytes();
    // Then takes the plan's pieces as the sections of the writing, one text
    // range a piece, when they cover the sections' rows in order, laid out
    // as sections are, and their text adds up to each section's.
    bool TakePlanPieces();
    // Calls field(row, column, begin, end) for every field of the kept lines
    // of the section and missing(row, column) for the columns a short row
    // lacks; rows follow the reader's row-start table. The file's last
    // read (lastRead) lets the system's cache go of the pages it has read.
    template <class Field, class Missing>
    void WalkSection(uint64_t startByte, uint64_t nbBytes, uint64_t firstLine, uint64_t skipBefore, Field field,
                     Missing missing, bool lastRead = false) const;
    // Heap position of the section's text of a column.
    uint64_t HeapStart(int section, uint64_t column) const;
    // Lays out m_heapStarts from m_textBytes: in one pass, so a table of
    // many columns is not summed again for each of them.
    void LayHeapStarts();
    int Refuse(const std::string& line);
    void Fail(const std::string& message);
    void RemoveFiles();
    std::string PartialPath(const char* extension) const;
    double Elapsed() const;

    // What a section's writing gathers its rows and texts in: taken by each
    // section for its run and given back, so a run makes them once for as
    // many sections as write at once (fresh pages cost a fault each, dearly
    // so on virtual machines), and they go when the run ends rather than
    // staying with every thread that ever converted.
    struct ConvertScratch {
        std::vector<char> chunk;
        std::vector<std::vector<char>> texts;
    };
    class ScratchLease;
    std::mutex m_scratchLock;
    std::vector<std::unique_ptr<ConvertScratch>> m_spareScratch;

    CsvText::ClassTable m_classes = CsvText::bm_table;
    bool m_completed = false;
    // The plan of a run started without one: a single section.
    SheetThreadPlan m_ownPlan;
};

} // namespace Blocks
