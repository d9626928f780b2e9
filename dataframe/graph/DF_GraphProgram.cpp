// The data graph's sides in the program: the recipe scan (the engine's own,
// DF_GraphScan.h) and the client's server connection.
#include "dataframe/graph/DF_GraphProgram.h"

#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_GraphScan.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "client/ServerConnect.h"

#include <memory>
#include <string>
#include <utility>

namespace ImplDF {

namespace {

// A "GTS" request on the client's connection.
class ServerLiveQueries : public LiveQuerySender {
public:
    bool Connected() override { return SERVER != nullptr; }
    bool Send(const LiveQuery& query, std::function<void(ByteStream&)> onReply,
              std::function<void(const std::string&)> onFailure) override
    {
        // SERVER is read once into a local, so the null test and the calls below use the same
        // pointer.
        ServerConnect* server = SERVER;
        if (!server)
            return false;
        // The one id ties the request to both of its callbacks.
        const std::string msid = ServerConnect::GenerateMSID("GTS");
        // Both callbacks are registered before the request is sent, so a reply that comes at once
        // on the network thread finds them in place.
        server->AddSuccessCallback(
            msid, [onReply = std::move(onReply)](ByteStream& reply, std::shared_ptr<void>) { onReply(reply); },
            nullptr);
        server->AddFailureCallback(
            msid, [onFailure = std::move(onFailure)](std::string error, std::shared_ptr<void>) { onFailure(error); },
            nullptr);
        ByteStream request = ServerConnect::InitBStream("GTS", msid);
        request.AddString("DBAlias", query.Alias);
        request.AddString("DBName", query.Database);
        request.AddStringVector("Parts", query.Parts);
        // The field is left out for 0 or the default -1, which mean no limit; a Limit of 500 is
        // sent as 500.
        if (query.Limit > 0)
            request.AddInt64("Limit", query.Limit);
        return server->SendMsg(request);
    }
};

// Static storage keeps the sender alive while its bare pointer is installed, as
// InstallLiveQuerySender requires.
ServerLiveQueries g_serverQueries;

} // namespace

void InstallProgramGraphSides()
{
    InstallRecipeCodeScan();
    InstallLiveQuerySender(&g_serverQueries);
}

void UninstallProgramGraphSides()
{
    InstallGraphCodeScan(nullptr);
    InstallLiveQuerySender(nullptr);
}

} // namespace ImplDF
