// A worksheet tile store in a temporary folder wired to a graph of its own,
// as the program wires the registry's store to the global graph: written
// cells are queued, references follow inserted and deleted rows and columns,
// and the graph follows the sheet changes.
#pragma once

#include "formula/loop/DashEvalLoop.h"
#include "formula/parse/ReferenceAdjust.h"
#include "sheets/tiles/TileCache.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace recalc_bench {

struct BenchWorksheet {
    std::filesystem::path folder;
    std::unique_ptr<Blocks::TileCache> cache;
    std::unique_ptr<DASHEVAL::DashEvalLoop> loop = std::make_unique<DASHEVAL::DashEvalLoop>();

    explicit BenchWorksheet(const std::string& name)
    {
        folder = std::filesystem::temp_directory_path() /
                 ("tarvo_recalc_bench_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        cache = std::make_unique<Blocks::TileCache>(folder.string());
        cache->Connect("S", 40, 200);
        loop->tiles = cache.get();
        DASHEVAL::DashEvalLoop* graph = loop.get();
        Blocks::TileCacheLinks& links = cache->Links;
        links.RemoveFromCoordMap = [graph](const std::string& s, int64_t c, int64_t r) {
            graph->RemoveFromCoordMap(DASHEVAL::CellKey{s, c, r});
        };
        links.AddToEval = [graph](const std::string& s, int64_t c, int64_t r) {
            graph->AddToEval(DASHEVAL::CellKey{s, c, r});
        };
        links.AddDepToEval = [graph](const std::string& s, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
            graph->AddDepToEval(s, c0, r0, c1, r1);
        };
        // One rewriter per thread, as the program has: moves renumber on
        // several threads at once.
        links.AdjustCell = [](const std::string& cell, const std::string& changed, int axis,
                              const std::vector<int64_t>& oldToNew, const std::vector<Blocks::Span>& deleted,
                              const std::string& cellSheet) {
            thread_local Blocks::ReferenceAdjust adjust;
            return adjust.AdjustCellA1(cell, Blocks::ReferenceAdjust::AdjustData{changed, axis, oldToNew, deleted},
                                       cellSheet);
        };
        links.SyncAfterDeleteOrInsert = [graph](const std::string& sheet, int axis,
                                                const std::vector<Blocks::Span>& spans,
                                                const std::vector<int64_t>& oldToNew) {
            std::vector<std::array<long, 2>> bounds;
            for (const auto& [first, last] : spans)
                bounds.push_back({first, last});
            graph->SyncAfterDeleteOrInsert(sheet, axis, bounds, std::vector<long>(oldToNew.begin(), oldToNew.end()));
        };
    }
    ~BenchWorksheet()
    {
        loop.reset();
        cache.reset();
        std::filesystem::remove_all(folder);
    }
    // A user's edit of one cell and the run that follows.
    void Edit(long column, long row, const std::string& cell)
    {
        loop->SetupEval("S", false);
        cache->SetCells("S", column, row, {{cell}}, true);
        loop->RunEval();
    }
};

} // namespace recalc_bench
