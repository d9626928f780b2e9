// The reply that carries a table is laid out straight in its payload: it must
// hold the very bytes the program would read from the same records put in a
// stream one by one, whatever the table holds.
#include "DataServerFixture.h"

#include "data/ColumnTypes.h"
#include "dataserver/RequestHandler.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Builds the expected bytes: the text records of before, then the table under name, then after,
// all in one stream, wrapped by Envelope at the end. TableReply takes the same four arguments, so
// a change in the order of records on either side makes the two strings differ.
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
    // The tables differ in what their columns hold: numbers beside texts, an empty cell in the
    // first or the last row, numbers alone, columns without rows, and no columns at all.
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
        // LoadStream is given the bytes after the first three, so the lead that Envelope puts
        // before the stream must stay three bytes long. Both steps are asserted because Cells
        // would otherwise compare a table that was never filled.
        ASSERT_TRUE(read.LoadStream(laidOut.data() + 3, laidOut.size() - 3));
        ASSERT_TRUE(back.Load(&read, false));
        EXPECT_EQ(dstest::Cells(back), dstest::Cells(table));
    }
}

} // namespace
