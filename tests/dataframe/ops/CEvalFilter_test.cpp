// The CPU filters: search expressions on text and numeric columns, ticked
// values, their status messages, and the ".cFilt" they leave.
#include "tests/dataframe/columns/ColumnOpsFixture.h"

#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/columns/ParallelWork.h"
#include "dataframe/ops/CEvalCPU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>

using namespace tarvo::test;
namespace fs = std::filesystem;

namespace {

// Runs a search on column 0 and returns the new filter entries ({} when the
// filter file was left alone).
struct SearchResult {
    bool status;
    std::string message;
    std::vector<uint32_t> entries;
    bool written;
};

// A search over a table already written, whose view files are first put
// back to what they held when the table was written.
SearchResult SearchIn(ColumnOpsTable& t, const ColumnOpsTable::ViewFiles& written, const std::string& text)
{
    t.PutBack(written);
    fs::last_write_time(t.FilterPath(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto stamp = fs::last_write_time(t.FilterPath());
    StdoutCapture quiet;
    CEvalCPU eval;
    eval.FilterSearch(t.reader, text);
    return {eval.m_Status, eval.m_StatusMessage, t.FilterEntries(), fs::last_write_time(t.FilterPath()) != stamp};
}

SearchResult Search(const FradTestTable& table, const std::string& text)
{
    ColumnOpsTable t(table);
    return SearchIn(t, t.KeepView(), text);
}

const Cells kTexts = {"apple", "Pear", "", std::nullopt, "north", "fig", "*", "ab", "pineapple"};
const Cells kInts = {"5", std::nullopt, "-3", "10", "7", "0"};

TEST(CEvalFilterSearch, TextColumns)
{
    struct Case {
        const char* text;
        std::vector<uint32_t> entries;
    };
    const Case cases[] = {
        {"apple", {0, 8}},
        {"APPLE", {0, 8}},
        {"pe OR fi", {1, 5}},
        {"p AND e", {0, 1, 8}},
        {"NORTH", {4}}, // a whole word only is an operator
        {"F", {5}},     // F and f are one letter
        {"a*", {0, 7}},
        {"?", {3, 6}},  // the null text is one byte long
        {"~*", {6}},
        {"*", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"OR apple", {0, 1, 2, 3, 4, 5, 6, 7, 8}}, // an empty plain term matches every cell
        {">5", {}},                                // searched as text on a text column
        {"zzz", {}},
        {"     ", {}},
    };
    for (const Case& c : cases) {
        const SearchResult r = Search(OneColumn(TypeText, kTexts), c.text);
        EXPECT_TRUE(r.status) << c.text;
        EXPECT_EQ(r.message, "Success") << c.text;
        EXPECT_EQ(r.entries, c.entries) << '"' << c.text << '"';
        EXPECT_TRUE(r.written) << c.text;
    }
}

TEST(CEvalFilterSearch, NumericColumns)
{
    struct Case {
        int32_t type;
        Cells cells;
        const char* text;
        std::vector<uint32_t> entries;
    };
    const Case cases[] = {
        {TypeInt, kInts, ">=5", {0, 3, 4}},
        {TypeInt, kInts, " >= 5", {0, 3, 4}},
        {TypeInt, kInts, "<0", {1, 2}}, // the INT null is the smallest integer
        {TypeInt, kInts, "==7.9", {}},
        {TypeInt, kInts, "<7.9", {0, 1, 2, 4, 5}},
        {TypeInt, kInts, ">0 AND <10", {0, 4}},
        {TypeInt, kInts, "==5 OR ==10", {0, 3}},
        {TypeInt, kInts, "     ", {}},
        {TypeBigInt, {"-9223372036854775807", std::nullopt, "4"}, "<0", {0, 1}},
        {TypeDatetime, {"1000", "3000"}, ">2020", {1}},
        {TypeFloat, {"1.5", std::nullopt, "-0.5", "0"}, "<=0", {2, 3}},
        {TypeFloat, {"1.5", std::nullopt, "-0.5", "0"}, ">-.75", {0, 2, 3}},
        {TypeBigFloat, {"2.25", std::nullopt, "-1"}, "==2.25", {0}},
        {TypeNull, {std::nullopt, std::nullopt}, "anything", {}},
    };
    for (const Case& c : cases) {
        const SearchResult r = Search(OneColumn(c.type, c.cells), c.text);
        EXPECT_TRUE(r.status) << c.text << ": " << r.message;
        EXPECT_EQ(r.entries, c.entries) << '"' << c.text << "\" type " << c.type;
    }
}

TEST(CEvalFilterSearch, RefusalsLeaveTheFilterFile)
{
    struct Case {
        int32_t type;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {TypeInt, "", "No search term"},
        {TypeText, "", "No search term"},
        {TypeText, "a AND b OR c", "Must be all AND or all OR."},
        {TypeInt, "5", "Bad search term."},
        {TypeInt, "=5", "Bad search term."},
        {TypeInt, ">", "Bad search term."},
        {TypeInt, ">= 1 0", "Bad search term."},
        {TypeInt, ">.5", "Bad search term."},
        {TypeInt, ">1,000", "Bad search term."},
        {TypeInt, ">5 OR 1e3", "Bad search term."},
        {TypeInt, ">3000000000", "Bad search term."},
    };
    for (const Case& c : cases) {
        const SearchResult r = Search(OneColumn(c.type, c.type == TypeText ? kTexts : kInts), c.text);
        EXPECT_FALSE(r.status) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        EXPECT_FALSE(r.written) << c.text;
    }
}

TEST(CEvalFilterSearch, NarrowsASortedFilteredViewAndRecordsTheSearch)
{
    // Sorted by value: positions 0..5 hold rows 1, 2, 5, 0, 4, 3; visible 1, 3, 4, 5.
    ColumnOpsTable t(WithView(OneColumn(TypeInt, kInts), {1, 2, 5, 0, 4, 3}, -1, {1, 3, 4, 5}, true));
    tarvo::test::DebugTraceCapture traces;
    StdoutCapture out;
    CEvalCPU eval;
    eval.FilterSearch(t.reader, ">0");
    EXPECT_TRUE(eval.m_Status);
    EXPECT_EQ(t.FilterEntries(), (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_EQ(t.reader.SearchTerms, (std::vector<std::string>{">0"}));
    EXPECT_EQ(t.reader.SearchColumn, 0);
    EXPECT_NE(traces.Text().find("--- CEvalCPU::FilterSearch: Column: 0 Rows: 6 Execution time: "), std::string::npos);
    t.Record(-1, true);
    EXPECT_EQ(t.ViewRows(), (std::vector<int64_t>{3, 4, 0}));
}

TEST(CEvalFilterSearch, NoMatchWritesAOneByteFilterFile)
{
    ColumnOpsTable t(OneColumn(TypeText, kTexts));
    StdoutCapture quiet;
    CEvalCPU eval;
    eval.FilterSearch(t.reader, "zzz");
    EXPECT_TRUE(eval.m_Status);
    EXPECT_EQ(t.FilterFileSize(), 1u);
    t.Record(0, true);
    EXPECT_EQ(t.reader.GetNbRows(), 0u);
}

TEST(CEvalFilterSearch, AFailedWriteIsReportedAndKeepsTheOldList)
{
    ColumnOpsTable t(WithView(OneColumn(TypeInt, kInts), {}, 0, {0, 1}, true));
    fs::create_directory(t.folder / "Sheet1.cFilt.tmp");
    tarvo::test::DebugTraceCapture traces;
    StdoutCapture out;
    CEvalCPU eval;
    eval.FilterSearch(t.reader, ">0");
    EXPECT_FALSE(eval.m_Status);
    EXPECT_EQ(eval.m_StatusMessage, "Failed to generate filter file.");
    EXPECT_EQ(t.FilterEntries(), (std::vector<uint32_t>{0, 1}));
    EXPECT_NE(traces.Text().find("--- CEvalCPU::FilterSearch: Column: "), std::string::npos);
}

// A new list of several stretches whose file stops growing part-way (as on
// a full disk), on one thread and on four: the old list stays, the reason
// is reported, no temporary file is left. Numbers are written once all rows
// are judged, texts while the rows are searched.
TEST(CEvalFilterSearch, AWriteFailingPartWayKeepsTheOldList)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t n = uint32_t(ColumnCells::CurrentWorkSizes().HitStretchWords * 64) * 3 + 5;
    struct Kind {
        int32_t type;
        const char* prefix; // of every cell's text
        const char* search; // matches every row
    };
    const Kind kinds[] = {{TypeInt, "", ">=0"}, {TypeText, "t", "t"}};
    std::vector<uint32_t> old;
    for (uint32_t p = 0; p < n; p += 2)
        old.push_back(p);
    for (const Kind& kind : kinds)
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << (kind.type == TypeText ? "texts, " : "numbers, ") << threads << " threads");
            Cells cells(n);
            for (uint32_t r = 0; r < n; ++r)
                cells[r] = kind.prefix + std::to_string(r % 5);
            ColumnOpsTable t(WithView(OneColumn(kind.type, std::move(cells)), {}, 0, old, true));
            std::unique_ptr<ch_ThreadPool> pool = threads > 1 ? std::make_unique<ch_ThreadPool>(threads - 1) : nullptr;
            ch_ThreadPool* const previous = TPOOL;
            SetTPOOL(pool.get());
            std::string printed;
            CEvalCPU eval;
            {
                StdoutCapture out;
                {
                    // The new list, of every visible row (two stretches of
                    // 256 KB and 128 KB), stops inside its second stretch.
                    FileSizeLimit limit(300000);
                    eval.FilterSearch(t.reader, kind.search);
                }
                printed = out.Text();
            }
            SetTPOOL(previous);
            EXPECT_FALSE(eval.m_Status);
            EXPECT_NE(printed.find("[Error] CEvalCPU::Filter - cannot write "), std::string::npos) << printed;
            EXPECT_NE(printed.find("File too large"), std::string::npos) << printed;
            EXPECT_TRUE(t.FilterEntries() == old);
            EXPECT_FALSE(fs::exists(t.FilterPath().string() + ".tmp"));
        }
}

// A text lying outside the text file in the second stretch of a list
// written while the rows are searched, on one thread and on four: the search
// is refused as damaged once the first stretch is in the new file, the old
// list stays and no temporary file is left.
TEST(CEvalFilterSearch, ADamagedTextPartWayKeepsTheOldList)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t stretch = uint32_t(ColumnCells::CurrentWorkSizes().HitStretchWords * 64);
    const uint32_t n = stretch * 2 + 100, damaged = stretch + stretch / 2;
    // A filter on, of every row but three.
    std::vector<uint32_t> old;
    for (uint32_t p = 0; p < n; ++p)
        if (p != 2 && p != 7 && p != n - 1)
            old.push_back(p);
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ColumnOpsTable t(WithView(OneColumn(TypeText, Cells(n, std::string("echo"))), {}, 0, old, true));
        {
            // The text offsets come first in the cell file, 8 bytes a row.
            std::fstream tile(t.folder / (t.name + ".cTile"), std::ios::in | std::ios::out | std::ios::binary);
            const uint64_t past = uint64_t(1) << 40;
            tile.seekp(std::streamoff(damaged) * 8);
            tile.write(reinterpret_cast<const char*>(&past), 8);
        }
        std::unique_ptr<ch_ThreadPool> pool = threads > 1 ? std::make_unique<ch_ThreadPool>(threads - 1) : nullptr;
        ch_ThreadPool* const previous = TPOOL;
        SetTPOOL(pool.get());
        CEvalCPU eval;
        std::string printed;
        {
            StdoutCapture out;
            eval.FilterSearch(t.reader, "echo");
            printed = out.Text();
        }
        SetTPOOL(previous);
        EXPECT_FALSE(eval.m_Status);
        EXPECT_EQ(eval.m_StatusMessage, "The dataframe's files are damaged.");
        EXPECT_NE(printed.find("the column's texts cannot be read"), std::string::npos) << printed;
        EXPECT_TRUE(t.FilterEntries() == old);
        EXPECT_FALSE(fs::exists(t.FilterPath().string() + ".tmp"));
    }
}

TEST(CEvalFilterSearch, SearchCompareTextSetsHitsByPositionBeforeFiltering)
{
    ColumnOpsTable t(WithView(OneColumn(TypeText, {"ax", "b", "xa", "a"}), {3, 2, 1, 0}, 1, {0, 2, 3}, true));
    std::vector<std::string> terms = {"a"};
    std::string op = "OR";
    std::vector<bool> hits(4, false);
    EXPECT_EQ(CEvalCPU::SearchCompareText(t.reader, terms, op, hits), 2u);
    // Position 0 is row 3 ("a"), 2 is row 1 ("b"), 3 is row 0 ("ax").
    EXPECT_EQ(hits, (std::vector<bool>{true, false, false, true}));
}

// Over several words of hits: every visible position whose row matches is
// set, in a reversed order with a filter on, whatever word it falls in.
TEST(CEvalFilterSearch, SearchCompareTextSetsEveryHitAcrossWords)
{
    const uint32_t n = 200;
    Cells cells(n);
    std::vector<uint32_t> sort(n), filter;
    for (uint32_t r = 0; r < n; ++r) {
        cells[r] = r % 3 == 0 ? "xa" : r % 3 == 1 ? "b" : "ab";
        sort[r] = n - 1 - r;
    }
    for (uint32_t p = 0; p < n; ++p)
        if (p % 4 != 1)
            filter.push_back(p);
    std::vector<bool> expected(n, false);
    uint64_t matches = 0;
    for (uint32_t p : filter)
        if (sort[p] % 3 != 1) {
            expected[p] = true;
            ++matches;
        }
    ColumnOpsTable t(WithView(OneColumn(TypeText, cells), sort, 1, filter, true));
    std::vector<std::string> terms = {"a"};
    std::string op = "OR";
    std::vector<bool> hits;
    EXPECT_EQ(CEvalCPU::SearchCompareText(t.reader, terms, op, hits), matches);
    EXPECT_EQ(hits, expected);
}

// The count alone agrees with the hits the list form sets, for plain terms,
// patterns and both joins, over rows of few texts (matched once per text)
// and of many (matched row by row), sorted and filtered, on several threads.
TEST(CEvalFilterSearch, CountSearchTextCountsTheHitsOfTheList)
{
    ch_ThreadPool* const previous = TPOOL;
    ch_ThreadPool pool(4);
    SetTPOOL(&pool);
    const uint32_t n = 150000;
    const char* const words[] = {"alpha", "Bravo", "echo", "delta echo", "foxtrot"};
    Cells cells(n);
    std::vector<uint32_t> sort(n), filter;
    for (uint32_t r = 0; r < n; ++r) {
        // The first half repeats five texts, the second holds a text a row.
        cells[r] = std::string(words[r % 5]) + (r < n / 2 ? "" : " " + std::to_string(r));
        sort[r] = (r * 7919u) % n;
    }
    for (uint32_t p = 0; p < n; ++p)
        if (p % 3 != 2)
            filter.push_back(p);
    ColumnOpsTable t(WithView(OneColumn(TypeText, cells), sort, 1, filter, true));
    struct Case {
        std::vector<std::string> terms;
        std::string op;
    };
    const Case cases[] = {
        {{"echo"}, "OR"},         {{"ECHO"}, "OR"},      {{"echo", "alpha"}, "OR"},
        {{"delta", "echo"}, "AND"}, {{"*o 1*"}, "OR"},  {{"?ravo*"}, "OR"},
        {{"zzz"}, "OR"},          {{"a"}, "OR"},         {{"echo", "zzz"}, "AND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms[0] + " " + c.op);
        std::vector<std::string> terms = c.terms;
        std::string op = c.op;
        std::vector<bool> hits;
        const uint64_t listed = CEvalCPU::SearchCompareText(t.reader, terms, op, hits);
        EXPECT_EQ(listed, static_cast<uint64_t>(std::count(hits.begin(), hits.end(), true)));
        // Plain terms checked by hand too: case-blind substrings of the
        // visible rows' texts.
        if (c.terms[0].find_first_of("*?") == std::string::npos) {
            uint64_t expected = 0;
            for (const uint32_t p : filter) {
                std::string text = *cells[sort[p]];
                std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
                uint64_t found = 0;
                for (std::string term : c.terms) {
                    std::transform(term.begin(), term.end(), term.begin(), [](unsigned char ch) { return std::tolower(ch); });
                    found += text.find(term) != std::string::npos;
                }
                expected += c.op == "OR" ? found > 0 : found == c.terms.size();
            }
            EXPECT_EQ(listed, expected);
        }
        uint64_t counted = 1;
        std::string error;
        EXPECT_TRUE(CEvalCPU::CountSearchText(t.reader, terms, op, counted, error)) << error;
        EXPECT_EQ(counted, listed);
    }
    SetTPOOL(previous);
    pool.JoinThreads();
}

// Columns of many short pieces, so that a thread takes several and keeps its
// remembered verdicts from one to the next: texts repeated over the whole
// column, texts of a row each before repeated ones (long enough for a thread
// to stop remembering and start again) and after them, a last piece that ends
// inside a word of hits, sorted and filtered. The list and the count agree
// with a plain scan of the visible rows.
TEST(CEvalFilterSearch, ThreadsTakingManyPiecesAgreeWithAPlainScan)
{
    struct Shape {
        const char* name;
        uint32_t rows;
        unsigned char workers;
        uint32_t manyFrom, manyTo; // view positions holding a text a row
        bool reversed;
        bool filtered;
        uint64_t stretch; // rows judged at a time
    };
    const Shape shapes[] = {
        // In pieces of 512 rows judged every 256 (a 32nd and a 64th of the
        // defaults): past a stretch of many texts, a thread tries its
        // remembering again 16 stretches of rows on.
        {"few texts, two workers", 6250, 2, 0, 0, false, false, 256},
        {"many, then few", 31250, 1, 0, 6250, false, true, 256},
        {"few, then many", 4688, 6, 2344, 4688, true, false, 256},
        {"a short last piece", 1094, 3, 0, 0, true, true, 256},
        // Judged every 100 rows: the verdicts are given up inside a word of
        // 64 rows, on one thread and on eight.
        {"given up inside a word, one worker", 6250, 1, 1000, 4000, false, false, 100},
        {"given up inside a word, eight workers", 15625, 8, 3000, 9000, true, true, 100},
    };
    const char* const words[] = {"alpha", "Echo", "bravo echo", "delta", "ECHOES", "foxtrot", "golf"};
    ch_ThreadPool* const previous = TPOOL;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ColumnCells::WorkSizes small = SmallWorkSizes();
        small.TextStretch = shape.stretch;
        const ColumnCells::ScopedWorkSizes sizes(small);
        ch_ThreadPool pool(shape.workers);
        SetTPOOL(&pool);
        const uint32_t n = shape.rows;
        Cells cells(n);
        std::vector<uint32_t> sort(n), filter;
        for (uint32_t p = 0; p < n; ++p) {
            sort[p] = shape.reversed ? n - 1 - p : p;
            const bool many = p >= shape.manyFrom && p < shape.manyTo;
            cells[sort[p]] = std::string(words[(p * 31u) % 7]) + (many ? " " + std::to_string(p) : "");
            if (!shape.filtered || p % 5 != 3)
                filter.push_back(p);
        }
        std::vector<uint32_t> expected;
        for (const uint32_t p : filter) {
            std::string text = *cells[sort[p]];
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (text.find("echo") != std::string::npos)
                expected.push_back(p);
        }
        // One written table for the list and the count, each from its view.
        ColumnOpsTable t(WithView(OneColumn(TypeText, std::move(cells)), std::move(sort), 1, std::move(filter), shape.filtered));
        const ColumnOpsTable::ViewFiles view = t.KeepView();
        const SearchResult kept = SearchIn(t, view, "echo");
        ASSERT_TRUE(kept.status) << kept.message;
        EXPECT_EQ(kept.entries, expected);
        t.PutBack(view);
        uint64_t counted = 0;
        std::string error;
        EXPECT_TRUE(CEvalCPU::CountSearchText(t.reader, {"echo"}, "OR", counted, error)) << error;
        EXPECT_EQ(counted, expected.size());
        SetTPOOL(previous);
        pool.JoinThreads();
    }
}

// The count alone is the number of rows the search keeps as a filter, on
// small columns of nulls, empty texts, no visible row, every row matching and
// none, and it leaves the filter list as it was.
TEST(CEvalFilterSearch, CountSearchTextIsTheFilteredRowsCount)
{
    struct Case {
        const char* name;
        FradTestTable table;
        std::vector<std::string> terms;
        const char* op;
    };
    const Cells nulls(5, std::nullopt);
    const Cells empties(4, "");
    const Case cases[] = {
        {"some", OneColumn(TypeText, kTexts), {"apple"}, "OR"},
        {"either", OneColumn(TypeText, kTexts), {"pe", "fi"}, "OR"},
        {"both", OneColumn(TypeText, kTexts), {"p", "e"}, "AND"},
        {"all", OneColumn(TypeText, kTexts), {"*"}, "OR"},
        {"none", OneColumn(TypeText, kTexts), {"zzz"}, "OR"},
        {"one byte, the null too", OneColumn(TypeText, kTexts), {"?"}, "OR"},
        {"nulls, any", OneColumn(TypeText, nulls), {"*"}, "OR"},
        {"nulls, a word", OneColumn(TypeText, nulls), {"a"}, "OR"},
        {"empties, any", OneColumn(TypeText, empties), {"*"}, "OR"},
        {"empties, a word", OneColumn(TypeText, empties), {"a"}, "OR"},
        {"no visible row", EmptyView(TypeText), {"a"}, "OR"},
        {"a filtered view", WithView(OneColumn(TypeText, kTexts), {8, 7, 6, 5, 4, 3, 2, 1, 0}, 1, {0, 2, 4, 8}, true),
         {"p"}, "OR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const std::string& term : c.terms)
            text += (text.empty() ? "" : std::string(" ") + c.op + " ") + term;
        const SearchResult kept = Search(c.table, text);
        ASSERT_TRUE(kept.status) << kept.message;
        ColumnOpsTable t(c.table);
        const std::string before = ReadFile(t.FilterPath());
        uint64_t counted = 99;
        std::string error;
        EXPECT_TRUE(CEvalCPU::CountSearchText(t.reader, c.terms, c.op, counted, error)) << error;
        EXPECT_EQ(counted, kept.entries.size());
        EXPECT_EQ(ReadFile(t.FilterPath()), before);
    }
}

TEST(CEvalFilterSearch, CountSearchTextRefusesANumberColumn)
{
    ColumnOpsTable t(OneColumn(TypeInt, kInts));
    uint64_t counted = 7;
    std::string error;
    EXPECT_FALSE(CEvalCPU::CountSearchText(t.reader, {"1"}, "OR", counted, error));
    EXPECT_EQ(counted, 0u);
    EXPECT_FALSE(error.empty());
}

// ---- Exact match ----

struct Ticked {
    std::vector<uint32_t> rows;
    std::vector<int32_t> checks;
};

void SetList(IO_Frad& reader, int column, const Ticked& list)
{
    reader.FilterList = std::make_unique<AppCore::CharBuffer>(std::max<size_t>(1, list.rows.size()), 4);
    std::memcpy(reader.FilterList->data, list.rows.data(), list.rows.size() * 4);
    reader.FilterListCount = list.rows.size();
    reader.FilterListChecks = list.checks;
    reader.FilterListColumn = column;
}

TEST(CEvalFilterExactMatch, KeepsTheRowsOfTheTickedValues)
{
    struct Case {
        const char* name;
        int32_t type;
        Cells cells;
        Ticked list;
        std::vector<uint32_t> entries;
    };
    const Case cases[] = {
        {"ints", TypeInt, {"5", "3", "5", std::nullopt, "3"}, {{1, 0, 3}, {1, 0, 1}}, {1, 3, 4}},
        {"float null matches nothing", TypeFloat, {"1", std::nullopt, "-0", "0", std::nullopt},
         {{1, 3}, {1, 1}}, {2, 3}},
        {"texts exact bytes", TypeText, {"Apple", "apple", "", std::nullopt, "Apple"}, {{0, 2}, {1, 1}},
         {0, 2, 4}},
        {"null text is not empty", TypeText, {"", std::nullopt, ""}, {{1}, {1}}, {1}},
        {"big ints", TypeBigInt, {"1", "2", "1"}, {{0, 1}, {1, 0}}, {0, 2}},
        {"big floats", TypeBigFloat, {"1", "2"}, {{1}, {1}}, {1}},
    };
    for (const Case& c : cases) {
        ColumnOpsTable t(OneColumn(c.type, c.cells));
        SetList(t.reader, 0, c.list);
        StdoutCapture quiet;
        CEvalCPU eval;
        eval.FilterExactMatch(t.reader);
        EXPECT_TRUE(eval.m_Status) << c.name;
        EXPECT_EQ(eval.m_StatusMessage, "Success") << c.name;
        EXPECT_EQ(t.FilterEntries(), c.entries) << c.name;
    }
}

TEST(CEvalFilterExactMatch, NothingTickedLeavesTheFilterAndPrintsNothing)
{
    ColumnOpsTable t(WithView(OneColumn(TypeInt, {"1", "2"}), {}, 0, {1}, true));
    SetList(t.reader, 0, {{0, 1}, {0, 2}});
    StdoutCapture out;
    CEvalCPU eval;
    eval.FilterExactMatch(t.reader);
    EXPECT_TRUE(eval.m_Status);
    EXPECT_EQ(eval.m_StatusMessage, "Nothing selected");
    EXPECT_EQ(t.FilterEntries(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(eval.m_TimeCPU, 0.0);
}

TEST(CEvalFilterExactMatch, AStaleListIsRefused)
{
    ColumnOpsTable t(OneColumn(TypeInt, {"1", "2"}));
    SetList(t.reader, 0, {{9}, {1}});
    StdoutCapture out;
    CEvalCPU eval;
    eval.FilterExactMatch(t.reader);
    EXPECT_FALSE(eval.m_Status);
    EXPECT_NE(out.Text().find("[Error] CEvalCPU::FilterExactMatch - "), std::string::npos);
    EXPECT_EQ(t.FilterFileSize(), 1u);
}

// ---- Many rows on threads ----

// Enough rows for the hit bits to be cut into many pieces on a pool, with
// and without a shuffled order and a filter: the new filter list is the
// plain scan's, positions ascending, whichever filter made it.
TEST(CEvalFilterOnThreads, ManyRowsKeepThePlainScansHits)
{
    static const std::vector<std::string> words = {"ab", "Ab", "xaBy", "b", "a", "", "ba", "yyyy", "aab"};
    struct Shape {
        uint32_t rows;
        bool sorted;
        bool filtered;
        const char* search; // what the search looks for, case-blind
    };
    const Shape shapes[] = {{200000, false, false, "ab"}, {200000, true, true, "ab"}, {140001, false, true, "AB"},
                            {140001, true, false, "zz"}};
    ch_ThreadPool* const previous = TPOOL;
    ch_ThreadPool pool(4);
    SetTPOOL(&pool);
    unsigned seed = 3;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.rows << " rows, sorted " << shape.sorted << ", filtered "
                                        << shape.filtered << ", " << shape.search);
        std::mt19937 random(++seed);
        Cells cells(shape.rows);
        for (auto& cell : cells)
            if (const unsigned pick = random() % 40; pick < words.size())
                cell = words[pick];
            else if (pick % 5 != 0) // else null
                cell = words[pick % words.size()] + "x";
        std::vector<uint32_t> sort;
        if (shape.sorted) {
            sort.resize(shape.rows);
            std::iota(sort.begin(), sort.end(), 0u);
            std::shuffle(sort.begin(), sort.end(), random);
        }
        std::vector<uint32_t> filter;
        if (shape.filtered)
            for (uint32_t p = 0; p < shape.rows; ++p)
                if (random() % 4 != 0)
                    filter.push_back(p);
        const FradTestTable table = WithView(OneColumn(TypeText, cells), sort, shape.sorted ? 1 : 0, filter, shape.filtered);
        // The positions before filtering of the visible rows whose cell passes.
        auto plainScan = [&](auto passes) {
            std::vector<uint32_t> out;
            const uint64_t visible = shape.filtered ? filter.size() : shape.rows;
            for (uint64_t i = 0; i < visible; ++i) {
                const uint32_t p = shape.filtered ? filter[i] : static_cast<uint32_t>(i);
                if (passes(cells[shape.sorted ? sort[p] : p]))
                    out.push_back(p);
            }
            return out;
        };
        std::string needle = shape.search;
        std::transform(needle.begin(), needle.end(), needle.begin(), [](char c) { return char(std::tolower(c)); });
        const std::vector<uint32_t> found = plainScan([&](const std::optional<std::string>& cell) {
            std::string text = cell.value_or("");
            std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
            return text.find(needle) != std::string::npos;
        });
        EXPECT_EQ(Search(table, shape.search).entries, found);

        // Ticked values are matched byte for byte: "b" and "xaBy" by a row of each.
        ColumnOpsTable t(table);
        Ticked list;
        for (const char* value : {"b", "xaBy"}) {
            const auto at = std::find(cells.begin(), cells.end(), std::optional<std::string>(value));
            ASSERT_NE(at, cells.end());
            list.rows.push_back(static_cast<uint32_t>(at - cells.begin()));
            list.checks.push_back(1);
        }
        SetList(t.reader, 0, list);
        CEvalCPU eval;
        {
            StdoutCapture quiet;
            eval.FilterExactMatch(t.reader);
        }
        EXPECT_TRUE(eval.m_Status);
        EXPECT_EQ(t.FilterEntries(), plainScan([](const std::optional<std::string>& cell) {
                      return cell == std::string("b") || cell == std::string("xaBy");
                  }));
    }
    SetTPOOL(previous);
}

// More rows than the new list is written in at once (a stretch of hit bits):
// every row kept, none, every third, hits only past the first
// stretch, and a filter already on, on one thread, four and eight, in a
// column of numbers (the list written once the rows are judged) and one of
// texts (written while they are searched). The file holds exactly the
// plain scan's positions, in order, with nothing doubled or dropped at a
// stretch's edge.
TEST(CEvalFilterOnThreads, ListsOfManyStretchesAreThePlainScans)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t stretch = uint32_t(ColumnCells::CurrentWorkSizes().HitStretchWords * 64);
    const uint32_t n = stretch + stretch / 2 + 77;
    std::vector<int32_t> values(n);
    for (uint32_t r = 0; r < n; ++r)
        values[r] = static_cast<int32_t>(r % 3);
    struct Kind {
        int32_t type;
        std::function<std::string(int32_t)> cell;
        const char *every, *none, *ones, *twos; // the searches keeping those rows
    };
    const char* const names[] = {"zero", "one", "two"};
    const Kind kinds[] = {
        {TypeInt, [](int32_t v) { return std::to_string(v); }, ">=0", "<0", "==1", "==2"},
        {TypeText, [&](int32_t v) { return std::string(names[v]); }, "o", "q", "one", "two"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.type == TypeText ? "texts" : "numbers");
        Cells cells(n);
        for (uint32_t r = 0; r < n; ++r)
            cells[r] = kind.cell(values[r]);
        std::vector<uint32_t> filter;
        for (uint32_t p = 0; p < n; ++p)
            if (p % 7 != 3)
                filter.push_back(p);
        // A filter of the rows from the second stretch on: the first stretch of
        // the new list's bits holds no hit.
        std::vector<uint32_t> pastFirst;
        for (uint32_t p = stretch + 5; p < n; ++p)
            pastFirst.push_back(p);
        // The three views are written once each; every search starts from the
        // filter file its view was written with.
        const FradTestTable column = OneColumn(kind.type, std::move(cells));
        ColumnOpsTable whole(column);
        ColumnOpsTable filtered(WithView(column, {}, 0, filter, true));
        ColumnOpsTable past(WithView(column, {}, 0, pastFirst, true));
        struct Case {
            const char* name;
            const char* search;
            ColumnOpsTable& table;
            const std::vector<uint32_t>* visible; // null: no filter on
            std::function<bool(uint32_t row)> passes;
        };
        const Case cases[] = {
            {"every row", kind.every, whole, nullptr, [](uint32_t) { return true; }},
            {"no row", kind.none, whole, nullptr, [](uint32_t) { return false; }},
            {"every third row", kind.ones, whole, nullptr, [&](uint32_t r) { return values[r] == 1; }},
            {"past the first stretch only", kind.every, past, &pastFirst, [](uint32_t) { return true; }},
            {"every third row of a filter", kind.twos, filtered, &filter, [&](uint32_t r) { return values[r] == 2; }},
        };
        for (const Case& c : cases) {
            std::vector<uint32_t> expected;
            if (c.visible) {
                for (uint32_t p : *c.visible)
                    if (c.passes(p))
                        expected.push_back(p);
            } else {
                for (uint32_t p = 0; p < n; ++p)
                    if (c.passes(p))
                        expected.push_back(p);
            }
            const ColumnOpsTable::ViewFiles written = c.table.KeepView();
            for (unsigned threads : {1u, 4u, 8u}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
                ch_ThreadPool* const previous = TPOOL;
                std::unique_ptr<ch_ThreadPool> pool;
                if (threads > 1)
                    pool = std::make_unique<ch_ThreadPool>(threads - 1);
                SetTPOOL(pool.get());
                const SearchResult r = SearchIn(c.table, written, c.search);
                SetTPOOL(previous);
                EXPECT_TRUE(r.status) << r.message;
                EXPECT_TRUE(r.written);
                ASSERT_EQ(r.entries.size(), expected.size());
                if (r.entries != expected) {
                    const auto at = std::mismatch(r.entries.begin(), r.entries.end(), expected.begin()).first - r.entries.begin();
                    ADD_FAILURE() << "differs first at entry " << at << ": " << r.entries[at] << " where " << expected[at];
                }
            }
        }
    }
}

// Text searches over columns whose size falls on either side of the edges
// the work is cut at: none, one row, a piece of rows and a row either side,
// a whole stretch of the list and a row either side, and a last stretch
// holding as many rows as one thread writes at once (a sixteenth of a
// stretch) and one more, which is left to all threads. Every row matching,
// one in 61 and none, on one thread and eight: the file holds the plain
// scan's positions, in order.
TEST(CEvalFilterOnThreads, ListsOfSizesAroundTheSearchsEdgesAreThePlainScans)
{
    const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
    const uint32_t piece = uint32_t(ColumnCells::CurrentWorkSizes().TextPieceRows);
    const uint32_t stretch = uint32_t(ColumnCells::CurrentWorkSizes().HitStretchWords * 64);
    const uint32_t rowCounts[] = {0, 1, piece - 1, piece, piece + 1, stretch - 1, stretch, stretch + 1,
                                  stretch + stretch / 16, stretch + stretch / 16 + 1, 2 * stretch + piece + 3};
    struct Search {
        const char* text;
        std::function<bool(uint32_t row)> passes;
    };
    const Search searches[] = {
        {"row", [](uint32_t) { return true; }},
        {"few", [](uint32_t r) { return r % 61 == 7; }},
        {"none", [](uint32_t) { return false; }},
    };
    for (const uint32_t n : rowCounts) {
        Cells cells(n);
        for (uint32_t r = 0; r < n; ++r)
            cells[r] = "row " + std::to_string(r) + (r % 61 == 7 ? " few" : "");
        ColumnOpsTable t(OneColumn(TypeText, std::move(cells)));
        const ColumnOpsTable::ViewFiles written = t.KeepView();
        for (const Search& search : searches) {
            std::vector<uint32_t> expected;
            for (uint32_t r = 0; r < n; ++r)
                if (search.passes(r))
                    expected.push_back(r);
            for (const unsigned threads : {1u, 8u}) {
                SCOPED_TRACE(testing::Message() << n << " rows, \"" << search.text << "\", " << threads << " threads");
                ch_ThreadPool* const previous = TPOOL;
                std::unique_ptr<ch_ThreadPool> pool = threads > 1 ? std::make_unique<ch_ThreadPool>(threads - 1) : nullptr;
                SetTPOOL(pool.get());
                const SearchResult r = SearchIn(t, written, search.text);
                SetTPOOL(previous);
                EXPECT_TRUE(r.status) << r.message;
                EXPECT_TRUE(r.written);
                EXPECT_TRUE(r.entries == expected) << r.entries.size() << " entries where " << expected.size();
            }
        }
    }
}

// A text search writing its list holds the hit bits of a few stretches of
// rows at a time, never one bit for every row: at two column sizes, many
// stretches each, the bits held are the same, two stretches a thread and
// two more, an eighth of a bit a row at most. The threads' runs span many stretches
// here, so threads that get a ring ahead wait for the stretches behind to
// be written, and the list still holds the plain scan's positions; a text
// lying outside the heap among them ends the search, its waiting threads
// included, leaving the old list.
TEST(CEvalFilterOnThreads, AListsHitBitsAreAFewStretchesWhateverTheRows)
{
    ColumnCells::WorkSizes tiny = SmallWorkSizes();
    tiny.HitStretchWords = 8;
    tiny.TextPieceRows = 64;
    const ColumnCells::ScopedWorkSizes sizes(tiny);
    const uint64_t stretchBytes = 8 * 8;
    struct Case {
        uint32_t rows;
        unsigned threads;
        const char* search;
        bool damaged; // a text outside the heap two thirds of the way
    };
    const Case cases[] = {
        {80000, 1, "few", false}, {160000, 1, "few", false}, {80000, 4, "few", false}, {160000, 4, "few", false},
        {160000, 4, "row", false}, {160000, 8, "none", false}, {160000, 4, "row", true}, {160000, 8, "few", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.threads << " threads, \"" << c.search << "\""
                                        << (c.damaged ? ", damaged" : ""));
        Cells cells(c.rows);
        std::vector<uint32_t> expected;
        for (uint32_t r = 0; r < c.rows; ++r) {
            cells[r] = "row " + std::to_string(r % 997) + (r % 61 == 7 ? " few" : "");
            if (std::string(c.search) == "row" || (std::string(c.search) == "few" && r % 61 == 7))
                expected.push_back(r);
        }
        ColumnOpsTable t(OneColumn(TypeText, std::move(cells)));
        const std::string old = t.KeepView().filter;
        if (c.damaged) {
            std::fstream tile(t.folder / (t.name + ".cTile"), std::ios::in | std::ios::out | std::ios::binary);
            const uint64_t past = uint64_t(1) << 40;
            tile.seekp(std::streamoff(c.rows / 3 * 2) * 8);
            tile.write(reinterpret_cast<const char*>(&past), 8);
        }
        std::unique_ptr<ch_ThreadPool> pool = c.threads > 1 ? std::make_unique<ch_ThreadPool>(c.threads - 1) : nullptr;
        ch_ThreadPool* const previous = TPOOL;
        SetTPOOL(pool.get());
        // The threads the search has, which a pool may hold fewer of than
        // asked on a machine of few cores.
        const uint64_t threads = ColumnWork::ThreadCount();
        CEvalCPU eval;
        {
            StdoutCapture quiet;
            eval.FilterSearch(t.reader, c.search);
        }
        SetTPOOL(previous);
        if (c.damaged) {
            EXPECT_FALSE(eval.m_Status);
            EXPECT_EQ(t.KeepView().filter, old);
            EXPECT_FALSE(fs::exists(t.FilterPath().string() + ".tmp"));
            continue;
        }
        EXPECT_TRUE(eval.m_Status) << eval.m_StatusMessage;
        EXPECT_TRUE(t.FilterEntries() == expected) << t.FilterEntries().size() << " entries where " << expected.size();
        EXPECT_EQ(CEvalCPU::ListBitsHeld(), (2 * threads + 2) * stretchBytes);
        EXPECT_LE(CEvalCPU::ListBitsHeld() * 8, uint64_t(c.rows) / 8);
    }
}

// Texts matched once per distinct text and then looked up: long texts that
// share their first 16 bytes and differ after them, every text its own value
// (which stops the remembering), empty and null texts among them. The hits
// are the plain scan's.
TEST(CEvalFilterOnThreads, RememberedVerdictsKeepThePlainScansHits)
{
    const std::string head = "0123456789abcdef"; // 16 bytes
    struct Shape {
        const char* name;
        std::function<std::optional<std::string>(uint32_t, std::mt19937&)> cell;
    };
    const Shape shapes[] = {
        {"long texts sharing their head",
         [&](uint32_t, std::mt19937& random) -> std::optional<std::string> {
             const unsigned pick = random() % 60;
             if (pick == 0)
                 return std::nullopt;
             if (pick == 1)
                 return std::string();
             // "echo" past the head in some, a near miss in others, or cut short.
             const char* tails[] = {"Echo", "ech0", "xecho", "ec", "", "ECHO1"};
             return head + tails[pick % 6] + std::to_string(pick % 7);
         }},
        {"every text its own value",
         [&](uint32_t r, std::mt19937& random) -> std::optional<std::string> {
             return "t" + std::to_string(r) + (random() % 7 == 0 ? "echo" : "ech");
         }},
        {"few values then many",
         [&](uint32_t r, std::mt19937& random) -> std::optional<std::string> {
             if (r < 60000)
                 return random() % 2 ? "echo" : "delta";
             return std::to_string(r) + (random() % 3 == 0 ? "eCho" : "");
         }},
    };
    ch_ThreadPool* const previous = TPOOL;
    ch_ThreadPool pool(4);
    SetTPOOL(&pool);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const uint32_t rows = 120000;
        std::mt19937 random(17);
        Cells cells(rows);
        for (uint32_t r = 0; r < rows; ++r)
            cells[r] = shape.cell(r, random);
        std::vector<uint32_t> found;
        for (uint32_t r = 0; r < rows; ++r) {
            std::string text = cells[r].value_or("");
            std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
            if (text.find("echo") != std::string::npos)
                found.push_back(r);
        }
        const FradTestTable table = OneColumn(TypeText, cells);
        EXPECT_TRUE(Search(table, "echo").entries == found) << "echo";
        EXPECT_TRUE(Search(table, "ECHO").entries == found) << "ECHO";
    }
    SetTPOOL(previous);
}

} // namespace

namespace {

// The threads of a search share one table of remembered verdicts: eight
// threads meeting the same few texts at once, in the same order, so that
// they race for the same slots; texts matching and not, long ones alike in
// their first 16 bytes; more distinct texts than the table holds, each met
// again later (some remembered, the rest matched each time); a full table
// followed by a few texts it never took. On one thread and eight, the list
// and the count are the plain scan's.
TEST(CEvalFilterOnThreads, SharedVerdictsKeepThePlainScansHits)
{
    const std::string head = "abcdefghijklmnop"; // 16 bytes
    struct Shape {
        const char* name;
        uint32_t rows;
        std::function<std::optional<std::string>(uint32_t)> cell;
    };
    const Shape shapes[] = {
        {"few texts, met at once", 20000,
         [](uint32_t r) -> std::optional<std::string> {
             const char* words[] = {"echo", "Echoes", "delta", "ech", "", "xECHOx", "golf", "cho"};
             return r % 97 == 5 ? std::nullopt : std::optional<std::string>(words[r % 8]);
         }},
        {"long texts alike in their head", 20000,
         [&](uint32_t r) -> std::optional<std::string> {
             const char* tails[] = {"echo", "ech0", "", "xecHo", "e", "cho echo"};
             return head + tails[r % 6] + std::to_string(r % 5);
         }},
        // Each text on four rows running: enough of a stretch is remembered
        // for the threads to keep remembering while the table fills.
        {"more texts than the table holds, met again", 72000,
         [](uint32_t r) -> std::optional<std::string> {
             const uint32_t text = r / 4 % 9000;
             return "t" + std::to_string(text) + (text % 3 == 0 ? "echo" : "ec");
         }},
        // Past the full table the threads stop remembering, and take tables
        // of their own when they try again.
        {"a full table, then a few texts it never took", 128000,
         [](uint32_t r) -> std::optional<std::string> {
             if (r < 48000)
                 return "n" + std::to_string(r / 4) + (r / 4 % 3 == 0 ? "Echo" : "");
             return std::string(r % 2 ? "echo late" : "late");
         }},
    };
    ch_ThreadPool* const previous = TPOOL;
    for (const unsigned char workers : {1, 8}) {
        ch_ThreadPool pool(workers);
        SetTPOOL(&pool);
        const ColumnCells::ScopedWorkSizes sizes(SmallWorkSizes());
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << shape.name << ", " << int(workers) << " workers");
            Cells cells(shape.rows);
            std::vector<uint32_t> expected;
            for (uint32_t r = 0; r < shape.rows; ++r) {
                cells[r] = shape.cell(r);
                std::string text = cells[r].value_or("");
                std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
                if (text.find("echo") != std::string::npos)
                    expected.push_back(r);
            }
            ASSERT_FALSE(expected.empty());
            ASSERT_LT(expected.size(), shape.rows);
            ColumnOpsTable t(OneColumn(TypeText, std::move(cells)));
            const ColumnOpsTable::ViewFiles view = t.KeepView();
            const SearchResult kept = SearchIn(t, view, "echo");
            ASSERT_TRUE(kept.status) << kept.message;
            EXPECT_TRUE(kept.entries == expected);
            t.PutBack(view);
            uint64_t counted = 0;
            std::string error;
            EXPECT_TRUE(CEvalCPU::CountSearchText(t.reader, {"ECHO"}, "OR", counted, error)) << error;
            EXPECT_EQ(counted, expected.size());
        }
        SetTPOOL(previous);
        pool.JoinThreads();
    }
}

} // namespace
