// SQL text cut into clause parts, and plain selects naming their table.
#include "client/SQLHelper.h"

#include <gtest/gtest.h>

namespace {

using Parts = std::vector<std::string>;

// The result is a flat list in which a keyword is followed by the text up to the next keyword.
// "SELECT a FROM t" gives four parts, and a closing ";" adds itself and an empty part, since the
// text after it is empty too. Text before the first keyword is lost, so a statement without
// keywords gives an empty list.
TEST(SQLHelper, TextIsCutAtCaseSensitiveKeywords)
{
    // The last text is built with an explicit length of 15 because it holds a zero byte: a plain
    // literal would end at that byte and the case would no longer show that cutting stops there.
    const struct {
        const char* what;
        std::string text;
        Parts parts;
    } cases[] = {
        {"plain statement", "SELECT a, b FROM t WHERE x > 1;", {"SELECT", "a, b", "FROM", "t", "WHERE", "x > 1", ";", ""}},
        // ";" is a keyword in any case: only the words are case-sensitive.
        {"lower case is text", "select * from t;", {";", ""}},
        {"lower case without the end", "select * from t", {}},
        {"mixed", "SELECT * from t;", {"SELECT", "* from t", ";", ""}},
        {"leading text dropped, clauses trimmed", "  SELECT\n*\tFROM  t ;", {"SELECT", "*", "FROM", "t", ";", ""}},
        {"keyword inside a word", "SELECT x FROM FROMAGE;", {"SELECT", "x", "FROM", "", "FROM", "AGE", ";", ""}},
        {"two spaces in GROUP BY", "SELECT a FROM t GROUP  BY a", {"SELECT", "a", "FROM", "t GROUP  BY a"}},
        {"every keyword", "SELECT a FROM t WHERE b GROUP BY c HAVING d ORDER BY e LIMIT 5;",
         {"SELECT", "a", "FROM", "t", "WHERE", "b", "GROUP BY", "c", "HAVING", "d", "ORDER BY", "e", "LIMIT", "5", ";",
          ""}},
        {"empty text", "", {}},
        {"no keyword", "nothing here", {}},
        {"text after a zero byte", std::string("SELECT a\0FROM t", 15), {"SELECT", "a"}},
    };
    // The label goes into the failure text, as several inputs differ by no more than case or
    // spacing.
    for (const auto& c : cases)
        EXPECT_EQ(SQLDetails::SQLToParts(c.text), c.parts) << c.what;
}

// SetSQL has two outcomes. A bare select of names from one table fills TableName and Columns and
// leaves SQL empty. Otherwise the parts are joined again into SQL and TableName stays empty, so at
// most one of the two is filled.
TEST(SQLHelper, PlainSelectsNameTheirTableAndOthersAreRebuilt)
{
    // A limit of -1 means none. For a plain table the limit is kept in RowLimit, while the WHERE
    // select with limit 100 carries it as "LIMIT 100" in its text and keeps RowLimit at -1.
    const struct {
        std::string text;
        int64_t limit;
        std::string table;
        Parts columns;
        std::string sql;
        int64_t rowLimit;
    } cases[] = {
        {"SELECT * FROM t;", -1, "t", {}, "", -1},
        {"SELECT * FROM t;", 50, "t", {}, "", 50},
        {"SELECT (a, b_2) FROM t;", -1, "t", {"a", "b_2"}, "", -1},
        {"SELECT () FROM t;", -1, "t", {}, "", -1},
        {"SELECT a, b, FROM t;", -1, "t", {"a", "b"}, "", -1},
        {"SELECT a,,b FROM t;", -1, "", {}, "SELECT a,,b FROM t; ", -1},
        {"SELECT a+1 FROM t;", -1, "", {}, "SELECT a+1 FROM t; ", -1},
        {"SELECT 'Col1','Col2' FROM 'tableName'", -1, "", {}, "SELECT 'Col1','Col2' FROM 'tableName'", -1},
        {"SELECT a FROM t WHERE x > 1;", -1, "", {}, "SELECT a FROM t WHERE x > 1; ", -1},
        {"SELECT a FROM t WHERE x > 1;", 100, "", {}, "SELECT a FROM t WHERE x > 1 LIMIT 100; ", -1},
        {"SELECT a FROM t WHERE x > 1; SELECT b FROM u WHERE y;", -1, "", {},
         "SELECT a FROM t WHERE x > 1;  SELECT b FROM u WHERE y; ", -1},
        // A quoted name is the table without its quotes; the name is kept
        // as written otherwise.
        {"SELECT * FROM \"Sales\";", -1, "Sales", {}, "", -1},
        {"SELECT (a) FROM \"Q1 Orders\";", 5, "Q1 Orders", {"a"}, "", 5},
        {"SELECT * FROM \"say \"\"hi\"\"\";", -1, "say \"hi\"", {}, "", -1},
        {"SELECT * FROM \"a\" \"b\";", -1, "\"a\" \"b\"", {}, "", -1},
        {"SELECT * FROM Sales;", -1, "Sales", {}, "", -1},
        {"SELECT * FROM ;", -1, "", {}, "SELECT * FROM; ", -1},
        {"SELECT * FROM ;", 7, "", {}, "SELECT * FROM LIMIT 7; ", 7},
        {"", -1, "", {}, "", -1},
    };
    for (const auto& c : cases) {
        // A new object for each case keeps one statement's table, columns or limit from showing up
        // in the next.
        SQLDetails details("Sheet", "alias", "db");
        details.SetSQL(SQLDetails::SQLToParts(c.text), c.limit);
        EXPECT_EQ(details.TableName, c.table) << c.text;
        EXPECT_EQ(details.Columns, c.columns) << c.text;
        EXPECT_EQ(details.SQL, c.sql) << c.text;
        EXPECT_EQ(details.RowLimit, c.rowLimit) << c.text;
        // The name given to the constructor must survive SetSQL on both paths.
        EXPECT_EQ(details.Name, "Sheet");
    }
    // The whole-table parts the program sends read back as their table.
    for (const std::string name : {"t", "Sales", "Q1 Orders", "say \"hi\"", "\""}) {
        SQLDetails whole;
        whole.SetSQL(SQLDetails::WholeTableParts(name), -1);
        EXPECT_EQ(whole.TableName, name);
        // Part 3 is the table, after "SELECT", the columns and "FROM". It is quoted even for a
        // simple name such as t.
        EXPECT_EQ(SQLDetails::WholeTableParts(name)[3].front(), '"') << name;
    }
    // Keyword 0 must be a select.
    SQLDetails where;
    where.SetSQL({"WHERE", "a", "FROM", "t", ";", ""}, -1);
    // These parts would name table t if they began with "SELECT".
    EXPECT_EQ(where.TableName, "");
    EXPECT_EQ(where.SQL, "WHERE a FROM t; ");
}

} // namespace
