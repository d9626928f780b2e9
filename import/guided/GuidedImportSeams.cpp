// The guided import's links to the server pages and their stand-ins.
#include "import/guided/GuidedImportSeams.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <cstdio>
#include <vector>

#include "core/system/ch_ThreadPool.h"

namespace GuidedImportSeams {

namespace {

struct GuidedImportLinks {
    ConnectPage connect;
    UploadPage upload;
    LiveData live;
};

GuidedImportLinks& Links()
{
    // Built on first use, so a setter may run before this file's other statics exist.
    static GuidedImportLinks links;
    return links;
}

} // namespace

void SetConnectPage(ConnectPage page) { Links().connect = std::move(page); }
void SetUploadPage(UploadPage page) { Links().upload = std::move(page); }
void SetLiveData(LiveData live) { Links().live = std::move(live); }

void OpenConnectPage(const std::string& continuation)
{
    if (Links().connect) {
        Links().connect(continuation);
        return;
    }
    Report::Warning(PrintfText("Guided import: no connect page to sign in with (%s)", continuation.c_str()));
}

void OpenUploadPage(Blocks::DataSConfig* config, const std::string& folder, const AppCore::AppMessage& continuation)
{
    if (Links().upload) {
        Links().upload(config, folder, continuation);
        return;
    }
    Report::Warning("Guided import: no upload page; the upload is cancelled");
    // The continuation is const, so the answer is a copy. Args is grown when empty because index 0
    // is written next; further arguments go back unchanged.
    AppCore::AppMessage reply = continuation;
    if (reply.Args.empty())
        reply.Args.resize(1);
    reply.Args[0] = "CANCEL";
    // The answer travels as a message through the thread pool, not as a direct call into the pane.
    if (TPOOL)
        TPOOL->AddMsg(reply);
}

std::string RequestLiveData(const std::string& alias, const std::string& database, const std::string& table)
{
    if (Links().live)
        return Links().live(alias, database, table);
    Report::Warning(PrintfText("Guided import: no live data sheet for %s/%s/%s", alias.c_str(), database.c_str(), table.c_str()));
    return {};
}

std::vector<std::string> StandIns()
{
    std::vector<std::string> out;
    if (!Links().connect)
        out.push_back("server pages: the guided import's connect page does not open");
    if (!Links().upload)
        out.push_back("server pages: the guided import's upload page answers CANCEL");
    if (!Links().live)
        out.push_back("server pages: an uploaded table opens no live data sheet");
    return out;
}

} // namespace GuidedImportSeams
