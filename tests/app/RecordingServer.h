// A server connection for the hub's tests: keeps a user record and records
// connect requests without connecting (the real client is above this folder).
#pragma once

#include "app/HubSeams.h"
#include "app/user_AppDataIO.h"

#include <string>
#include <utility>
#include <vector>

struct RecordingServer : AppCore::ServerLink {
    struct ConnectRequest {
        std::string Host;
        int Port = 0;
        bool Wss = false;
    };

    AppCore::ServerUserRecord& User() override { return UserRecord; }
    bool Connect(const std::string& host, int port, bool wss) override
    {
        Requests.push_back({host, port, wss});
        return true;
    }

    AppCore::ServerUserRecord UserRecord;
    std::vector<ConnectRequest> Requests;
};

// A user record of no particular server.
inline AppCore::ServerUserRecord UserRecordOf(int loginKind, bool signedIn, std::string name, std::string password,
                                              std::string email, std::string cookie)
{
    AppCore::ServerUserRecord record;
    record.LoginKind = loginKind;
    record.SignedIn = signedIn;
    record.UserName = std::move(name);
    record.Password = std::move(password);
    record.Email = std::move(email);
    record.Cookie = std::move(cookie);
    return record;
}

// Saves a signed-in user's preferences (under key when given, else the
// hub's own) as the hub connected to host:port saves them.
inline void SaveSignedIn(const std::string& host, const std::string& password, const std::string& key = {},
                         int32_t port = 0)
{
    AppCore::AppDataIO hub("tarvo");
    if (!key.empty())
        hub.PreferencesKey = key;
    RecordingServer server;
    server.UserRecord = UserRecordOf(1, true, "ann", password, "ann@example.org", "");
    hub.Server = &server;
    hub.ServerHost = host;
    hub.ServerPort = port;
    hub.ServerState = 1;
    hub.UpdatePStat();
}
