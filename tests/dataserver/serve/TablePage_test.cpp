// A table pane's rows on the page read as the program's table view shows
// them: missing values, numbers, texts and dates alike, in each column's
// format and its colour.
#include "DataServerFixture.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/serve/WebRoutes.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <vector>

namespace {

// The cells of a page of rows, a coloured cell as "text|#rrggbb".
std::vector<std::vector<std::string>> Cells(const std::string& json)
{
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    EXPECT_EQ(parser.parse(json).get(page), simdjson::SUCCESS) << json;
    std::vector<std::vector<std::string>> rows;
    for (simdjson::dom::element row : page["rows"].get_array()) {
        rows.emplace_back();
        for (simdjson::dom::element cell : row.get_array()) {
            std::string_view text;
            if (cell.get(text) == simdjson::SUCCESS) {
                rows.back().emplace_back(text);
                continue;
            }
            rows.back().push_back(std::string(cell["t"].get_string().value()) + "|" +
                                  std::string(cell["c"].get_string().value()));
        }
    }
    return rows;
}

TEST(TablePage, CellsReadAsTheProgramsTableViewShowsThem)
{
    const MiniFrad rows = dstest::MakeTable(
        {"Region", "Amount", "Share", "When", "Count"}, {TypeText, TypeBigFloat, TypeFloat, TypeDatetime, TypeBigInt},
        {{"North", "1234.5", "8.62", "2024-01-15", "3"}, {"South", "", "", "", ""}, {"East", "-20", "0.1", "2024-03-10 13:45:00", "-7"}});
    struct Case {
        const char* name;
        std::vector<std::string> codes;
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        // Without formats: a missing value is "NULL", a 4-byte float its six
        // digits, a date in the plain pattern, to the microsecond.
        {"no formats", {},
         {{"North", "1234.5", "8.62", "2024-01-15 00:00:00.000000", "3"},
          {"South", "NULL", "NULL", "NULL", "NULL"},
          {"East", "-20", "0.1", "2024-03-10 13:45:00.000000", "-7"}}},
        // In the columns' formats, a negative number in the colour its
        // format gives it, a date in its column's date pattern.
        {"formats", {"", "#,##0.00;[Red]-#,##0.00", "0.0", "m/d/yyyy", "0"},
         {{"North", "1,234.50", "8.6", "1/15/2024", "3"},
          {"South", "NULL", "NULL", "NULL", "NULL"},
          {"East", "-20.00|#ff0000", "0.1", "3/10/2024", "-7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataServer::DashboardDocument document;
        document.frames["Sales"].codes = c.codes;
        EXPECT_EQ(Cells(DataServer::RowsPageJson(document, "Sales", rows, 0, 10)), c.expected);
    }
}

} // namespace
