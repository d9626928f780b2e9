// A server connection for the hub's tests: keeps a user record and records
// connect requests without connecting (the real client is above this folder).
#pragma once

#include "app/HubSeams.h"

#include <string>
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
