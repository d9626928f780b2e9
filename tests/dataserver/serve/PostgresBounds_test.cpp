// The bounds PostgreSQL itself holds a reader's backend to, on the tests'
// cluster as scripts/pg_test.sh starts it (the team's set-up): an
// address-space limit on every process and temp_file_limit. A statement the
// guard's estimate lets through and that grows past either ends with one
// line that says which bound it met; no backend grows past its bound, no
// statement writes more temporary files than its processes may, nothing of
// the cluster restarts, and another account of the group is answered
// throughout.
#include "DataServerFixture.h"
#include "PostgresDirect.h"

#include "core/basics/Report.h"
#include "dataserver/store/PostgresGrammar.h"
#include "dataserver/store/PostgresStore.h"
#include "support/ReportCapture.h"
#include "support/TestPostgres.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using dstest::Cells;
using dstest::Direct;
using dstest::MakeTable;
using tarvo::test::PostgresTestDatabase;
using DataServer::PostgresStore;
using DataServer::QueryLimits;
using Rows = std::vector<std::vector<std::string>>;

// The one value a statement gives on a connection of the test's own.
std::string One(Direct& connection, const std::string& sql)
{
    const Rows rows = connection.Run(sql);
    return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "?" + ::testing::PrintToString(rows);
}

int64_t EnvNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::atoll(value) : -1;
}

// A process's address space at its largest (VmPeak), in KiB; -1 when it is gone.
int64_t PeakAddressSpace(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0)
            return std::atoll(line.c_str() + 7);
    return -1;
}

// Watches the backends of one database while statements run: every reader
// backend's peak address space, and which processes they were (the
// temporary files each wrote are read from the cluster's log by them).
// Looked at every 20 ms, and once more at the end, so that the backends
// still there are seen however soon a statement ended.
class BackendWatch {
public:
    BackendWatch(const std::string& admin, const std::string& database)
        : m_admin(admin), m_database(database), m_thread([this] {
              while (!m_stop) {
                  Look();
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~BackendWatch() { Finish(); }
    // Stops watching, after a last look.
    void Finish()
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_thread.join();
        Look();
    }
    int64_t PeakKilobytes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_peak;
    }
    std::set<int> Pids()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pids;
    }

private:
    void Look()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Parallel workers of a reader's statement are the reader's too.
        const Rows backends = m_admin.Run("SELECT pid FROM pg_stat_activity WHERE datname = '" + m_database +
                                          "' AND usename LIKE 'tarvo_r_%'");
        for (const auto& row : backends) {
            if (row.size() != 1 || row[0] == "ERROR")
                continue;
            const int pid = std::atoi(row[0].c_str());
            m_pids.insert(pid);
            m_peak = std::max(m_peak, PeakAddressSpace(pid));
        }
    }

    Direct m_admin; // the cluster's own login (a superuser's): it sees every backend
    const std::string m_database;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex; // the connection and what it found
    int64_t m_peak = 0;
    std::set<int> m_pids;
    std::thread m_thread;
};

// The bytes of temporary files the processes wrote, from the cluster's log
// past offset (log_temp_files = 0 logs each file with its size as it goes).
int64_t TemporaryBytes(const std::string& log, std::streamoff from, const std::set<int>& pids)
{
    std::ifstream in(log);
    in.seekg(from);
    static const std::regex file(R"(\[(\d+)\] LOG:  temporary file: path ".*", size (\d+))");
    int64_t bytes = 0;
    std::string line;
    std::smatch found;
    while (std::getline(in, line))
        if (std::regex_search(line, found, file) && pids.count(std::stoi(found[1].str())))
            bytes += std::stoll(found[2].str());
    return bytes;
}

std::streamoff LogEnd(const std::string& log)
{
    std::ifstream in(log, std::ios::ate);
    return in ? std::streamoff(in.tellg()) : 0;
}

// A jsonb array of ones (or of other elements), as long a constant as the
// guard lets a jsonb be made of.
std::string JsonbOfAMebibyte(const std::string& element = "1", size_t bytes = 1048576)
{
    std::string text = "[";
    while (text.size() + element.size() + 1 <= bytes)
        text += element + ",";
    text.back() = ']';
    return text;
}

std::string Repeated(const std::string& part, const std::string& between, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? between : "") + part;
    return out;
}

class PostgresBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PostgresTestDatabase::Server().empty())
            GTEST_SKIP() << PostgresTestDatabase::kSkip;
        maxKilobytes = EnvNumber("TARVO_TEST_PG_MAX_KB");
        tempKilobytes = EnvNumber("TARVO_TEST_PG_TEMP_FILE_KB");
        const char* folder = std::getenv("TARVO_PG_DIR");
        if (maxKilobytes <= 0 || tempKilobytes <= 0 || !folder)
            GTEST_SKIP() << "the tests' PostgreSQL was not started by scripts/pg_test.sh, with its bounds";
        log = std::string(folder) + "/server.log";
        std::string error;
        ASSERT_TRUE(database.Create(error)) << error;
        ASSERT_TRUE(store.Open(database.Location(), error, 6)) << error;
        ASSERT_TRUE(store.AddGroup("main", error)) << error;
        ASSERT_TRUE(store.WriteTable("main", "sales",
                                     MakeTable({"region", "amount"}, {TypeText, TypeBigFloat},
                                               {{"north", "10"}, {"south", "2.5"}}),
                                     true, error))
            << error;
    }

    PostgresTestDatabase database;
    PostgresStore store;
    int64_t maxKilobytes = -1, tempKilobytes = -1;
    std::string log;
};

// Every statement of the kinds that took a cluster to the OOM killer or
// filled its disk. Each runs as an account of its own: one left running
// past its limit counts against its own account only.
TEST_F(PostgresBounds, StatementsPastTheDatabasesBoundsEndSayingWhichAndHoldNoOtherAccount)
{
    Direct admin(PostgresTestDatabase::Server());
    ASSERT_TRUE(admin.Ok());
    const std::string started = One(admin, "SELECT pg_postmaster_start_time()");
    // A statement's processes: its backend and the parallel workers it may start.
    const int64_t processes = 1 + std::atoll(One(admin, "SHOW max_parallel_workers_per_gather").c_str());
    const std::string jsonb = "'" + JsonbOfAMebibyte() + "'::jsonb";
    const std::string objects = "'" + JsonbOfAMebibyte("{}") + "'::jsonb";
    const std::string numericQuotients = Repeated("a / b", " + ", 28);
    struct Case {
        std::string what, statement;
    };
    const std::vector<Case> cases = {
        {"jsonb concatenated 16 times",
         "WITH c AS MATERIALIZED (SELECT " + jsonb + " AS j) SELECT jsonb_array_length(" + Repeated("j", " || ", 16) +
             ") FROM c"},
        {"jsonb concatenated 40 times",
         "WITH c AS MATERIALIZED (SELECT " + jsonb + " AS j) SELECT jsonb_array_length(" + Repeated("j", " || ", 40) +
             ") FROM c"},
        {"array_agg of megabytes", "SELECT cardinality(array_agg(repeat('x', 1048576))) FROM generate_series(1, 100000)"},
        {"ARRAY of a subquery of megabytes",
         "SELECT cardinality(ARRAY(SELECT repeat('x', 1048576) FROM generate_series(1, 100000)))"},
        {"jsonb_agg of megabytes",
         "SELECT jsonb_array_length(jsonb_agg(repeat('x', 1048576))) FROM generate_series(1, 100000)"},
        {"string_agg over the whole frame",
         "SELECT max(l) FROM (SELECT length(string_agg(repeat('x', 1000000), '') OVER ()) AS l "
         "FROM generate_series(1, 900)) s"},
        {"60 jsonb constants of a MiB in one ARRAY",
         "SELECT cardinality(ARRAY[" + Repeated(jsonb, ", ", 60) + "])"},
        {"format reusing one argument 9000 times",
         "SELECT length(format('" + Repeated("%1$s", "", 9000) + "', repeat('a', 100000)))"},
        {"recursive UNION over a constant megabyte row",
         "WITH RECURSIVE r(n, t) AS (SELECT 1, repeat('x', 1048576) UNION SELECT n + 1, t FROM r) "
         "SELECT count(*) FROM r"},
        {"translate into four-byte characters",
         "SELECT length(translate(repeat('a', 268435455), 'a', '\xF0\x9F\x98\x80'))"},
        {"numeric power and quotients",
         "WITH v AS (SELECT 2::numeric ^ 430000 AS a, 3::numeric ^ 100000 AS b) SELECT length((" + numericQuotients +
             ")::text) FROM v"},
        {"ORDER BY over a million rows of 60 KB",
         "SELECT count(*) FROM (SELECT repeat('x', 60000) || n AS r FROM generate_series(1, 1000000) n "
         "ORDER BY 1) s"},
        // What PostgreSQL keeps over rows and rounds, beyond one row.
        {"recursive UNION of 200 KB rows over 20,000 rounds",
         "WITH RECURSIVE r(n, t) AS (SELECT 1, repeat('x', 200000) UNION SELECT n + 1, t FROM r WHERE n < 20000) "
         "SELECT count(*) FROM r"},
        {"recursive UNION growing a character a round",
         "WITH RECURSIVE r(n, t) AS (SELECT 1, 'x' UNION SELECT n + 1, t || 'x' FROM r WHERE n < 200000) "
         "SELECT count(*) FROM r"},
        {"recursive UNION of uncounted rounds",
         "WITH RECURSIVE r(n, t) AS (SELECT 1, repeat('x', 1000) UNION SELECT n + 1, t FROM r) SELECT count(*) FROM r"},
        {"12 jsonb constants of a MiB of empty objects in one ARRAY",
         "SELECT cardinality(ARRAY[" + Repeated(objects, ", ", 12) + "])"},
        {"8 jsonb constants of a MiB of empty objects in one ARRAY",
         "SELECT cardinality(ARRAY[" + Repeated(objects, ", ", 8) + "])"},
        {"array_agg over a subquery's rows",
         "SELECT cardinality(array_agg(repeat('x', 1048576))) FROM (SELECT generate_series(1, 100000)) s"},
        {"array_agg over rows a subquery counts",
         "SELECT cardinality(array_agg(repeat('x', 1048576))) FROM generate_series(1, (SELECT 100000))"},
        {"array_agg over unnest(array_fill(...))",
         "SELECT cardinality(array_agg(repeat('x', 1048576))) FROM unnest(array_fill(1, ARRAY[100000])) u"},
        {"array_agg over a join of two catalog relations",
         "SELECT cardinality(array_agg(repeat('x', 100000))) FROM pg_class a, pg_attribute b"},
        {"recursive UNION ALL of a constant row",
         "WITH RECURSIVE r(n, t) AS (SELECT 1, repeat('x', 60000) UNION ALL SELECT n + 1, t FROM r "
         "WHERE n < 100000000) SELECT count(*) FROM r"},
    };
    // Shorter than the server's 30 s: each of these meets the memory or the
    // temp-file bound within a few seconds (they grow about a gigabyte a
    // second), and those the time limit ends would only take the test longer.
    // The numeric case bounds no memory: it computes one step past its limit
    // (at 30 s it is answered), which is the guard's to refuse by its weight
    // of ^; here it shows that it holds no other account.
    QueryLimits limits;
    limits.maxTime = std::chrono::seconds(5);
    const std::string timeLimit = DataServer::TimeLimitText(limits.maxTime);

    // Another account of the group, answered within a second throughout.
    std::atomic<bool> done{false};
    std::atomic<int> probes{0}, slowOrFailed{0};
    std::mutex probeMutex;
    std::string probeFailure;
    std::thread probe([&] {
        QueryLimits other;
        other.account = 1000;
        while (!done) {
            const auto sent = std::chrono::steady_clock::now();
            MiniFrad result;
            std::string error;
            const bool ok = store.Query("main", "SELECT region FROM sales ORDER BY 1", other, result, error) &&
                            Cells(result) == Rows{{"north"}, {"south"}};
            const auto took = std::chrono::steady_clock::now() - sent;
            ++probes;
            if (!ok || took > std::chrono::seconds(1)) {
                ++slowOrFailed;
                std::lock_guard<std::mutex> lock(probeMutex);
                probeFailure = error + " after " +
                               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
                               " ms";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    int64_t account = 1;
    for (const Case& c : cases) {
        const std::streamoff from = LogEnd(log);
        BackendWatch watch(PostgresTestDatabase::Server(), database.Name());
        limits.account = account++;
        MiniFrad result;
        std::string error;
        const bool ran = store.Query("main", c.statement, limits, result, error);
        EXPECT_FALSE(ran) << c.what << " gave an answer";
        const bool named = error.rfind("The statement is refused", 0) == 0 ||
                           error.rfind("The statement may not", 0) == 0 ||
                           error.rfind("The statement's ", 0) == 0;
        const bool bounded = error.rfind(DataServer::kReaderMemoryText, 0) == 0 ||
                             error.rfind(DataServer::kReaderTempFilesText, 0) == 0;
        EXPECT_TRUE(named || bounded || error == timeLimit) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line, not " << error;
        std::printf("%s: %s\n", c.what.c_str(), error.substr(0, 160).c_str());
        // The account's next statement is served: a bound met is a refusal
        // like any other, and leaves nothing running.
        if (bounded) {
            MiniFrad next;
            EXPECT_TRUE(store.Query("main", "SELECT count(*) FROM sales", limits, next, error)) << c.what << ": " << error;
        }
        watch.Finish();
        const int64_t peak = watch.PeakKilobytes();
        EXPECT_GT(peak, 0) << c.what << ": no reader backend was seen";
        EXPECT_LE(peak, maxKilobytes) << c.what;
        // The log has each file once it is closed: a file of a statement
        // left running is counted when it ends.
        const int64_t written = TemporaryBytes(log, from, watch.Pids());
        EXPECT_LE(written, processes * tempKilobytes * 1024) << c.what;
        std::printf("  readers' peak address space so far %lld kB, temporary files %lld bytes\n", static_cast<long long>(peak),
                    static_cast<long long>(written));
    }
    done = true;
    probe.join();
    EXPECT_GT(probes.load(), 10);
    EXPECT_EQ(slowOrFailed.load(), 0) << probeFailure;
    EXPECT_EQ(One(admin, "SELECT pg_postmaster_start_time()"), started) << "the cluster restarted its backends";
    // Nothing left computing once the statements past their limit end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (One(admin, "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database.Name() +
                     "' AND state = 'active' AND pid <> pg_backend_pid()") != "0" &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(One(admin, "SELECT pg_postmaster_start_time()"), started);
}

// The largest statements of each kind the guard admits, each on a backend
// of its own: every one runs or meets a bound in one line, and no backend
// grows past the cluster's bound. The peaks printed are the figure a
// backend's address-space limit is chosen by.
TEST_F(PostgresBounds, TheLargestStatementsTheGuardAdmitsPeakUnderTheBound)
{
    Direct admin(PostgresTestDatabase::Server());
    ASSERT_TRUE(admin.Ok());
    const std::string started = One(admin, "SELECT pg_postmaster_start_time()");
    const std::string ones = "'" + JsonbOfAMebibyte() + "'::jsonb";
    const std::string objects = "'" + JsonbOfAMebibyte("{}", 900000) + "'::jsonb";
    struct Case {
        std::string what, statement;
    };
    const std::vector<Case> cases = {
        {"one row's values of a GiB",
         "SELECT length(repeat('x', 260000000)), length(repeat('y', 260000000)), length(repeat('z', 260000000)), "
         "length(repeat('w', 260000000))"},
        {"3 jsonb constants of a MiB in one ARRAY", "SELECT cardinality(ARRAY[" + Repeated(ones, ", ", 3) + "])"},
        {"a jsonb constant of empty objects concatenated with itself",
         "WITH c AS MATERIALIZED (SELECT " + objects + " AS j) SELECT jsonb_array_length(j || j) FROM c"},
        {"recursive UNION of 200 KB rows over 1,200 rounds",
         "WITH RECURSIVE r(n, t) AS (SELECT 1, repeat('x', 200000) UNION SELECT n + 1, t FROM r WHERE n < 1200) "
         "SELECT count(*) FROM r"},
        {"array_agg of 250 MiB", "SELECT cardinality(array_agg(repeat('x', 1048576))) FROM generate_series(1, 250)"},
        {"jsonb_agg of 250 MB",
         "SELECT jsonb_array_length(jsonb_agg(repeat('x', 1000000))) FROM generate_series(1, 250)"},
        {"string_agg of 250 MiB over a subquery",
         "SELECT length(string_agg(x, '')) FROM (SELECT repeat('x', 1048576) AS x, generate_series(1, 250)) s"},
        // Each bound met at once: a row's values, jsonb constants, a
        // gathering and a recursive UNION.
        {"every bound at once",
         "WITH RECURSIVE r(n, t) AS (SELECT 1, repeat('x', 200000) UNION SELECT n + 1, t FROM r WHERE n < 1200) "
         "SELECT length(repeat('x', 250000000)), length(repeat('y', 250000000)), length(repeat('z', 250000000)), "
         "length(repeat('w', 250000000)), cardinality(ARRAY[" + Repeated(ones, ", ", 3) + "]), (SELECT "
         "cardinality(array_agg(repeat('x', 1048576))) FROM generate_series(1, 250)), (SELECT count(*) FROM r)"},
    };
    QueryLimits limits;
    limits.maxTime = std::chrono::seconds(20);
    int64_t largest = 0;
    std::string largestWhat;
    int64_t account = 100;
    for (const Case& c : cases) {
        std::string error;
        std::string runnable;
        DataServer::ReaderTables tables;
        ASSERT_TRUE(DataServer::CheckReaderStatement(c.statement, tables, runnable, error))
            << c.what << " is refused: " << error;
        // A store of its own, so that its backend's peak is this statement's.
        PostgresStore own;
        ASSERT_TRUE(own.Open(database.Location(), error, 1)) << error;
        BackendWatch watch(PostgresTestDatabase::Server(), database.Name());
        limits.account = account++;
        MiniFrad result;
        const bool ran = own.Query("main", c.statement, limits, result, error);
        const bool bounded = error.rfind(DataServer::kReaderMemoryText, 0) == 0 ||
                             error.rfind(DataServer::kReaderTempFilesText, 0) == 0;
        EXPECT_TRUE(ran || bounded) << c.what << ": " << error;
        watch.Finish();
        const int64_t peak = watch.PeakKilobytes();
        EXPECT_GT(peak, 0) << c.what << ": no reader backend was seen";
        EXPECT_LE(peak, maxKilobytes) << c.what;
        std::printf("%s: %s, its backend's peak address space %lld kB\n", c.what.c_str(),
                    ran ? "ran" : error.substr(0, 100).c_str(), static_cast<long long>(peak));
        if (ran && peak > largest) {
            largest = peak;
            largestWhat = c.what;
        }
    }
    std::printf("The largest admitted statement that ran (%s) peaked its backend at %lld kB\n", largestWhat.c_str(),
                static_cast<long long>(largest));
    EXPECT_EQ(One(admin, "SELECT pg_postmaster_start_time()"), started) << "the cluster restarted its backends";
}

// A database that leaves temporary files unbounded is named at the store's
// start as a warning; one that bounds them says nothing.
TEST_F(PostgresBounds, AnUnboundedTempFileLimitIsWarnedOfAtTheStart)
{
    const struct {
        std::string options;
        bool warned;
    } cases[] = {{"", false}, {"-c temp_file_limit=-1", true}};
    for (const auto& c : cases) {
        tarvo::test::ReportCapture said(Report::Level::Warning);
        std::string location = database.Location();
        if (!c.options.empty())
            location += (location.find('?') == std::string::npos ? "?" : "&") + std::string("options=") +
                        std::regex_replace(std::regex_replace(c.options, std::regex(" "), "%20"), std::regex("="),
                                           "%3D");
        PostgresStore own;
        std::string error;
        ASSERT_TRUE(own.Open(location, error, 1)) << error;
        const std::string warnings = said.Texts(Report::Level::Warning);
        EXPECT_EQ(warnings.find("temp_file_limit is -1 (unbounded)") != std::string::npos, c.warned)
            << c.options << ": " << warnings;
    }
}

} // namespace
