// The text functions made again to stop at a statement's deadline answer
// exactly as SQLite's own: each expression is read on a connection with
// SQLite's functions and on one with the bounded ones in their place.
#include "dataserver/store/BoundedTextFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

namespace {

// The expression's value as quote() gives it (a text, a blob, NULL), or
// "error: ..." when it fails.
std::string Read(sqlite3* db, const std::string& expression)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT quote(" + expression + ")").c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return "error: " + std::string(sqlite3_errmsg(db));
    std::string out = sqlite3_step(statement) == SQLITE_ROW
                          ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                          : "error: " + std::string(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return out;
}

TEST(BoundedTextFunctions, TrimLtrimAndRtrimAnswerAsSQLitesOwn)
{
    sqlite3* own = nullptr;
    sqlite3* bounded = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &own), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(":memory:", &bounded), SQLITE_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    DataServer::InstallBoundedTextFunctions(bounded, &deadline);
    const char* expressions[] = {
        "trim('  a b  ')", "ltrim('  a b  ')", "rtrim('  a b  ')", "trim('xxaxx', 'x')", "trim('abcba', 'ab')",
        "ltrim('abcba', 'ba')", "rtrim('abcba', 'ab')", "trim('aaa', 'a')", "trim('', 'a')", "trim('abc', '')",
        "trim(NULL)", "trim('a', NULL)", "ltrim(NULL, 'a')", "trim(123)", "trim(1200, '0')", "rtrim(12.50, '0')",
        "trim(X'616161', 'a')", "trim(X'20616220')", "trim('ééaé', 'é')", "ltrim('éxa', 'xé')",
        "rtrim('a€é', 'é€')",
        // Stray bytes: a lead byte takes the continuation bytes after it,
        // and where two of the set match at one place the first is taken.
        "ltrim(CAST(X'C3A9C3A9' AS TEXT), CAST(X'C3A9C3' AS TEXT))",
        "ltrim(CAST(X'C3A9' AS TEXT), CAST(X'C3C3A9' AS TEXT))",
        "rtrim(CAST(X'61C3A9' AS TEXT), CAST(X'A9C3A9' AS TEXT))",
        "trim(CAST(X'8080618080' AS TEXT), CAST(X'80' AS TEXT))",
        "trim(CAST(X'C380806180C3' AS TEXT), CAST(X'C38080C3' AS TEXT))",
        "trim(printf('%.*c', 5000, 'a') || 'b' || printf('%.*c', 5000, 'a'), printf('%.*c', 300, 'c') || 'a')",
    };
    for (const char* expression : expressions)
        EXPECT_EQ(Read(bounded, expression), Read(own, expression)) << expression;
    sqlite3_close(own);
    sqlite3_close(bounded);
}

TEST(BoundedTextFunctions, PrintfAndFormatAnswerAsSQLitesOwn)
{
    sqlite3* own = nullptr;
    sqlite3* bounded = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &own), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(":memory:", &bounded), SQLITE_OK);
    for (sqlite3* db : {own, bounded})
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    DataServer::InstallBoundedTextFunctions(bounded, &deadline);
    const char* expressions[] = {
        "printf('%d-%5.2f-%s', 3, 2.5, 'x')", "format('%q|%Q|%w', 'it''s', NULL, 'a\"b')", "printf('%.*c', 5, 'ab')",
        "printf('%*d|%-*d|', 5, 3, -5, 4)", "printf('%,d %x %X %o', 1234567, 255, 255, 8)", "printf('%!.3g %e', 1.0, 2.5)",
        "printf(NULL)", "printf()", "printf(12)", "printf('%s %d')", "printf('%.3s|%10.2s|', 'abcdef', 'xyz')",
        "printf('%lld %llx %5%%%n|', 1, 255)", "printf('%c', '')", "printf('%T %d', 1, 2)", "printf('%y %d', 1)",
        "printf('%.*c', -3, 'z')", "printf('%.*c', '4', 'q')", "printf('%s', X'616263')", "printf('%d', 'x9')",
        "printf('%.2000c', 'a')", "printf('%2000d', 1)", "printf('%.900c%.900c', 'a', 'b')",
    };
    for (const char* expression : expressions)
        EXPECT_EQ(Read(bounded, expression), Read(own, expression)) << expression;
    sqlite3_close(own);
    sqlite3_close(bounded);
}

} // namespace
