// The data server's test fixture: a store in a fresh folder of the test's
// home, tables made from rows of texts, and a server on 127.0.0.1 at an
// ephemeral port reached through the program's own ServerConnect client.
#pragma once

#include "core/system/LogManager.h"
#include "core/basics/chacha20.h"
#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"
#include "client/ServerConnect.h"
#include "wire/ServerSecrets.h"
#include "wire/WebsocketWire.h"
#include "support/SignInRequest.h"
#include "support/WireClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace dstest {

inline MiniFrad MakeTable(const std::vector<std::string>& names, const std::vector<int32_t>& types,
                          const std::vector<std::vector<std::string>>& rows)
{
    return MiniFrad::GenMiniFrad("T", types, rows, names);
}

// Every cell of a table as text, row by row.
inline std::vector<std::vector<std::string>> Cells(const MiniFrad& table)
{
    std::vector<std::vector<std::string>> out;
    for (int64_t r = 0; r < table.NbRows; ++r) {
        out.emplace_back();
        for (int64_t c = 0; c < table.NbCols; ++c) {
            std::string text;
            if (table.ValueIsNull(c, r))
                text = "<null>";
            else
                table.ToString(c, r, text);
            out.back().push_back(text);
        }
    }
    return out;
}

// A dashboard's stream as the program publishes one at its least: its title
// and a layout of one pane.
inline ByteStream LaidOutDash(const std::string& title)
{
    ByteStream root;
    root.AddString("Name", "Dashboard");
    root.AddString("WidthExp", "800");
    root.AddString("HeightExp", "600");
    root.AddInt32("Parent", -1);
    std::vector<ByteStream> panes;
    panes.push_back(std::move(root));
    ByteStream data;
    data.AddStreamVector("Panes", panes);
    ByteStream dash;
    dash.AddString("Title", title);
    dash.AddStream("Data", data);
    return dash;
}

using tarvo::test::SignInRequest;

using tarvo::test::WireClient;

// Signs a raw client in as the program does, from the greeting (message 0)
// to the sign-in's answer (message 1); whether the answer came and is no ERR.
inline bool SignInOnWire(WireClient& wire, const std::string& user, const std::string& password)
{
    std::optional<ByteStream> greeting = wire.Message(0);
    std::string text, stamp, func;
    if (!greeting || !greeting->GetString("W", text) || !greeting->GetString("T", stamp) ||
        !wire.Send(SignInRequest(text, stamp, user, password, "STAT_1")))
        return false;
    std::optional<ByteStream> answer = wire.Message(1);
    return answer && answer->GetString("Func", func) && func != "ERR";
}

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tarvo::test::ScratchDir("dataserver");
        std::string error;
        ASSERT_TRUE(store.Open(folder, error)) << error;
        ASSERT_TRUE(store.AddGroup("main", error)) << error;
    }
    std::filesystem::path folder;
    DataServer::SqliteStore store;
};

// A viewer of the group who signs in with the password NAME-pw.
inline bool SaveReader(DataServer::Store& store, const std::string& name, const std::string& group, std::string& error)
{
    DataServer::UserRecord user;
    user.name = name;
    user.email = name + "@example.org";
    user.passwordHash = DataServer::HashPassword(name + "-pw");
    user.groups = {group};
    return store.SaveUser(user, error);
}

// A reply as the client received it: a copy of the stream, or the "ERR" detail.
struct Answer {
    bool ok = false;
    std::string detail;
    std::shared_ptr<ByteStream> reply;
};

// A running server and the program's client connected to it.
class ServerFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ServerConnect::m_status = ServerConnect::kStatusNone;
        LogManager::Global.Init(tarvo::test::ScratchDir("serverlog").string(), "Log.txt", 'w');
        serverSettings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(Served(), serverSettings);
        std::string error, password;
        ASSERT_TRUE(DataServer::EnsureAdministrator(Served(), folder, password, error)) << error;
        adminPassword = password;
        // The page's own files from the source tree (a test executable has
        // no "web" beside it), the browser libraries where Debian puts them.
        if (listenerSettings.webFolders.page.empty() && listenerSettings.webFolders.libraries.empty())
            listenerSettings.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web",
                                           "/usr/share/javascript"};
        StartListener(listenerSettings);
    }
    void TearDown() override
    {
        if (client)
            client->Disconnect();
        client.reset();
        StopListener();
        LogManager::Global.Close();
        ServerConnect::m_status = ServerConnect::kStatusNone;
    }

    void StartListener(DataServer::ListenerSettings settings)
    {
        settings.port = 0;
        listener = std::make_unique<DataServer::Listener>(*core, settings);
        std::string error;
        ASSERT_TRUE(listener->Start(error)) << error;
        serving = std::thread([this] { listener->Run(false); });
    }
    // The server again with other settings, on the same store.
    void Restart(DataServer::ServerSettings settings, DataServer::ListenerSettings listening)
    {
        StopListener();
        settings.dataFolder = folder;
        serverSettings = settings;
        core = std::make_unique<DataServer::ServerCore>(Served(), serverSettings);
        StartListener(std::move(listening));
    }
    void StopListener()
    {
        if (!listener)
            return;
        listener->Stop();
        if (serving.joinable())
            serving.join();
        listener.reset();
    }

    // Connects a new client and waits for the greeting.
    bool Connect(bool secure = false, const std::string& authority = {})
    {
        if (client)
            client->Disconnect();
        client = std::make_unique<ServerConnect>();
        {
            std::lock_guard<std::mutex> lock(mutex);
            greeted = false;
            closed = false;
        }
        client->StatCallback = [this](ByteStream& status) {
            uint8_t h = 255;
            status.GetUInt8("H", h);
            std::lock_guard<std::mutex> lock(mutex);
            lastStatus = h;
            if (h == 1 || h == 2) {
                status.GetString("W", loginText);
                status.GetString("T", loginStamp);
                greeted = true;
            }
            changed.notify_all();
        };
        client->CloseCallback = [this](bool) {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
            changed.notify_all();
        };
        if (!authority.empty())
            client->AuthorityFile = authority;
        if (!client->Connect(secure ? "localhost" : "127.0.0.1", listener->Port(), secure))
            return false;
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return greeted || closed; }) && greeted;
    }

    bool WaitClosed()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return closed; });
    }

    // Sends the request (its "Func" given) and waits for its reply.
    Answer Ask(const std::string& func, ByteStream request = ByteStream())
    {
        auto answer = std::make_shared<Answer>();
        auto done = std::make_shared<bool>(false);
        const std::string msid = ServerConnect::GenerateMSID(func);
        client->AddSuccessCallback(msid, [this, answer, done](ByteStream& reply, std::shared_ptr<void>) {
            std::lock_guard<std::mutex> lock(mutex);
            answer->ok = true;
            answer->reply = std::make_shared<ByteStream>(reply.GetCopy());
            *done = true;
            changed.notify_all();
        }, nullptr);
        client->AddFailureCallback(msid, [this, answer, done](std::string detail, std::shared_ptr<void>) {
            std::lock_guard<std::mutex> lock(mutex);
            answer->detail = detail;
            *done = true;
            changed.notify_all();
        }, nullptr);
        ByteStream message = ServerConnect::InitBStream(func, msid);
        for (uint64_t i = 0; i < request.GetRecordCount(); ++i)
            message.CopyEntry(request, request.GetRecordKey(i));
        if (!client->SendMsg(message)) {
            answer->detail = "not sent";
            return *answer;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(120), [&] { return *done || closed; }))
            answer->detail = "no reply";
        else if (!*done)
            answer->detail = "closed";
        return *answer;
    }

    // Enciphers as the program's Login page does and signs in.
    Answer SignIn(const std::string& user, const std::string& password)
    {
        ByteStream request;
        {
            std::lock_guard<std::mutex> lock(mutex);
            request = SignInRequest(loginText, loginStamp, user, password, "");
        }
        ByteStream records;
        records.CopyEntry(request, "H");
        records.CopyEntry(request, "U");
        records.CopyEntry(request, "P");
        return Ask("STAT", std::move(records));
    }

    bool SignInAsAdmin() { return Connect() && SignIn("admin", adminPassword).ok; }

    // The store the server runs on: the SQLite store unless a test points
    // this at another before SetUp.
    DataServer::Store* served = nullptr;
    DataServer::Store& Served() { return served ? *served : static_cast<DataServer::Store&>(store); }

    DataServer::ServerSettings serverSettings;
    std::unique_ptr<DataServer::ServerCore> core;
    DataServer::ListenerSettings listenerSettings;
    std::unique_ptr<DataServer::Listener> listener;
    std::thread serving;
    std::unique_ptr<ServerConnect> client;
    std::string adminPassword;
    std::mutex mutex;
    std::condition_variable changed;
    std::string loginText, loginStamp;
    bool greeted = false, closed = false;
    uint8_t lastStatus = 255; // "H" of the last "STAT"
};

} // namespace dstest
