// The graph's records and its dependency map: cell splitting, key order, the
// dependents queries and the evaluation set.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "DashEvalLoopFixture.h"

using DASHEVAL::CellData;
using DASHEVAL::CellKey;
using DASHEVAL::DashEvalLoop;

namespace {


TEST(DashEvalLoopRecords, CellStringsSplitIntoValueAndFormula)
{
    struct Case {
        const char* name;
        std::string text;
        std::string value, formula;
        int part;
    } cases[] = {
        {"no separator", "12 ", "12 ", "", 0},
        {"leading separator", "\x13" "A1+1", "", "A1+1", 1},
        {"four parts", "5\x13" "B1*2\x13" "b\x13" "0.00", "5", "B1*2", 2},
        {"trailing blanks dropped", "x\x13 A1 \t\n", "x", " A1", 1},
        {"separators only", "\x13\x13\x13", "", "", 2},
        {"value and an empty formula", "7 \x13", "7 ", "", 1},
        {"blanks before the second separator dropped", "\x13=B2 \x13" "fmt", "", "=B2", 2},
        {"empty", "", "", "", 0},
    };
    for (const Case& c : cases) {
        CellData data;
        data.FromCellString(c.text.c_str());
        EXPECT_EQ(data.value, c.value) << c.name;
        EXPECT_EQ(data.formula, c.formula) << c.name;
        EXPECT_EQ(data.part, c.part) << c.name;
    }
    CellData none;
    none.FromCellString("5\x13" "A1");
    none.FromCellString(nullptr); // no string: nothing is left of the last one
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.part, 0);
}

TEST(DashEvalLoopRecords, KeysPrintAndOrderRowByRow)
{
    EXPECT_EQ(DASHEVAL::LogA1(CellKey{"Data", 1, 6}), "Data!B7");
    EXPECT_EQ(DASHEVAL::LogA1(CellKey{"", 0, 0}), "A1");
    EXPECT_EQ(DASHEVAL::LogA1(CellKey{"S", 2, -1}), "S!C0");
    EXPECT_EQ(DASHEVAL::LogA1(CellKey{"S", -1, 4}), "S!5");
    EXPECT_TRUE(DASHEVAL::CoordCompare(CellKey{"S", 5, 0}, CellKey{"S", 0, 1}));
    EXPECT_TRUE(DASHEVAL::CoordCompare(CellKey{"Ab", 9, 9}, CellKey{"b", 0, 0}));
    EXPECT_TRUE(DASHEVAL::CoordCompare(CellKey{"A", 9, 9}, CellKey{"AA", 0, 0}));
    EXPECT_FALSE(DASHEVAL::CoordCompare(CellKey{"S", 1, 1}, CellKey{"S", 1, 1}));
    EXPECT_TRUE(DashEvalLoop::HasOverlap({0, 0, 2, 2}, {2, 2, 5, 5}));
    EXPECT_FALSE(DashEvalLoop::HasOverlap({0, 0, 2, 2}, {3, 0, 5, 2}));
}

TEST(DashEvalLoopRecords, GraphKeyMapHoldsWhatAPlainMapHolds)
{
    // Key shapes that crowd a table laid out by rows: dense columns, every
    // sixteenth row, whole rows and columns, several sheets, rows far apart.
    std::vector<DASHEVAL::GraphKey> keys;
    for (int64_t r = 0; r < 20000; ++r)
        keys.push_back({0, 0, r});
    for (int64_t r = 0; r < 20000; r += 16)
        keys.push_back({0, 1, r});
    for (int64_t c = 0; c < 300; ++c)
        keys.push_back({1, c, -1});
    for (int64_t r = 0; r < 300; ++r)
        keys.push_back({1, -1, r});
    for (int32_t sheet = 2; sheet < 40; ++sheet)
        for (int64_t r = 0; r < 40; ++r)
            keys.push_back({sheet, sheet % 3, r});
    for (int64_t r = 1; r < 4000000000LL; r *= 3)
        keys.push_back({0, 7, r});
    keys.push_back({-1, -1, -1});

    DASHEVAL::GraphKeyMap map;
    std::unordered_map<DASHEVAL::GraphKey, int, DASHEVAL::GraphKeyHash> plain;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int value = static_cast<int>(i % 1000);
        EXPECT_EQ(map.Insert(keys[i], value), plain.emplace(keys[i], value).second);
    }
    EXPECT_EQ(map.Size(), plain.size());
    EXPECT_FALSE(map.Insert(keys[5], 999)); // a held key keeps its value
    EXPECT_FALSE(map.Insert({0, 3, 3}, -1)); // no negative values
    map.Set(keys[5], 999);
    plain[keys[5]] = 999;
    map.Set({0, 2, 2}, 4);
    plain[{0, 2, 2}] = 4;
    for (const auto& [key, value] : plain)
        ASSERT_EQ(map.Find(key), value) << key.sheet << " " << key.column << " " << key.row;
    for (int64_t r = 0; r < 20000; ++r)
        ASSERT_EQ(map.Find({0, 1, r}), r % 16 == 0 ? plain.at({0, 1, r}) : -1) << r;
    EXPECT_EQ(map.Find({0, 0, 20000}), -1);
    EXPECT_EQ(map.Find({5, 0, 0}), -1);

    map.Clear();
    EXPECT_TRUE(map.Empty());
    for (const DASHEVAL::GraphKey& key : keys)
        ASSERT_FALSE(map.Contains(key));
    EXPECT_TRUE(map.Insert(keys[0], 1));
    EXPECT_EQ(map.Find(keys[0]), 1);
}

// The map's pages against a plain map under a long mix of changes: keys on
// both sides of page borders and whole rows and columns (row -1), pages
// emptied and made again for other keys, values found or added in place,
// and clears in between. Every step's answer and every walk must agree.
TEST(DashEvalLoopRecords, GraphKeyMapPagesFollowEveryChange)
{
    using Key = DASHEVAL::GraphKey;
    DASHEVAL::GraphKeyMap map;
    std::unordered_map<Key, int, DASHEVAL::GraphKeyHash> plain;
    uint64_t state = 12345;
    auto next = [&state](uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    auto randomKey = [&] {
        // Few pages, most holding one or two keys, so pages empty often.
        const int64_t rows[] = {-1, 63, 64, 127, 128, 4096, 1000000};
        const int64_t row = next(4) == 0 ? static_cast<int64_t>(next(130)) : rows[next(std::size(rows))];
        return Key{static_cast<int32_t>(next(2)), static_cast<int64_t>(next(2)) - 1, row};
    };
    for (int step = 0; step < 20000; ++step) {
        const Key key = randomKey();
        const int value = static_cast<int>(next(1000));
        switch (next(6)) {
        case 0:
            ASSERT_EQ(map.Insert(key, value), plain.emplace(key, value).second) << step;
            break;
        case 1:
            map.Set(key, value);
            plain[key] = value;
            break;
        case 2:
        case 3:
            ASSERT_EQ(map.Erase(key), plain.erase(key) == 1) << step;
            break;
        case 4: {
            bool added = false;
            int& held = map.FindOrAdd(key, added);
            const auto [it, made] = plain.emplace(key, 0);
            ASSERT_EQ(added, made) << step;
            ASSERT_EQ(held, it->second) << step;
            held = value;
            it->second = value;
            break;
        }
        default:
            if (next(400) == 0) {
                map.Clear();
                plain.clear();
            }
            break;
        }
        ASSERT_EQ(map.Find(key), plain.count(key) ? plain.at(key) : -1) << step;
        ASSERT_EQ(map.Size(), plain.size()) << step;
        if (step % 500 == 0) {
            size_t visited = 0;
            map.ForEach([&](const Key& held, int heldValue) {
                ++visited;
                auto it = plain.find(held);
                ASSERT_TRUE(it != plain.end()) << step << " " << held.column << " " << held.row;
                EXPECT_EQ(heldValue, it->second) << step;
            });
            ASSERT_EQ(visited, plain.size()) << step;
        }
    }
}

// The table behind the dependency map against a plain map, through the
// steps that move slots about: erasing inside crowded runs of rows (a later
// slot must shift back into the gap or become unreachable), places used
// again after an erase, every key moved at once, and values that must keep
// their address while other keys come and go.
TEST(DashEvalLoopRecords, GraphKeyTableHoldsWhatAPlainMapHolds)
{
    using Key = DASHEVAL::GraphKey;
    DASHEVAL::GraphKeyTable<std::vector<int>> table;
    std::unordered_map<Key, std::vector<int>, DASHEVAL::GraphKeyHash> plain;
    auto same = [&](const char* step) {
        EXPECT_EQ(table.Size(), plain.size()) << step;
        EXPECT_EQ(table.Empty(), plain.empty()) << step;
        size_t visited = 0;
        table.ForEach([&](const Key& key, const std::vector<int>& value) {
            ++visited;
            auto it = plain.find(key);
            ASSERT_TRUE(it != plain.end()) << step << " " << key.column << " " << key.row;
            EXPECT_EQ(value, it->second) << step << " " << key.column << " " << key.row;
        });
        EXPECT_EQ(visited, plain.size()) << step;
        for (const auto& [key, value] : plain) {
            const std::vector<int>* held = table.Find(key);
            ASSERT_TRUE(held) << step << " " << key.column << " " << key.row;
            EXPECT_EQ(*held, value) << step;
        }
        for (int64_t r = 0; r < 3000; r += 7)
            EXPECT_EQ(table.Contains(Key{0, 0, r}), plain.count(Key{0, 0, r}) == 1) << step << " " << r;
    };
    struct Op {
        const char* step;
        char what; // m make (value: the row), e erase, s shift rows down by one, c clear
        int64_t column, first, last, stride;
    } ops[] = {
        {"a dense column", 'm', 0, 0, 2999, 1},
        {"a second column beside it", 'm', 1, 0, 2999, 1},
        {"the same keys again", 'm', 0, 0, 99, 1},
        {"every third row erased", 'e', 0, 0, 2999, 3},
        {"missing keys erased", 'e', 5, 0, 99, 1},
        {"erased places used again", 'm', 2, 0, 999, 1},
        // Keys that all take the same place in their runs, as whole columns
        // do: a probe must step past runs, and an erase close the gaps along
        // that same path.
        {"one place of every run", 'm', 4, 0, 32000, 16},
        {"every other of them erased", 'e', 4, 0, 32000, 32},
        {"rows moved down", 's', 0, 0, 0, 1},
        {"a run emptied after the move", 'e', 1, 1, 1000, 1},
        {"cleared", 'c', 0, 0, 0, 1},
        {"one key after clearing", 'm', 0, 4, 4, 1},
    };
    for (const Op& op : ops) {
        if (op.what == 'm' || op.what == 'e') {
            for (int64_t r = op.first; r <= op.last; r += op.stride) {
                const Key key{0, op.column, r};
                if (op.what == 'e') {
                    EXPECT_EQ(table.Erase(key), plain.erase(key) == 1) << op.step << " " << r;
                    continue;
                }
                bool made = false;
                std::vector<int>& value = table.FindOrMake(key, &made);
                EXPECT_EQ(made, plain.count(key) == 0) << op.step << " " << r;
                EXPECT_EQ(value.empty(), made) << op.step << " " << r; // made empty, even in a used place
                value.assign(1, static_cast<int>(r));
                plain[key] = value;
            }
        } else if (op.what == 's') {
            auto down = [](const Key& key) { return Key{key.sheet, key.column, key.row + 1}; };
            table.Rekey(down);
            std::unordered_map<Key, std::vector<int>, DASHEVAL::GraphKeyHash> moved;
            for (auto& [key, value] : plain)
                moved.emplace(down(key), std::move(value));
            plain.swap(moved);
        } else {
            table.Clear();
            plain.clear();
        }
        same(op.step);
    }

    // A value keeps its address while thousands of other keys are made and
    // erased around it.
    std::vector<int>& kept = table.FindOrMake(Key{3, 3, 3});
    kept.assign(1, 33);
    for (int64_t r = 0; r < 5000; ++r)
        table.FindOrMake(Key{3, 4, r}).assign(1, 1);
    for (int64_t r = 0; r < 5000; r += 2)
        table.Erase(Key{3, 4, r});
    EXPECT_EQ(table.Find(Key{3, 3, 3}), &kept);
    EXPECT_EQ(kept, std::vector<int>{33});
}

// The set behind the dependency map against a plain set, over the sizes where
// it changes form: empty, one inline element, a list, a list with its hash
// index, and back down, moved away and back in each form. Element k is row k
// of column B.
TEST(DashEvalLoopRecords, SmallSetHoldsWhatAPlainSetHolds)
{
    using Set = DASHEVAL::SmallSet<DASHEVAL::GraphKey, DASHEVAL::GraphKeyHash>;
    Set set;
    std::set<int> plain;
    auto key = [](int k) { return DASHEVAL::GraphKey{0, 1, k}; };
    auto same = [&](const char* step) {
        const std::span<const DASHEVAL::GraphKey> items = set.Items();
        std::set<int> held;
        for (const DASHEVAL::GraphKey& item : items)
            if (item.sheet == 0 && item.column == 1)
                held.insert(static_cast<int>(item.row));
        EXPECT_EQ(held, plain) << step;
        EXPECT_EQ(items.size(), plain.size()) << step; // no element twice
        EXPECT_EQ(set.size(), plain.size()) << step;
        EXPECT_EQ(set.empty(), plain.empty()) << step;
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ(set.Contains(key(k)), plain.count(k) == 1) << step << " " << k;
    };
    struct Op {
        const char* step;
        char what; // i insert, e erase, f erase the even ones, c clear, m move away and back
        int first, last;
    } ops[] = {
        {"one element", 'i', 0, 0},     {"the same again", 'i', 0, 0},  {"a missing one erased", 'e', 5, 5},
        {"the only one erased", 'e', 0, 0}, {"one again", 'i', 3, 3},   {"a second", 'i', 4, 4},
        {"the first of two erased", 'e', 3, 3}, {"past the index size", 'i', 0, 30}, {"half erased", 'e', 0, 14},
        {"the even ones dropped", 'f', 0, 0}, {"down to one", 'e', 16, 28},  {"one dropped by a test", 'f', 0, 0},
        {"refilled", 'i', 1, 35},       {"cleared", 'c', 0, 0},          {"one after clearing", 'i', 7, 7},
        {"its test keeps it", 'f', 0, 0}, {"one moved", 'm', 0, 0},     {"a list", 'i', 8, 12},
        {"a list moved", 'm', 0, 0},    {"indexed", 'i', 13, 39},       {"an index moved", 'm', 0, 0},
        {"emptied", 'e', 0, 39},        {"an empty one moved", 'm', 0, 0}, {"filled after moves", 'i', 2, 20},
    };
    for (const Op& op : ops) {
        for (int k = op.first; k <= op.last; ++k) {
            if (op.what == 'i')
                EXPECT_EQ(set.Insert(key(k)), plain.insert(k).second) << op.step << " " << k;
            if (op.what == 'e')
                EXPECT_EQ(set.Erase(key(k)), plain.erase(k) == 1) << op.step << " " << k;
        }
        if (op.what == 'f') {
            set.EraseIf([](const DASHEVAL::GraphKey& k) { return k.row % 2 == 0; });
            std::erase_if(plain, [](int k) { return k % 2 == 0; });
        }
        if (op.what == 'c') {
            set.clear();
            plain.clear();
        }
        if (op.what == 'm') {
            Set moved(std::move(set));
            EXPECT_TRUE(set.empty()) << op.step;
            EXPECT_EQ(moved.size(), plain.size()) << op.step;
            Set back;
            back.Insert(key(99));
            back = std::move(moved);
            EXPECT_TRUE(moved.empty()) << op.step;
            set = std::move(back);
        }
        same(op.step);
    }
}

// Token links: a formula's links per token in one list, made from the
// crawl's cells in any token order, thinned per token, and in and out of
// their stored form, each step against plain lists.
TEST(DashEvalLoopRecords, TokenLinksHoldWhatPlainListsHold)
{
    DASHEVAL::TokenLinks links;
    auto same = [&](const std::vector<std::vector<int>>& want, const char* step) {
        ASSERT_EQ(links.size(), want.size()) << step;
        EXPECT_EQ(links.Lists(), want) << step;
        size_t token = 0;
        for (std::span<const int> list : links)
            EXPECT_EQ(std::vector<int>(list.begin(), list.end()), want[token++]) << step;
        EXPECT_EQ(token, want.size()) << step;
    };
    same({}, "empty");
    links.Reset(3);
    same({{}, {}, {}}, "tokens without links");
    // (token, node) as the crawl lists them: tokens mixed, one naming no
    // token of the formula (left out), the last token linked to nothing.
    const std::vector<std::pair<size_t, int>> cells = {{1, 7}, {0, 4}, {1, 2}, {9, 5}, {1, 7}, {0, 1}};
    links.Assign(4, cells.size(), [&](size_t k) { return cells[k]; });
    same({{4, 1}, {7, 2, 7}, {}, {}}, "assigned");
    links.Shrink(1, 2);
    same({{4, 1}, {7, 2}, {}, {}}, "a token thinned");
    links.Shrink(0, 0);
    same({{}, {7, 2}, {}, {}}, "a token emptied");
    links[1][0] = 3;
    same({{}, {3, 2}, {}, {}}, "a link changed in place");
    const std::vector<std::vector<int>> stored = {{}, {5}, {6, 8, 9}, {}};
    links.FromLists(stored);
    same(stored, "from the stored form");
    links.clear();
    same({}, "cleared");
    EXPECT_TRUE(links.Data().empty());
}

// Token links copied, moved and grown: small lists (a formula of three
// tokens and a link) and long ones must keep every link through each, and a
// list moved from is left empty and usable.
TEST(DashEvalLoopRecords, TokenLinksKeepTheirLinksThroughCopiesMovesAndGrowth)
{
    const std::vector<std::vector<std::vector<int>>> cases = {
        {{7}, {}, {}},                       // fits in the node
        {{1, 2}, {3}},                       // exactly fills it
        {{4, 5, 6}, {}, {8, 9}, {10}},       // needs more room
        {{}, {11, 12, 13, 14, 15, 16, 17}}, // one long token
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::vector<std::vector<int>>& want = cases[c];
        DASHEVAL::TokenLinks original;
        original.FromLists(want);
        ASSERT_EQ(original.Lists(), want) << "case " << c;

        DASHEVAL::TokenLinks copy(original);
        EXPECT_EQ(copy.Lists(), want) << "copy, case " << c;
        DASHEVAL::TokenLinks moved(std::move(copy));
        EXPECT_EQ(moved.Lists(), want) << "moved, case " << c;
        EXPECT_TRUE(copy.empty()) << "moved from, case " << c;
        EXPECT_TRUE(copy.Data().empty()) << "moved from, case " << c;
        // Written through after the move: the moved list owns its links.
        std::vector<std::vector<int>> raised = want;
        for (size_t t = 0; t < want.size(); ++t) {
            for (int& link : moved[t])
                link += 100;
            for (int& link : raised[t])
                link += 100;
        }
        EXPECT_EQ(moved.Lists(), raised) << "written through, case " << c;
        EXPECT_EQ(original.Lists(), want) << "the original untouched, case " << c;
        // Assigned over each other, small over long and long over small.
        DASHEVAL::TokenLinks other;
        other.FromLists(cases[(c + 2) % cases.size()]);
        other = original;
        EXPECT_EQ(other.Lists(), want) << "assigned, case " << c;
        other = std::move(moved);
        EXPECT_EQ(other.Lists(), raised) << "move-assigned, case " << c;
        // The moved-from list takes links again.
        copy.FromLists(want);
        EXPECT_EQ(copy.Lists(), want) << "refilled, case " << c;
        EXPECT_EQ(other.Lists(), raised) << "no list shares another's links, case " << c;
    }
}

struct LoopMapFixture : ::testing::Test {
    DashEvalLoop loop;
    const CellKey F{"W", 0, 0};
    const CellKey G{"W", 1, 0};
};

TEST_F(LoopMapFixture, DependentsQueriesMatchCellsRowsColumnsAndSheets)
{
    loop.AddDependency(F, CellKey{"S", 2, 5});  // F reads C6
    loop.AddDependency(G, CellKey{"S", 2, -1}); // G reads column C
    struct Case {
        const char* name;
        std::string sheet;
        long c0, r0, c1, r1;
        bool f, g;
    } cases[] = {
        {"the cell", "S", 2, 5, -1, -1, true, true},
        {"its column", "S", 2, -1, -1, -1, true, true},
        {"its row", "S", -1, 5, -1, -1, true, true},
        {"the sheet", "S", -1, -1, -1, -1, true, true},
        {"a range around it", "S", 0, 0, 4, 9, true, true},
        {"corners reversed", "S", 4, 9, 0, 0, true, true},
        {"the next cell", "S", 3, 5, -1, -1, false, false},
        {"a range beside it", "S", 3, 0, 4, 9, false, false},
        {"another row of column C", "S", 2, 7, -1, -1, false, true},
        {"row 8", "S", -1, 7, -1, -1, false, true},
        {"a range down column C", "S", 1, 100, 2, 200, false, true},
        {"column D", "S", 3, -1, -1, -1, false, false},
        {"no row bound: a column band", "S", 2, -1, 5, 8, true, true},
        {"another sheet", "T", 2, 5, -1, -1, false, false},
    };
    for (const Case& c : cases) {
        const auto found = loop.GetDependents(c.sheet, c.c0, c.r0, c.c1, c.r1);
        EXPECT_EQ(std::count(found.begin(), found.end(), F), c.f ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(found.begin(), found.end(), G), c.g ? 1 : 0) << c.name;
    }
}

TEST_F(LoopMapFixture, CoveringElementsAndRemovals)
{
    loop.AddDependency(F, CellKey{"S", 3, -1});
    loop.AddDependency(F, CellKey{"S", 3, 10}); // covered by the column
    EXPECT_EQ(loop.Dependencies(F).size(), 1u);
    loop.AddDependency(G, CellKey{"S", 3, 10});
    loop.AddDependency(G, CellKey{"S", 3, -1}); // a later column keeps the cell
    EXPECT_EQ(loop.Dependencies(G).size(), 2u);

    const CellKey H{"W", 2, 0};
    loop.AddDependency(H, CellKey{"S", 2, 5});
    loop.AddDependency(H, CellKey{"S", -1, 5});
    loop.AddDependency(H, CellKey{"S", 2, -1});
    loop.RemoveDependency(H, CellKey{"S", -1, 5});
    EXPECT_EQ(loop.Dependencies(H), (std::vector<CellKey>{CellKey{"S", 2, -1}}));
    EXPECT_TRUE(loop.GetDependents("S", 4, 5).empty()); // H no longer reads row 6

    // The one-argument form drops exact elements everywhere, entries it empties too.
    loop.RemoveDependency(CellKey{"S", 2, -1});
    EXPECT_FALSE(loop.HasEntry(H));
    EXPECT_TRUE(loop.HasEntry(G));
    loop.RemoveFromCoordMap(G);
    EXPECT_FALSE(loop.HasEntry(G));
    EXPECT_TRUE(loop.GetDependents("S", 3, 10).size() == 1u); // F's column only
    // Removing what is not there changes nothing.
    loop.RemoveDependency(CellKey{"W", 9, 9}, CellKey{"S", -1, -1});
    loop.RemoveFromCoordMap(CellKey{"Q", 0, 0});
    EXPECT_EQ(loop.CoordMapSize(), 1u);
}

TEST_F(LoopMapFixture, SheetAndExactDependency)
{
    loop.AddDependency(F, CellKey{"S", 2, -1});
    EXPECT_TRUE(loop.HasDependency(CellKey{"W", -1, -1}, CellKey{"S", -1, -1}));
    EXPECT_FALSE(loop.HasDependency(CellKey{"S", -1, -1}, CellKey{"W", -1, -1}));
    EXPECT_FALSE(loop.HasDependency(F, CellKey{"S", 2, 7}));
    EXPECT_TRUE(loop.HasDependency(F, CellKey{"S", 2, -1}));
    loop.RemoveFromCoordMap(F);
    EXPECT_FALSE(loop.HasDependency(CellKey{"W", -1, -1}, CellKey{"S", -1, -1}));
}

TEST_F(LoopMapFixture, QueueingReachesTransitiveDependantsOnceAndEndsOnCycles)
{
    const CellKey A1{"S", 0, 0}, B1{"S", 1, 0}, C1{"S", 2, 0};
    loop.SetupEval("S", false);
    loop.AddDependency(A1, B1);
    loop.AddDependency(B1, A1);
    loop.AddDependency(C1, B1);
    loop.AddDepToEval("S", 0, 0, -1, -1);
    EXPECT_EQ(loop.EvalSetSize(), 3u);
    EXPECT_TRUE(loop.InEvalSet(A1) && loop.InEvalSet(B1) && loop.InEvalSet(C1));

    loop.SetupEval("S", false);
    loop.AddDepToEval("T", 0, 0, -1, -1);
    EXPECT_EQ(loop.EvalSetSize(), 0u);
    loop.AddToEvalList({CellKey{"S", 5, 5}, A1}, false);
    EXPECT_EQ(loop.EvalSetSize(), 2u);
    loop.AddToEvalList({A1}, true);
    EXPECT_EQ(loop.EvalSetSize(), 4u);
}

TEST_F(LoopMapFixture, FanOutQueriesStayExact)
{
    // One cell read by many formulas, and one formula reading many cells.
    for (long r = 0; r < 2000; ++r)
        loop.AddDependency(CellKey{"W", 0, r}, CellKey{"S", 0, 0});
    for (long r = 0; r < 2000; ++r)
        loop.AddDependency(CellKey{"W", 1, 0}, CellKey{"S", 1, r});
    EXPECT_EQ(loop.GetDependents("S", 0, 0).size(), 2000u);
    EXPECT_EQ(loop.GetDependents("S", 1, 1500).size(), 1u);
    EXPECT_EQ(loop.GetDependents("S", 0, 0, 1, 5000).size(), 2001u);
    loop.RemoveFromCoordMap(CellKey{"W", 1, 0});
    EXPECT_TRUE(loop.GetDependents("S", 1, 1500).empty());
    for (long r = 0; r < 2000; r += 2)
        loop.RemoveFromCoordMap(CellKey{"W", 0, r});
    EXPECT_EQ(loop.GetDependents("S", 0, 0).size(), 1000u);
}

} // namespace
