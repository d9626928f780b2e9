// Inserting and deleting whole rows and columns of a worksheet: the index maps
// from the old layout to the new, the move of every cell of the sheet with its
// own formulas renumbered, and the follow-up on the ordered thread that
// renumbers the other sheets' references and tells the recalculation graph.
#include "core/system/SharedWork.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/Multi_CellChange.h"
#include "sheets/tiles/TileCache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <exception>
#include <mutex>
#include <numeric>

namespace Blocks {

namespace {

size_t StructIndex(int64_t index) { return static_cast<size_t>(index); }

void SortSpansStable(std::vector<Span>& spans)
{
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
}

// The first span in sorted order that holds i, or null.
const Span* SpanHolding(const std::vector<Span>& spans, int64_t i)
{
    for (const Span& span : spans)
        if (span.first <= i && i <= span.second)
            return &span;
    return nullptr;
}

// True when the cell string has a non-empty formula part: only those have
// references to renumber.
bool CellHasFormula(const std::string& cell)
{
    const size_t at = cell.find(CellParser::Separator);
    return at != std::string::npos && at + 1 < cell.size() && cell[at + 1] != CellParser::Separator;
}

// A new row or column gets only the format parts of its neighbour.
std::string FormatPartsOnly(const std::string& cell)
{
    if (cell.find(CellParser::Separator) == std::string::npos)
        return {};
    CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
    parts[CellParser::ValuePart].clear();
    parts[CellParser::FormulaPart].clear();
    parts[CellParser::DisplayPart].clear();
    return CellParser::MakeCell(parts);
}

} // namespace

void TileCache::GetInsertMaps(std::vector<int64_t>& newToOld, std::vector<int64_t>& oldToNew, int64_t extent,
                              std::vector<Span>& spans, int64_t& inserted)
{
    GetInsertClipMaps(newToOld, oldToNew, extent, spans, -1, inserted);
}

void TileCache::GetInsertClipMaps(std::vector<int64_t>& newToOld, std::vector<int64_t>& oldToNew, int64_t extent,
                                  std::vector<Span>& spans, int64_t blockSize, int64_t& inserted)
{
    SortSpansStable(spans);
    inserted = 0;
    newToOld.clear();
    oldToNew.assign(static_cast<size_t>(std::max<int64_t>(extent, 0)), -1);
    for (int64_t i = 0; i < extent;) {
        const Span* span = SpanHolding(spans, i);
        if (!span) {
            oldToNew[static_cast<size_t>(i)] = static_cast<int64_t>(newToOld.size());
            newToOld.push_back(i);
            ++i;
            continue;
        }
        // A fixed block (the clipboard's) or as many as the span is wide.
        const int64_t count = blockSize < 0 ? span->second - span->first + 1 : blockSize;
        for (int64_t k = 0; k < count; ++k) {
            newToOld.push_back(-(k + 1));
            ++inserted;
        }
        for (int64_t j = span->first; j <= std::min(span->second, extent - 1); ++j) {
            oldToNew[static_cast<size_t>(j)] = static_cast<int64_t>(newToOld.size());
            newToOld.push_back(j);
        }
        i = span->second + 1;
    }
}

void TileCache::GetDeleteMaps(std::vector<int64_t>& newToOld, std::vector<int64_t>& oldToNew, int64_t extent,
                              std::vector<Span>& spans, int64_t& deleted)
{
    SortSpansStable(spans);
    const size_t size = static_cast<size_t>(std::max<int64_t>(extent, 0));
    std::vector<char> gone(size, 0);
    for (const Span& span : spans)
        for (int64_t i = std::max<int64_t>(span.first, 0); i <= span.second && i < extent; ++i)
            gone[static_cast<size_t>(i)] = 1;
    deleted = std::accumulate(gone.begin(), gone.end(), int64_t{0});
    newToOld.assign(size, -1);
    oldToNew.assign(size, -1);
    int64_t n = 0;
    for (int64_t o = 0; o < extent; ++o) {
        if (gone[static_cast<size_t>(o)])
            continue;
        newToOld[static_cast<size_t>(n)] = o;
        oldToNew[static_cast<size_t>(o)] = n;
        ++n;
    }
}

bool TileCache::ShiftSheet(const std::string& sheet, int axis, std::vector<Span> spans, bool insert,
                           const ClipLines* clip)
{
    if (spans.empty())
        return true;
    SheetRef data = GetSheetData(sheet);
    if (!data)
        return true;
    const int64_t width = data->TileWidth;
    const int64_t height = data->TileHeight;
    // Along the axis: tiles are `along` cells long; across it, `across`.
    const int64_t along = axis == 0 ? width : height;
    const int64_t across = axis == 0 ? height : width;
    const int64_t highAlong = axis == 0 ? data->HighestTileCol.load() : data->HighestTileRow.load();
    const int64_t highAcross = axis == 0 ? data->HighestTileRow.load() : data->HighestTileCol.load();
    const int64_t extent = (highAlong + 1) * along;

    std::vector<int64_t> newToOld, oldToNew;
    int64_t changed = 0;
    // A clipboard block is as many lines as were copied along the axis;
    // across it, the copied lines are this long.
    const int64_t clipLines = clip ? (axis == 0 ? clip->colCount : clip->rowCount) : 0;
    const int64_t clipLength = clip ? (axis == 0 ? clip->rowCount : clip->colCount) : 0;
    if (clip)
        GetInsertClipMaps(newToOld, oldToNew, extent, spans, clipLines, changed);
    else if (insert)
        GetInsertMaps(newToOld, oldToNew, extent, spans, changed);
    else
        GetDeleteMaps(newToOld, oldToNew, extent, spans, changed);
    const int64_t newCount = static_cast<int64_t>(newToOld.size());
    const int64_t lastTileAlong = newCount > 0 ? (newCount - 1) / along : -1;
    auto tileAt = [&](int64_t a, int64_t c) -> TileData* {
        return axis == 0 ? LoadTile(*data, a, c, true) : LoadTile(*data, c, a, true);
    };

    // Every tile is in memory before the first cell moves (read together): a
    // tile that cannot be read stops the operation with the sheet as it was.
    std::vector<std::pair<int64_t, int64_t>> every;
    for (int64_t c = 0; c <= highAcross; ++c)
        for (int64_t a = 0; a <= highAlong; ++a)
            every.push_back(axis == 0 ? std::pair{a, c} : std::pair{c, a});
    const std::vector<TileData*> loaded = LoadTiles(*data, every, true);
    for (size_t i = 0; i < every.size(); ++i)
        if (!loaded[i]) {
            Report::Error(PrintfText("TileCache::%s%s - Nothing moved in \"%s\": tile %s could not be read", insert ? "Insert" : "Delete", axis == 0 ? "Columns" : "Rows", sheet.c_str(), MakeTileName(sheet, every[i].first, every[i].second).c_str()));
            return false;
        }

    // The merged blocks as they lie before anything moves: marked again after.
    const std::vector<std::array<int64_t, 4>> mergesBefore = GetMergeList(sheet);
    const std::vector<std::pair<int64_t, int64_t>> deletedSpans = insert ? std::vector<Span>{} : spans;
    // Each band of tiles across the axis moves on its own (bands share no
    // tile), on the calling thread and idle workers at once; what a band
    // wrote is gathered in band order.
    const size_t bands = static_cast<size_t>(std::max<int64_t>(highAcross + 1, 0));
    std::vector<std::vector<ModifiedTile>> bandTiles(bands);
    std::vector<std::vector<std::pair<int64_t, int64_t>>> bandFormulas(bands); // new cells with a formula
    // Each old line lands in one place; it is copied only when the inserted
    // lines after it take its format parts.
    auto keepsSource = [&](int64_t j) { return j + 1 < newCount && newToOld[static_cast<size_t>(j + 1)] < 0; };
    // A band's cells taken out of its tiles, line by line along the axis.
    std::vector<std::vector<std::vector<std::string>>> bandCells(bands);
    auto takeBand = [&](size_t bandIndex) {
        const int64_t c = static_cast<int64_t>(bandIndex);
        std::vector<std::vector<std::string>>& band = bandCells[bandIndex];
        band.resize(static_cast<size_t>(std::max<int64_t>(extent, 0)));
        // One band of tiles across: read each tile under its own lock.
        for (int64_t a = 0; a <= highAlong; ++a) {
            TileData* tile = tileAt(a, c);
            std::lock_guard<std::mutex> lock(tile->Mutex);
            tile->WholeRows(static_cast<size_t>(data->TileWidth));
            for (int64_t i = 0; i < along; ++i) {
                std::vector<std::string>& line = band[static_cast<size_t>(a * along + i)];
                line.resize(static_cast<size_t>(across));
                // Taken out of the tile, which is written below.
                for (int64_t x = 0; x < across; ++x)
                    line[static_cast<size_t>(x)] = std::move(axis == 0 ? tile->Cells[StructIndex(x)][StructIndex(i)] : tile->Cells[StructIndex(i)][StructIndex(x)]);
            }
        }
    };
    // The formulas of a taken line renumbered where they lie, on any thread:
    // lines are as many as a band is long in every band, so a sheet of one
    // band renumbers on every worker too. A deleted line lands nowhere, and
    // a line whose neighbours take its format parts keeps its old text and
    // is renumbered as it is written. The cells are out of their tiles until
    // written back: a renumbering that fails leaves the rest of its line as
    // it was, and is thrown once every cell is back in place.
    std::exception_ptr adjustFailure;
    std::mutex failureMutex;
    auto adjustLine = [&](size_t item) {
        const size_t lineCount = static_cast<size_t>(std::max<int64_t>(extent, 0));
        const int64_t s = static_cast<int64_t>(item % lineCount);
        const int64_t j = oldToNew[static_cast<size_t>(s)];
        if (j < 0 || keepsSource(j))
            return;
        try {
            for (std::string& cell : bandCells[item / lineCount][static_cast<size_t>(s)])
                if (CellHasFormula(cell))
                    cell = Links.AdjustCell(cell, sheet, axis, oldToNew, deletedSpans, sheet);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!adjustFailure)
                adjustFailure = std::current_exception();
        }
    };
    // Then write each destination tile of the band under its lock; adjusted
    // tells that adjustLine has renumbered the band's formulas.
    auto writeBand = [&](size_t bandIndex, bool adjusted) {
        const int64_t c = static_cast<int64_t>(bandIndex);
        std::vector<ModifiedTile>& written = bandTiles[bandIndex];
        std::vector<std::pair<int64_t, int64_t>>& copiedFormulas = bandFormulas[bandIndex];
        std::vector<std::vector<std::string>>& band = bandCells[bandIndex];
        for (int64_t a = 0; a <= lastTileAlong; ++a) {
            TileData* tile = tileAt(a, c);
            if (!tile)
                continue; // a new tile that could not be made: its cells stay blank
            std::lock_guard<std::mutex> lock(tile->Mutex);
            tile->WholeRows(static_cast<size_t>(data->TileWidth));
            for (int64_t i = 0; i < along; ++i) {
                const int64_t j = a * along + i;
                const int64_t s = j < newCount ? newToOld[static_cast<size_t>(j)] : -1;
                const bool keepSource = keepsSource(j);
                const bool adjustHere = Links.AdjustCell && (!adjusted || keepSource);
                for (int64_t x = 0; x < across; ++x) {
                    std::string& cell = axis == 0 ? tile->Cells[StructIndex(x)][StructIndex(i)] : tile->Cells[StructIndex(i)][StructIndex(x)];
                    if (s >= 0) {
                        std::string& source = band[static_cast<size_t>(s)][static_cast<size_t>(x)];
                        if (adjustHere && CellHasFormula(source))
                            cell = Links.AdjustCell(source, sheet, axis, oldToNew, deletedSpans, sheet);
                        else if (keepSource)
                            cell = source;
                        else
                            cell = std::move(source);
                    } else if (clip && j < newCount) {
                        const int64_t k = -s - 1;
                        const int64_t y = c * across + x;
                        const size_t at = static_cast<size_t>(axis == 0 ? y * clip->colCount + k : k * clip->colCount + y);
                        if (y >= clipLength || k >= clipLines || at >= clip->cells.size()) {
                            cell.clear();
                            continue;
                        }
                        const int64_t shift =
                            static_cast<size_t>(k) < clip->from.size() ? j - clip->from[static_cast<size_t>(k)] : 0;
                        const std::string& copied = clip->cells[at];
                        cell = shift != 0 && clip->move && CellHasFormula(copied)
                                   ? clip->move(copied, axis == 0 ? 0 : shift, axis == 0 ? shift : 0)
                                   : copied;
                        ReplaceTileSeparators(cell);
                        if (CellHasFormula(cell))
                            copiedFormulas.emplace_back(axis == 0 ? j : y, axis == 0 ? y : j);
                    } else if (insert && j < newCount) {
                        const int64_t k = -s - 1;
                        const int64_t before = j - k - 1;
                        const int64_t neighbour = before >= 0 ? newToOld[static_cast<size_t>(before)] : 0;
                        cell = neighbour >= 0 && neighbour < extent
                                   ? FormatPartsOnly(band[static_cast<size_t>(neighbour)][static_cast<size_t>(x)])
                                   : std::string();
                    } else {
                        cell.clear();
                    }
                }
            }
            tile->TrimRows();
            tile->Modified = true;
            written.push_back(ModifiedTile{data->Name, axis == 0 ? a : c, axis == 0 ? c : a});
        }
    };
    // The clipboard's move function belongs to the caller: a paste runs on
    // the calling thread alone, a band at a time.
    if (clip) {
        for (size_t i = 0; i < bands; ++i) {
            takeBand(i);
            writeBand(i, false);
            bandCells[i] = {};
        }
    } else {
        ShareWork(bands, takeBand);
        if (Links.AdjustCell)
            ShareWork(bands * static_cast<size_t>(std::max<int64_t>(extent, 0)), adjustLine);
        ShareWork(bands, [&](size_t i) {
            writeBand(i, true);
            bandCells[i] = {};
        });
        if (adjustFailure)
            std::rethrow_exception(adjustFailure);
    }
    ModifiedTileSet written;
    std::vector<std::pair<int64_t, int64_t>> copiedFormulas;
    for (size_t i = 0; i < bands; ++i) {
        written.insert(bandTiles[i].begin(), bandTiles[i].end());
        copiedFormulas.insert(copiedFormulas.end(), bandFormulas[i].begin(), bandFormulas[i].end());
    }
    AddToModifiedTiles(written);
    if (!mergesBefore.empty())
        RemarkMergesAfterShift(sheet, axis, mergesBefore, oldToNew, newToOld);
    // The follow-up takes the recalculation graph's lock, which comes before
    // the sheet's in the lock order; without a pool it runs right here.
    data = {};
    QueueFollowUp(insert ? "insertion" : "deletion",
                  [this, sheet, axis, spans = deletedSpans, map = std::move(oldToNew),
                   copied = std::move(copiedFormulas)] {
                      UpdateAfterDeleteOrInsert(sheet, axis, spans, map);
                      // The copied formulas join the graph at their places
                      // once the moved cells have taken theirs.
                      if (!copied.empty()) {
                          QueueWritten(sheet, copied);
                          if (Links.RunEval)
                              Links.RunEval();
                      }
                  });
    return true;
}

void TileCache::RemarkMergesAfterShift(const std::string& sheet, int axis,
                                       const std::vector<std::array<int64_t, 4>>& before,
                                       const std::vector<int64_t>& oldToNew, const std::vector<int64_t>& newToOld)
{
    const int64_t oldCount = static_cast<int64_t>(oldToNew.size());
    const int64_t newCount = static_cast<int64_t>(newToOld.size());
    const auto newAt = [&](int64_t o) { return o >= 0 && o < oldCount ? oldToNew[StructIndex(o)] : -1; };
    // Lines along the axis and across it, as cells (column, row).
    const auto modify = [&](int64_t along0, int64_t along1, int64_t across0, int64_t across1, const CellVisitor& visit) {
        if (axis == 0)
            ModifyCells(sheet, along0, across0, along1, across1, visit, "");
        else
            ModifyCells(sheet, across0, along0, across1, along1, visit, "");
    };
    const CellVisitor unmark = [](std::string& cell, int64_t, int64_t) {
        if (cell.find('M') == std::string::npos)
            return;
        CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
        parts[CellParser::FormatPart] = RemoveMergeMarks(parts[CellParser::FormatPart]);
        cell = CellParser::MakeCell(parts);
    };
    for (const std::array<int64_t, 4>& block : before) {
        const int64_t start = axis == 0 ? block[0] : block[1];
        const int64_t length = axis == 0 ? block[2] : block[3];
        const int64_t across0 = axis == 0 ? block[1] : block[0];
        const int64_t across1 = across0 + (axis == 0 ? block[3] : block[2]) - 1;
        if (length < 1 || across1 < across0)
            continue;
        // Lines inserted right after the block took the format parts of its
        // last line, merge marks and all: they are beside the block, not in it.
        const int64_t lastOld = start + length - 1;
        if (const int64_t lastNew = newAt(lastOld); lastNew >= 0) {
            const int64_t next = lastOld + 1 < oldCount ? newAt(lastOld + 1) : newCount;
            if (next > lastNew + 1)
                modify(lastNew + 1, next - 1, across0, across1, unmark);
        }
        // The block spans its first and last lines that are left, with the
        // lines inserted between them.
        int64_t first = -1, last = -1;
        for (int64_t o = start; o <= lastOld; ++o)
            if (const int64_t j = newAt(o); j >= 0) {
                if (first < 0)
                    first = j;
                last = j;
            }
        if (first < 0)
            continue;
        if (first == last && across0 == across1) {
            modify(first, first, across0, across0, unmark);
            continue;
        }
        const int64_t column0 = axis == 0 ? first : across0;
        const int64_t row0 = axis == 0 ? across0 : first;
        const int64_t columns = axis == 0 ? last - first + 1 : across1 - across0 + 1;
        const int64_t rows = axis == 0 ? across1 - across0 + 1 : last - first + 1;
        const std::string head = "M0|" + std::to_string(columns) + "|" + std::to_string(rows);
        modify(first, last, across0, across1, [&](std::string& cell, int64_t column, int64_t row) {
            CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
            if (column == column0 && row == row0) {
                parts[CellParser::FormatPart] = head + RemoveMergeMarks(parts[CellParser::FormatPart]);
            } else {
                parts = CellParser::Parts{};
                parts[CellParser::FormatPart] =
                    "M1|" + std::to_string(column - column0) + "|" + std::to_string(row - row0);
            }
            cell = CellParser::MakeCell(parts);
        });
    }
}

bool TileCache::InsertColumns(const std::string& sheet, std::vector<Span> spans)
{
    return ShiftSheet(sheet, 0, std::move(spans), true);
}

bool TileCache::InsertRows(const std::string& sheet, std::vector<Span> spans)
{
    return ShiftSheet(sheet, 1, std::move(spans), true);
}

bool TileCache::InsertColumnsWithClip(const std::string& sheet, std::vector<Span> spans, const ClipLines& clip)
{
    return ShiftSheet(sheet, 0, std::move(spans), true, &clip);
}

bool TileCache::InsertRowsWithClip(const std::string& sheet, std::vector<Span> spans, const ClipLines& clip)
{
    return ShiftSheet(sheet, 1, std::move(spans), true, &clip);
}

bool TileCache::DeleteColumns(const std::string& sheet, std::vector<Span> spans)
{
    return ShiftSheet(sheet, 0, std::move(spans), false);
}

bool TileCache::DeleteRows(const std::string& sheet, std::vector<Span> spans)
{
    return ShiftSheet(sheet, 1, std::move(spans), false);
}

void TileCache::UpdateAfterDeleteOrInsert(const std::string& sheet, int axis, const std::vector<Span>& spans,
                                          const std::vector<int64_t>& oldToNew)
{
    if (Links.AdjustCell) {
        const auto adjust = Links.AdjustCell;
        for (const std::string& name : ConnectedSheets(sheet)) {
            if (GetTileDim(name).first <= 0)
                continue;
            ModifyExistingTiles(name, [&](std::string& cell, int64_t, int64_t) {
                if (CellHasFormula(cell))
                    cell = adjust(cell, sheet, axis, oldToNew, spans, name);
            });
        }
    }
    if (Links.SyncAfterDeleteOrInsert)
        Links.SyncAfterDeleteOrInsert(sheet, axis, spans, oldToNew);
}

} // namespace Blocks
