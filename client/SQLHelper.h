// SQL statement text cut at its clause keywords into parts (keyword, clause,
// keyword, clause ...), and the table a plain single-table select names.
// The text is never parsed as SQL: the parts are what a live query sends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SQLDetails {
public:
    std::string Name;    // the data sheet of the statement
    std::string DBAlias;
    std::string DBName;
    std::string TableName; // of a plain select; empty otherwise
    std::string SQL;       // the statement rebuilt from its parts when not a plain select
    std::vector<std::string> Columns; // of a plain select naming its columns
    int64_t RowLimit = -1;

    SQLDetails() = default;
    SQLDetails(std::string name, std::string alias, std::string database)
        : Name(std::move(name)), DBAlias(std::move(alias)), DBName(std::move(database))
    {
    }
    ~SQLDetails() = default;

    // Keyword and clause text alternating; text before the first keyword is
    // dropped. Keywords: SELECT, FROM, WHERE, GROUP BY, HAVING, ORDER BY,
    // LIMIT and ";", matched case-sensitively anywhere in the text.
    static std::vector<std::string> SQLToParts(const std::string& text);
    // The parts the program itself sends for a whole table: its name quoted,
    // so a database that folds unquoted names (PostgreSQL) finds it as stored.
    static std::vector<std::string> WholeTableParts(const std::string& table);
    // A table name as a quoted identifier ("Sales", inner quotes doubled).
    static std::string QuoteTableName(const std::string& table);
    // Reads a parts list: a plain "SELECT * | columns FROM table;" names its
    // table (a quoted name is read without its quotes), anything else is
    // rebuilt into SQL.
    void SetSQL(const std::vector<std::string>& parts, int64_t rowLimit);
};
