// The diagnostic's runs and updates, the error-row check and completion.
#include "import/csv/SheetDiagnostic.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "import/csv/CsvScan.h"
#include "import/csv/ImportNotices.h"
#include "import/csv/ImportSections.h"
#include "import/csv/SheetErrorCells.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace Blocks {

using namespace CsvText;

namespace {
constexpr int kStarting = 0x7FCDBB;
constexpr int kCompleted = 0x29DDAB;
constexpr int kNotice = 0xFFFFD9;
constexpr int kFailure = 0xFF0000;

// The id is checked before the table is indexed, so a type id outside the table answers false
// instead of reading past it. Date-time columns have to pass here too to be checked for
// mismatches.
bool IsNumericType(int type) { return IsColumnTypeId(type) && column_types_lookup[type].IsNumeric; }
} // namespace

// Data can point into the opened file or the mapped view, so it is dead once these two are closed.
SheetDiagnostic::~SheetDiagnostic()
{
    InFile.ClearAll();
    InView.Close();
}

void SheetDiagnostic::Post(const std::string& text, int colour, double seconds)
{
    LastStatus = text;
    ImportStatus(text, colour, seconds);
}

// For content already in memory. A FilePath in importData that names a regular file still wins:
// the run below then replaces Data and DataSize with the file's.
int SheetDiagnostic::RunDiagnostic(SheetImportData& importData, uint64_t* lineStarts, int newlineType,
                                   unsigned char delimiter, unsigned char quote, unsigned char* data,
                                   unsigned long size)
{
    Data = data;
    DataSize = size;
    return RunDiagnostic(importData, lineStarts, newlineType, delimiter, quote);
}

// Returns 0 when there is nothing to run on, 1 when the diagnostic has finished on the calling
// thread, and 2 when it was pushed to the pool, where results are not ready until Callback runs.
// importData and lineStarts are kept as pointers and read by the job and by later updates, so both
// must outlive them.
int SheetDiagnostic::RunDiagnostic(SheetImportData& importData, uint64_t* lineStarts, int newlineType,
                                   unsigned char delimiter, unsigned char quote)
{
    ImportData = &importData;
    Post("Running sheet diagnostic...", kStarting, 0);
    StartTime = std::chrono::system_clock::now();
    DebugTrace("--- SheetDiagnostic::RunDiagnostic: ");
    LineStarts = lineStarts;
    NbRows = importData.NbRows;
    // The class table is adjusted from the previous delimiter to the new one, so this must come
    // before Delimiter is overwritten. With the same delimiter as last time the table is left as
    // it is.
    if (static_cast<char>(delimiter) != Delimiter)
        MoveDelimiterClasses(m_classes, static_cast<uint8_t>(Delimiter), delimiter);
    Delimiter = static_cast<char>(delimiter);
    Quote = static_cast<char>(quote);
    NewlineType = newlineType;
    GroupSeparator = ',';
    // The column count is taken from the names, not from importData.NbCols.
    NbCols = importData.ColNames.size();
    ColTypes.clear();
    Tracking.Init(NbCols, static_cast<int>(MinTextSize));

    std::error_code error;
    // The error_code form does not throw. A path that is missing or is no regular file falls
    // through to the content in memory.
    if (!importData.FilePath.empty() && std::filesystem::is_regular_file(importData.FilePath, error)) {
        DebugTrace("SheetDiagnostic - about to open: " + importData.FilePath);
        InFile.ClearAll();
        InView.Close();
        const bool mapped = ImportUsesMemoryMap();
        InFile.SetEngine(mapped);
        if (mapped ? !InView.Open(importData.FilePath) : !InFile.OpenFile(importData.FilePath, "r")) {
            Report::Error(PrintfText("SheetDiagnostic - Failed to open csv: %s", importData.FilePath.c_str()));
            return 0;
        }
        Data = mapped ? InView.Data() : reinterpret_cast<const unsigned char*>(InFile.GetData());
        DataSize = mapped ? InView.Size() : InFile.GetFileSize();
    } else if (!Data || (DataSize > 0 && Data[0] == 0)) {
        // Content in memory whose first byte is zero counts as no content.
        Report::Error("Cannot run SheetDiagnostic::RunDiagnostic because there is no input content.");
        return 0;
    }
    if (DataSize == 0) {
        Report::Error("Cannot run SheetDiagnostic::RunDiagnostic because input content has zero size.");
        return 0;
    }
    // A run reads one row-start entry per row; without them there is
    // nothing to walk.
    if (!LineStarts && NbRows > 0) {
        Report::Error("Cannot run SheetDiagnostic::RunDiagnostic because there is no row-start table.");
        return 0;
    }
    // Small content is not worth sharing out, and with at most one free worker there is nobody to
    // share it with, so the run stays on the calling thread.
    if (DataSize <= SmallContent || !TPOOL || TPOOL->GetNbThreadsFree() <= 1) {
        RunSingleThread();
        return 1;
    }
    // The job holds this object by pointer, so the object must stay alive until the job has ended.
    // The job occupies one worker while it waits for its sections, which is sound because
    // RunSections lets the waiting thread take sections itself.
    Job = TPOOL->PushJob([this] { RunMultiThread(); });
    return 2;
}

void SheetDiagnostic::RunSingleThread()
{
    DebugTrace("    Running single thread");
    NbThreads = 1;
    ThreadPlan = SheetThreadPlan::Single(NbRows, DataSize);
    PrepareAnswers(1);
    Tracking = AnalyseCsv(Data, DataSize, 0, 0, &m_answers);
    NoteTextBytes({Tracking});
    CheckComplete();
}

void SheetDiagnostic::RunMultiThread()
{
    // A SectionCount above 0 overrides the default. By default 8 usable processors give 6
    // sections, 4 give 2, and 3 or fewer give 1.
    NbThreads = SectionCount > 0 ? SectionCount : DefaultSectionCount();
    DebugTrace("    Running multiple threads:" + std::to_string(NbThreads));
    ThreadPlan = SheetThreadPlan::Split(NbThreads, NbRows, LineStarts, DataSize, NewlineType);
    PrepareAnswers(NbThreads);
    const std::vector<TrackingData> results = AnalyseSections(&m_answers);
    // A stopped run ends here: the partial results are not merged, ImportData keeps its former
    // types and sizes, and Callback is not called.
    if (StopAsked(Stop))
        return;
    for (const TrackingData& section : results)
        Tracking.Merge(section);
    NoteTextBytes(results);
    CheckComplete();
}

namespace {

// A section is cut into at most this many pieces, of at least kPieceRows
// rows each unless a count is asked for. The analysis and the conversion
// end when their last piece does: the smaller the pieces, the less time the
// threads that finish first wait on the others.
constexpr int kPiecesPerSection = 16;
constexpr uint64_t kPieceRows = 16384;

} // namespace

// Cuts the plan's sections into pieces, analyses the pieces on several threads and merges them
// back into one result per section, in file order. It also leaves the pieces and their text bytes
// in ThreadPlan and, when answers are noted, one walk per section in answers. After a stop the
// results can be partial, so callers ask StopAsked before they use them.
std::vector<SheetDiagnostic::TrackingData> SheetDiagnostic::AnalyseSections(RowAnswers* answers)
{
    const size_t sections = static_cast<size_t>(std::max(1, ThreadPlan.NbThreads));
    // The pieces with rows, in file order, each laid out as the plan lays
    // out a section: every piece but a section's last stops before the line
    // break of its last row.
    std::vector<SheetThreadPlan::Piece> pieces;
    const uint64_t width = static_cast<uint64_t>(NewlineWidth(NewlineType));
    for (size_t s = 0; s < sections && s < ThreadPlan.NbRows.size(); ++s) {
        const uint64_t rows = ThreadPlan.NbRows[s];
        // A section without rows gets no piece. Its merged result stays as Init left it.
        if (rows == 0)
            continue;
        // With no count asked for, a section of 100000 rows gives 100000 / 16384 = 6 pieces, one
        // of 300000 rows gives 18, held to 16, and one below 16384 rows stays whole.
        const uint64_t wanted = PiecesPerSection > 0
                                    ? static_cast<uint64_t>(PiecesPerSection)
                                    : std::clamp<uint64_t>(rows / kPieceRows, 1, kPiecesPerSection);
        // No more pieces than rows, so that each piece holds at least one row.
        const uint64_t count = std::min(wanted, rows);
        const uint64_t end = ThreadPlan.StartPos[s] + ThreadPlan.NbBytes[s];
        uint64_t row = ThreadPlan.StartRow[s];
        for (uint64_t k = 0; k < count; ++k) {
            // The remainder goes to the first pieces, one row apiece: 10 rows in 3 pieces are cut
            // 4, 3, 3.
            const uint64_t n = rows / count + (k < rows % count ? 1 : 0);
            // The first piece begins where the section does. Later ones begin at their row's
            // start, held to the section's end so that a length cannot go below zero.
            const uint64_t start = k == 0 ? ThreadPlan.StartPos[s] : std::min(LineStarts[row], end);
            uint64_t stop = end;
            if (k + 1 < count) {
                const uint64_t next = std::min(LineStarts[row + n], end);
                // Steps back over the line break: with a start of 100, the next row at 150 and a
                // break of 2 bytes, the piece stops at 148 and is 48 bytes long. The comparison
                // keeps the unsigned subtraction from wrapping when the rows lie closer together
                // than a break is wide.
                stop = next >= start + width ? next - width : start;
            }
            pieces.push_back({static_cast<int32_t>(s), start, stop - start, row, n});
            row += n;
        }
    }

    // The answers note one walk a piece, folded into their sections' after.
    const bool noting = answers && answers->Stride > 0;
    if (noting)
        answers->Walks.assign(pieces.size(), RowAnswers::Walk());
    std::vector<TrackingData> results(pieces.size());
    RunSections(
        static_cast<int>(pieces.size()),
        [&](int i) {
            const SheetThreadPlan::Piece& piece = pieces[static_cast<size_t>(i)];
            // The piece's row flags and answers are mapped here, writable, in
            // one call on the piece's own thread: flags first read where
            // they are still unmapped would take the shared zero page, and
            // the error check's writes would then replace it page by page,
            // each time stopping every thread of the process.
            const uint64_t flagCount = ImportData ? ImportData->RowFlags.size : 0;
            // The comparison also protects the subtraction below, which would wrap for a piece
            // that starts past the flag buffer.
            if (piece.StartRow < flagCount)
                PrefaultForWrite(ImportData->RowFlags.data + piece.StartRow,
                                 std::min(piece.NbRows, flagCount - piece.StartRow));
            if (noting && piece.StartRow < NbRows)
                PrefaultForWrite(answers->Bytes.get() + piece.StartRow * answers->Stride,
                                 std::min(piece.NbRows, NbRows - piece.StartRow) * answers->Stride);
            // Each piece writes its own slot of results, so no lock is needed. The piece's index,
            // not its section's, is passed on, because there is one walk per piece at this stage.
            results[static_cast<size_t>(i)] =
                AnalyseCsv(Data + piece.StartPos, piece.NbBytes, piece.StartRow, i, noting ? answers : nullptr);
        },
        PieceThreadCount(static_cast<int>(sections)));

    std::vector<TrackingData> merged(sections);
    for (TrackingData& section : merged)
        section.Init(NbCols, static_cast<int>(MinTextSize));
    // Kept starts as true because the pieces are folded in with a logical and: one piece that did
    // not keep its answers spoils the whole section, while a section without pieces stays kept.
    std::vector<RowAnswers::Walk> walks(sections, RowAnswers::Walk());
    for (RowAnswers::Walk& walk : walks)
        walk.Kept = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t s = static_cast<size_t>(pieces[i].Section);
        merged[s].Merge(results[i]);
        if (!noting)
            continue;
        const RowAnswers::Walk& piece = answers->Walks[i];
        RowAnswers::Walk& walk = walks[s];
        walk.Kept = walk.Kept && piece.Kept;
        // First comes from the first piece that examined a row and Last from the latest one.
        // Pieces that examined rows 0 to 49, none, and 120 to 149 fold into First 0 and Last 149.
        if (piece.ExaminedAny) {
            if (!walk.ExaminedAny)
                walk.First = piece.First;
            walk.ExaminedAny = true;
            walk.Last = piece.Last;
        }
        walk.Skips += piece.Skips;
        // Only the section's last piece ends where the section ends.
        walk.DropsFinal = piece.DropsFinal;
    }
    // From here on Walks is indexed by section, as CheckNotedRows and CountWalkSkips read it.
    if (noting)
        answers->Walks = std::move(walks);
    // Filled in the order of Pieces, so the same index serves both.
    ThreadPlan.PieceTextBytes.clear();
    for (const TrackingData& piece : results)
        ThreadPlan.PieceTextBytes.push_back(piece.TextBytes);
    ThreadPlan.Pieces = std::move(pieces);
    return merged;
}

// The verb is the past form that stands before "in", such as "run" or "updated". Of the path just
// the file name is shown, and an empty path leaves that name empty.
std::string SheetDiagnostic::CompletionMessage(const std::string& path, const char* verb, double seconds,
                                               uint64_t rows)
{
    return "Diagnostic for " + std::filesystem::path(path).filename().string() + " " + verb + " in " +
           SLib::STR_FromNum(seconds, 3) + " s for " + SLib::STR_FromNum(static_cast<unsigned long>(rows)) + " rows";
}

std::string SheetDiagnostic::CompletionText(const char* verb) const
{
    const double seconds = std::chrono::duration<double>(std::chrono::system_clock::now() - StartTime).count();
    return CompletionMessage(ImportData ? ImportData->FilePath : "", verb, seconds, Tracking.NbRows);
}

// The last steps of a first run, on the calling thread or on the pool's. MakeChoices must come
// first, as ColTypes was cleared at the start of the run and the error check takes both its types
// and the number of kept columns from it.
void SheetDiagnostic::CheckComplete()
{
    MakeChoices();
    CollectErrorRows(std::vector<int>(ColTypes.begin(), ColTypes.end()));
    // A stop during the check leaves ImportData's types, sizes and date-time specs as they were
    // and skips Callback, though some row flags may already be rewritten.
    if (StopAsked(Stop))
        return;
    std::vector<int32_t> sizes = CellSizes(std::vector<int>(ColTypes.begin(), ColTypes.end()), false);
    ImportData->ColTypes = ColTypes;
    ImportData->ColSizes = std::move(sizes);
    ImportData->ColDatetimeSpecs = ColDatetimeSpecs;
    NeedsUpdate = false;
    if (ImportData->Name == "Guided Import") {
        const std::string message = CompletionText("run");
        StartTime = std::chrono::system_clock::now();
        Post(message, kCompleted, 3.0);
        ImportKeepPolling(4);
        ImportProjectLog(message);
    }
    Callback();
}

// Takes one of three ways: with unchanged types and nothing pending it reports so and returns
// without calling Callback; with changed types alone it repeats the choices and the error check on
// the tracking it has; with NeedsUpdate set it analyses the content again first.
void SheetDiagnostic::UpdateDiagnostic(std::vector<int> types)
{
    // This form of std::equal compares the lengths too, so a list that is merely a prefix of the
    // other does not count as equal.
    if (!NeedsUpdate && std::equal(types.begin(), types.end(), CheckTypes.begin(), CheckTypes.end())) {
        Post("Diagnostic already up to date", kNotice, 3.0);
        return;
    }
    Post("Updating sheet diagnostic...", kStarting, 0);
    StartTime = std::chrono::system_clock::now();
    if (!ReadsFile() || !ImportData) {
        Post("Error: No File specified for Diagnostic.", kFailure, 3.0);
        return;
    }
    // The member carries the chosen types to UpdateCheckComplete, which may run later on a pool
    // thread.
    CheckTypes.assign(types.begin(), types.end());
    if (!NeedsUpdate) {
        UpdateCheckComplete();
        return;
    }
    ColTypes.clear();
    Tracking.Init(NbCols, static_cast<int>(MinTextSize));
    m_answers.Clear();
    // The thread count and the section plan of the last run are used again; nothing is split anew
    // here.
    if (NbThreads < 2 || !TPOOL)
        UpdateSingleThread();
    else
        Job = TPOOL->PushJob([this] { UpdateMultiThread(); });
}

// No answers are handed to this analysis, so the error check that follows reads the cells itself.
void SheetDiagnostic::UpdateSingleThread()
{
    DebugTrace("    Update running single thread");
    Tracking = AnalyseCsv(Data, DataSize, 0, 0);
    NoteTextBytes({Tracking});
    UpdateCheckComplete();
}

void SheetDiagnostic::UpdateMultiThread()
{
    DebugTrace("    Update running multiple threads");
    const std::vector<TrackingData> results = AnalyseSections(nullptr);
    if (StopAsked(Stop))
        return;
    for (const TrackingData& section : results)
        Tracking.Merge(section, false);
    NoteTextBytes(results);
    UpdateCheckComplete();
}

// Differs from CheckComplete in whose types win: the choices are made again, but the rows are
// checked against CheckTypes, and these are what ImportData receives.
void SheetDiagnostic::UpdateCheckComplete()
{
    MakeChoices();
    const std::vector<int> types(CheckTypes.begin(), CheckTypes.end());
    CollectErrorRows(types);
    if (StopAsked(Stop))
        return;
    ImportData->ColTypes = CheckTypes;
    ImportData->ColSizes = CellSizes(types, true);
    NeedsUpdate = false;
    // A type the user chose that would change numbers says which, and how:
    // the import stores them so, but not silently.
    const std::vector<std::string> losses = LossNotes(types);
    for (const std::string& note : losses)
        ImportProjectLog(note);
    // The status has room for one note: three losses show the first and "(and 2 more columns: see
    // the project log)".
    if (ImportData->Name == "Guided Import") {
        if (losses.empty())
            Post(CompletionText("updated"), kCompleted, 3.0);
        else
            Post(losses.front() + (losses.size() > 1 ? " (and " + std::to_string(losses.size() - 1) +
                                                            " more columns: see the project log)"
                                                      : ""),
                 kNotice, 8.0);
        StartTime = std::chrono::system_clock::now();
    }
    Callback();
}

// Checks the rows against the given types and fills the row flags, the counts per section and
// their totals. It works from the answers noted during the analysis when they cover the sections,
// and otherwise walks the text again through AnalyzeErrors. ColTypes must be filled beforehand, as
// the expected number of fields is counted from it.
void SheetDiagnostic::CollectErrorRows(std::vector<int> types)
{
    CheckTypes.assign(types.begin(), types.end());
    ErrorCounts.assign(ErrorNames.size(), 0);
    NbKeptCols = static_cast<uint64_t>(std::count_if(ColTypes.begin(), ColTypes.end(), [](int t) { return t != TypeDrop; }));
    const int sections = std::max(1, NbThreads);
    if (sections < 2)
        DebugTrace("    Running single thread error row check");
    else
        DebugTrace("    Running multiple threads error row check :" + std::to_string(NbThreads));
    // The counts start from zero at each check because the section walks add to them. Adjustments
    // made through UpdateSkipCounts and UpdateKeepCounts are dropped with them.
    ThreadPlan.ErrorCounts.assign(sections, std::vector<uint64_t>(3, 0));
    ThreadPlan.SkipCounts.assign(sections, 0);
    ThreadPlan.KeepCounts.assign(sections, 0);
    // The answers the run's analysis noted serve this check once: a later
    // check may follow changed rows.
    m_checkReadAnswers = m_answers.Cover(sections) && CheckTypes.size() <= NbCols;
    // The limit on the number of types above keeps c / 4 inside the masks, which are sized by the
    // noted columns.
    if (m_checkReadAnswers) {
        // Per byte of a row's answers, the bits its number and date-time
        // columns look at.
        std::vector<uint8_t> masks(static_cast<size_t>(m_answers.Stride - 1), 0);
        // Four columns share a byte, two bits apiece: the lower for numbers, the upper for
        // date-times. A date-time column 5 falls in byte 5 / 4 = 1 with shift 2 * (5 % 4) = 2, so
        // masks[1] gets 2 << 2 = 0x08. Columns of other types leave their bits at 0 and cannot
        // mismatch.
        for (size_t c = 0; c < CheckTypes.size(); ++c)
            if (IsNumericType(CheckTypes[c]))
                masks[c / 4] |= static_cast<uint8_t>((CheckTypes[c] == TypeDatetime ? 2 : 1) << (2 * (c % 4)));
        // In the pieces the analysis took, when it took more than the
        // sections: each counts its own errors, added to its section's.
        const std::vector<SheetThreadPlan::Piece>& pieces = ThreadPlan.Pieces;
        // The section numbers are checked because they index both the walks and the error counts.
        const bool pieced = pieces.size() > static_cast<size_t>(sections) &&
                            std::all_of(pieces.begin(), pieces.end(), [&](const SheetThreadPlan::Piece& piece) {
                                return piece.Section >= 0 && piece.Section < sections;
                            });
        if (pieced) {
            // Several pieces of one section can be checked at the same time, so they count apart
            // and are added up after RunSections has returned.
            std::vector<std::array<uint64_t, 3>> errors(pieces.size(), {0, 0, 0});
            RunSections(
                static_cast<int>(pieces.size()),
                [&](int i) {
                    const SheetThreadPlan::Piece& piece = pieces[static_cast<size_t>(i)];
                    CheckNotedRows(piece.Section, piece.StartRow, piece.StartRow + piece.NbRows, masks,
                                   errors[static_cast<size_t>(i)].data());
                },
                sections);
            for (size_t i = 0; i < pieces.size(); ++i)
                for (size_t k = 0; k < 3; ++k)
                    ThreadPlan.ErrorCounts[static_cast<size_t>(pieces[i].Section)][k] += errors[i][k];
        } else {
            // The full row range is passed on purpose: CheckNotedRows narrows it to the rows the
            // section's walk examined.
            RunSections(sections, [&](int i) {
                CheckNotedRows(i, 0, NbRows, masks, ThreadPlan.ErrorCounts[static_cast<size_t>(i)].data());
            });
        }
        // This has to follow the check. It marks the final row as dropped, and CheckNotedRows
        // passes over dropped rows, so done earlier it would leave that row's errors out of the
        // counts.
        for (int i = 0; i < sections; ++i)
            CountWalkSkips(i);
    } else if (sections < 2) {
        AnalyzeErrors(Data, DataSize, 0, 0);
    } else {
        RunSections(sections, [&](int i) {
            AnalyzeErrors(Data + ThreadPlan.StartPos[i], ThreadPlan.NbBytes[i], ThreadPlan.StartRow[i], i);
        });
    }
    m_answers.Clear();
    for (const std::vector<uint64_t>& counts : ThreadPlan.ErrorCounts)
        for (size_t k = 0; k < counts.size() && k < ErrorCounts.size(); ++k)
            ErrorCounts[k] += counts[k];
    for (size_t k = 0; k < ErrorNames.size(); ++k)
        DebugTrace(ErrorNames[k] + " count: " + std::to_string(ErrorCounts[k]));
}


// Gives a row its new flag byte and counts its errors. One row can raise several counts: with 5
// kept columns, a row of 3 fields that has a mismatch gets 0x10 | 0x40 and adds to errors[0] and
// errors[2].
uint8_t SheetDiagnostic::FlagRow(uint64_t* errors, uint64_t row, uint64_t fields, bool mismatch)
{
    // The error bits of an earlier check are cleared first, while the dropped and header bits
    // survive.
    uint8_t flag = static_cast<uint8_t>(ImportData->Flag(row) & ~(RowErrors | 0x04));
    // With no kept column at all, a row is too short whatever it holds, and its one or more fields
    // make it too long as well.
    if (fields < NbKeptCols || NbKeptCols == 0) {
        flag |= RowTooFewFields;
        ++errors[0];
    }
    if (fields > NbKeptCols) {
        flag |= RowTooManyFields;
        ++errors[1];
    }
    if (mismatch) {
        flag |= RowTypeMismatch;
        ++errors[2];
    }
    // A row past the buffer still counts its errors; it just has no place to keep the flag.
    if (row < ImportData->RowFlags.size)
        reinterpret_cast<uint8_t*>(ImportData->RowFlags.data)[row] = flag;
    return flag;
}

// Does the work of AnalyzeErrors for rows first to end - 1 without touching the text, from what
// the analysis noted about them.
void SheetDiagnostic::CheckNotedRows(int section, uint64_t first, uint64_t end, const std::vector<uint8_t>& masks,
                                     uint64_t* errors)
{
    const RowAnswers::Walk& walk = m_answers.Walks[static_cast<size_t>(section)];
    const uint64_t stride = m_answers.Stride;
    if (!walk.ExaminedAny)
        return;
    // Counted here and added once: the callers' counts of neighbouring
    // pieces share cache lines.
    uint64_t counted[3] = {0, 0, 0};
    // Last is inclusive and end is exclusive: a walk over rows 1 to 99 and a piece over 50 to 100
    // check rows 50 to 99.
    for (uint64_t row = std::max(first, walk.First); row <= walk.Last && row < end; ++row) {
        if (ImportData->Flag(row) & RowSkipped)
            continue;
        // A row's answers are one byte with its number of fields, followed by the two-bit entries
        // the masks are laid against.
        const uint8_t* noted = m_answers.Bytes.get() + row * stride;
        bool mismatch = false;
        for (size_t k = 0; k < masks.size() && !mismatch; ++k)
            mismatch = (noted[1 + k] & masks[k]) != 0;
        FlagRow(counted, row, noted[0], mismatch);
    }
    for (int k = 0; k < 3; ++k)
        errors[k] += counted[k];
}

// Adds what the section's walk passed over to the skip count. A dropped final row is counted on
// top and flagged, which AnalyzeErrors does for itself.
void SheetDiagnostic::CountWalkSkips(int section)
{
    const size_t s = static_cast<size_t>(section);
    const RowAnswers::Walk& walk = m_answers.Walks[s];
    ThreadPlan.SkipCounts[s] += walk.Skips;
    if (walk.DropsFinal) {
        const uint64_t final = NbRows - 1;
        if (final < ImportData->RowFlags.size)
            reinterpret_cast<uint8_t*>(ImportData->RowFlags.data)[final] |= RowDropped;
        ++ThreadPlan.SkipCounts[s];
    }
}

// Walks one section's text, row by row and cell by cell, and returns the flag of the last row it
// examined, or 0 if there was none. Positions are relative to data, whereas rows are numbered over
// the whole content.
uint8_t SheetDiagnostic::AnalyzeErrors(const unsigned char* data, unsigned long length, unsigned long firstRow,
                                       int section)
{
    // The row test covers sections without rows and also makes NbRows - 1 further down valid.
    if (!ImportData || !LineStarts || !data || firstRow >= NbRows)
        return 0;
    const size_t s = static_cast<size_t>(section);
    FieldBytes bytes(data, length, static_cast<uint8_t>(Delimiter), static_cast<uint8_t>(Quote));
    ErrorClassifier cells{m_classes, data, length, static_cast<uint8_t>(Delimiter), static_cast<uint8_t>(Quote),
                          static_cast<uint8_t>(GroupSeparator), NewlineType, bytes};
    const uint64_t width = static_cast<uint64_t>(NewlineWidth(NewlineType));
    uint8_t* flags = reinterpret_cast<uint8_t*>(ImportData->RowFlags.data);
    const uint64_t flagCount = ImportData->RowFlags.size;
    uint64_t p = 0;
    uint64_t row = firstRow;
    uint8_t last = 0;
    bool examinedAny = false;
    uint64_t lastExamined = 0;
    // The section's counts are kept here and added at the end: the
    // sections' counts share cache lines.
    uint64_t errors[3] = {0, 0, 0};
    uint64_t skips = 0;
    ReadWindow window(data, 0, length, ReadsMappedFile());

    // Passes over dropped and header rows by their length, without looking at their cells, and
    // returns whether the walk is over. Reaching the end of the text counts only after a skip:
    // otherwise the empty row behind a final line break would not be examined.
    const auto skipRows = [&]() {
        bool skipped = false;
        // The section's end is checked before the next row's flag: that row
        // is the next section's, whose thread writes its flag meanwhile.
        while (row < NbRows && !(skipped && p >= length) && (ImportData->Flag(row) & RowSkipped)) {
            p += RowLength(row);
            ++skips;
            ++row;
            skipped = true;
        }
        return row >= NbRows || (skipped && p >= length);
    };
    const auto finishRow = [&](uint64_t fields, bool mismatch) {
        last = FlagRow(errors, row, fields, mismatch);
        examinedAny = true;
        lastExamined = row;
    };

    // Only cells of numeric columns can make a mismatch, and only the first
    // one of a row counts: the others are passed over to their end.
    std::vector<uint8_t> numeric(CheckTypes.size());
    for (size_t c = 0; c < CheckTypes.size(); ++c)
        numeric[c] = IsNumericType(CheckTypes[c]) ? 1 : 0;
    const auto delimiter = static_cast<uint8_t>(Delimiter);
    const auto quote = static_cast<uint8_t>(Quote);

    bool finished = skipRows();
    uint64_t fields = 1;
    bool mismatch = false;
    while (!finished) {
        // fields counts the cell being read, so it starts at 1 and the column index is one less.
        // Cells beyond the checked types are passed over but still counted.
        const size_t col = static_cast<size_t>(fields - 1);
        if (!mismatch && col < numeric.size() && numeric[col])
            mismatch = cells.IsText(p, CheckTypes[col] == TypeDatetime);
        else
            p = CellEnd(bytes, data, p, length, delimiter, quote, NewlineType);
        // A section's last row can end without a line break, so it is finished here.
        if (p >= length) {
            finishRow(fields, mismatch);
            break;
        }
        // The field is counted as soon as its delimiter is met, so a row "1,2," has 3 fields, the
        // last one empty.
        if (data[p] == static_cast<uint8_t>(Delimiter)) {
            ++fields;
            ++p;
            continue;
        }
        // Neither the end nor a delimiter, so p stands on a line break and moves past its full
        // width.
        p += width;
        finishRow(fields, mismatch);
        ++row;
        // The mask picks out rows that are multiples of 65536, which works because kStopCheckRows
        // is a power of two.
        if ((row & (kStopCheckRows - 1)) == 0 && StopAsked(Stop))
            break;
        fields = 1;
        mismatch = false;
        window.Reach(p);
        finished = skipRows();
    }
    // The empty row after a final line break is no data: it is dropped once,
    // also when skipped rows (a header line alone, say) ran the section to
    // its end before that row was examined.
    const uint64_t final = NbRows - 1;
    const bool reachedFinal = (examinedAny && lastExamined == final) ||
                              (row == final && p >= length && !(ImportData->Flag(final) & RowSkipped));
    // A final row that starts at the content's size is empty: "a\nb\n" has 4 bytes and rows
    // starting at 0, 2 and 4, so row 2 is dropped. Without a final line break the last row starts
    // earlier and stays.
    if (reachedFinal && LineStarts[final] == DataSize) {
        if (final < flagCount)
            flags[final] |= RowDropped;
        ++skips;
    }
    ThreadPlan.SkipCounts[s] += skips;
    for (size_t k = 0; k < 3 && k < ThreadPlan.ErrorCounts[s].size(); ++k)
        ThreadPlan.ErrorCounts[s][k] += errors[k];
    return last;
}

// Moves the skip count of the row's section by delta and leaves the row's flag alone. A row that
// lies in no section changes no count, but the measured text is discarded all the same.
void SheetDiagnostic::UpdateSkipCounts(unsigned long row, int delta)
{
    const int s = ThreadPlan.SectionOf(row);
    // A negative delta wraps around in the unsigned sum and so subtracts: 5 plus -1 comes out as
    // 4.
    if (s >= 0 && static_cast<size_t>(s) < ThreadPlan.SkipCounts.size())
        ThreadPlan.SkipCounts[s] += static_cast<uint64_t>(static_cast<int64_t>(delta));
    // The text the analysis measured was that of other rows.
    ThreadPlan.TextBytes.clear();
    ThreadPlan.PieceTextBytes.clear();
}

// The counterpart for kept rows, with the same signed delta. SkippedBefore takes these counts off
// the skip counts, so a change here shifts where later sections' rows land.
void SheetDiagnostic::UpdateKeepCounts(unsigned long row, int delta)
{
    const int s = ThreadPlan.SectionOf(row);
    if (s >= 0 && static_cast<size_t>(s) < ThreadPlan.KeepCounts.size())
        ThreadPlan.KeepCounts[s] += static_cast<uint64_t>(static_cast<int64_t>(delta));
    ThreadPlan.TextBytes.clear();
    ThreadPlan.PieceTextBytes.clear();
}

void SheetDiagnostic::Clear()
{
    InFile.ClearAll();
    InView.Close();
    // Data may have pointed into the file or view just closed.
    Data = nullptr;
    DataSize = 0;
    NbRows = 0;
    NbCols = 0;
    NewlineType = 0;
    Delimiter = ',';
    Quote = '"';
    GroupSeparator = 0;
    ImportData = nullptr;
    LineStarts = nullptr;
    Tracking = TrackingData();
    ColTypes.clear();
    ColDatetimeSpecs.clear();
    CheckTypes.clear();
    ErrorCounts = {0, 0, 0};
    NbKeptCols = 0;
    NeedsUpdate = false;
    ThreadPlan = SheetThreadPlan();
    m_answers.Clear();
    m_checkReadAnswers = false;
    // The class table and Delimiter go back together: the next run compares its delimiter with the
    // one set above and, if they differ, moves the classes starting from this table.
    m_classes = bm_table;
}

} // namespace Blocks
