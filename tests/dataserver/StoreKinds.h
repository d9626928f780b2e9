// Both stores behind one fixture: a test body written once runs against the
// embedded SQLite store and against PostgreSQL. The PostgreSQL run needs the
// server that scripts/pg_test.sh starts (it sets TARVO_TEST_PG); each test
// gets a database of its own there, dropped at its end.
#pragma once

#include "DataServerFixture.h"
#include "dataserver/PostgresStore.h"
#include "dataserver/SqliteStore.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace dstest {

// A database of its own on the test PostgreSQL.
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
    // The connection string of the database.
    const std::string& Name() const { return m_name; }
    std::string Location() const
    {
        const std::string server = Server();
        return server.substr(0, server.rfind('/')) + "/" + m_name;
    }
    // Runs sql on the server's maintenance database.
    static bool Admin(const std::string& sql, std::string& error)
    {
        PGconn* connection = PQconnectdb(Server().c_str());
        bool ok = PQstatus(connection) == CONNECTION_OK;
        PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
        if (ok) {
            PGresult* result = PQexec(connection, sql.c_str());
            ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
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

enum class StoreKind { Sqlite, Postgres };

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info)
{
    return info.param == StoreKind::Sqlite ? "SQLite" : "PostgreSQL";
}

// A fresh store of the parameter's kind with the group "main".
class BothStores : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        folder = tarvo::test::ScratchDir("dataserver");
        std::string error;
        if (GetParam() == StoreKind::Sqlite) {
            auto sqlite = std::make_unique<DataServer::SqliteStore>();
            ASSERT_TRUE(sqlite->Open(folder, error)) << error;
            store = std::move(sqlite);
        } else {
            if (PostgresTestDatabase::Server().empty())
                GTEST_SKIP() << PostgresTestDatabase::kSkip;
            database = std::make_unique<PostgresTestDatabase>();
            ASSERT_TRUE(database->Create(error)) << error;
            auto postgres = std::make_unique<DataServer::PostgresStore>();
            ASSERT_TRUE(postgres->Open(database->Location(), error)) << error;
            store = std::move(postgres);
        }
        ASSERT_TRUE(store->AddGroup("main", error)) << error;
    }
    void TearDown() override
    {
        store.reset();
        database.reset();
    }
    DataServer::PostgresStore* Postgres() { return dynamic_cast<DataServer::PostgresStore*>(store.get()); }

    std::filesystem::path folder;
    std::unique_ptr<PostgresTestDatabase> database;
    std::unique_ptr<DataServer::Store> store;
};

// A running server (ServerFixture) on the parameter's store.
class ServerOnBothStores : public ServerFixture, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == StoreKind::Postgres) {
            if (PostgresTestDatabase::Server().empty())
                GTEST_SKIP() << PostgresTestDatabase::kSkip;
            std::string error;
            database = std::make_unique<PostgresTestDatabase>();
            ASSERT_TRUE(database->Create(error)) << error;
            postgres = std::make_unique<DataServer::PostgresStore>();
            ASSERT_TRUE(postgres->Open(database->Location(), error)) << error;
            ASSERT_TRUE(postgres->AddGroup("main", error)) << error;
            served = postgres.get();
        }
        ServerFixture::SetUp();
    }
    void TearDown() override
    {
        ServerFixture::TearDown();
        core.reset();
        postgres.reset();
        database.reset();
    }

    std::unique_ptr<PostgresTestDatabase> database;
    std::unique_ptr<DataServer::PostgresStore> postgres;
};

} // namespace dstest
