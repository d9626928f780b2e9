// The reply that carries a table is laid out straight in its payload: it must
// hold the very bytes the program would read from the same records put in a
// stream one by one, whatever the table holds.
#include "StoreKinds.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/store/ResultTable.h"
#include "wire/WebsocketWire.h"

#include <sqlite3.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string StreamOneByOne(const DataServer::TextRecords& before, const MiniFrad& table, const std::string& name,
                           const DataServer::TextRecords& after)
{
    ByteStream stream;
    for (const auto& [key, value] : before)
        stream.AddString(key, value);
    table.AddToByteStream(stream, name);
    for (const auto& [key, value] : after)
        stream.AddString(key, value);
    return DataServer::Session::Envelope(stream);
}

TEST(TableReply, HoldsTheBytesOfTheRecordsPutOneByOne)
{
    struct Case {
        const char* name;
        std::vector<std::string> columns;
        std::vector<int32_t> types;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"numbers and texts", {"n", "x", "s"}, {TypeInt, TypeBigFloat, TypeText}, {{"1", "0.5", "one"}, {"2", "", "two"}}},
        {"a null text among texts", {"s", "t"}, {TypeText, TypeText}, {{"", "b"}, {"a", ""}}},
        {"numbers only: no heap", {"n", "m"}, {TypeBigInt, TypeFloat}, {{"7", "1.5"}, {"8", "2.5"}}},
        {"no rows", {"n", "s"}, {TypeInt, TypeText}, {}},
        {"no columns", {}, {}, {}},
    };
    const DataServer::TextRecords before = {{"Func", "GTS"}, {"MSID", "GTS_42"}};
    const DataServer::TextRecords after = {{"DBAlias", "tarvo"}, {"DBName", "main"}, {"TableName", "Query"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MiniFrad table = MiniFrad::GenMiniFrad("T", c.types, c.rows, c.columns);
        const std::string laidOut = DataServer::TableReply(before, table, "Query", after);
        EXPECT_EQ(laidOut, StreamOneByOne(before, table, "Query", after));
        ByteStream read;
        MiniFrad back;
        ASSERT_TRUE(read.LoadStream(laidOut.data() + 3, laidOut.size() - 3));
        ASSERT_TRUE(back.Load(&read, false));
        EXPECT_EQ(dstest::Cells(back), dstest::Cells(table));
    }
}

// ---- Replies laid out straight from a read's columns ----

// The read's table as the old road gives it: the store's table, its cells
// copied into the payload.
struct OldRoad {
    MiniFrad table;
    std::string laidOut, oneByOne;
};

class ReplyFromColumns : public dstest::BothStores {
protected:
    void SetUp() override
    {
        dstest::BothStores::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A column of every type that has cells, nulls every seventh row,
        // texts of 0 to 300 characters: enough rows that small pieces cut
        // cells, texts and records anywhere.
        std::vector<std::string> names;
        std::vector<int32_t> types;
        for (int32_t type = 0; type < TypeCount; ++type) {
            if (ColumnBaseTypeOf(type) == BaseNull)
                continue;
            names.push_back(type == TypeInt ? "i" : type == TypeText ? "s" : "c" + std::to_string(type));
            types.push_back(type);
        }
        Rows rows;
        for (int r = 0; r < 300; ++r) {
            const bool null = r % 7 == 3;
            rows.emplace_back();
            for (const int32_t type : types) {
                std::string value;
                switch (ColumnBaseTypeOf(type)) {
                case BaseInt:
                    value = std::to_string(r);
                    break;
                case BaseBigInt:
                    value = std::to_string(int64_t(r) * 3000000000LL - 7 + type);
                    break;
                case BaseFloat:
                    value = std::to_string(r * 0.25f);
                    break;
                case BaseBigFloat:
                    value = std::to_string(r / 3.0 + type);
                    break;
                default:
                    value = std::string(size_t((r + type) * 37 % 301), char('a' + (r + type) % 26));
                    break;
                }
                rows.back().push_back(null && type != TypeInt ? "" : value);
            }
        }
        const MiniFrad every = dstest::MakeTable(names, types, rows);
        everyTypes = types;
        std::string error;
        ASSERT_TRUE(store->WriteTable("main", "every", every, true, error)) << error;
    }

    OldRoad Old(const std::string& statement)
    {
        OldRoad old;
        std::string error;
        EXPECT_TRUE(store->Query("main", statement, DataServer::QueryLimits(), old.table, error)) << error;
        old.laidOut = DataServer::TableReply(kBefore, old.table, "Query", kAfter);
        old.oneByOne = StreamOneByOne(kBefore, old.table, "Query", kAfter);
        return old;
    }

    std::vector<int32_t> everyTypes;
    const DataServer::TextRecords kBefore = {{"Func", "GTS"}, {"MSID", "GTS_7"}};
    const DataServer::TextRecords kAfter = {{"DBAlias", "tarvo"}, {"DBName", "main"}, {"TableName", "Query"}};
};

TEST_P(ReplyFromColumns, HoldsTheBytesOfTheOldLayoutInOnePieceOrInFragments)
{
    const char* statements[] = {
        "SELECT * FROM every",                                                       // every type, nulls, texts
        "SELECT * FROM every WHERE i = 5",                                           // one row
        "SELECT * FROM every WHERE i < 0",                                           // no rows
        "SELECT c3, c5, c20 FROM every",                                             // numbers only: no heap
        "SELECT i, NULL AS blank, c5 * 2 AS twice, s || '!' AS loud FROM every", // expressions' kinds
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        const OldRoad old = Old(statement);
        ASSERT_EQ(old.laidOut, old.oneByOne);
        if (statement == statements[0])
            ASSERT_EQ(old.table.ColTypes, everyTypes) << "the read does not hold every column type";
        const uint64_t size = old.laidOut.size();
        struct Cut {
            uint64_t onePiece, piece;
        };
        // As sent, in small pieces that cut everything, and at the edge of
        // the one-piece size (a last piece of one byte).
        const Cut cuts[] = {{ServerWire::kMaxOnePiece, ServerWire::kFragmentStep + 3}, {100, 37}, {64, 4096},
                            {size, 5}, {size - 1, size - 1}};
        for (const Cut& cut : cuts) {
            SCOPED_TRACE("pieces of " + std::to_string(cut.piece) + " past " + std::to_string(cut.onePiece));
            DataServer::ResultRows rows;
            std::string error;
            ASSERT_TRUE(store->QueryRows("main", statement, DataServer::QueryLimits(), rows, error)) << error;
            DataServer::Reply reply;
            ASSERT_TRUE(DataServer::TableReply(kBefore, rows, "Query", kAfter, reply, error, cut.onePiece, cut.piece))
                << error;
            std::string whole = reply.payload;
            if (size <= cut.onePiece) {
                EXPECT_TRUE(reply.fragments.empty());
            } else {
                EXPECT_TRUE(reply.payload.empty());
                ASSERT_EQ(reply.fragments.size(), (size + cut.piece - 1) / cut.piece);
                for (size_t i = 0; i + 1 < reply.fragments.size(); ++i)
                    EXPECT_EQ(reply.fragments[i].size(), cut.piece) << "fragment " << i;
                for (const std::string& fragment : reply.fragments)
                    whole += fragment;
            }
            EXPECT_TRUE(whole == old.laidOut) << "the reply's bytes differ from the old layout's";
            // The program's own reader finds the read's table in it.
            ByteStream read;
            MiniFrad back;
            ASSERT_TRUE(read.LoadStream(whole.data() + 3, whole.size() - 3));
            ASSERT_TRUE(back.Load(&read, false));
            EXPECT_EQ(back.ColTypes, old.table.ColTypes);
            EXPECT_EQ(back.ColSizes, old.table.ColSizes);
            EXPECT_EQ(dstest::Cells(back), dstest::Cells(old.table));
        }
    }
}

// A read stopped by a limit or refused leaves nothing in the rows it was
// given, whatever they held before.
TEST_P(ReplyFromColumns, AFailedReadLeavesNoRows)
{
    DataServer::ResultRows rows;
    std::string error;
    ASSERT_TRUE(store->QueryRows("main", "SELECT * FROM every", DataServer::QueryLimits(), rows, error)) << error;
    ASSERT_EQ(rows.rows, 300);
    struct Case {
        const char* name;
        const char* statement;
        DataServer::QueryLimits limits;
    };
    DataServer::QueryLimits fewRows, fewBytes;
    fewRows.maxRows = 5;
    fewBytes.maxBytes = 1000;
    const Case cases[] = {
        {"row limit", "SELECT * FROM every", fewRows},
        {"byte limit", "SELECT * FROM every", fewBytes},
        {"no such table", "SELECT * FROM missing", DataServer::QueryLimits()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(store->QueryRows("main", c.statement, c.limits, rows, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(rows.rows, 0);
        EXPECT_TRUE(rows.columns.empty());
    }
}

// Values another SQLite tool left among a column's own, which SQLite's
// column affinity keeps as they are: the read takes a column's own values
// straight and converts the others, row after row, and every cell of the
// reply lands where it belongs (the texts after an odd one included). The
// bytes the read counts against the limit are each cell's, to the byte.
using ReadColumns = dstest::StoreFixture;

TEST_F(ReadColumns, OddValuesAmongAColumnsOwnLandInTheirCells)
{
    Rows expected;
    for (int r = 0; r < 40; ++r)
        expected.push_back({std::to_string(r * 1000), std::to_string(r) + ".25",
                            std::string(size_t(r % 7 + 1), char('a' + r % 26))});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "odd", dstest::MakeTable({"n", "x", "s"}, {TypeBigInt, TypeBigFloat, TypeText},
                                                                  expected),
                                 true, error))
        << error;
    struct Odd {
        int row;
        const char *n, *x, *s;                // as SQL, put in by another tool
        std::vector<std::string> cells; // as the read gives them
    };
    const Odd odds[] = {
        {3, "'12abc'", "'3.5kg'", "X'6869'", {"12", "3.5", "hi"}},
        {4, "2.75", "NULL", "NULL", {"2", "<null>", "<null>"}},
        {5, "NULL", "'x'", "X'41'", {"<null>", "0", "A"}},
        {20, "-7.9", "'1e2'", "X'4243'", {"-7", "100", "BC"}},
        {39, "'z'", "X'31'", "NULL", {"0", "1", "<null>"}},
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "tables" / "main.sqlite").c_str(), &db), SQLITE_OK);
    for (const Odd& odd : odds) {
        const std::string update = std::string("UPDATE odd SET n = ") + odd.n + ", x = " + odd.x + ", s = " + odd.s +
                                   " WHERE rowid = " + std::to_string(odd.row + 1);
        EXPECT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << update;
        expected[size_t(odd.row)] = odd.cells;
    }
    sqlite3_stmt* kinds = nullptr;
    sqlite3_prepare_v2(db, "SELECT typeof(n) || typeof(x) || typeof(s) FROM odd WHERE rowid = 4", -1, &kinds, nullptr);
    ASSERT_EQ(sqlite3_step(kinds), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(kinds, 0)), "texttextblob")
        << "the file does not hold the odd kinds the read must convert";
    sqlite3_finalize(kinds);
    sqlite3_close(db);

    uint64_t bytes = 0;
    for (const std::vector<std::string>& row : expected)
        bytes += 16 + (row[2] == "<null>" ? 11 : 10 + row[2].size());
    DataServer::QueryLimits limits;
    limits.maxBytes = bytes;
    DataServer::ResultRows rows;
    ASSERT_TRUE(store.QueryRows("main", "SELECT n, x, s FROM odd ORDER BY rowid", limits, rows, error)) << error;
    DataServer::Reply reply;
    ASSERT_TRUE(DataServer::TableReply({{"Func", "GTS"}}, rows, "Query", {}, reply, error)) << error;
    ByteStream read;
    MiniFrad back;
    ASSERT_TRUE(read.LoadStream(reply.payload.data() + 3, reply.payload.size() - 3));
    ASSERT_TRUE(back.Load(&read, false));
    EXPECT_EQ(back.ColTypes, (std::vector<int32_t>{TypeBigInt, TypeBigFloat, TypeText}));
    EXPECT_EQ(dstest::Cells(back), expected);

    limits.maxBytes = bytes - 1;
    EXPECT_FALSE(store.QueryRows("main", "SELECT n, x, s FROM odd ORDER BY rowid", limits, rows, error));
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Stores, ReplyFromColumns,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
