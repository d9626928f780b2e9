// In-memory tables as byte-stream records: writing, views with rebased
// texts, pre-allocation, links and the refusal of malformed streams.
#include "MiniFradFixtures.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <random>

using namespace mf_test;

namespace {

MiniFrad WithDates()
{
    MiniFrad t = MixedTable();
    // Nanoseconds since 1970: the start itself, one day later and one hour later.
    const int64_t ns[] = {0, 86400LL * 1000000000LL, 3600LL * 1000000000LL};
    EXPECT_TRUE(t.AddColumnDT("when", ns, 3, "dd/mm/yyyy HH:mm"));
    // A display name and a theme make the format record carry more than format codes, so a round
    // trip that kept just the codes would be noticed.
    t.ColFormat[1].DisplayName = "Name";
    t.ColFormat[2].Theme = {4, 5};
    return t;
}

// Compares cells by their texts and not byte by byte, since two equal tables may place texts at
// different heap offsets. The table name is left out, as a copy loaded from files goes by the name
// in its configuration.
void ExpectSameTable(const MiniFrad& a, const MiniFrad& b)
{
    EXPECT_EQ(a.NbCols, b.NbCols);
    EXPECT_EQ(a.NbRows, b.NbRows);
    EXPECT_EQ(a.ColNames, b.ColNames);
    EXPECT_EQ(a.ColTypes, b.ColTypes);
    EXPECT_EQ(a.ColSizes, b.ColSizes);
    EXPECT_EQ(a.ColFormat, b.ColFormat);
    EXPECT_EQ(Texts(a), Texts(b));
}

} // namespace

TEST(MiniFradStream, RecordsInOrder)
{
    MiniFrad t = MixedTable();
    ByteStream s;
    t.AddToByteStream(s, "");
    // The order in which the records are written, sizes and columns ahead of the two data areas.
    const char* keys[] = {"Name", "NbCols", "NbRows", "ColNames", "ColTypes", "ColSizes", "ColFormat", "cTile", "cMint"};
    ASSERT_EQ(s.GetRecordCount(), 9u);
    for (uint64_t i = 0; i < 9; ++i)
        EXPECT_EQ(s.GetRecordKey(i), keys[i]);
    std::string name;
    ASSERT_TRUE(s.GetString("Name", name));
    EXPECT_EQ(name, "mixed");
    // A name passed in takes the place of the table's own; the empty string above kept "mixed".
    // Writing into the same stream again leaves the new value to be read.
    t.AddToByteStream(s, "other");
    ASSERT_TRUE(s.GetString("Name", name));
    EXPECT_EQ(name, "other");
}

TEST(MiniFradStream, CopyAndViewLoadsGiveTheSameTable)
{
    const MiniFrad source = WithDates();
    ByteStream s;
    source.AddToByteStream(s, "");

    MiniFrad copy;
    ASSERT_TRUE(copy.Load(&s, false));
    EXPECT_EQ(copy.StorageMode, StorageMemory);
    EXPECT_FALSE(copy.ReadOnly);
    ExpectSameTable(source, copy);
    // Row 1 was stored as one day after the start of 1970, and the day-first format given in
    // WithDates came through the stream with it.
    EXPECT_EQ(Cell(copy, 4, 1), "02/01/1970 00:00");

    MiniFrad view;
    ASSERT_TRUE(view.FromByteStream(&s));
    EXPECT_EQ(view.StorageMode, StorageByteStream);
    EXPECT_TRUE(view.ReadOnly);
    ExpectSameTable(source, view);
    // A view doesn't own its storage, so whatever would resize or empty it has to be refused.
    EXPECT_FALSE(view.ResizeCTile(1));
    EXPECT_FALSE(view.ResizeCMint(1));
    EXPECT_FALSE(view.DeleteAllRows());
}

TEST(MiniFradStream, FormatsAsPlainCodes)
{
    MiniFrad t = MiniFrad::GenMiniFrad("d", {TypeDatetime, TypeInt}, {{"2020-05-06", "1"}}, {});
    ByteStream s;
    t.AddToByteStream(s, "");
    // Replaces the format record with a plain list of codes, a second form the loader must accept.
    s.AddStringVector("ColFormat", {"dd/mm/yyyy", "0.0"});
    MiniFrad back;
    ASSERT_TRUE(back.Load(&s, false));
    EXPECT_EQ(back.ColFormat[0].Code, "dd/mm/yyyy");
    EXPECT_EQ(back.ColFormat[1].Code, "0.0");
    // The date shows the new code at once, so loading also rebuilds what is derived from the
    // format; the stored value is still the one parsed from "2020-05-06".
    EXPECT_EQ(Cell(back, 0, 0), "06/05/2020");
}

TEST(MiniFradStream, MalformedStreamsAreRefused)
{
    struct Case { const char* what; void (*spoil)(ByteStream&); };
    // The sound table has 3 rows of 32 bytes, 96 in all, and 21 bytes of text. INT64_MAX / 16 rows
    // times 32 is 2^64 - 32, which wraps in 64 bits, so the product must be checked before it is
    // used.
    const Case cases[] = {
        {"more columns than names", [](ByteStream& s) { s.AddInt64("NbCols", 5); }},
        {"types list too short", [](ByteStream& s) { s.AddInt32Vector("ColTypes", {2}); }},
        {"unknown type id", [](ByteStream& s) { s.AddInt32Vector("ColTypes", {2, 6, 55, 6}); }},
        {"negative type id", [](ByteStream& s) { s.AddInt32Vector("ColTypes", {-1, 6, 5, 6}); }},
        {"cell area of another size", [](ByteStream& s) { s.AddBuffer("cTile", std::string(95, '\0').data(), 95); }},
        {"row count off by one", [](ByteStream& s) { s.AddInt64("NbRows", 4); }},
        {"negative row count", [](ByteStream& s) { s.AddInt64("NbRows", -3); }},
        {"row count that overflows the size", [](ByteStream& s) { s.AddInt64("NbRows", INT64_MAX / 16); }},
        {"text past the heap", [](ByteStream& s) { s.AddBuffer("cMint", "ab", 2); }},
        {"no cell area", [](ByteStream& s) { s.AddBuffer("cTile", nullptr, 0); }},
        {"negative column count", [](ByteStream& s) { s.AddInt64("NbCols", -1); }},
        {"text column of negative size", [](ByteStream& s) { s.AddInt32Vector("ColSizes", {4, -7, 8, 20}); }},
    };
    for (const Case& c : cases) {
        ByteStream s;
        MixedTable().AddToByteStream(s, "");
        c.spoil(s);
        for (bool view : {false, true}) {
            // Starts out filled, so that a refused load is seen to drop the former contents too
            // and not leave half of each table.
            MiniFrad t = MixedTable();
            EXPECT_FALSE(t.Load(&s, view)) << c.what;
            EXPECT_FALSE(t.Initialised) << c.what;
            EXPECT_EQ(t.NbCols, 0) << c.what;
            EXPECT_EQ(t.cTile, nullptr) << c.what;
        }
    }
    MiniFrad t;
    EXPECT_FALSE(t.Load(nullptr, false));
}

// Tables whose texts break the layout rule every writer relies on: saving a
// view of them or adding a row would write past a buffer.
TEST(MiniFradStream, LayoutBreakingTablesAreRefused)
{
    struct Case { const char* what; void (*spoil)(MiniFrad&, ByteStream&); };
    const Case cases[] = {
        {"texts out of row order", [](MiniFrad& t, ByteStream&) {
             // Rows 0 and 2 hold "alpha" and "gamma", both 5 bytes long, so after the swap each
             // text still lies inside the heap and just the order is broken. The first offset is
             // saved before the next line overwrites it.
             const uint64_t first = mf_test::Offset(t, 0, 1);
             MiniFradCell::Store<uint64_t>(t.GetCTilePtr(0, 1, 0), mf_test::Offset(t, 2, 1));
             MiniFradCell::Store<uint64_t>(t.GetCTilePtr(2, 1, 0), first);
         }},
        {"two columns' spans overlapping", [](MiniFrad& t, ByteStream&) {
             // The note column now starts where the name column does: each offset is within the
             // heap, yet the two spans share bytes.
             MiniFradCell::Store<uint64_t>(t.GetCTilePtr(0, 3, 0), mf_test::Offset(t, 0, 1));
         }},
        {"empty table with a longer type list", [](MiniFrad& t, ByteStream& s) {
             // Without rows no cell or text is left to compare with, so the list's length has to
             // be checked by itself.
             t.DeleteAllRows();
             t.AddToByteStream(s, "");
             s.AddInt32Vector("ColTypes", {2, 6, 5, 6, 2});
         }},
    };
    for (const Case& c : cases) {
        MiniFrad source = MixedTable();
        ASSERT_TRUE(source.Validate(true));
        ByteStream s;
        c.spoil(source, s);
        // Two of the cases change just the table and still need it written. The third has written
        // the stream itself, and a second write would put the right type list back.
        if (s.GetRecordCount() == 0)
            source.AddToByteStream(s, "");
        for (bool view : {false, true}) {
            MiniFrad t;
            EXPECT_FALSE(t.Load(&s, view)) << c.what << (view ? " (view)" : "");
            EXPECT_FALSE(t.Initialised) << c.what;
        }
    }
}

TEST(MiniFradStream, StreamWithoutAreasLoadsOnlyWithoutRows)
{
    MiniFrad t = MixedTable();
    ByteStream s;
    t.AddToByteStream(s, "");
    ByteStream bare;
    // All records but the two data areas.
    for (const char* key : {"Name", "NbCols", "NbRows", "ColNames", "ColTypes", "ColSizes", "ColFormat"})
        bare.CopyEntry(s, key);
    MiniFrad back;
    // The row count still says 3, and there are no cells to back it.
    EXPECT_FALSE(back.Load(&bare, false));
    bare.AddInt64("NbRows", 0);
    EXPECT_TRUE(back.Load(&bare, false));
    EXPECT_EQ(back.NbCols, 4);
}

TEST(MiniFradStream, RowViews)
{
    MiniFrad t = MiniFrad::GenMiniFrad("five", {TypeInt, TypeText}, {{"0", "a"}, {"1", "bb"}, {"2", "ccc"}, {"3", "d"}, {"4", ""}},
                                       {"n", "s"});
    // Rows run from start up to but not including end. Both are clamped to 0..5 and swapped when
    // reversed: 3 and 1 give rows 1 and 2, -4 and 1 give row 0, and 7 and 9 both become 5, an
    // empty view that starts at 5.
    struct Case { int64_t start, end; int64_t rows, viewStart; Rows expect; };
    const Case cases[] = {
        {1, 1, 0, 1, {}},
        {2, 99, 3, 2, {{"2", "ccc"}, {"3", "d"}, {"4", ""}}},
        {7, 9, 0, 5, {}},
        {3, 1, 2, 1, {{"1", "bb"}, {"2", "ccc"}}},
        {-4, 1, 1, 0, {{"0", "a"}}},
    };
    for (const Case& c : cases) {
        ByteStream s = t.GetViewByteStream(c.start, c.end, "v");
        // No view has these values, so a read that left its target alone would fail the
        // comparisons.
        int64_t rows = -1, viewStart = -1, total = -1;
        ASSERT_TRUE(s.GetInt64("NbRows", rows));
        ASSERT_TRUE(s.GetInt64("ViewStart", viewStart));
        ASSERT_TRUE(s.GetInt64("NbRowsTotal", total));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(viewStart, c.viewStart);
        EXPECT_EQ(total, 5);
        if (c.rows == 0) {
            EXPECT_EQ(s.GetRecordValueSize("cTile"), 0u);
            EXPECT_EQ(s.GetRecordValueSize("cMint"), 0u);
        }
        MiniFrad back;
        ASSERT_TRUE(back.Load(&s, true)) << c.start;
        EXPECT_EQ(Texts(back), c.expect) << c.start << ".." << c.end;
        // The view's sizes are the ones GetSize announces for those rows.
        if (c.rows > 0) {
            // GetSize takes the last row as part of its range, unlike the view, hence the minus
            // one; for that reason empty views are kept out of this branch.
            const auto size = t.GetSize(c.viewStart, c.viewStart + c.rows - 1);
            EXPECT_EQ(s.GetRecordValueSize("cTile"), size.first);
            EXPECT_EQ(s.GetRecordValueSize("cMint"), size.second);
        }
    }
}

TEST(MiniFradStream, ViewRebasesTextsInColumnOrder)
{
    MiniFrad t = ReversedSpans({"one", "two", "three"}, {"x", "yy", "zzz"}, 4);
    ASSERT_TRUE(LayoutHolds(t));
    // Makes sure of the premise: in the source's heap the second column's texts lie before the
    // first's.
    ASSERT_GT(Offset(t, 0, 0), Offset(t, 0, 1));
    ByteStream s = t.GetViewByteStream(1, 3, "");
    MiniFrad v;
    ASSERT_TRUE(v.Load(&s, true));
    EXPECT_TRUE(LayoutHolds(v));
    // The view places texts by column number again. "two" and "three" take bytes 0 to 7, so the
    // second column starts at 8, and "yy" and "zzz" bring the heap to 13 bytes.
    EXPECT_EQ(Offset(v, 0, 0), 0u);
    EXPECT_EQ(Offset(v, 0, 1), 3u + 5);
    EXPECT_EQ(v.cMintSize, 3u + 5 + 2 + 3);
    EXPECT_EQ(Texts(v), (Rows{{"two", "yy"}, {"three", "zzz"}}));
}

TEST(MiniFradStream, PreAllocationListMatchesTheWrittenRecords)
{
    for (const MiniFrad& t : {MixedTable(), WithDates(), MiniFrad()}) {
        ByteStream s;
        t.AddToByteStream(s, "named");
        for (const auto& [key, type, size] : t.PreAllocateInfo("named")) {
            // Integers have a fixed size; the records that vary in length are the ones whose
            // announced size must agree with what is written, or pre-allocated room would not fit.
            if (type == dt_int64)
                continue;
            EXPECT_EQ(s.GetRecordValueSize(key), size) << key;
        }
    }
    const MiniFrad empty;
    const auto info = empty.PreAllocateInfo("");
    std::vector<uint64_t> sizes;
    for (const auto& entry : info)
        sizes.push_back(std::get<2>(entry));
    // An empty list still takes room in its record, 16 bytes for texts and 8 for integers, so a
    // table without columns doesn't come down to zero everywhere.
    EXPECT_EQ(sizes, (std::vector<uint64_t>{0, 0, 0, 16, 8, 8, 16, 0, 0}));
}

TEST(MiniFradStream, WrittenStraightIntoAFile)
{
    const MiniFrad t = WithDates();
    const std::string path = (tarvo::test::ScratchDir("prealloc") / "t.stream").string();
    {
        // The stream lets go of the file at the end of this block, before it is read back from the
        // same path.
        ByteStream s = t.ToByteStream("", path);
        EXPECT_EQ(s.GetMode(), StreamMode::InPlaceFile);
    }
    ByteStream read;
    ASSERT_TRUE(read.Read(path));
    MiniFrad back;
    ASSERT_TRUE(back.Load(&read, false));
    ExpectSameTable(t, back);
}

TEST(MiniFradStream, LinkedTablesWriteIntoTheStream)
{
    const MiniFrad source = MixedTable();
    ByteStream s;
    // Lays out the records for a table of this size ahead of any data; with them in place the link
    // below gives an editable table.
    ASSERT_TRUE(s.PreAllocate(source.PreAllocateInfo(""), ""));
    MiniFrad linked = source.GenerateCopy("linked", "");
    ASSERT_TRUE(linked.LinkToByteStream(s, "linked"));
    EXPECT_FALSE(linked.ReadOnly);
    EXPECT_EQ(linked.StorageMode, StorageByteStream);
    // After linking, these pointers lead into the stream's records, so the copies fill the stream
    // itself, which the next load reads.
    MiniFrad::MemCpy(linked.cTile, source.cTile, source.cTileSize);
    MiniFrad::MemCpy(linked.cMint, source.cMint, source.cMintSize);

    // Loaded from the in-place stream, the table edits the records themselves.
    MiniFrad t;
    // Asking for an editable load of a pre-allocated stream gives a linked table, where a plain
    // stream would be copied into memory.
    ASSERT_TRUE(t.Load(&s, false));
    EXPECT_EQ(t.LinkedStream, &s);
    ExpectSameTable(source, t);
    ASSERT_TRUE(t.AddRow({"4", "delta", "2", "n4"}));
    // The added row changed the table's row count, which must be brought over to the stream's
    // records before another reader opens them.
    t.SyncByteStream();
    MiniFrad again;
    ASSERT_TRUE(again.Load(&s, true));
    EXPECT_EQ(again.NbRows, 4);
    EXPECT_EQ(Texts(again)[3], (std::vector<std::string>{"4", "delta", "2", "n4"}));
    // Columns lie one after another, so a fourth row moves each column behind the first; an old
    // row read back unchanged shows that the cells moved correctly.
    EXPECT_EQ(Texts(again)[1], Texts(source)[1]);

    // No SyncByteStream follows here, and the reader below still finds zero rows.
    ASSERT_TRUE(t.DeleteAllRows());
    MiniFrad none;
    ASSERT_TRUE(none.Load(&s, true));
    EXPECT_EQ(none.NbRows, 0);

    // Linking to a plain stream gives a read-only table.
    ByteStream plain;
    MiniFrad other = source.GenerateCopy("o", "");
    ASSERT_TRUE(other.LinkToByteStream(plain, ""));
    EXPECT_TRUE(other.ReadOnly);
    MiniFrad broken = source.GenerateCopy("b", "");
    // One byte more than the rows need. The link is refused before anything is written, so the
    // stream stays without records.
    broken.cTileSize += 1;
    ByteStream untouched;
    EXPECT_FALSE(broken.LinkToByteStream(untouched, ""));
    EXPECT_EQ(untouched.GetRecordCount(), 0u);
}

TEST(MiniFradStream, RandomTablesRoundTrip)
{
    // A fixed seed makes a failing round come back the same on the next run.
    std::mt19937 rng(20261216);
    const int32_t types[] = {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, 7, 12, TypeDatetime, TypeDrop};
    auto text = [&](int maxLen) {
        std::string s(rng() % (maxLen + 1), ' ');
        for (char& ch : s)
            ch = static_cast<char>('a' + rng() % 26);
        return s;
    };
    for (int round = 0; round < 25; ++round) {
        std::vector<int32_t> colTypes;
        // One to six columns, and below, zero to eleven rows, so empty tables take part as well.
        const int cols = 1 + rng() % 6;
        for (int c = 0; c < cols; ++c)
            colTypes.push_back(types[rng() % std::size(types)]);
        if (colTypes[0] == TypeDrop) // rows need cell bytes to make a valid table
            colTypes[0] = TypeInt;
        Rows rows(rng() % 12);
        for (auto& row : rows) {
            // A row may have fewer values than there are columns, down to none, which leaves the
            // table to fill in the rest.
            const int given = rng() % (cols + 1);
            for (int c = 0; c < given; ++c) {
                switch (ColumnBaseTypeOf(colTypes[c])) {
                case BaseInt: case BaseBigInt: row.push_back(std::to_string(static_cast<int>(rng() % 2000) - 1000)); break;
                // A quarter is exact in binary, so numbers up to 999.25 keep their text in a float
                // column as well as in a double one.
                case BaseFloat: case BaseBigFloat: row.push_back(std::to_string(rng() % 1000) + ".25"); break;
                default: row.push_back(text(20));
                }
                // Overwrites the value the switch has just pushed. Months 1 to 9 and days 10 to 19
                // exist in any year, so each text is a real date.
                if (colTypes[c] == TypeDatetime)
                    row.back() = "2021-0" + std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 10);
            }
        }
        const MiniFrad t = MiniFrad::GenMiniFrad("r" + std::to_string(round), colTypes, rows, {});
        ASSERT_TRUE(LayoutHolds(t));

        // Through the binary form of a stream file.
        const std::string path = (tarvo::test::ScratchDir("rt") / "t.bin").string();
        ByteStream s;
        t.AddToByteStream(s, "");
        ASSERT_TRUE(s.Save(path));
        ByteStream read;
        ASSERT_TRUE(read.Read(path));
        MiniFrad back;
        ASSERT_TRUE(back.Load(&read, false)) << round;
        ExpectSameTable(t, back);

        // Through the dataframe files and a configuration.
        const std::string folder = tarvo::test::ScratchDir("files").string();
        MiniFrad files = t.GenerateCopy("frame", folder);
        ASSERT_EQ(files.StorageMode, StorageFiles);
        DataSheetColumns config;
        config.Name = "frame";
        files.WriteToConfig(&config);
        // Closes the files before the load opens them again.
        files.Clear();
        MiniFrad loaded;
        loaded.Load(&config, folder, true);
        ASSERT_TRUE(loaded.Initialised) << round;
        ExpectSameTable(t, loaded);

        // A random row view is a valid table of its rows.
        const int64_t a = t.NbRows ? rng() % t.NbRows : 0;
        const int64_t b = t.NbRows ? rng() % (t.NbRows + 1) : 0;
        ByteStream view = t.GetViewByteStream(a, b, "");
        MiniFrad v;
        ASSERT_TRUE(v.Load(&view, true));
        ASSERT_TRUE(LayoutHolds(v));
        const Rows all = Texts(t);
        EXPECT_EQ(Texts(v), Rows(all.begin() + std::min(a, b), all.begin() + std::max(a, b)));
    }
}
