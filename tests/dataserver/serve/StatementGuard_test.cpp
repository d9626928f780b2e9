// Users' read statements on SQLite: refused when they would attach,
// configure, call an unsafe function or reach a table outside the group. The
// cases both stores share (limits, reads, writes refused) are in
// StoreCases_test.cpp.
#include "DataServerFixture.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/store/StatementGuard.h"

namespace {

using dstest::Cells;
using dstest::MakeTable;
using DataServer::QueryLimits;

// These tests run user SQL through the store's Query as the group "main" and check either the
// refusal text or the exact cells returned. Before each fixture test, SetUp fills a small sales
// table in "main" and a secrets table in a second group, so a statement can be tried against data
// it must not reach. Statements expected to fail go through Refusal, which hands back the error
// text for matching, while the others call the store directly and compare the result through
// Cells. The last test needs no store and asks the function list itself.
class StatementGuard : public dstest::StoreFixture {
protected:
    void SetUp() override
    {
        // The base class has to run first, since the lines below already use the store and write
        // into "main".
        StoreFixture::SetUp();
        std::string error;
        ASSERT_TRUE(store.AddGroup("other", error)) << error;
        // Three rows with a repeated region and amounts 10, 2.5 and 4: the expected cells of the
        // tests below are worked out from these values and, where a query has no ORDER BY, from
        // this order.
        ASSERT_TRUE(store.WriteTable("main", "sales",
                                     MakeTable({"region", "amount"}, {TypeText, TypeBigFloat},
                                               {{"north", "10"}, {"south", "2.5"}, {"north", "4"}}),
                                     true, error))
            << error;
        // The table exists, but in another group, so the "no such table" case proves separation
        // between groups and not mere absence.
        ASSERT_TRUE(store.WriteTable("other", "secrets", MakeTable({"s"}, {TypeText}, {{"hidden"}}), true, error));
    }
    // Returns the error text of a statement that must fail. The check is an EXPECT because a fatal
    // ASSERT can't be used in a function that returns a value; if the statement is accepted, the
    // test is marked failed and the caller still gets whatever error holds.
    std::string Refusal(const std::string& statement, const QueryLimits& limits = QueryLimits{})
    {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store.Query("main", statement, limits, result, error)) << statement;
        return error;
    }
};

TEST_F(StatementGuard, RefusesEverythingButReadingTheGroupsTables)
{
    // Each case pairs a statement with a fragment of its error, so a refusal for the wrong reason
    // fails too. A second statement is refused even when it only reads, and a forbidden table is
    // found behind a WITH clause as well.
    const struct {
        const char* statement;
        const char* says;
    } cases[] = {
        {"INSERT INTO sales VALUES('x', 1)", "Only reading statements"},
        {"DELETE FROM sales", "Only reading statements"},
        {"DROP TABLE sales", "Only reading statements"},
        {"CREATE TABLE x(a)", "Only reading statements"},
        {"UPDATE sales SET amount = 0", "Only reading statements"},
        {"PRAGMA table_info(sales)", "PRAGMA"},
        {"SELECT * FROM pragma_table_info('sales')", "Only reading statements"},
        {"ATTACH DATABASE '/tmp/x.sqlite' AS x", "attach"},
        {"SELECT load_extension('/tmp/evil')", "function load_extension"},
        {"SELECT sqlite_version()", "function sqlite_version"},
        {"SELECT zeroblob(1000000000)", "function zeroblob"},
        {"SELECT * FROM sqlite_schema", "table sqlite_"},
        {"SELECT * FROM secrets", "no such table"},
        {"WITH RECURSIVE s(x) AS (SELECT 1) SELECT * FROM sqlite_master", "table sqlite_"},
        {"SELECT * FROM sales; DELETE FROM sales", "Only one statement"},
        {"SELECT * FROM sales; SELECT 1", "Only one statement"},
        {"   ", "empty"},
        {"SELEC nonsense", "does not read"},
    };
    for (const auto& c : cases) {
        const std::string error = Refusal(c.statement);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.statement << " -> " << error;
    }
    // The table is untouched by all of it.
    MiniFrad result;
    std::string error;
    // The closing semicolon is deliberate: it ends the one statement and must not count as the
    // start of a second.
    ASSERT_TRUE(store.Query("main", "SELECT count(*) FROM sales;", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(Cells(result), (std::vector<std::vector<std::string>>{{"3"}}));
}

// SQLite's printf writes a precision's characters one by one however far
// past the size of a value that goes, and then answers NULL: a few such
// conversions in one call would hold a worker for a minute past the time
// limit, in a call the limit does not reach. The NULL comes at once.
TEST_F(StatementGuard, APrintfAskedForMoreThanAValueHoldsAnswersAtOnce)
{
    QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(1000);
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store.Query("main",
                            "SELECT printf('%.*c%.*c', 1000000000, 'x', 1000000000, 'y') IS NULL, "
                            "format('%.*c', -2000000000, 'x') IS NULL, "
                            "printf('%.40000000c%.40000000d', 'x', 1) IS NULL, "
                            "length(printf('%.*f', 2000000000, 1.5)) IS NULL",
                            limits, result, error))
        << error;
    // Each column is an IS NULL test, so 1 means the call gave NULL. The second column shows that
    // a hugely negative precision is treated like a hugely positive one.
    EXPECT_EQ(Cells(result), (std::vector<std::vector<std::string>>{{"1", "1", "1", "1"}}));
    ASSERT_TRUE(store.Query("main", "SELECT printf('%s %.1f', region, amount), length(format('%.*c', 3000000, 'a')) "
                                    "FROM sales WHERE amount < 5",
                            limits, result, error))
        << error;
    // Precisions that fit still format normally: amounts below 5 are 2.5 and 4, %.1f prints the
    // latter as 4.0, and three million characters are really produced.
    EXPECT_EQ(Cells(result), (std::vector<std::vector<std::string>>{{"south 2.5", "3000000"}, {"north 4.0", "3000000"}}));
}

TEST_F(StatementGuard, ExpressionColumnsWidenToTheirValues)
{
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store.Query("main",
                            "SELECT CASE WHEN amount > 5 THEN 1 WHEN amount > 3 THEN 1.5 ELSE NULL END AS mixed, "
                            "CASE WHEN amount > 5 THEN 'big' ELSE amount END AS texts, NULL AS empty "
                            "FROM sales ORDER BY amount DESC",
                            QueryLimits{}, result, error))
        << error;
    ASSERT_TRUE(result.Validate(true));
    // For 10, 4 and 2.5 the first column yields 1, 1.5 and NULL, so an integer start widens to
    // float. The second mixes text with numbers and becomes text, as does a column holding nothing
    // but NULL.
    EXPECT_EQ(result.ColTypes, (std::vector<int32_t>{TypeBigFloat, TypeText, TypeText}));
    EXPECT_EQ(Cells(result), (std::vector<std::vector<std::string>>{
                                 {"1", "big", "<null>"}, {"1.5", "4.0", "<null>"}, {"<null>", "2.5", "<null>"}}));

    // Thousands of values in before the kind changes: integers become reals
    // at the second row and texts at the last, every earlier value kept.
    ASSERT_TRUE(store.Query("main",
                            "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 4999) "
                            "SELECT CASE WHEN x = 4999 THEN 'last' WHEN x % 2 = 1 THEN x + 0.5 ELSE x END AS late, "
                            "x AS plain FROM n",
                            QueryLimits{}, result, error))
        << error;
    ASSERT_TRUE(result.Validate(true));
    // Fatal on purpose: the rows are indexed up to 4999 below, and a shorter result would be read
    // past its end.
    ASSERT_EQ(result.NbRows, 5000);
    EXPECT_EQ(result.ColTypes, (std::vector<int32_t>{TypeText, TypeBigInt}));
    const std::vector<std::vector<std::string>> cells = Cells(result);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{"1.5", "1"}));
    EXPECT_EQ(cells[4097], (std::vector<std::string>{"4097.5", "4097"}));
    // An even row late in the result stays "4998" without a decimal part, although the column held
    // reals before it turned to text.
    EXPECT_EQ(cells[4998], (std::vector<std::string>{"4998", "4998"}));
    // 4999 is odd too, but the first matching WHEN wins, so the row gives the text and not 4999.5.
    EXPECT_EQ(cells[4999], (std::vector<std::string>{"last", "4999"}));
}

TEST_F(StatementGuard, JsonIsMadeAndReadByTheJsonFunctions)
{
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store.Query("main",
                            "SELECT json_object('region', region, 'amount', amount) AS one, "
                            "json_array(region, amount) AS pair, json_set('{}', '$.r', region) AS sets, "
                            "json_remove(json_object('a', 1, 'b', 2), '$.a') AS removed, json_quote(region) AS quoted "
                            "FROM sales WHERE amount > 3 ORDER BY amount",
                            QueryLimits{}, result, error))
        << error;
    EXPECT_EQ(Cells(result), (std::vector<std::vector<std::string>>{
                                 {R"({"region":"north","amount":4.0})", R"(["north",4.0])", R"({"r":"north"})",
                                  R"({"b":2})", R"("north")"},
                                 {R"({"region":"north","amount":10.0})", R"(["north",10.0])", R"({"r":"north"})",
                                  R"({"b":2})", R"("north")"}}));
    ASSERT_TRUE(store.Query("main",
                            "SELECT json_group_array(region) AS regions, json_group_object(region, amount) AS last, "
                            "json_extract(json_group_array(amount), '$[1]') AS second FROM sales",
                            QueryLimits{}, result, error))
        << error;
    // The object keeps both "north" entries, since grouping doesn't merge duplicate keys. Array
    // paths count from zero, so $[1] of 10.0, 2.5, 4.0 is 2.5.
    EXPECT_EQ(Cells(result), (std::vector<std::vector<std::string>>{
                                 {R"(["north","south","north"])", R"({"north":10.0,"south":2.5,"north":4.0})", "2.5"}}));
    // A merge looks each key of one object up in the other: not a reader's.
    EXPECT_NE(Refusal("SELECT json_patch(json_object('a', region), '{}') FROM sales").find("function json_patch"),
              std::string::npos);
}

TEST(StatementGuardFunctions, OnlyPlainFunctionsAreSafe)
{
    for (const char* name : {"abs", "sum", "substr", "strftime", "json_extract", "row_number", "round"})
        EXPECT_TRUE(DataServer::SafeFunction(name)) << name;
    // "SUM" is refused although "sum" passes above: names are compared with case, so a caller has
    // to supply them in lower case.
    for (const char* name : {"load_extension", "readfile", "writefile", "zeroblob", "randomblob", "sqlite_version",
                             "fts3_tokenizer", "edit", "SUM"})
        EXPECT_FALSE(DataServer::SafeFunction(name)) << name;
}

} // namespace
