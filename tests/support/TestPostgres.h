// The test PostgreSQL that scripts/pg_test.sh starts (it sets TARVO_TEST_PG
// to its connection string), and the two stores a data server test runs on.
// Without TARVO_TEST_PG the PostgreSQL cases skip with kSkip.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvo::test {

enum class StoreKind { Sqlite, Postgres };

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info)
{
    return info.param == StoreKind::Sqlite ? "SQLite" : "PostgreSQL";
}

// A database of its own on the test PostgreSQL, dropped with this object.
class PostgresTestDatabase {
public:
    // The server's connection string, empty when no test PostgreSQL runs.
    static std::string Server()
    {
        const char* location = std::getenv("TARVO_TEST_PG");
        return location ? location : "";
    }
    static constexpr const char* kSkip =
        "TARVO_TEST_PG is unset: no test PostgreSQL runs (source scripts/pg_test.sh start sets it)";

    PostgresTestDatabase() = default;
    PostgresTestDatabase(const PostgresTestDatabase&) = delete;
    PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

    bool Create(std::string& error)
    {
        static std::atomic<int> counter{0};
        m_name = "tarvo_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        return Admin("DROP DATABASE IF EXISTS " + m_name, error) && Admin("CREATE DATABASE " + m_name, error);
    }
    ~PostgresTestDatabase()
    {
        std::string error;
        if (!m_name.empty())
            Admin("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)", error);
    }
    const std::string& Name() const { return m_name; }
    // The connection string of the database.
    std::string Location() const
    {
        const std::string server = Server();
        return server.substr(0, server.rfind('/')) + "/" + m_name;
    }
    // Runs sql on the server's maintenance database.
    static bool Admin(const std::string& sql, std::string& error) { return Run(Server(), sql, error); }
    // Runs sql on the database of the connection string; rows (if given)
    // receives the first column of its rows.
    static bool Run(const std::string& location, const std::string& sql, std::string& error,
                    std::vector<std::string>* rows = nullptr)
    {
        PGconn* connection = PQconnectdb(location.c_str());
        bool ok = PQstatus(connection) == CONNECTION_OK;
        PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
        if (ok) {
            PGresult* result = PQexec(connection, sql.c_str());
            ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
            if (ok && rows)
                for (int r = 0; r < PQntuples(result); ++r)
                    rows->push_back(PQgetvalue(result, r, 0));
            PQclear(result);
        }
        if (!ok)
            error = PQerrorMessage(connection);
        PQfinish(connection);
        return ok;
    }

private:
    std::string m_name;
};

} // namespace tarvo::test
