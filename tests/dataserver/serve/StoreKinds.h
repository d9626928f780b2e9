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

#include <filesystem>
#include <memory>
#include <string>

namespace dstest {

using tarvo::test::PostgresTestDatabase;
using tarvo::test::StoreKind;
using tarvo::test::StoreKindName;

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
