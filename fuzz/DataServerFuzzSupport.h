// Pieces the data server's fuzz targets share: a scratch SQLite store with
// its administrator, a session signed in as the administrator, and the
// check that a model is one JSON object.
#pragma once

#include "data/values/ByteStream.h"
#include "dataserver/serve/RequestHandler.h"
#include "dataserver/store/SqliteStore.h"
#include "fuzz/ScratchFolder.h"
#include "support/SignInRequest.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzzsupport {

// A store in a scratch folder with the administrator's account, the core of
// a server over it (short query limits, small uploads) and a session of
// that core signed in as the administrator.
struct SignedInServer {
    DataServer::SqliteStore store;
    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::Session> session;

    explicit SignedInServer(const std::string& name)
    {
        const std::filesystem::path folder = MakeScratchFolder(name);
        std::string error, password;
        if (!store.Open(folder, error) || !DataServer::EnsureAdministrator(store, folder, password, error))
            std::abort();
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        settings.limits.maxTime = std::chrono::milliseconds(500);
        settings.limits.maxRows = 10000;
        settings.maxUploadBytes = 1 << 20;
        core = std::make_unique<DataServer::ServerCore>(store, settings);
        session = std::make_unique<DataServer::Session>(*core, "127.0.0.1");
        session->Greeting();
        session->Handle(DataServer::Session::Envelope(tarvo::test::SignInRequest(
                            session->LoginText(), session->LoginStamp(), "admin", password, "STAT_0")),
                        true);
        if (!session->SignedIn())
            std::abort();
    }
};

inline void CheckJsonObject(const std::string& json)
{
    if (json.size() < 2 || json.front() != '{' || json.back() != '}')
        std::abort();
}

} // namespace fuzzsupport
