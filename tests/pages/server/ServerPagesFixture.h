// The server pages against the test data server: a hub with the page
// layer, the shell's status handler and a real connection; jobs and
// application messages are pumped as the frame loop would.
#pragma once

#include "pages/frame/PagesFixture.h"

#include "app/c_PipelineManager.h"
#include "interaction/layer/PPGManager.h"
#include "client/ServerConnect.h"
#include "server/ServerInstall.h"
#include "support/Patience.h"
#include "support/TestDataServer.h"
#include "support/TestWebsocketServer.h"
#include "ui/forms/UIFormLabeled.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace pages_test {

using tarvo::test::TestDataServer;

// A connection of a "GTL" reply: its alias and databases; a database
// without tables (nullopt) sends no record of its own.
struct ServerConnection {
    std::string alias;
    // An engaged but empty table list still adds a record for its database; nullopt adds none.
    std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>> databases;
};

// Each connection becomes a nested stream of its own. Alias "A" with db1 holding t1 and db2 as
// nullopt gives "DBAlias" = A, "db1" = [t1] and "DBList" = [db1, db2].
inline ByteStream TableListReply(const std::vector<ServerConnection>& connections)
{
    std::vector<ByteStream> streams;
    for (const ServerConnection& c : connections) {
        ByteStream s;
        s.AddString("DBAlias", c.alias);
        std::vector<std::string> names;
        for (const auto& [name, tables] : c.databases) {
            // Listed before the table check, so a database that sends no record still appears in
            // "DBList".
            names.push_back(name);
            if (tables)
                s.AddStringVector(name, *tables);
        }
        s.AddStringVector("DBList", names);
        streams.push_back(std::move(s));
    }
    ByteStream reply;
    reply.AddStreamVector("Connections", streams);
    return reply;
}

constexpr const char* kStamp = "2026-12-18 02:10:45.123456789";

// SetUp creates the client but no peer, so a test calls StartPeer before Connect, which reads the
// peer's port.
class ServerRequestTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // The status is static and outlives a test; a signed-in value left behind would end the
        // wait in Connect at once.
        ServerConnect::m_status = ServerConnect::kStatusNone;
        LogManager::Global.Init(tarvo::test::ScratchDir("serverpages").string(), "Log.txt", 'w');
        layer->SetWindow(&window);
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        server = std::make_unique<ServerConnect>();
        InstallServer(*server, *hub);
        AttachServerToShell(*server, *pm);
        // Requests for the login page are only recorded here, and Connect takes a recorded one as
        // the end of its wait.
        pm->seams.openLoginPage = [this](int mode) { loginModes.push_back(mode); };
    }
    void TearDown() override
    {
        // Disconnecting comes first and the queue is run next, so jobs still waiting find the
        // client, hub and manager alive.
        server->Disconnect();
        pool->ExecMainQueue();
        // Both raw pointers are cleared before the client they point to is destroyed.
        SetSERVER(nullptr);
        hub->Server = nullptr;
        server.reset();
        peer.reset();
        pm.reset();
        ServerConnect::m_status = ServerConnect::kStatusNone;
        PagesTest::TearDown();
    }

    // Can be called again within a test: the old connection is closed and its jobs run before the
    // new peer takes over.
    void StartPeer(bool tls, uint8_t h, const std::string& passwordFile = {})
    {
        server->Disconnect();
        pool->ExecMainQueue();
        // The new peer is constructed before the assignment destroys the old one, so the port can
        // differ from round to round.
        peer = std::make_unique<TestDataServer>(tls);
        TestDataServer::Greeting greeting;
        greeting.h = h;
        greeting.loginText = "key-material-from-the-server";
        greeting.loginStamp = kStamp;
        greeting.passwordFile = passwordFile;
        peer->SetGreeting(greeting);
        peer->ServeSignIns({{"tester", "s3cret pw", "tester@example.org", "cookie-1"}});
        if (tls)
            server->AuthorityFile = tarvo::test::RunCertificates().authorityFile;
    }
    // Runs main-thread jobs and hands the application messages on as the
    // frame loop would (polls to the window, page messages recorded) until
    // the condition holds.
    bool Pump(const std::function<bool()>& done)
    {
        // One deadline covers the whole wait, however many passes it takes.
        const auto until = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
        while (std::chrono::steady_clock::now() < until) {
            // Jobs run before the messages are read, so a message queued by a job is handled in
            // the same pass.
            pool->ExecMainQueue();
            while (pool->GetMsgCount() > 0) {
                AppCore::AppMessage m = pool->GetNextMsg();
                if (m.Target == "PM" && m.Command == "SetPoll" && m.Args.size() == 2)
                    window.SetPoll(m.Args[0], m.Args[1] == "true");
                else if (m.Target == "PPG") {
                    // Only the first argument is kept, as in "LoginCallback:1"; the page layer
                    // below still gets them all.
                    pageMessages.push_back(m.Command + (m.Args.empty() ? "" : ":" + m.Args[0]));
                    ppgm().QueuePPGMessage(m.Command, m.Args);
                } else
                    otherMessages.push_back(m);
            }
            // Tested after the pass, so pending work is handled even when the condition already
            // holds.
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // True means signed in or asked for a login. Old entries in loginModes also count, so a test
    // that reconnects clears them first.
    bool Connect(const std::string& host = "127.0.0.1", bool tls = false)
    {
        if (!server->Connect(host, peer->Port(), tls))
            return false;
        return Pump([&] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn || !loginModes.empty(); });
    }
    // The centre of an item of a page's form, its rows or a labelled item.
    glm::vec2 At(const UILib::UIFormItem* item, const std::string& pageName = "Connect")
    {
        Blocks::PropertyPage& page = Page(pageName);
        std::vector<UILib::UIFormItem*> chain{page.form};
        if (Find(page.form, item, chain))
            return Centre(page, chain);
        ADD_FAILURE() << "item not on the page";
        return {};
    }
    // Depth-first search that leaves the path in the chain: form, labelled item, input. A failed
    // branch is popped again, so on failure the chain is as it was passed in. The starting item
    // itself is not compared.
    static bool Find(UILib::UIFormItem* in, const UILib::UIFormItem* item, std::vector<UILib::UIFormItem*>& chain)
    {
        std::vector<UILib::UIFormItem*> children;
        if (auto* form = dynamic_cast<UILib::UIForm*>(in))
            children = form->items;
        else if (auto* labeled = dynamic_cast<UILib::UIFormLabeledItem*>(in))
            children = {labeled->item};
        for (UILib::UIFormItem* child : children) {
            chain.push_back(child);
            if (child == item || Find(child, item, chain))
                return true;
            chain.pop_back();
        }
        return false;
    }
    std::string Log() { return LogManager::Global.GetLogString(); }

    std::unique_ptr<AppCore::PipelineManager> pm;
    std::unique_ptr<ServerConnect> server;
    std::unique_ptr<TestDataServer> peer;
    std::vector<int> loginModes;
    std::vector<std::string> pageMessages;
    std::vector<AppCore::AppMessage> otherMessages; // neither a poll nor a page's
};

} // namespace pages_test
