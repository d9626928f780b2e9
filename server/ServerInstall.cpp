// The server connection's place in the program's start-up.
#include "server/ServerInstall.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "client/ServerConnect.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

#include <algorithm>
#include <memory>

void InstallServer(ServerConnect& server, AppCore::AppDataIO& hub)
{
    SetSERVER(&server);
    hub.Server = &server;
    server.AuthorityFile = hub.ServerAuthorityFile;
    server.LoginPath = hub.ServerLoginPath;
    // The network thread hands both notices to the main thread: the status
    // as an owning copy, since the received bytes are gone after the call.
    // After every message and notice the frame loop wakes: a window idle
    // without input would otherwise leave what they queued undrawn.
    // Statuses are coalesced: a newer one takes the place of one still
    // waiting, so a server sending them without pause costs one job (and one
    // preferences write) a frame at most.
    // Only this connection's network thread posts through the holder.
    struct Statuses {
        ch_ThreadPool* pool = nullptr;
        std::unique_ptr<CoalescedMainJob<std::shared_ptr<ByteStream>>> job;
    };
    server.StatCallback = [statuses = std::make_shared<Statuses>()](ByteStream& status) {
        if (!TPOOL)
            return;
        if (statuses->pool != TPOOL) {
            statuses->pool = TPOOL;
            statuses->job = std::make_unique<CoalescedMainJob<std::shared_ptr<ByteStream>>>(
                *TPOOL, [](std::shared_ptr<ByteStream>& latest) {
                    if (AppCore::PMPTR)
                        AppCore::PMPTR->OnServerStat(*latest);
                });
        }
        statuses->job->Post(std::make_shared<ByteStream>(status.GetCopy()));
    };
    server.CloseCallback = [](bool failed) {
        if (!TPOOL)
            return;
        TPOOL->PushMainJob([failed] {
            if (AppCore::PMPTR)
                AppCore::PMPTR->OnServerDisconnect(failed);
        });
        if (AppCore::PMPTR)
            AppCore::PMPTR->QueueForwardFrames(1);
    };
    server.EndSaid = [](const std::string& text) {
        if (TPOOL)
            TPOOL->PushMainJob([text] {
                if (UILib::UILibCTX)
                    UILib::UISetFormattedTimedStatusMessage(text, 0, 0xFF0000, 0, 6.0, "");
            });
    };
    server.RoutedCallback = [] {
        if (AppCore::PMPTR)
            AppCore::PMPTR->QueueForwardFrames(1);
    };
}

void AttachServerToShell(ServerConnect& server, AppCore::PipelineManager& shell)
{
    // The shell disconnects when the server refuses the client: an upload
    // under way ends as failed.
    shell.seams.disconnectServer = [&server] { server.Disconnect(ServerConnect::EndHandlers::Called); };
    shell.seams.serverInstalled = true;
    shell.seams.storeUserExtras = [&server](const AppCore::ServerStatusData& status) {
        ServerUser& user = server.m_user;
        if (status.status == 1 || status.status == 2) {
            user.m_loginText = status.first;
            user.m_loginStamp = status.second;
            return;
        }
        user.m_id = status.id;
        if (status.hasRoles)
            user.SetRoles(status.roles);
        user.m_access = {};
        std::copy_n(status.access.begin(), std::min<size_t>(status.access.size(), user.m_access.size()),
                    user.m_access.begin());
    };
}
