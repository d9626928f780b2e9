// The import diagnostic: one pass over delimited text that classifies every
// cell, chooses each column's type, date-time pattern and cell size, and flags
// rows with too few or too many fields or a value that does not fit its
// column. Runs on the calling thread or in sections on the worker pool.
#pragma once

#include "core/system/FileEngine.h"
#include "data/values/IO_Datetimes.h"
#include "import/csv/CsvClasses.h"
#include "import/csv/ImportFileView.h"
#include "import/csv/ImportRecords.h"
#include "import/csv/ImportStop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Blocks {

// Of one column, how many of its numbers a storage kind would not keep
// as read, and the first row of one.
struct NumberLosses {
    enum Kind { Int, BigInt, Double, Float, KindCount };
    uint64_t Count[KindCount] = {};
    uint64_t FirstRow[KindCount] = {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX};

    void Note(uint8_t kinds, uint64_t row)
    {
        for (int k = 0; k < KindCount; ++k) {
            if (kinds & (1u << k)) {
                ++Count[k];
                FirstRow[k] = std::min(FirstRow[k], row);
            }
        }
    }
    void Merge(const NumberLosses& other)
    {
        for (int k = 0; k < KindCount; ++k) {
            Count[k] += other.Count[k];
            FirstRow[k] = std::min(FirstRow[k], other.FirstRow[k]);
        }
    }
};

// Which storage kinds would not keep the number text [first, last) as read
// (bit 1 << NumberLosses::Kind): an integer must be held exactly, and not as
// the kind's empty-cell mark; a decimal's nearest double or float must
// read back, in its shortest text, as the same number. Signs, digits and
// one point count; quotes and group separators are passed over.
uint8_t NumberLossKinds(const uint8_t* first, const uint8_t* last, bool integer);

class SheetDiagnostic {
public:
    // The counts of one section or of all sections merged.
    struct TrackingData {
        std::vector<std::vector<uint64_t>> TypeCounts; // [column][type id]; id 0 counts missing cells
        // Per column, the longest cell's text in bytes, whatever the cell's
        // class (at least MinTextSize): the size the column takes as TEXT.
        std::vector<int32_t> MaxWidths;
        // Per column, the bytes of the cells' text (quotes and doubled
        // quotes read as the cell's text), whatever the cell's type.
        std::vector<uint64_t> TextBytes;
        uint64_t NbRows = 0;
        std::vector<std::vector<IO_Datetimes::DateTimeSpec>> DatetimeSpecs;
        std::vector<std::vector<uint64_t>> DatetimeCounts;
        // Per column, the numbers each storage kind would not keep as read:
        // an integer INT or BIG INT cannot hold (past its range, or its
        // empty-cell mark), a number whose nearest double or float is
        // another number; with the first row of each.
        std::vector<NumberLosses> Losses;

        void Init(unsigned long nbCols, int startWidth);
        // Adds another section's counts; with patterns false the pattern
        // lists are left alone.
        void Merge(const TrackingData& other, bool patterns = true);
        // Counts a pattern for the column: an equal one grows, a new one is appended.
        void AddPattern(size_t column, const IO_Datetimes::DateTimeSpec& spec, uint64_t count);
    };

    // What the error-row check needs of the rows, noted by the column
    // analysis of a run while it fits: per row its field count (at most
    // NbCols + 1) and, per column, two bits: whether the cell is text to a
    // number column and to a date-time column; per section what its walk
    // passed over. The check that follows the run reads these instead of
    // the text, unless a section met a cell the two readings might end
    // apart.
    struct RowAnswers {
        struct Walk {
            bool Kept = false;
            bool ExaminedAny = false;
            bool DropsFinal = false;
            uint64_t First = 0;
            uint64_t Last = 0;
            uint64_t Skips = 0;
        };
        // Mapped for themselves rather than taken from the heap: a large
        // block the heap gives back raises the size it maps blocks from
        // after, and the converter's growing buffers would then be copied
        // and stay resident.
        struct Unmap {
            uint64_t size;
            void operator()(uint8_t* bytes) const;
        };
        uint64_t Stride = 0; // bytes per row; 0 when none are kept
        std::unique_ptr<uint8_t[], Unmap> Bytes;
        std::vector<Walk> Walks;

        // Whether every one of the sections was noted whole.
        bool Cover(int sections) const;
        void Clear();
    };

    ~SheetDiagnostic();

    // Starts a run on importData.FilePath, or on the content set before.
    // 0: not started; 1: completed here (Callback called); 2: running as a pool job.
    int RunDiagnostic(SheetImportData& importData, uint64_t* lineStarts, int newlineType, unsigned char delimiter,
                      unsigned char quote);
    // The same on a caller's buffer, used when FilePath is no regular file.
    int RunDiagnostic(SheetImportData& importData, uint64_t* lineStarts, int newlineType, unsigned char delimiter,
                      unsigned char quote, unsigned char* data, unsigned long size);
    // Repeats the error check with the given types; re-analyses first when
    // rows changed (NeedsUpdate).
    void UpdateDiagnostic(std::vector<int> types);
    void Clear();

    // With answers, notes the error check's answers of the section's rows
    // in them as well.
    TrackingData AnalyseCsv(const unsigned char* data, unsigned long length, unsigned long firstRow, int section,
                            RowAnswers* answers = nullptr) const;
    void MakeChoices();
    // Keeps each section's text bytes in the thread plan for the converter.
    void NoteTextBytes(const std::vector<TrackingData>& sections);
    void TrackingSetup();
    // The sentences that name, for each column whose type in types would
    // not keep all its numbers as read, how many, the first row and what
    // becomes of them; empty when every number is kept.
    std::vector<std::string> LossNotes(const std::vector<int>& types) const;
    // Cell sizes of the types; an update keeps a larger size already chosen.
    std::vector<int32_t> CellSizes(const std::vector<int>& types, bool update) const;

    void UpdateSkipCounts(unsigned long row, int delta);
    void UpdateKeepCounts(unsigned long row, int delta);

    void RunSingleThread();
    void RunMultiThread();
    void CheckComplete();
    void UpdateSingleThread();
    void UpdateMultiThread();
    void UpdateCheckComplete();
    void CollectErrorRows(std::vector<int> types);
    uint8_t AnalyzeErrors(const unsigned char* data, unsigned long length, unsigned long firstRow, int section);

    // "Diagnostic for in.csv run in 0.250 s for 1200 rows".
    static std::string CompletionMessage(const std::string& path, const char* verb, double seconds, uint64_t rows);

    // The message the last completion or update posted ("" before any).
    std::string LastStatus;

    AppCore::FileEngine InFile{false};
    // The file's bytes when imports map files (InFile otherwise).
    ImportFileView InView;
    // Whether the run reads a file (not a caller's buffer), which an update
    // can read again.
    bool ReadsFile() const { return !InFile.GetPath().empty() || InView.IsOpen(); }
    // Whether Data is the read-only mapping of InView, whose pages read may
    // be given back.
    bool ReadsMappedFile() const { return InView.IsOpen() && Data == InView.Data(); }
    const unsigned char* Data = nullptr;
    uint64_t DataSize = 0;
    SheetImportData* ImportData = nullptr;
    const uint64_t* LineStarts = nullptr;
    uint64_t NbRows = 0;
    std::chrono::system_clock::time_point StartTime = std::chrono::system_clock::now();
    uint64_t NbCols = 0;
    int32_t NewlineType = 0;
    char Delimiter = ',';
    char Quote = '"';
    char GroupSeparator = 0;
    TrackingData Tracking;
    std::vector<int32_t> ColTypes;
    std::vector<IO_Datetimes::DateTimeSpec> ColDatetimeSpecs;
    uint32_t MinTextSize = 4;
    std::vector<std::string> ErrorNames{"Too Few Columns", "Too Many Columns", "Type Mismatch"};
    std::vector<uint64_t> ErrorCounts{0, 0, 0};
    std::vector<int32_t> CheckTypes;
    uint64_t NbKeptCols = 0;
    bool NeedsUpdate = false;
    int32_t NbThreads = 1;
    SheetThreadPlan ThreadPlan;
    std::future<void> Job;
    std::function<void()> Callback = [] {};

    // The most bytes a run's noted answers may take; 0 never notes them.
    // Answers of more than AnswersFreeBytes are noted only while they take
    // at most an eighth of the memory free: the text is read again rather
    // than memory pressed. (A hundred million rows of nine columns take
    // 400 MB, and spare a second reading of their text.)
    uint64_t AnswerLimit = 1ull << 30;
    uint64_t AnswersFreeBytes = 256ull << 20;
    // Whether the last error-row check read noted answers rather than the text.
    bool CheckReadAnswers() const { return m_checkReadAnswers; }

    // Sections of a multi-threaded run; 0 takes the hardware threads minus 2.
    int SectionCount = 0;
    // Pieces each section's column analysis is cut into, taken by whichever
    // thread is free, so that one thread held up holds up one piece rather
    // than the whole run; 0 picks a count by the section's rows.
    int PiecesPerSection = 0;
    // Content of at most this many bytes is analysed on the calling thread.
    uint64_t SmallContent = 9999;
    // The owner's ask that a run on the pool end (none: it runs to its
    // end): the run ends at its next check with no result, its Callback
    // not called.
    const std::atomic<bool>* Stop = nullptr;

private:
    int StartRun();
    // The column analysis of the thread plan's sections, each cut into
    // pieces that are merged back in file order: every section's counts,
    // patterns and walk come out as one walk over it gives them.
    std::vector<TrackingData> AnalyseSections(RowAnswers* answers);
    // Sets up the answers of a run over this many sections, or none.
    void PrepareAnswers(int sections);
    // The error check of the section's rows in [first, end) from its noted
    // answers, counting errors in errors[0..2].
    void CheckNotedRows(int section, uint64_t first, uint64_t end, const std::vector<uint8_t>& masks,
                        uint64_t* errors);
    // Adds the rows the section's walk passed over to its skip count, and
    // drops the empty row after a final line break it reached.
    void CountWalkSkips(int section);
    // Flags a row the error check examined and counts its errors.
    uint8_t FlagRow(uint64_t* errors, uint64_t row, uint64_t fields, bool mismatch);
    uint64_t RowLength(uint64_t row) const;
    void Post(const std::string& text, int colour, double seconds);
    std::string CompletionText(const char* verb) const;

    CsvText::ClassTable m_classes = CsvText::bm_table;
    RowAnswers m_answers;
    bool m_checkReadAnswers = false;
};

// Whether two date-time patterns are the same pattern: separators and the
// date and time parts, nothing else.
bool SamePattern(const IO_Datetimes::DateTimeSpec& a, const IO_Datetimes::DateTimeSpec& b);

} // namespace Blocks
