// Tables whose names are not all lower case, on both stores: the statement
// the program composes for a whole table (a live sheet's GETTABLE, the data
// node and the web's charts and tables that follow its parts) finds the
// table as it was stored, also on PostgreSQL, which folds unquoted names to
// lower case. A user's own unquoted name keeps the database's rules.
#include "DataServerFixture.h"
#include "StoreKinds.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/publish/DashboardDocument.h"
#include "client/SQLHelper.h"
#include "client/ServerConnect.h"
#include "support/RealDataServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using dstest::Cells;
using dstest::MakeTable;
using Rows = std::vector<std::vector<std::string>>;
using tarvo::test::RealDataServer;

// Names as users upload them; each holds its own rows.
const char* const kTableNames[] = {"Sales", "sales_lower", "Q1 Orders", "MiXeD_2024", "Ünïcode Täble"};

Rows RowsOf(const std::string& table) { return {{table, "1"}, {table, "2"}}; }

class MixedCaseTables : public ::testing::TestWithParam<dstest::StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == dstest::StoreKind::Postgres && dstest::PostgresTestDatabase::Server().empty())
            GTEST_SKIP() << dstest::PostgresTestDatabase::kSkip;
        server = std::make_unique<RealDataServer>(
            GetParam(), std::vector<RealDataServer::Account>{{"viewer", "viewer-password", "viewer@example.org",
                                                              "viewer", "main"}});
        ASSERT_TRUE(server->Started()) << server->Output();
        std::string error;
        store = server->OpenStore(error);
        ASSERT_TRUE(store) << error;
        for (const char* name : kTableNames)
            ASSERT_TRUE(store->WriteTable("main", name, MakeTable({"name", "n"}, {TypeText, TypeBigInt}, RowsOf(name)),
                                          true, error))
                << name << ": " << error;
    }

    // The rows of a "GTS" request of these parts, signed in as the viewer;
    // nullopt with the server's detail when it answers with an error.
    std::optional<Rows> Ask(const std::vector<std::string>& parts, std::string& detail)
    {
        dstest::WireClient wire(server->Port());
        std::optional<ByteStream> greeting = wire.Message(0, std::chrono::seconds(30));
        std::string text, stamp, func;
        if (!greeting || !greeting->GetString("W", text) || !greeting->GetString("T", stamp)) {
            detail = "no greeting";
            return std::nullopt;
        }
        std::optional<ByteStream> status;
        if (!wire.Send(dstest::SignInRequest(text, stamp, "viewer", "viewer-password", "STAT_1")) ||
            !(status = wire.Message(1, std::chrono::seconds(30))) || !status->GetString("Func", func) ||
            func != "STAT") {
            detail = "no sign-in";
            return std::nullopt;
        }
        ByteStream query = ServerConnect::InitBStream("GTS", "GTS_1");
        query.AddString("DBAlias", "tarvo");
        query.AddString("DBName", "main");
        query.AddStringVector("Parts", parts);
        std::optional<ByteStream> reply;
        if (!wire.Send(query) || !(reply = wire.Message(2, std::chrono::seconds(60)))) {
            detail = "no reply";
            return std::nullopt;
        }
        reply->GetString("Func", func);
        if (func == "ERR") {
            reply->GetString("Detail", detail);
            return std::nullopt;
        }
        MiniFrad rows;
        if (!rows.Load(&*reply, false)) {
            detail = "the reply's rows do not read";
            return std::nullopt;
        }
        return Cells(rows);
    }

    std::unique_ptr<RealDataServer> server;
    std::unique_ptr<DataServer::Store> store;
};

TEST_P(MixedCaseTables, TheProgramsWholeTableStatementFindsEachTableAsStored)
{
    for (const char* name : kTableNames) {
        // What a live sheet's GETTABLE sends, and reads back as its table.
        const std::vector<std::string> parts = SQLDetails::WholeTableParts(name);
        SQLDetails details("Live", "tarvo", "main");
        details.SetSQL(parts, -1);
        EXPECT_EQ(details.TableName, name) << "the sheet's table is the stored name";

        std::string detail;
        const std::optional<Rows> rows = Ask(parts, detail);
        ASSERT_TRUE(rows) << name << ": " << detail;
        EXPECT_EQ(*rows, RowsOf(name)) << name;

        // A published dashboard's table or chart of that live sheet: the web
        // runs the same parts on the store.
        DataServer::DashboardDocument document;
        document.sources["Live"] = DataServer::DocumentSource{3, "tarvo", "main", parts, false};
        std::string why, error;
        const std::string statement = DataServer::LiveStatement(document, "Live", "tarvo", "main", why);
        ASSERT_FALSE(statement.empty()) << why;
        MiniFrad result;
        ASSERT_TRUE(store->Query("main", statement, DataServer::QueryLimits{}, result, error)) << statement << ": "
                                                                                               << error;
        EXPECT_EQ(Cells(result), RowsOf(name)) << statement;
    }
}

TEST_P(MixedCaseTables, AUsersOwnUnquotedNameKeepsTheDatabasesRules)
{
    std::string detail;
    const std::optional<Rows> rows = Ask(SQLDetails::SQLToParts("SELECT * FROM Sales;"), detail);
    if (GetParam() == dstest::StoreKind::Postgres) {
        // PostgreSQL reads Sales as sales, which is not the stored table.
        EXPECT_FALSE(rows);
        EXPECT_NE(detail.find("sales"), std::string::npos) << detail;
    } else {
        ASSERT_TRUE(rows) << detail;
        EXPECT_EQ(*rows, RowsOf("Sales"));
    }
    // Written quoted, the same name is found on both.
    const std::optional<Rows> quoted = Ask(SQLDetails::SQLToParts("SELECT * FROM \"Sales\";"), detail);
    ASSERT_TRUE(quoted) << detail;
    EXPECT_EQ(*quoted, RowsOf("Sales"));
}

INSTANTIATE_TEST_SUITE_P(Stores, MixedCaseTables,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
