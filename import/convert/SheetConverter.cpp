// The sheet converter's state, its driver (refusals, single and multi-section
// runs, the finish step) and the files and configuration it produces.
#include "import/convert/SheetConverter.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "app/user_AppDataIO.h"
#include "core/system/FreeMemory.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"
#include "import/csv/CsvScan.h"
#include "import/csv/ImportNotices.h"
#include "import/csv/ImportSections.h"
#include "sheets/tiles/DataSConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Blocks {

namespace {
constexpr int kStarting = 0x7FCDBB;
constexpr int kCompleted = 0x29DDAB;
constexpr int kFailure = 0xFF0000;
constexpr const char* kExtensions[] = {".cTile", ".cMint", ".cSort", ".cFilt"};

std::filesystem::path ProjectTempFolder()
{
    return AppCore::ADIO ? AppCore::ADIO->ProjectTempFolder : std::filesystem::path();
}

// A dataframe name is the stem of four files in the output folder: it must
// not lead out of it.
// Flushes the folder's entries, so the names made in it last.
bool SyncFolder(const std::filesystem::path& folder, std::error_code& error)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    error = ok ? std::error_code() : std::error_code(errno, std::generic_category());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool IsPlainFileStem(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}
} // namespace

SheetConverter::SheetConverter()
{
    Clear();
    m_outFolder.clear();
}

SheetConverter::~SheetConverter()
{
    // A run still on the pool reads and writes this object.
    if (m_runFuture.valid())
        m_runFuture.wait();
    m_inFile.ClearAll();
    m_inView.Close();
    m_tileFile.Close();
    m_mintFile.Close();
    m_sortFile.Close();
    m_filtFile.Close();
}

void SheetConverter::Clear()
{
    m_inFile.ClearAll();
    m_inView.Close();
    m_inData = nullptr;
    m_inSize = 0;
    m_outFolder = ProjectTempFolder();
    m_tileFile.Close();
    m_mintFile.Close();
    m_sortFile.Close();
    m_filtFile.Close();
    m_dfName.clear();
    m_groupSeparator = 0;
    m_nbRows = 0;
    m_newlineType = 0;
    m_rowSize = 0;
    m_nbCols = 0;
    m_nbRowsIn = 0;
    m_nbSkipRows = 0;
    m_colTypes.clear();
    m_colSizes.clear();
    m_colOffsets.clear();
    m_colDateSpecs.clear();
    m_skipBefore.clear();
    m_pieceSkipBefore.clear();
    m_textBytes.clear();
    m_heapStarts.clear();
    m_holdText = false;
    m_heldLastRun = false;
    m_placedByPlanLastRun = false;
    m_textFilled.clear();
    m_heldText.clear();
    m_sectionRows.clear();
    m_mediaColumns.clear();
    m_nbThreads = 1;
    m_threadPlan = nullptr;
    m_lineStarts = nullptr;
    m_importData = nullptr;
    m_delimiter = ',';
    m_quote = '"';
    m_mediaStarts.Clear();
    m_mediaLengths.Clear();
    m_classes = CsvText::bm_table;
    m_startTime = std::chrono::system_clock::now();
    m_completed = false;
    LastError.clear();
}

double SheetConverter::Elapsed() const
{
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() - m_startTime)
                   .count()) /
           1e9;
}

int SheetConverter::Refuse(const std::string& line)
{
    LastError = line;
    LogManager::Global <<= line;
    ImportStatus(line, kFailure, 3.0);
    return 0;
}

void SheetConverter::Fail(const std::string& message)
{
    if (LastError.empty())
        LastError = message;
}

std::string SheetConverter::FilePath(const char* extension) const
{
    return (m_outFolder / (m_dfName + extension)).string();
}

// Files are written under these names and take their final names only once
// complete, so a failed run never leaves a half-written dataframe behind or
// damages the one it would replace.
std::string SheetConverter::PartialPath(const char* extension) const
{
    return FilePath(extension) + ".partial";
}

void SheetConverter::RemoveFiles()
{
    std::error_code error;
    for (const char* extension : kExtensions)
        std::filesystem::remove(PartialPath(extension), error);
}

int SheetConverter::MakeDataSheet(SheetImportData& importData, const uint64_t* lineStarts, int newlineType,
                                  SheetThreadPlan* plan, unsigned char delimiter, unsigned char quote,
                                  const unsigned char* data, uint64_t size)
{
    m_inData = data;
    m_inSize = size;
    return MakeDataSheet(importData, lineStarts, newlineType, plan, delimiter, quote);
}

int SheetConverter::MakeDataSheet(SheetImportData& importData, const uint64_t* lineStarts, int newlineType,
                                  SheetThreadPlan* plan, unsigned char delimiter, unsigned char quote)
{
    LogManager::Global << "Running SheetConverter::MakeDataSheet for ImportType: " + importData.Name;
    m_importData = &importData;
    m_completed = false;
    LastError.clear();
    ImportStatus("Converting sheet", kStarting, 0);
    m_startTime = std::chrono::system_clock::now();
    SetDataframeInfo(importData.NbCols, importData.NbRows, importData.ColNames, importData.ColTypes,
                     importData.ColSizes, importData.SheetName);

    m_classes = CsvText::bm_table;
    if (delimiter != ',')
        CsvText::MoveDelimiterClasses(m_classes, ',', delimiter);

    m_groupSeparator = ',';
    if (!plan) {
        m_ownPlan = SheetThreadPlan::Single(m_nbRowsIn, 0);
        plan = &m_ownPlan;
    }
    m_threadPlan = plan;
    m_delimiter = delimiter;
    m_quote = quote;
    m_newlineType = newlineType;
    m_lineStarts = lineStarts;
    m_nbThreads = std::max(1, plan->NbThreads);
    const size_t n = static_cast<size_t>(m_nbThreads);

    m_skipBefore.assign(n, 0);
    m_nbSkipRows = 0;
    bool countsFit = true;
    for (size_t i = 0; i < n; ++i) {
        m_skipBefore[i] = m_nbSkipRows;
        const uint64_t skips = i < plan->SkipCounts.size() ? plan->SkipCounts[i] : 0;
        const uint64_t keeps = i < plan->KeepCounts.size() ? plan->KeepCounts[i] : 0;
        countsFit = countsFit && keeps <= skips;
        m_nbSkipRows += skips - std::min(keeps, skips);
    }
    m_textBytes.assign(n, std::vector<uint64_t>(m_nbCols, 0));
    countsFit = countsFit && m_nbSkipRows <= m_nbRowsIn;
    m_nbRows = countsFit ? m_nbRowsIn - m_nbSkipRows : 0;

    std::error_code error;
    if (!importData.FilePath.empty() && std::filesystem::is_regular_file(importData.FilePath, error)) {
        m_inFile.ClearAll();
        m_inView.Close();
        const bool mapped = ImportUsesMemoryMap();
        m_inFile.SetEngine(mapped);
        if (mapped ? !m_inView.Open(importData.FilePath) : !m_inFile.OpenFile(importData.FilePath, "r"))
            return Refuse("Failed to open file: " + importData.FilePath);
        m_inData = mapped ? m_inView.Data() : reinterpret_cast<const unsigned char*>(m_inFile.GetData());
        m_inSize = mapped ? m_inView.Size() : m_inFile.GetFileSize();
    } else if (!m_inData || (m_inSize > 0 && m_inData[0] == 0)) {
        return Refuse("Failed to run because there is no input content");
    }
    if (m_inSize == 0 || !m_inData)
        return Refuse("Failed to run because input content has zero size");

    // Everything below is trusted by the section scans: check it once here.
    if (!countsFit)
        return Refuse("Failed to run because the row counts of the plan do not match the rows");
    if (m_nbRows > std::numeric_limits<uint32_t>::max())
        return Refuse("Failed to run because the text has more rows than a dataframe holds");
    if (m_nbRowsIn > 0 && !m_lineStarts)
        return Refuse("Failed to run because there is no row-start table");
    if (!RowStartsFit())
        return Refuse("Failed to run because the row-start table does not match the content");
    if (plan == &m_ownPlan)
        m_ownPlan = SheetThreadPlan::Single(m_nbRowsIn, m_inSize);
    if (plan->StartPos.size() < n || plan->NbBytes.size() < n || plan->StartRow.size() < n)
        return Refuse("Failed to run because the section plan is incomplete");
    for (size_t i = 0; i < n; ++i)
        if (plan->StartPos[i] > m_inSize || plan->NbBytes[i] > m_inSize - plan->StartPos[i])
            return Refuse("Failed to run because the section plan does not match the content");
    if (!IsPlainFileStem(m_dfName))
        return Refuse("Failed to run because the dataframe name \"" + m_dfName + "\" cannot name a file");
    uint64_t tileBytes = 0;
    if (__builtin_mul_overflow(m_nbRows, m_rowSize, &tileBytes))
        return Refuse("Failed to run because the dataframe is too large");

    if (!CreateDataframeFiles()) {
        m_tileFile.Close();
        m_sortFile.Close();
        m_filtFile.Close();
        m_inFile.ClearAll();
        m_inView.Close();
        RemoveFiles();
        return Refuse(LastError);
    }

    m_mediaColumns.clear();
    for (uint64_t c = 0; c < m_nbCols; ++c)
        if (IsColumnTypeId(m_colTypes[c]) && column_types_lookup[m_colTypes[c]].IsMedia)
            m_mediaColumns.push_back({static_cast<int32_t>(c), m_colTypes[c], nullptr, nullptr});

    if (m_nbThreads > 1 && TPOOL) {
        try {
            m_runFuture = TPOOL->PushJob([this] { RunMultiThread(); });
            return 2;
        } catch (const std::exception&) {
            // A stopped pool: the sections run on this thread.
        }
    }
    if (m_nbThreads > 1)
        RunMultiThread();
    else
        RunSingleThread();
    return 1;
}

bool SheetConverter::RowStartsFit() const
{
    // In stretches on the plan's threads: a table of many millions of rows
    // is read at memory speed only by several.
    constexpr uint64_t kStretch = 1u << 20;
    const uint64_t stretches = (m_nbRowsIn + kStretch - 1) / kStretch;
    std::vector<char> fit(static_cast<size_t>(stretches), 1);
    RunSections(
        static_cast<int>(stretches),
        [&](int i) {
            const uint64_t from = static_cast<uint64_t>(i) * kStretch;
            const uint64_t to = std::min(m_nbRowsIn, from + kStretch);
            bool ok = true;
            for (uint64_t r = from; r < to; ++r)
                ok = ok && m_lineStarts[r] <= m_inSize && (r == 0 || m_lineStarts[r] >= m_lineStarts[r - 1]);
            fit[static_cast<size_t>(i)] = ok ? 1 : 0;
        },
        m_nbThreads);
    return std::all_of(fit.begin(), fit.end(), [](char ok) { return ok != 0; });
}

void SheetConverter::SetDataframeInfo(uint64_t nbCols, uint64_t nbRows, std::vector<std::string> names,
                                      std::vector<int32_t> types, std::vector<int32_t> sizes, std::string dfName)
{
    m_dfName = std::move(dfName);
    m_nbCols = nbCols;
    m_nbRowsIn = m_nbRows = nbRows;
    m_colNames = std::move(names);
    m_colTypes = std::move(types);
    m_colSizes = std::move(sizes);
    // A column the description leaves out is dropped.
    m_colNames.resize(nbCols);
    m_colTypes.resize(nbCols, TypeDrop);
    m_colSizes.resize(nbCols, 0);
    m_colOffsets.assign(nbCols, 0);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < nbCols; ++i) {
        if (m_colNames[i].empty())
            m_colNames[i] = IO_Tools::GetA1ColumnName(static_cast<int64_t>(i) + 1);
        // Fixed-width cells take their type's width whatever the record
        // says, so no column can shift the ones after it; an unknown type is
        // dropped.
        if (!IsColumnTypeId(m_colTypes[i]))
            m_colTypes[i] = TypeDrop;
        const int32_t base = ColumnBaseTypeOf(m_colTypes[i]);
        if (base == BaseText)
            m_colSizes[i] = std::clamp(m_colSizes[i], 0, 65535);
        else
            m_colSizes[i] = base == BaseNull ? 0 : column_types_lookup[m_colTypes[i]].Width;
        m_colOffsets[i] = static_cast<int32_t>(sum);
        sum += base == BaseText ? 10 : static_cast<uint64_t>(m_colSizes[i]);
    }
    m_rowSize = sum;
    if (m_importData)
        m_colDateSpecs = m_importData->ColDatetimeSpecs;
    m_colDateSpecs.resize(nbCols);
}

bool SheetConverter::PastTheCache(uint64_t size, bool sections, uint64_t directFrom, uint64_t largeFrom,
                                  uint64_t freeMemory, uint64_t& cached)
{
    // Smaller files fit the free file cache, which takes them faster than
    // the disk would while their write-back overlaps the conversion, and the
    // program reads them back from it, as the user's first query after the
    // import does. A larger file goes through the cache too while the run's
    // files fit in three quarters of the memory free (the imported file's
    // pages, let go as they are read, among it); beyond that it would have
    // the kernel reclaim the cache as it fills, and goes past it. A file one
    // section writes always goes through it.
    if (!sections)
        return false;
    if (directFrom != 0)
        return size >= directFrom;
    if (size < largeFrom || (freeMemory != UINT64_MAX && cached <= freeMemory / 4 * 3 &&
                             size <= freeMemory / 4 * 3 - cached)) {
        cached += size;
        return false;
    }
    return true;
}

bool SheetConverter::WritesDirect(uint64_t size)
{
    constexpr uint64_t kLargeFrom = uint64_t(1) << 30;
    const uint64_t largeFrom = LargeFrom != 0 ? LargeFrom : kLargeFrom;
    // The free memory is read only for a file the rule weighs it for.
    const uint64_t free = size < largeFrom ? 0 : FreeBytes != 0 ? FreeBytes : FreeMemory();
    return PastTheCache(size, m_nbThreads > 1, DirectFrom, largeFrom, free, m_cachedBytes);
}

bool SheetConverter::CreateDataframeFiles()
{
    m_outFolder = m_importData && !m_importData->Folder.empty() ? std::filesystem::path(m_importData->Folder)
                                                                : ProjectTempFolder();
    if (m_outFolder.empty()) {
        LastError = "Failed to run because there is no folder for the dataframe files";
        return false;
    }
    DebugTrace("   NbRows: " + std::to_string(m_nbRowsIn) + ", # skip rows: " + std::to_string(m_nbSkipRows) +
               ", Frad File Size: " + std::to_string(m_nbRows * m_rowSize));
    const auto failed = [this](const char* extension, const std::string& reason) {
        Report::Error(PrintfText("SheetConverter - Failed to create new file: %s", FilePath(extension).c_str()));
        LastError = "Failed to create " + FilePath(extension) + (reason.empty() ? "" : ": " + reason);
        return false;
    };
    // The cells are written by the sections, each stretch once. Every file
    // has at least one byte (the reader maps none of 0 bytes): a table of 0
    // rows, or of columns without cell bytes, still opens.
    // Sections running side by side hand their cells to the files' own
    // writers; one section writes its own.
    const uint64_t tileSize = std::max<uint64_t>(m_nbRows * m_rowSize, 1);
    m_cachedBytes = 0;
    m_tileDirect = WritesDirect(tileSize);
    if (!m_tileFile.Create(PartialPath(".cTile"), tileSize, m_nbThreads > 1, m_tileDirect))
        return failed(".cTile", m_tileFile.Error());
    // The index files hold zeros: no sort order and no filter stored yet.
    // They are synced with the others once the cells are written.
    if (!m_sortFile.Create(PartialPath(".cSort"), std::max<uint64_t>(m_nbRows * 4, 1)))
        return failed(".cSort", m_sortFile.Error());
    if (!m_filtFile.Create(PartialPath(".cFilt"), 1))
        return failed(".cFilt", m_filtFile.Error());
    return true;
}

bool SheetConverter::CreateMintFile(uint64_t size, int outputFlag)
{
    const char* extension = ".cMint";
    const std::string name = outputFlag ? m_dfName + "_OUT" + extension : m_dfName + extension;
    const std::string path = (m_outFolder / name).string();
    if (!m_mintFile.Create(path + ".partial", size == 0 ? 1 : size, m_nbThreads > 1, WritesDirect(size))) {
        Report::Error(PrintfText("SheetConverter - Failed to create new file: %s", path.c_str()));
        Fail("Failed to create " + path + ": " + m_mintFile.Error());
        return false;
    }
    return true;
}

void SheetConverter::PreScanSetup()
{
    if (m_mediaColumns.empty())
        return;
    const uint64_t count = m_mediaColumns.size() * m_nbRows;
    m_mediaStarts.Resize(count * 8);
    m_mediaLengths.Resize(count * 8);
    if (count > 0) {
        std::fill(m_mediaStarts.data, m_mediaStarts.data + count * 8, 0);
        std::fill(m_mediaLengths.data, m_mediaLengths.data + count * 8, 0);
    }
    for (size_t k = 0; k < m_mediaColumns.size(); ++k) {
        m_mediaColumns[k].textOffsets = reinterpret_cast<uint64_t*>(m_mediaStarts.data) + k * m_nbRows;
        m_mediaColumns[k].textLengths = reinterpret_cast<uint64_t*>(m_mediaLengths.data) + k * m_nbRows;
    }
}

bool SheetConverter::PreScanFollowup()
{
    if (!m_mediaColumns.empty())
        m_mediaIngester.ProcessList(reinterpret_cast<const char*>(m_inData), m_mediaColumns, m_nbRows,
                                    m_importData ? m_importData->FilePath : std::string(), m_dfName,
                                    m_outFolder.string());
    uint64_t total = 0;
    for (const std::vector<uint64_t>& section : m_textBytes)
        for (uint64_t bytes : section)
            total += bytes;
    LayHeapStarts();
    return CreateMintFile(total, 0);
}

const char* const SheetConverter::kStopped = "the import was stopped";

void SheetConverter::RunSingleThread()
{
    LogManager::Global <<= "SheetConverter - Running single thread";
    RunPasses("");
    FinishRun();
}

void SheetConverter::RunMultiThread()
{
    const std::string id = "(" + ch_ThreadPool::GetCurrentThreadID() + ") ";
    LogManager::Global <<= id + "SheetConverter  - Running multiple threads: " +
                           SLib::STR_FromNum(static_cast<unsigned long>(m_nbThreads));
    RunPasses(id);
    FinishRun();
}

bool SheetConverter::TextFitsHold() const
{
    uint64_t limit = HoldLimit;
    if (limit == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        limit = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) / 4 * static_cast<uint64_t>(pageSize) : 0;
    }
    // A cell's text is at most its column's cell size and never more than
    // the input holds.
    uint64_t cellBytes = 0;
    for (uint64_t c = 0; c < m_nbCols; ++c)
        if (ColumnBaseTypeOf(m_colTypes[c]) == BaseText)
            cellBytes += static_cast<uint64_t>(m_colSizes[c]);
    uint64_t most = 0;
    if (__builtin_mul_overflow(cellBytes, m_nbRows, &most))
        most = std::numeric_limits<uint64_t>::max();
    return std::min(most, m_inSize) <= limit;
}

bool SheetConverter::TakePlanTextBytes()
{
    const SheetThreadPlan& plan = *m_threadPlan;
    const size_t sections = static_cast<size_t>(m_nbThreads <= 1 ? 1 : m_nbThreads);
    if (plan.TextBytes.size() != sections)
        return false;
    for (size_t s = 0; s < sections; ++s) {
        if (plan.TextBytes[s].size() != m_nbCols)
            return false;
        // A section's cells hold no more text than its bytes: anything else
        // is a plan of other content, and would reserve a heap it cannot fill.
        const uint64_t bytes = sections == 1 ? m_inSize : plan.NbBytes[s];
        uint64_t sum = 0;
        for (uint64_t c = 0; c < m_nbCols; ++c)
            if (ColumnBaseTypeOf(m_colTypes[c]) == BaseText && __builtin_add_overflow(sum, plan.TextBytes[s][c], &sum))
                return false;
        if (sum > bytes)
            return false;
    }
    for (size_t s = 0; s < sections; ++s)
        for (uint64_t c = 0; c < m_nbCols; ++c)
            m_textBytes[s][c] = ColumnBaseTypeOf(m_colTypes[c]) == BaseText ? plan.TextBytes[s][c] : 0;
    return true;
}

bool SheetConverter::TakePlanPieces()
{
    const SheetThreadPlan& plan = *m_threadPlan;
    const std::vector<SheetThreadPlan::Piece>& pieces = plan.Pieces;
    const size_t sections = m_textBytes.size();
    if (pieces.size() <= sections || plan.PieceTextBytes.size() != pieces.size() || plan.StartPos.size() < sections ||
        plan.NbBytes.size() < sections || plan.StartRow.size() < sections || plan.NbRows.size() < sections)
        return false;
    const uint64_t width = static_cast<uint64_t>(CsvText::NewlineWidth(m_newlineType));
    std::vector<std::vector<uint64_t>> bytes(pieces.size(), std::vector<uint64_t>(m_nbCols, 0));
    std::vector<std::vector<uint64_t>> sums(sections, std::vector<uint64_t>(m_nbCols, 0));
    std::vector<uint64_t> skipBefore(pieces.size(), 0);
    std::vector<uint64_t> covered(sections, 0);
    // The rows each piece leaves out, counted on the plan's threads.
    std::vector<uint64_t> pieceSkips(pieces.size(), 0);
    if (m_importData) {
        RunSections(
            static_cast<int>(pieces.size()),
            [&](int i) {
                const SheetThreadPlan::Piece& piece = pieces[static_cast<size_t>(i)];
                if (piece.StartRow >= m_nbRowsIn || piece.NbRows > m_nbRowsIn - piece.StartRow)
                    return;
                uint64_t count = 0;
                for (uint64_t row = piece.StartRow; row < piece.StartRow + piece.NbRows; ++row)
                    count += (m_importData->Flag(row) & RowSkipped) ? 1 : 0;
                pieceSkips[static_cast<size_t>(i)] = count;
            },
            m_nbThreads);
    }
    uint64_t skipped = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const SheetThreadPlan::Piece& piece = pieces[i];
        const size_t s = static_cast<size_t>(piece.Section);
        if (piece.Section < 0 || s >= sections || plan.PieceTextBytes[i].size() != m_nbCols || piece.NbRows == 0 ||
            piece.StartRow >= m_nbRowsIn || piece.NbRows > m_nbRowsIn - piece.StartRow)
            return false;
        const bool first = i == 0 || pieces[i - 1].Section != piece.Section;
        const bool last = i + 1 == pieces.size() || pieces[i + 1].Section != piece.Section;
        const uint64_t sectionEnd = plan.StartPos[s] + plan.NbBytes[s];
        const uint64_t rowEnd = piece.StartRow + piece.NbRows;
        if (first ? (i > 0 && pieces[i - 1].Section > piece.Section) || piece.StartRow != plan.StartRow[s] ||
                        piece.StartPos != plan.StartPos[s]
                  : piece.StartRow != pieces[i - 1].StartRow + pieces[i - 1].NbRows ||
                        piece.StartPos != m_lineStarts[piece.StartRow])
            return false;
        if (rowEnd > plan.StartRow[s] + plan.NbRows[s] || piece.StartPos > sectionEnd ||
            piece.NbBytes > sectionEnd - piece.StartPos)
            return false;
        if (last ? rowEnd != plan.StartRow[s] + plan.NbRows[s] || piece.StartPos + piece.NbBytes != sectionEnd
                 : piece.StartPos + piece.NbBytes + width != pieces[i + 1].StartPos)
            return false;
        covered[s] += piece.NbRows;
        // The rows a walk over the whole section would have left out by now.
        if (first)
            skipped = m_skipBefore[s];
        skipBefore[i] = skipped;
        skipped += pieceSkips[i];
        for (uint64_t c = 0; c < m_nbCols; ++c) {
            if (ColumnBaseTypeOf(m_colTypes[c]) != BaseText)
                continue;
            bytes[i][c] = plan.PieceTextBytes[i][c];
            if (__builtin_add_overflow(sums[s][c], bytes[i][c], &sums[s][c]))
                return false;
        }
    }
    for (size_t s = 0; s < sections; ++s)
        if (sums[s] != m_textBytes[s] || covered[s] != plan.NbRows[s])
            return false;
    m_textBytes = std::move(bytes);
    m_pieceSkipBefore = std::move(skipBefore);
    LayHeapStarts();
    return true;
}

void SheetConverter::RunPasses(const std::string& id)
{
    // Every section finishes before the next pass starts; a section's
    // exception is raised only then, so no section is still writing when
    // the files are closed.
    const bool single = m_nbThreads <= 1;
    const int count = single ? 1 : m_nbThreads;
    const SheetThreadPlan& plan = *m_threadPlan;
    const auto over = [&](int i, auto pass) {
        if (single)
            (this->*pass)(0, m_inSize, 0, 0, 0);
        else
            (this->*pass)(plan.StartPos[i], plan.NbBytes[i], plan.StartRow[i], m_skipBefore[i], i);
    };
    const auto finished = [&](const char* pass) {
        LogManager::Global <<= id + "Finished " + pass + " at " + SLib::STR_FromNum(Elapsed(), 3) + " s";
    };
    const auto filledAll = [&] {
        return std::all_of(m_textFilled.begin(), m_textFilled.end(), [](char filled) { return filled != 0; });
    };
    try {
        m_placedByPlanLastRun = false;
        PreScanSetup();
        m_textFilled.assign(static_cast<size_t>(count), 0);
        if (!MeasureFirst && m_mediaColumns.empty() && TakePlanTextBytes() && PreScanFollowup()) {
            // In the plan's pieces, taken by whichever thread is free, so
            // one thread held up holds up one piece rather than the pass.
            if (!single && TakePlanPieces()) {
                m_textFilled.assign(m_textBytes.size(), 0);
                RunSections(
                    static_cast<int>(plan.Pieces.size()),
                    [&](int i) {
                        const SheetThreadPlan::Piece& piece = plan.Pieces[static_cast<size_t>(i)];
                        WriteDataframeFile(piece.StartPos, piece.NbBytes, piece.StartRow,
                                           m_pieceSkipBefore[static_cast<size_t>(i)], i);
                    },
                    PieceThreadCount(count));
            } else {
                RunSections(count, [&](int i) { over(i, &SheetConverter::WriteDataframeFile); });
            }
            finished("WriteDataframeFile");
            m_placedByPlanLastRun = filledAll();
            if (!m_placedByPlanLastRun) {
                // The plan's layout did not match the cells: the text is
                // measured again and every cell written once more.
                LogManager::Global <<= id + "The diagnostic's text bytes do not match the cells; measuring them";
                m_textBytes.assign(static_cast<size_t>(count), std::vector<uint64_t>(m_nbCols, 0));
                m_textFilled.assign(static_cast<size_t>(count), 0);
            }
        }
        m_holdText = !m_placedByPlanLastRun && !MeasureFirst && m_mediaColumns.empty() && TextFitsHold();
        m_heldLastRun = m_holdText;
        if (m_placedByPlanLastRun || Failed()) {
            // Written already, or failed: nothing is left to run.
        } else if (m_holdText) {
            m_heldText.clear();
            m_heldText.resize(static_cast<size_t>(count));
            for (std::vector<HeldText>& section : m_heldText)
                section.resize(m_nbCols);
            m_sectionRows.assign(static_cast<size_t>(count), {0, 0});
            RunSections(count, [&](int i) { over(i, &SheetConverter::WriteDataframeFile); });
            if (PreScanFollowup()) {
                finished("WriteDataframeFile");
                RunSections(count, [&](int i) { PlaceSection(i); });
                finished("PlaceSection");
            }
        } else {
            RunSections(count, [&](int i) { over(i, &SheetConverter::PreScan); });
            if (PreScanFollowup()) {
                finished("PreScan");
                RunSections(count, [&](int i) { over(i, &SheetConverter::WriteDataframeFile); });
                finished("WriteDataframeFile");
            }
        }
    } catch (const std::exception& e) {
        Fail(std::string("Conversion failed: ") + e.what());
    }
    m_holdText = false;
    m_heldText.clear();
    std::lock_guard<std::mutex> lock(m_scratchLock);
    m_spareScratch.clear();
}

void SheetConverter::FinishRun()
{
    if (m_inView.Cut())
        Fail("the file " + (m_importData ? m_importData->FilePath : std::string()) +
             " was shortened while it was converted");
    // The file's last read has ended: what its sections let go behind them
    // left the cache pieces that straddle two of their stretches (a page
    // mapped at a section's edge, a large folio of the cache over two
    // windows, as a file written a while ago is cached in), which only the
    // whole file let go at once, unmapped first, reaches.
    if (!Failed() && m_inView.IsOpen() && m_inData == m_inView.Data()) {
        CsvText::GiveBackRead(m_inData, m_inSize);
        m_inView.ReadOnce(0, m_inSize);
    }
    // The files take their final names only once their bytes are on the
    // disk; the four wait for the disk together.
    if (!Failed()) {
        ConvertedFile* files[] = {&m_tileFile, &m_mintFile, &m_sortFile, &m_filtFile};
        bool synced[4] = {};
        RunSections(4, [&](int i) { synced[i] = files[i]->Sync(); });
        for (int i = 0; i < 4 && !Failed(); ++i)
            if (!synced[i])
                Fail("Failed to write " + FilePath(kExtensions[i]) + ": " + files[i]->Error());
    }
    m_inFile.ClearAll();
    m_inView.Close();
    m_tileFile.Close();
    m_mintFile.Close();
    m_sortFile.Close();
    m_filtFile.Close();
    std::error_code error;
    // The old cell file goes first and the new one takes its name last: no
    // dataframe opens without its cell file, so a crash between the renames
    // leaves the import absent, never new files beside old ones.
    if (!Failed() && ::unlink(FilePath(".cTile").c_str()) != 0 && errno != ENOENT)
        Fail("Failed to replace " + FilePath(".cTile") + ": " + std::strerror(errno));
    constexpr const char* kRenameOrder[] = {".cMint", ".cSort", ".cFilt", ".cTile"};
    for (const char* extension : kRenameOrder) {
        if (Failed())
            break;
        std::filesystem::rename(PartialPath(extension), FilePath(extension), error);
        if (error) {
            Fail("Failed to write " + FilePath(extension) + ": " + error.message());
            for (const char* done : kRenameOrder) {
                if (done == extension)
                    break;
                std::filesystem::remove(FilePath(done), error);
            }
        }
    }
    // The new names last once the folder is flushed: a run reported
    // complete is still there after a crash.
    if (!Failed() && !SyncFolder(m_outFolder, error)) {
        Fail("Failed to write " + m_outFolder.string() + ": " + error.message());
        for (const char* extension : kExtensions)
            std::filesystem::remove(FilePath(extension), error);
    }
    const std::string path = m_importData ? m_importData->FilePath : std::string();
    if (Failed()) {
        RemoveFiles();
        const std::string message = "Failed to convert to dataframe \"" + m_dfName + "\": " + LastError;
        // A run its owner stopped is no failure to show: the owner let go of it.
        if (!StopAsked(Stop))
            ImportStatus(message, kFailure, 3.0);
        LogManager::Global <<= message;
    } else {
        m_completed = true;
        if (!path.empty()) {
            const std::string t = SLib::STR_FromNum(Elapsed(), 3);
            m_startTime = std::chrono::system_clock::now();
            const std::string message =
                "Converted \"" + path + "\" to dataframe \"" + m_dfName + "\" in " + t + "s";
            ImportStatus(message, kCompleted, 3.0);
            LogManager::Global <<= message;
            ImportProjectLog(message);
        }
    }
    Callback();
}

bool SheetConverter::WriteConfig(DataSConfig& config)
{
    if (!m_completed)
        return false;
    config.ColNames.clear();
    config.ColTypes.clear();
    config.ColSizes.clear();
    config.ColFormat.clear();
    config.NbCols = 0;
    for (uint64_t i = 0; i < m_nbCols; ++i) {
        if (m_colTypes[i] == TypeDrop)
            continue;
        config.ColNames.push_back(m_colNames[i]);
        config.ColTypes.push_back(m_colTypes[i]);
        config.ColSizes.push_back(m_colSizes[i]);
        IO_Datetimes::DateTimeSpec& spec = m_colDateSpecs[i];
        if (spec.dateFlags || spec.timeFlags) {
            spec.dateFlags |= IO_Datetimes::DateTimeSpec::TwoDigitDay | IO_Datetimes::DateTimeSpec::TwoDigitMonth;
            spec.timeFlags |= IO_Datetimes::DateTimeSpec::TwoDigitHour | IO_Datetimes::DateTimeSpec::TwoDigitMinutes |
                              IO_Datetimes::DateTimeSpec::TwoDigitSeconds;
        }
        ColumnFormat format;
        format.Code = spec.Description();
        config.ColFormat.push_back(std::move(format));
        ++config.NbCols;
    }
    config.NbRows = m_nbRows;
    return true;
}

} // namespace Blocks
