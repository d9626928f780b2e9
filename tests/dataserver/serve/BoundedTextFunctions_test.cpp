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

namespace {

// Two connections, one with SQLite's functions and one with the bounded
// ones in their place, over the same table of values.
class BothConnections {
public:
    explicit BothConnections(int lengthLimit = -1)
    {
        sqlite3_open(":memory:", &own);
        sqlite3_open(":memory:", &bounded);
        for (sqlite3* db : {own, bounded}) {
            if (lengthLimit > 0)
                sqlite3_limit(db, SQLITE_LIMIT_LENGTH, lengthLimit);
            sqlite3_exec(db,
                         "CREATE TABLE v(k TEXT, x);"
                         "INSERT INTO v VALUES ('blob a', x'61'), ('blob empty', x''), ('blob nul', x'610062'),"
                         "('text nul', 'a' || char(0) || 'b'), ('nul first', char(0) || 'a'),"
                         "('bad utf8', CAST(x'802a4d4d' AS TEXT)), ('lone lead', CAST(x'c3' AS TEXT)),"
                         "('long lead', CAST(x'e0808080808041' AS TEXT)), ('surrogate', CAST(x'eda080' AS TEXT)),"
                         "('fffe', CAST(x'efbfbe' AS TEXT)), ('accent', 'éA'), ('int', 10), ('real', 2.5),"
                         "('null', NULL), ('empty', ''), ('percent', '%'), ('under', '_'), ('star', '*'),"
                         "('class', '[a-c]'), ('neg class', '[^]a]'), ('price', 'price 10'), ('mixed', 'AbC a%_b')",
                         nullptr, nullptr, nullptr);
        }
        DataServer::InstallBoundedTextFunctions(bounded, &deadline);
    }
    ~BothConnections()
    {
        sqlite3_close(own);
        sqlite3_close(bounded);
    }
    BothConnections(const BothConnections&) = delete;
    BothConnections& operator=(const BothConnections&) = delete;

    // Every row's value of the expression (over v a and v b), with its type,
    // on the bounded connection where it differs from SQLite's own.
    std::vector<std::string> Differences(const std::string& expression)
    {
        const std::string sql = "SELECT a.k || ' / ' || b.k, quote(" + expression + "), typeof(" + expression +
                                ") FROM v a, v b ORDER BY a.rowid, b.rowid";
        const auto rows = [&](sqlite3* db) {
            std::vector<std::string> out;
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
                return std::vector<std::string>{"error: " + std::string(sqlite3_errmsg(db))};
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + ": " +
                              reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)) + " " +
                              reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
            if (step != SQLITE_DONE)
                out.push_back("error: " + std::string(sqlite3_errmsg(db)));
            sqlite3_finalize(statement);
            return out;
        };
        const std::vector<std::string> expected = rows(own), got = rows(bounded);
        std::vector<std::string> differences;
        for (size_t i = 0; i < std::max(expected.size(), got.size()); ++i)
            if (i >= expected.size() || i >= got.size() || expected[i] != got[i])
                differences.push_back((i < got.size() ? got[i] : "-") + " where SQLite gives " +
                                      (i < expected.size() ? expected[i] : "-"));
        return differences;
    }

    sqlite3* own = nullptr;
    sqlite3* bounded = nullptr;
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
};

} // namespace

// Every pair of values of a table of the classes where a remake most easily
// parts from SQLite (BLOBs, a NUL inside a text or pattern, an empty
// pattern, invalid UTF-8, numbers, NULL, wildcards as values) through each
// function, both ways round.
TEST(BoundedTextFunctions, EveryFunctionAnswersAsSQLitesOwnOverEveryPairOfValues)
{
    BothConnections both;
    const char* expressions[] = {
        "a.x LIKE b.x", "a.x GLOB b.x", "like(a.x, b.x, '\\')", "like(a.x, b.x, b.x)", "a.x LIKE b.x ESCAPE '%'",
        "a.x LIKE 'a' || b.x", "instr(a.x, b.x)", "instr(a.x, 'M')", "replace(a.x, b.x, 'Z')",
        "replace(a.x, b.x, a.x)", "replace(a.x, b.x, NULL)", "replace(a.x, '', b.x)", "trim(a.x, b.x)",
        "ltrim(a.x, b.x)", "rtrim(a.x, b.x)", "trim(a.x)", "rtrim(a.x, char(0) || '0')", "printf(a.x, b.x)",
        "printf('%s|%.1s|%c', a.x, b.x, a.x)", "printf('%.*%', a.x)", "printf('%.*%|%d', 2000000000, 5)",
        "format(a.x || '%d', b.x)", "printf('%' || a.x || 'd', b.x)",
    };
    for (const char* expression : expressions) {
        const std::vector<std::string> differences = both.Differences(expression);
        EXPECT_TRUE(differences.empty()) << expression << ":\n" << ::testing::PrintToString(differences);
    }
}

// printf's parts run one by one with the deadline looked at between them:
// a format whose work passes what a statement may take ends with the
// time-limit refusal, where SQLite's own would write for seconds.
TEST(BoundedTextFunctions, PrintfStopsAtTheDeadlineBetweenItsParts)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    DataServer::InstallBoundedTextFunctions(db, &deadline);
    // 2,000 conversions each writing 60 million digits it then drops.
    std::string format;
    for (int i = 0; i < 2000; ++i)
        format += "%.60000000g";
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = Read(db, "printf('" + format + "', 1)");
    EXPECT_EQ(answer, std::string("error: ") + DataServer::kTextFunctionStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    sqlite3_close(db);
}

// A GLOB set is read again at each character it is tried on, and may be as
// long as the pattern: the stop is asked within it too, so one long set (a
// single step of the pattern) cannot run past the deadline. Without a stop
// the answer is SQLite's.
TEST(BoundedTextFunctions, GlobAsksTheStopWithinALongSet)
{
    std::string set;
    for (int i = 0; i < 200'000; ++i)
        set += char('a' + i % 25); // every letter but z
    const struct {
        std::string pattern, text;
        bool matches;
    } cases[] = {
        {"[" + set + "z]", "z", true},
        {"[" + set + "]", "z", false},
        {"[^" + set + "]", "z", true},
        {"*[" + set.substr(0, 50'000) + "z]", std::string(30, 'z'), true},
    };
    for (const auto& c : cases) {
        bool stopped = true;
        EXPECT_EQ(DataServer::GlobMatch(c.text.data(), c.text.size(), c.pattern.data(), c.pattern.size(), nullptr,
                                        nullptr, stopped),
                  c.matches)
            << c.pattern.substr(0, 12);
        EXPECT_FALSE(stopped);
        const auto always = [](void* asked) {
            ++*static_cast<int*>(asked);
            return true;
        };
        int asked = 0;
        EXPECT_FALSE(DataServer::GlobMatch(c.text.data(), c.text.size(), c.pattern.data(), c.pattern.size(), always,
                                           &asked, stopped));
        EXPECT_TRUE(stopped) << c.pattern.substr(0, 12) << ": the stop was never asked within the set";
        EXPECT_EQ(asked, 1);
    }
}
