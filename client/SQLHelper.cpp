// Cutting SQL text into clause parts and recognising a plain select.
#include "client/SQLHelper.h"

#include <cctype>
#include <cstring>

namespace {

// Cuts SQL text at its clause keywords into a flat list of keyword and clause pairs, and reads
// such a list back as either a table with columns or a rebuilt statement. SQLToParts and
// WholeTableParts both produce that alternating list, and SetSQL relies on the positions in it.
// SetSQL tries the plain select first and rebuilds the text only when no table name came out, so
// an empty TableName is what marks a statement held in SQL. No keyword here is the beginning of
// another, so their order does not affect which one matches.
constexpr const char* kSqlKeywords[] = {"SELECT", "FROM", "WHERE", "GROUP BY", "HAVING", "ORDER BY", "LIMIT", ";"};

std::string SqlTrim(const std::string& text, const char* set)
{
    const size_t first = text.find_first_not_of(set);
    // Text made only of characters from the set ends here; substr with npos as its start would
    // throw.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

std::string SqlUpper(const std::string& text)
{
    // Going through c_str() ends the copy at the first NUL character.
    std::string upper(text.c_str());
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Decides whether a select-list entry is a bare column name: _id2 passes, while 2nd, t.id and
// count(*) fail and send the whole statement to the rebuild in SetSQL.
bool SqlIsName(const std::string& piece)
{
    if (piece.empty())
        return false;
    const unsigned char first = static_cast<unsigned char>(piece[0]);
    if (!std::isalpha(first) && first != '_')
        return false;
    for (unsigned char c : piece)
        if (!std::isalnum(c) && c != '_')
            return false;
    return true;
}

// The name a FROM clause gives: a quoted identifier loses its quotes and
// its doubled inner quotes; anything else stays as written.
std::string SqlTableOf(const std::string& clause)
{
    // The size test comes first because a lone quote is both front and back, and front() on an
    // empty string is undefined.
    if (clause.size() < 2 || clause.front() != '"' || clause.back() != '"')
        return clause;
    std::string name;
    for (size_t i = 1; i + 1 < clause.size(); ++i) {
        // For "a""b" the first inner quote is followed by another, so one is skipped and the other
        // kept, giving a"b. For "a"b" the quote is followed by b, so the clause is returned as
        // written.
        if (clause[i] == '"') {
            if (i + 2 >= clause.size() || clause[i + 1] != '"')
                return clause; // a quote that ends the name early: not one identifier
            ++i;
        }
        name += clause[i];
    }
    return name;
}

} // namespace

std::string SQLDetails::QuoteTableName(const std::string& table)
{
    std::string quoted = "\"";
    for (char c : table)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::vector<std::string> SQLDetails::WholeTableParts(const std::string& table)
{
    // The empty last entry is the clause of ";", which keeps the list in pairs as SQLToParts does.
    return {"SELECT", "*", "FROM", QuoteTableName(table), ";", ""};
}

std::vector<std::string> SQLDetails::SQLToParts(const std::string& input)
{
    const std::string text(input.c_str());
    std::vector<std::string> parts;
    std::string clause;
    bool open = false;
    size_t i = 0;
    while (i < text.size()) {
        const char* matched = nullptr;
        for (const char* keyword : kSqlKeywords)
            if (text.compare(i, std::strlen(keyword), keyword) == 0) {
                matched = keyword;
                break;
            }
        if (!matched) {
            clause += text[i++];
            continue;
        }
        // Until the first keyword there is no clause to store, so leading text is just cleared.
        // "SELECT * FROM t;" becomes SELECT, *, FROM, t, ; and an empty clause.
        if (open)
            parts.push_back(SqlTrim(clause, "\r\n\t "));
        clause.clear();
        parts.emplace_back(matched);
        i += std::strlen(matched);
        open = true;
    }
    // Closes the last keyword's pair, even with an empty clause, so the list has an even length.
    if (open)
        parts.push_back(SqlTrim(clause, "\r\n\t "));
    return parts;
}

void SQLDetails::SetSQL(const std::vector<std::string>& parts, int64_t rowLimit)
{
    TableName.clear();
    SQL.clear();
    Columns.clear();
    RowLimit = -1;
    // The fifth part must be ";", so a WHERE or LIMIT in that place sends the statement to the
    // rebuild. The row limit of a plain select is kept in RowLimit, not written into SQL.
    if (parts.size() >= 5 && parts[4] == ";" && SqlUpper(parts[0]) == "SELECT" && SqlUpper(parts[2]) == "FROM") {
        const std::string& list = parts[1];
        if (list == "*") {
            TableName = SqlTableOf(parts[3]);
            RowLimit = rowLimit;
        } else if (!list.empty()) {
            std::string inner = list;
            // Only an outer pair of parentheses is removed. From "(a), (b)" this leaves "a), (b",
            // whose pieces then fail SqlIsName.
            if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')')
                inner = inner.substr(1, inner.size() - 2);
            std::vector<std::string> pieces;
            size_t start = 0;
            for (size_t comma = inner.find(','); comma != std::string::npos; comma = inner.find(',', start)) {
                pieces.push_back(inner.substr(start, comma - start));
                start = comma + 1;
            }
            if (start < inner.size())
                pieces.push_back(inner.substr(start));
            bool plain = true;
            for (std::string& piece : pieces) {
                piece = SqlTrim(piece, " \t");
                plain = plain && SqlIsName(piece);
            }
            // One piece that is not a name is enough to leave TableName and Columns empty, so the
            // rebuild below takes over.
            if (plain) {
                TableName = SqlTableOf(parts[3]);
                Columns = std::move(pieces);
                RowLimit = rowLimit;
            }
        }
    }
    if (!TableName.empty())
        return;
    // Stepping by two with k + 1 inside the list ignores a keyword that has no clause entry.
    for (size_t k = 0; k + 1 < parts.size(); k += 2) {
        const std::string& keyword = parts[k];
        const std::string& clause = parts[k + 1];
        if (keyword == ";") {
            // The limit must go in before the semicolon: SELECT, a+b, FROM, t, ; with rowLimit 100
            // gives "SELECT a+b FROM t LIMIT 100; ". Without a ";" part no limit is added, and a
            // ";" before other text is dropped.
            if (!SQL.empty()) {
                if (rowLimit > 0)
                    SQL += " LIMIT " + std::to_string(rowLimit);
                SQL += "; ";
            }
            continue;
        }
        if (!SQL.empty())
            SQL += " ";
        SQL += keyword;
        if (!clause.empty())
            SQL += " " + clause;
    }
}
