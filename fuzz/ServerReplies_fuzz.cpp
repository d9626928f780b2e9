// libFuzzer target for what the program reads of a data server's replies
// beside its tables: the input is one received message (first byte odd:
// over TLS), routed by the server connection as every message is. A status
// ("STAT") goes to the shell as the program installs it and is applied on
// the main thread: a sign-in to ask for, a refusal, or the signed-in user,
// whom the server preferences then keep. A reply to a request goes to the
// request's handlers: a refusal ("ERR") to its failure handler, anything
// else to its success handler, never both. Whatever the bytes, a user the
// preferences keep reads back from them as the server named them.
// Fuzz sources: server client wire formula sheets app ui gpu data core
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "fuzz/ScratchFolder.h"
#include "client/ServerConnect.h"
#include "server/ServerInstall.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct RepliesWorld {
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    std::unique_ptr<ServerConnect> server;
    std::unique_ptr<AppCore::PipelineManager> shell;
};

RepliesWorld* g_replies = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::MakeScratchHome("replies");
    g_replies = new RepliesWorld;
    g_replies->pool = std::make_unique<ch_ThreadPool>(1);
    SetTPOOL(g_replies->pool.get());
    g_replies->hub = std::make_unique<AppCore::AppDataIO>("tarvo");
    g_replies->hub->PreferencesKey = "the key of the fuzzed replies";
    g_replies->server = std::make_unique<ServerConnect>();
    InstallServer(*g_replies->server, *g_replies->hub);
    g_replies->shell = std::make_unique<AppCore::PipelineManager>("Tarvo", *g_replies->hub);
    AttachServerToShell(*g_replies->server, *g_replies->shell);
    g_replies->shell->seams.openLoginPage = [](int) {};
    g_replies->shell->seams.disconnectServer = [] {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    RepliesWorld& world = *g_replies;
    ServerConnect& server = *world.server;
    const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);

    // Handlers for the request the message may answer.
    std::string msid;
    ByteStream peek(true);
    if (payload.size() >= 3 && payload.substr(0, 3) == "BS=" && peek.LoadStream(payload.data() + 3, payload.size() - 3))
        peek.GetString("MSID", msid);
    int successes = 0, failures = 0;
    if (!msid.empty()) {
        server.AddSuccessCallback(msid, [&](ByteStream&, std::shared_ptr<void>) { ++successes; }, nullptr);
        server.AddFailureCallback(msid, [&](std::string, std::shared_ptr<void>) { ++failures; }, nullptr);
    }
    AppCore::ServerUserRecord& user = server.User();
    user.Clear();
    world.hub->ServerState = 0;
    server.RouteMessage(payload, data[0] & 1);
    for (int i = 0; i < 4; ++i)
        world.shell->CheckThreadPoolMessages();
    if (!msid.empty()) {
        if (successes + failures > 1)
            std::abort();
        server.RemoveCallback(msid);
    }
    if (server.PendingHandlers() != 0)
        std::abort();

    // A signed-in user is kept in the preferences and read back from them
    // (the administrator "root" never is).
    if (!user.SignedIn || user.UserName.empty() || user.UserName == "root" || user.UserName == "root (auth0)")
        return 0;
    const AppCore::ServerUserRecord kept = user;
    user.Clear();
    world.hub->CheckPStat();
    if (user.UserName != kept.UserName || user.Email != kept.Email ||
        (kept.LoginKind == 2 && user.Cookie != kept.Cookie))
        std::abort();
    return 0;
}
