// Recipe codes of live and cross-link sheets with the operation chain the
// data graph's rebuild reads from each and the rows its pipeline gives over
// one small table, shared by the program's tests (tests/dataframe) and the
// engine's without the window (tests/engine), so both are held to the same
// results. Also the data server's side of a live sheet's query in both: an
// in-process SQLite database answering as a server answers "GTS".
#pragma once

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "data/values/ByteStream.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphSeams.h"

namespace tarvo::test {

using CodeRows = std::vector<std::vector<std::string>>;

// The tables of the alias "Shop" and database "Main".
class SqliteTables {
public:
    SqliteTables()
    {
        sqlite3_open(":memory:", &m_db);
        sqlite3_exec(m_db,
                     "CREATE TABLE Sales(Region TEXT, Year INTEGER, Amount INTEGER);"
                     "INSERT INTO Sales VALUES('North',2024,10),('South',2024,5),('North',2025,7),"
                     "('East',2024,100),('South',2025,8);",
                     nullptr, nullptr, nullptr);
    }
    ~SqliteTables() { sqlite3_close(m_db); }
    SqliteTables(const SqliteTables&) = delete;
    SqliteTables& operator=(const SqliteTables&) = delete;

    // Runs the query's statement; the reply holds the table's records.
    bool Query(const ImplDF::LiveQuery& query, ByteStream& reply, std::string& error)
    {
        ++queries;
        if (query.Alias != "Shop" || query.Database != "Main") {
            error = "no database " + query.Alias + "/" + query.Database;
            return false;
        }
        std::string sql;
        for (const std::string& part : query.Parts)
            sql += (sql.empty() ? "" : " ") + part;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        const int columns = sqlite3_column_count(statement);
        std::vector<std::string> names;
        std::vector<int32_t> types;
        for (int c = 0; c < columns; ++c) {
            names.push_back(sqlite3_column_name(statement, c));
            const char* declared = sqlite3_column_decltype(statement, c);
            types.push_back(declared && std::string(declared) == "INTEGER" ? TypeInt : TypeText);
        }
        CodeRows rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                rows.back().push_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
        MiniFrad::GenMiniFrad("reply", types, rows, names).AddToByteStream(reply, "reply");
        return true;
    }

    int queries = 0;

private:
    sqlite3* m_db = nullptr;
};

// The same tables as the live sheets' connection of a graph.
class SqliteSender : public ImplDF::LiveQuerySender {
public:
    explicit SqliteSender(SqliteTables& tables) : m_tables(tables) {}
    bool Connected() override { return true; }
    bool Send(const ImplDF::LiveQuery& query, std::function<void(ByteStream&)> onReply,
              std::function<void(const std::string&)> onFailure) override
    {
        ByteStream reply;
        std::string error;
        if (m_tables.Query(query, reply, error))
            onReply(reply);
        else
            onFailure("Query-" + error);
        return true;
    }

private:
    SqliteTables& m_tables;
};

// The table's cells as texts, row by row.
inline CodeRows TableTexts(const MiniFrad& table)
{
    CodeRows rows(static_cast<size_t>(table.NbRows > 0 ? table.NbRows : 0));
    for (int64_t r = 0; r < table.NbRows; ++r)
        for (int64_t c = 0; c < table.NbCols; ++c) {
            std::string text;
            table.ToString(c, r, text);
            rows[static_cast<size_t>(r)].push_back(text);
        }
    return rows;
}

// The sheet's operation chain, one "Op|arg,arg" row per operation.
inline std::vector<std::string> ChainRows(const GlobalGraph& graph, const std::string& sheet)
{
    std::vector<std::string> rows;
    for (const GGNode& op : graph.GetChildOpNodes(graph.IndexFromDFName(sheet))) {
        std::string row = op.Op + "|";
        for (size_t k = 0; k < op.Args.size(); ++k)
            row += (k ? "," : "") + op.Args[k];
        rows.push_back(row);
    }
    return rows;
}

struct RecipeCodeCase {
    const char* name;
    std::string liveCode; // of the live sheet "Live"
    // The cross-link sheets, each with its code, sources before the sheets
    // they feed.
    std::vector<std::pair<std::string, std::string>> sheets;
    std::string sheet;              // the sheet held to the results
    std::vector<std::string> chain; // its operation chain, "Op|arg,arg"
    std::vector<std::string> columns;
    CodeRows rows;
};

inline const std::vector<RecipeCodeCase>& RecipeCodeCases()
{
    static const std::string wholeTable = "CONNECT(\"Shop\",\"Main\")\nGETTABLE(\"Sales\")\n";
    static const std::vector<RecipeCodeCase> cases = {
        {"a filter and a sort of chosen columns",
         wholeTable,
         {{"Out", "CROSSLINK(\"Live\",A:A,C:C)\nFILTER(B:B,\"<50\")\nSORT(A:A)\n"}},
         "Out",
         {"CROSSLINK|\"Live\",0,2", "FILTER|1,\"<50\"", "SORT|0"},
         {"Region", "Amount"},
         {{"North", "10"}, {"North", "7"}, {"South", "5"}, {"South", "8"}}},
        {"a statement of the live sheet and a descending sort",
         "CONNECT(\"Shop\",\"Main\")\n# this year's sales\nSQL(\"SELECT Region, Amount FROM Sales WHERE Year = 2024\")\n",
         {{"Out", "CROSSLINK(\"Live\",A:A,B:B)\nSORTDESCENDING(B:B)\n"}},
         "Out",
         {"CROSSLINK|\"Live\",0,1", "SORTDESCENDING|1"},
         {"Region", "Amount"},
         {{"East", "100"}, {"North", "10"}, {"South", "5"}}},
        {"a group sum",
         wholeTable,
         {{"Out", "CROSSLINK(\"Live\",A:A,C:C)\nGROUPSUM(A:A)\n"}},
         "Out",
         {"CROSSLINK|\"Live\",0,2", "GROUPSUM|0"},
         {"Region", "Amount"},
         {{"East", "100"}, {"North", "17"}, {"South", "13"}}},
        {"a computed column",
         wholeTable,
         {{"Out", "CROSSLINK(\"Live\",A:A,C:C)\nADDCOLUMN(Twice,B1*2)\n"}},
         "Out",
         {"CROSSLINK|\"Live\",0,2", "ADDCOLUMN|Twice,B1*2"},
         {"Region", "Amount", "Twice"},
         {{"North", "10", "20"}, {"South", "5", "10"}, {"North", "7", "14"}, {"East", "100", "200"}, {"South", "8", "16"}}},
        {"a cross-link of a cross-link",
         wholeTable,
         {{"Small", "CROSSLINK(\"Live\",A:A,C:C)\nFILTER(B:B,\"<9\")\n"}, {"Sorted", "CROSSLINK(\"Small\",A:A,B:B)\nSORT(B:B)\n"}},
         "Sorted",
         {"CROSSLINK|\"Small\",0,1", "SORT|1"},
         {"Region", "Amount"},
         {{"South", "5"}, {"North", "7"}, {"South", "8"}}},
        {"a call with an error is left out of the chain",
         wholeTable,
         {{"Out", "CROSSLINK(\"Live\",A:A,B:B)\nSORT(Z)\nFILTER(A:A,\"North\")\n"}},
         "Out",
         {"CROSSLINK|\"Live\",0,1", "FILTER|0,\"North\""},
         {"Region", "Year"},
         {{"North", "2024"}, {"North", "2025"}}},
    };
    return cases;
}

} // namespace tarvo::test
