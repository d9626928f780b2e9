/*
 * Carries a page's request to the data server and brings the outcome back to the main thread.
 * SendPageRequest switches the poll directly on the window, while the wrapped handlers run later
 * and go through TPOOL, as a job or a message, because they must not touch the window themselves.
 * Without TPOOL, jobs and messages are dropped; without SERVER, a request returns false.
 */
#include "pages/server/ServerRequest.h"

#include "app/c_Window.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "client/ServerConnect.h"

#include <utility>

namespace Blocks {

namespace {

void SetPollNow(const std::string& poll, bool on)
{
    if (poll.empty())
        return;
    PPGManager* manager = PPGM();
    if (manager && manager->Window())
        manager->Window()->SetPoll(poll, on);
}

} // namespace

void QueueMain(std::function<void()> job)
{
    if (TPOOL)
        TPOOL->PushMainJob(std::move(job));
}

void ShowRefusal(const std::string& text) { ShowRefusal("Invalid Access", text); }

void ShowRefusal(const std::string& title, const std::string& text)
{
    QueueMain([title, text] { SetupGenericErrorDialog(title, text); });
}

void PostPollOff(const std::string& poll)
{
    if (!poll.empty() && TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {poll, "false"}});
}

bool SendPageRequest(PageRequest request)
{
    if (!SERVER)
        return false;
    // Comes after the SERVER check, so that early return has no poll to undo.
    SetPollNow(request.poll, true);
    const std::string msid = request.msid.empty() ? ServerConnect::GenerateMSID(request.func) : request.msid;
    const std::string poll = request.poll;
    if (request.onReply) {
        auto onReply = std::move(request.onReply);
        // Registered before the send, so that even an immediate reply finds its handler under
        // msid. The callback holds its own copies of the handler and the poll name, since it
        // outlives this call.
        SERVER->AddSuccessCallback(
            msid,
            [onReply, poll](ByteStream& reply, std::shared_ptr<void> context) {
                onReply(reply, std::move(context));
                PostPollOff(poll);
            },
            request.context);
    }
    if (request.onFailure) {
        auto onFailure = std::move(request.onFailure);
        SERVER->AddFailureCallback(
            msid,
            [onFailure, poll](std::string detail, std::shared_ptr<void> context) {
                onFailure(std::move(detail), std::move(context));
                PostPollOff(poll);
            },
            request.context);
    }
    ByteStream stream = ServerConnect::InitBStream(request.func, msid);
    if (request.addRecords)
        request.addRecords(stream);
    if (SERVER->SendMsg(stream))
        return true;
    SetPollNow(request.poll, false);
    return false;
}

} // namespace Blocks
