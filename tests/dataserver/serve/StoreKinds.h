// Both stores behind one fixture: a test body written once runs against the
// embedded SQLite store and against PostgreSQL. The PostgreSQL run needs the
// server that scripts/pg_test.sh starts (it sets TARVO_TEST_PG); each test
// gets a database of its own there, dropped at its end.
#pragma once

#include "DataServerFixture.h"
#include "dataserver/store/PostgresStore.h"
#include "dataserver/store/SqliteStore.h"
#include "support/TestEnv.h"
#include "support/TestPostgres.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dstest {

using tarvo::test::PostgresTestDatabase;
using tarvo::test::StoreKind;
using tarvo::test::StoreKindName;

// Whether a statement reads the SQLite file now: while it runs it holds a
// read mark of the file's write-ahead log index. A child process asks, as
// it sees the locks of this process as well as those of a server's.
inline bool SqliteReadRunning(const std::filesystem::path& file)
{
    const std::string index = file.string() + "-shm";
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int fd = ::open(index.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 123; // the five readers' marks
        lock.l_len = 5;
        ::_exit(fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits (a minute at most) until a reader's statement runs: on PostgreSQL
// (postgres names the database) one of a reader login active there, else a
// read of the SQLite file.
inline bool WaitForRunningRead(const std::string& postgres, const std::filesystem::path& sqliteFile)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (postgres.empty()) {
            if (SqliteReadRunning(sqliteFile))
                return true;
        } else {
            std::vector<std::string> running;
            std::string error;
            if (PostgresTestDatabase::Run(postgres,
                                          "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND state = 'active' AND usename LIKE 'tarvo_r_%'",
                                          error, &running) &&
                running != std::vector<std::string>{"0"})
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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
