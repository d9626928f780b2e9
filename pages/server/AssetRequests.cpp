/*
 * Traces a live sheet column back to its database source and fetches the assets its cells name.
 * RequestAsset checks the path, packs a "GDI" request and sends it with a context that both the
 * reply and the failure handler read. A reply hands its bytes straight to the caller's callback,
 * while a failure is written to two logs and passed through the main queue to the status strip.
 */
#include "pages/server/AssetRequests.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Graph.h"
#include "pages/server/ServerRequest.h"
#include "ui/context/UIStatus.h"

namespace Blocks {

namespace {

// Shared by the two handlers: the reply needs the callback, the failure needs the path for its
// text. The request holds it by shared pointer, so it outlives the call that made it.
struct ArAssetContext {
    AssetBytes onData;
    std::string path;
};

} // namespace

bool ResolveAssetSource(const std::string& sheet, long column, AssetSource& source)
{
    const GlobalGraph* graph = DataGraph();
    if (!graph)
        return false;
    const auto [node, sourceColumn] = graph->GetRootParent(sheet, column);
    if (node < 0 || sourceColumn < 0)
        return false;
    if (!graph->GetDBInfo(node, source.alias, source.database, source.query))
        return false;
    source.column = static_cast<int32_t>(sourceColumn);
    return true;
}

// Walks the path part by part after dropping one leading slash. "/img/a.png" passes with the parts
// "img" and "a.png"; "img//a.png" and "img/" fail on an empty part, and "/" alone fails because
// nothing is left.
bool AssetPathIsSafe(const std::string& path)
{
    const std::string rest = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    if (rest.empty())
        return false;
    size_t start = 0;
    while (true) {
        const size_t end = rest.find('/', start);
        const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

std::string AssetFailureText(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return "Failed to get asset " + (slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string AssetFailureDetail(const std::string& detail)
{
    // For example, "12 - Not found" gives "Not found". Only the first dash splits, so later ones
    // stay in the text.
    const size_t dash = detail.find('-');
    return SLib::STR_TrimSpaces(dash == std::string::npos ? detail : detail.substr(dash + 1));
}

bool RequestAsset(const AssetSource& source, const std::string& path, char type, AssetBytes onData)
{
    // The query names the folder the copy is saved in (its slashes are
    // replaced there), the path the file below it: neither may climb out of
    // the project's temp folder.
    if (!AssetPathIsSafe(path) || source.query.empty() || source.query == "." || source.query == "..") {
        Report::Warning(PrintfText("The asset %s of the query %s is not requested: its path leaves the asset folder", path.c_str(), source.query.c_str()));
        return false;
    }
    // Gives each request its own poll name, such as GDI_1 and then GDI_2. Being atomic, it never
    // gives two threads the same number.
    static std::atomic<int> counter{0};
    auto context = std::make_shared<ArAssetContext>(ArAssetContext{std::move(onData), path});
    PageRequest request;
    request.func = "GDI";
    request.poll = "GDI_" + std::to_string(++counter);
    // Captures copies, because the references passed to RequestAsset may no longer be valid when
    // the records are written.
    request.addRecords = [source, path, type](ByteStream& s) {
        s.AddString("DBAlias", source.alias);
        s.AddString("DBName", source.database);
        s.AddString("TableName", source.query);
        s.AddInt32("Col", source.column);
        s.AddString("Path", path);
        s.AddChar("Type", type);
    };
    request.onReply = [](ByteStream& reply, std::shared_ptr<void> c) {
        auto* asset = static_cast<ArAssetContext*>(c.get());
        uint64_t length = 0;
        // The callback runs right here and is not queued to the main thread, so one that touches
        // the interface must queue that part itself.
        const char* data = reply.GetBufferPtr("Data", length);
        if (asset->onData)
            asset->onData(reinterpret_cast<const unsigned char*>(data), data ? static_cast<unsigned long>(length) : 0);
    };
    request.onFailure = [](std::string detail, std::shared_ptr<void> c) {
        // The caller's onData is not called on a failure; the logs and the status strip are the
        // only signs of it.
        const std::string message = AssetFailureText(static_cast<ArAssetContext*>(c.get())->path);
        LogManager::Project << message;
        LogManager::Global << message;
        if (const std::string more = AssetFailureDetail(detail); !more.empty()) {
            LogManager::Project <<= "  --> " + more;
            LogManager::Global <<= "  --> " + more;
        }
        // The interface is left to the main thread, and the text is captured by value because this
        // handler has returned by the time the job runs.
        QueueMain([message] { UILib::UISetFormattedTimedStatusMessage(message, 0xFF0000, 0xF5F5F5, 0, 3.0, ""); });
    };
    request.context = context;
    return SendPageRequest(std::move(request));
}

} // namespace Blocks
