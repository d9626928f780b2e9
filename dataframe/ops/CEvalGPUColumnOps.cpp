// The GPU steps of deduplication, the distinct-value list, the two filters
// and the statistics. Reading the files, checking them and writing the
// results stay with the CPU evaluator, so both paths leave the same files.
#include "dataframe/ops/CEvalGPU.h"

#include "data/values/ColumnTypes.h"
#include "dataframe/ops/CEvalGPUResources.h"
#include "dataframe/columns/ColumnCells.h"
#include "dataframe/ops/SearchTerms.h"
#include "gpu/compute/c_ComputeManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

using namespace ColumnCells;

namespace {

// The kernel's positions, which must name loaded rows.
template <class Kernel, class Positions>
void ReadGpuPositions(Kernel& kernel, Positions& positions, uint64_t rows)
{
    // The count is fetched first because both the check and the resize below rely on it. Checking
    // it before resizing keeps a wrong count from sizing the vector.
    kernel.GetOutputCount();
    if (kernel.OutputCount() > rows)
        throw std::runtime_error("more results than rows");
    positions.resize(kernel.OutputCount());
    // With no results there is nothing to fetch, and an empty vector need not have a buffer to
    // pass.
    if (!positions.empty())
        kernel.GetResults(reinterpret_cast<unsigned char*>(positions.data()));
    // Callers use these positions as indexes without checking them again: GpuFilterRows turns each
    // one straight into a word and a bit of hits.
    for (uint32_t p : positions)
        if (p >= rows)
            throw std::runtime_error("a result names a row that was not loaded");
}

// Runs one filter stage over the visible rows; false when the GPU did not.
bool GpuFilterRows(const char* operation, const Column& cells, const VisibleRows& rows, uint64_t rowsPerBuffer,
                   const AppCore::FilterStage& stage, std::vector<uint64_t>& hits, uint64_t& count)
{
    std::vector<uint32_t> passed;
    std::string error;
    const GpuStep step = RunOnLoadedColumn(
        operation, "the row tests", cells, rows, rowsPerBuffer, error, [&](AppCore::ComputeManager& compute, GPU_EvalResources& column) {
            AppCore::COM_Filter& kernel = compute.m_Filter;
            RunKernel(
                kernel,
                [&] {
                    kernel.AddFilterStage(stage);
                    return kernel.Setup(column.Semaphore(), 0, 100, 200);
                },
                [&] {
                    return kernel.Run(&column.m_ComBuffers, column.m_NbRows, column.m_Type, &column.m_OffsetBuffers,
                                      &column.m_LengthBuffers, column.m_TextBase);
                },
                [&] { ReadGpuPositions(kernel, passed, column.m_NbRows); });
        });
    // Any outcome other than Done returns here with hits and count still as the caller passed
    // them, so a failed run leaves no half-filled bitmap.
    if (step != GpuStep::Done)
        return false;
    // One bit per visible row, rounded up to whole 64-bit words: 130 rows need (130 + 63) / 64 = 3
    // words. Position 70 then sets bit 6 of word 1. The bits number positions among the visible
    // rows, not rows of the file.
    hits.assign((rows.Count + 63) / 64, 0);
    for (uint32_t p : passed)
        hits[p / 64] |= uint64_t(1) << (p % 64);
    // This equals the number of set bits as long as no position comes twice; a repeated one would
    // set a single bit but count two.
    count = passed.size();
    return true;
}

// The pieces in the CPU's form, for the CPU's record.
template <class Acc>
std::vector<CEvalCPU::StatsPiece<Acc>> StatsPiecesOf(const std::vector<AppCore::ReducePiece>& pieces)
{
    std::vector<CEvalCPU::StatsPiece<Acc>> converted(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        converted[i].Count = pieces[i].Count;
        // The three values are copied as raw 8-byte patterns, because the piece holds them as bits
        // of type Acc. A plain assignment could convert the number instead of reinterpreting it.
        // Acc therefore has to match the column: int64_t for the integer types, double for the
        // float types.
        std::memcpy(&converted[i].Sum, &pieces[i].Sum, 8);
        std::memcpy(&converted[i].Min, &pieces[i].Min, 8);
        std::memcpy(&converted[i].Max, &pieces[i].Max, 8);
    }
    return converted;
}

// Splits a key into two 32-bit words, low word first: 0x0000000100000002 is appended as 2, then 1.
void AppendKey(std::vector<uint32_t>& records, uint64_t key)
{
    records.push_back(static_cast<uint32_t>(key));
    records.push_back(static_cast<uint32_t>(key >> 32));
}

// The sorted distinct keys of the ticked cells; not-a-number equals nothing.
template <class T>
std::vector<uint32_t> TickedKeyRecords(const Column& cells, const std::vector<uint32_t>& ticked)
{
    std::vector<uint64_t> keys;
    for (uint32_t row : ticked) {
        const uint64_t key = KeyOf(cells.Value<T>(row));
        // For types where key 0 stands for not-a-number, such a ticked cell is left out, so it can
        // match no row. For the other types key 0 is an ordinary value and stays.
        if (!(KeyZeroIsNaN<T> && key == 0))
            keys.push_back(key);
    }
    // Sorting has to come first, since std::unique only drops equal neighbours.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<uint32_t> records;
    for (uint64_t key : keys)
        AppendKey(records, key);
    return records;
}

// The GPU code of a comparison: the written number's code, 5 when no cell can
// match, 6 when every cell does (an integer beyond the column's range).
template <class T>
void AppendComparison(std::vector<uint32_t>& records, const SearchTerms::NumberTest& test)
{
    uint32_t code = static_cast<uint32_t>(test.Code);
    uint64_t key = 0;
    if (test.Never || test.Code == SearchTerms::NoComparison) {
        code = 5;
    } else if constexpr (std::is_integral_v<T>) {
        // The range is tested at full width, before the cast to T below. Cast directly, 3000000000
        // would become -1294967296 in an INT column and the comparison would give wrong rows.
        const bool above = test.Integer > static_cast<__int128>(std::numeric_limits<T>::max());
        const bool below = test.Integer < static_cast<__int128>(std::numeric_limits<T>::min());
        const bool less = test.Code == SearchTerms::Less || test.Code == SearchTerms::LessEqual;
        // Beyond the range the answer is the same for every cell. On an INT column, "< 3000000000"
        // has less true and below false, so they differ and the code is 6; "> 3000000000" has both
        // false and gives 5, as does "< -3000000000" with both true. The key stays 0 in these
        // cases.
        if (above || below)
            code = test.Code == SearchTerms::Equal || less == below ? 5 : 6;
        else
            key = KeyOf(static_cast<T>(test.Integer));
    } else if constexpr (sizeof(T) == 4) {
        // A FLOAT column is compared with the number in single precision, the precision of its
        // cells.
        key = KeyOf(test.Single);
    } else {
        key = KeyOf(test.Double);
    }
    // Each test takes four words: the code, a zero, then the key's low and high halves.
    records.push_back(code);
    records.push_back(0);
    AppendKey(records, key);
}

template <class T>
std::vector<uint32_t> ComparisonRecords(const std::vector<SearchTerms::NumberTest>& tests)
{
    std::vector<uint32_t> records;
    for (const SearchTerms::NumberTest& test : tests)
        AppendComparison<T>(records, test);
    return records;
}

} // namespace

bool CEvalGPU::OrderDistinct(const Column& cells, const VisibleRows& rows, const unsigned char* weights, ColumnWork::Entries& firsts,
                             std::string& error)
{
    // No visible rows, or a column that is neither numeric nor text, is left to the CPU version,
    // which also decides on any error.
    if (rows.Count == 0 || (!IsNumericBase(cells.Base) && cells.Base != BaseText))
        return CEvalCPU::OrderDistinct(cells, rows, weights, firsts, error);
    const GpuStep step = RunOnLoadedColumn(
        "OrderDistinct", "the distinct values", cells, rows, m_RowsPerBuffer, error,
        [&](AppCore::ComputeManager& compute, GPU_EvalResources& column) {
            // The case mode follows the address of the weights table, not its content: only the
            // pointer NoCaseWeights returns gives 0, any other table gives 1.
            AppCore::COM_Dedup& kernel = compute.m_Dedup;
            // Texts are equal when their weights are, as on the CPU.
            const int caseMode = weights == NoCaseWeights() ? 0 : 1;
            RunKernel(
                kernel, [&] { return kernel.Setup(column.Semaphore(), 0, 100, 200, 300); },
                [&] {
                    return kernel.Run(&column.m_ComBuffers, column.m_NbRows, column.m_Type, column.m_KeyLength, &column.m_OffsetBuffers,
                                      &column.m_LengthBuffers, column.m_TextBase, caseMode, "sorted");
                },
                [&] { ReadGpuPositions(kernel, firsts, column.m_NbRows); });
        });
    // Only NotRun falls through to the CPU. Any other outcome but Done returns false, and Dedup
    // and GetFilterUIList then report the error and stop.
    if (step != GpuStep::NotRun)
        return step == GpuStep::Done;
    return CEvalCPU::OrderDistinct(cells, rows, weights, firsts, error);
}

bool CEvalGPU::MarkTickedOnDevice(const Column& cells, const VisibleRows& rows, const std::vector<uint32_t>& ticked,
                                  std::vector<uint64_t>& hits, uint64_t& count)
{
    if (rows.Count == 0)
        return false;
    AppCore::FilterStage stage;
    stage.kind = AppCore::FilterStageKind::Match;
    switch (cells.Base) {
    case BaseInt: stage.records = TickedKeyRecords<int32_t>(cells, ticked); break;
    case BaseBigInt: stage.records = TickedKeyRecords<int64_t>(cells, ticked); break;
    case BaseFloat: stage.records = TickedKeyRecords<float>(cells, ticked); break;
    case BaseBigFloat: stage.records = TickedKeyRecords<double>(cells, ticked); break;
    case BaseText: {
        // Whole texts, byte for byte; the values travel with the stage, so a
        // ticked row outside the loaded rows is never read on the GPU.
        std::vector<std::string_view> values;
        // The views point into the column's own bytes, so cells must stay open until the loop
        // below has copied them into the stage.
        for (uint32_t row : ticked) {
            const unsigned char* bytes = nullptr;
            uint16_t length = 0;
            if (!cells.Text(row, bytes, length))
                return false; // the CPU reports the damaged file
            values.emplace_back(reinterpret_cast<const char*>(bytes), length);
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        // Each value gets its offset and length, the offset taken before its bytes are appended:
        // "ab" and "cde" give (0, 2) and (2, 3) over the bytes "abcde".
        for (std::string_view value : values) {
            stage.records.push_back(static_cast<uint32_t>(stage.bytes.size()));
            stage.records.push_back(static_cast<uint32_t>(value.size()));
            stage.bytes.insert(stage.bytes.end(), value.begin(), value.end());
        }
        stage.valueCount = static_cast<uint32_t>(values.size());
        break;
    }
    default: return false;
    }
    // A numeric key takes two words, so six words mean three values. Text has set its own count
    // above.
    if (cells.Base != BaseText)
        stage.valueCount = static_cast<uint32_t>(stage.records.size() / 2);
    return GpuFilterRows("FilterExactMatch", cells, rows, m_RowsPerBuffer, stage, hits, count);
}

bool CEvalGPU::MarkSearchOnDevice(const Column& cells, const VisibleRows& rows, const std::vector<std::string>& terms,
                                  const std::vector<SearchTerms::NumberTest>& tests, bool orJoin, std::vector<uint64_t>& hits,
                                  uint64_t& count)
{
    if (rows.Count == 0)
        return false;
    AppCore::FilterStage stage;
    stage.mode = orJoin ? 0 : 1;
    stage.kind = AppCore::FilterStageKind::Compare;
    // One record per number test; a text column replaces this with its number of terms.
    stage.valueCount = static_cast<uint32_t>(tests.size());
    switch (cells.Base) {
    case BaseInt: stage.records = ComparisonRecords<int32_t>(tests); break;
    case BaseBigInt: stage.records = ComparisonRecords<int64_t>(tests); break;
    case BaseFloat: stage.records = ComparisonRecords<float>(tests); break;
    case BaseBigFloat: stage.records = ComparisonRecords<double>(tests); break;
    case BaseText:
        // Each term is a pattern or a plain term on its own, as on the CPU.
        stage.kind = AppCore::FilterStageKind::Search;
        stage.valueCount = static_cast<uint32_t>(terms.size());
        // Four words per term: offset, length, pattern flag and a zero. The offset is read before
        // the term's bytes are added.
        for (const std::string& term : terms) {
            stage.records.push_back(static_cast<uint32_t>(stage.bytes.size()));
            stage.records.push_back(static_cast<uint32_t>(term.size()));
            stage.records.push_back(SearchTerms::TextTerm(term).IsPattern() ? 1 : 0);
            stage.records.push_back(0);
            stage.bytes.insert(stage.bytes.end(), term.begin(), term.end());
        }
        break;
    default: return false;
    }
    return GpuFilterRows("FilterSearch", cells, rows, m_RowsPerBuffer, stage, hits, count);
}

bool CEvalGPU::ReduceOnDevice(const Column& cells, const VisibleRows& rows, unsigned char* results)
{
    // On false, Reduce gathers the pieces on the CPU. With no visible rows that still writes the
    // record for an empty column; for a non-numeric column it writes nothing.
    if (rows.Count == 0 || !IsNumericBase(cells.Base))
        return false;
    std::vector<AppCore::ReducePiece> pieces;
    std::string error;
    const GpuStep step = RunOnLoadedColumn(
        "Reduce", "the statistics", cells, rows, m_RowsPerBuffer, error, [&](AppCore::ComputeManager& compute, GPU_EvalResources& column) {
            // The kernel gets the CPU's piece size, so floating-point sums are grouped over the
            // same rows; their rounding depends on the grouping.
            AppCore::COM_Reduce& kernel = compute.m_Reduce;
            RunKernel(
                kernel, [&] { return kernel.Setup(column.Semaphore(), 0, 100, 200); },
                [&] { return kernel.Run(&column.m_ComBuffers, column.m_NbRows, column.m_Type, static_cast<uint32_t>(kStatsPieceRows)); },
                [&] { pieces = kernel.GetResults(); });
        });
    // Returning before results is touched matters: StoreStatistics adds count and sum onto the
    // buffer, so a store here followed by the CPU's would count the rows twice.
    if (step != GpuStep::Done)
        return false;
    // The piece type picks the StoreStatistics overload and the base picks the field layout: FLOAT
    // pieces arrive as doubles but are stored as six floats.
    if (cells.Base == BaseInt || cells.Base == BaseBigInt)
        StoreStatistics(cells.Base, StatsPiecesOf<int64_t>(pieces), results);
    else
        StoreStatistics(cells.Base, StatsPiecesOf<double>(pieces), results);
    return true;
}
