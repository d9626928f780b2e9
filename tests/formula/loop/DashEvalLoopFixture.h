// A recalculation graph over a real tile store on a scratch folder: sheets
// "S" and "Data", an in-memory data sheet "DF", and the store's writes queued
// into the graph as the program wires them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "formula/loop/DashEvalLoop.h"
#include "formula/parse/ReferenceAdjust.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace loop_test {

// Knows the data sheet "DF"; every other name is a worksheet.
class LoopEnvironment : public DASHEVAL::EvalEnvironment {
public:
    // Handed out by address, so what a test puts in here is what the loop reads under the name
    // "DF".
    Blocks::DataSConfig dataSheet;
    Blocks::DataSConfig* DataSheet(const std::string& name) override { return name == "DF" ? &dataSheet : nullptr; }
    // An empty name gives -1; a name that was never connected to the store still counts as a
    // worksheet and gives 0.
    int TabType(const std::string& name) override { return name == "DF" ? 1 : (name.empty() ? -1 : 0); }
    std::string DataFolder() override { return {}; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }
};

// Members are built in the order they are declared: the cache's initializer reads folder and the
// loop takes the environment's address, so both must stand before their users. A new fixture is
// made for each test, so no graph or cell carries over from one to the next.
struct LoopFixture : ::testing::Test {
    std::filesystem::path folder = tarvo::test::ScratchDir("recalc");
    Blocks::TileCache cache{folder.string()};
    LoopEnvironment environment;
    DASHEVAL::DashEvalLoop loop{&environment};

    // The sheets must be connected and the loop given its store before a test writes or evaluates.
    // A failed ASSERT returns from here at once and leaves the hooks below unset.
    void SetUp() override
    {
        ASSERT_TRUE(cache.Connect("S", 8, 16));
        ASSERT_TRUE(cache.Connect("Data", 8, 16));
        loop.tiles = &cache;
        cache.Links.RemoveFromCoordMap = [this](const std::string& s, int64_t c, int64_t r) {
            loop.RemoveFromCoordMap(DASHEVAL::CellKey{s, c, r});
        };
        cache.Links.AddToEval = [this](const std::string& s, int64_t c, int64_t r) {
            loop.AddToEval(DASHEVAL::CellKey{s, c, r});
        };
        // The corners pass through unchanged, including the -1, -1 that stands for a single cell
        // rather than a range.
        cache.Links.AddDepToEval = [this](const std::string& s, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
            loop.AddDepToEval(s, c0, r0, c1, r1);
        };
    }

    // Gives column first, then row, both counted from zero: "B7" becomes {1, 6}.
    static std::pair<int64_t, int64_t> At(const std::string& a1)
    {
        Blocks::Coordinate ref;
        ref.Set(a1);
        return {ref.col0, ref.row0};
    }
    // "=..." becomes a formula cell, anything else a plain value; no queueing.
    void Put(const std::string& sheet, const std::string& a1, const std::string& text)
    {
        const auto [c, r] = At(a1);
        // Only a leading '=' counts. "=A1*2" is stored as the separator \x13 followed by "A1*2",
        // which leaves the value part before it empty until a run fills it in.
        cache.SetCell(sheet, c, r, text.rfind('=', 0) == 0 ? std::string(1, '\x13') + text.substr(1) : text);
    }
    // A user's edit: written, queued with its dependants, run.
    void Edit(const std::string& sheet, const std::string& a1, const std::string& text)
    {
        const auto [c, r] = At(a1);
        // Set-up empties the evaluation set, so it has to come before the write; called after it,
        // it would drop the cells the write has just queued and RunEval would miss them.
        loop.SetupEval(sheet, false);
        const std::string cell = text.rfind('=', 0) == 0 ? std::string(1, '\x13') + text.substr(1) : text;
        // The final true makes the store queue the cell and its readers through the hooks wired in
        // SetUp.
        cache.SetCells(sheet, c, r, {{cell}}, true);
        loop.RunEval();
    }
    // Evaluates one cell directly, without the queue, which suits cells written by Put.
    void Run(const std::string& sheet, const std::string& a1)
    {
        const auto [c, r] = At(a1);
        loop.EvalCord(sheet, c, r, false);
    }
    // Parses the text held in the store, so Value and Display check what a run wrote back and not
    // what a node holds.
    Blocks::CellParser::Parts Parts(const std::string& sheet, const std::string& a1)
    {
        const auto [c, r] = At(a1);
        return Blocks::CellParser::ParseCell(cache.GetCell(sheet, c, r).c_str());
    }
    std::string Value(const std::string& sheet, const std::string& a1)
    {
        return Parts(sheet, a1)[Blocks::CellParser::ValuePart];
    }
    std::string Display(const std::string& sheet, const std::string& a1)
    {
        return Parts(sheet, a1)[Blocks::CellParser::DisplayPart];
    }
    // The cells the last run wrote: each entry of changedCells is a cell or
    // a stretch of one column.
    size_t WrittenCount() const
    {
        size_t count = 0;
        // Both bounds are inclusive: a stretch A2:A4 has rows 1 to 3 and counts as 1 * 3 = 3
        // cells.
        for (const Blocks::Coordinate& cell : loop.changedCells)
            count += static_cast<size_t>((cell.col1 - cell.col0 + 1) * (cell.row1 - cell.row0 + 1));
        return count;
    }
    std::vector<std::string> WrittenCells() const
    {
        std::vector<std::string> written;
        for (const Blocks::Coordinate& cell : loop.changedCells)
            for (int64_t r = cell.row0; r <= cell.row1; ++r)
                for (int64_t c = cell.col0; c <= cell.col1; ++c)
                    written.push_back(Blocks::Coordinate(cell.sheet, c, c, r, r).GetA1String({"", "", "", ""}));
        // The order is that of text, not of the grid: "S!B10" comes before "S!B2", and expected
        // lists must follow it.
        std::sort(written.begin(), written.end());
        return written;
    }
    // Null when the cell has no node. The pointer leads into the loop's own nodes, so copy what is
    // needed from it before another edit or ForgetNodes changes them.
    DASHEVAL::DagNode* Node(const std::string& sheet, const std::string& a1)
    {
        const auto [c, r] = At(a1);
        const int i = loop.GetDagNodeIndex(DASHEVAL::CellKey{sheet, c, r});
        return i < 0 ? nullptr : &loop.nodes[static_cast<size_t>(i)];
    }
};

// The same with the store's sheet changes wired to the graph and to the
// formula library's reference rewriting, as the program wires them, and a
// second worksheet "Sheet2".
struct SheetLinkedFixture : LoopFixture {
    Blocks::ReferenceAdjust adjust;

    void SetUp() override
    {
        // The test framework calls only this override, so the base set-up has to be called by hand
        // for "S", "Data" and the queueing hooks.
        LoopFixture::SetUp();
        ASSERT_TRUE(cache.Connect("Sheet2", 8, 16));
        // The three hooks that rewrite references take a cell's text and return the new text; they
        // leave the graph alone, which the Sync hooks below bring into line.
        cache.Links.AdjustCell = [this](const std::string& cell, const std::string& changed, int axis,
                                        const std::vector<int64_t>& oldToNew, const std::vector<Blocks::Span>& deleted,
                                        const std::string& cellSheet) {
            return adjust.AdjustCellA1(cell, Blocks::ReferenceAdjust::AdjustData{changed, axis, oldToNew, deleted},
                                       cellSheet);
        };
        cache.Links.SheetLinkDelete = [this](const std::string& cell, const std::string& sheet) {
            return adjust.SheetLinkDelete(cell, sheet);
        };
        cache.Links.SheetLinkRename = [this](const std::string& cell, const std::string& a, const std::string& b) {
            return adjust.SheetLinkRename(cell, a, b);
        };
        // With these two the store can start and finish a run by itself when a sheet changes,
        // where Edit makes the same calls around its write.
        cache.Links.SetupEval = [this](const std::string& sheet, bool live) { loop.SetupEval(sheet, live); };
        cache.Links.RunEval = [this] { loop.RunEval(); };
        cache.Links.SyncDeleteSheet = [this](const std::string& sheet) { loop.SyncDeleteSheet(sheet); };
        cache.Links.SyncRenameSheet = [this](const std::string& a, const std::string& b) {
            loop.SyncRenameSheet(a, b);
        };
        cache.Links.SyncAfterDeleteOrInsert = [this](const std::string& sheet, int axis,
                                                     const std::vector<Blocks::Span>& spans,
                                                     const std::vector<int64_t>& oldToNew) {
            // The loop takes its bounds and index map as long, so each span is unpacked into a
            // pair, (3, 5) becoming {3, 5}, and the map is copied element by element.
            std::vector<std::array<long, 2>> bounds;
            for (const auto& [first, last] : spans)
                bounds.push_back({first, last});
            loop.SyncAfterDeleteOrInsert(sheet, axis, bounds, std::vector<long>(oldToNew.begin(), oldToNew.end()));
        };
    }
};

} // namespace loop_test
