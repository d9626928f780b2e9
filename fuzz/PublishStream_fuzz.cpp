// libFuzzer target for the publish stream a dashboard reaches the data server
// over: the input is the dashboard document and the map caches and assets
// sent with it, handed as one "PDA" request to a session signed in as the
// administrator over a scratch store that holds the live table Sales. The
// first byte gives the number of files (low two bits) and, per file, whether
// it is a map cache or an asset; each file is its name's length (one byte),
// the name, its length (two bytes, little-endian) and its bytes; the rest is
// the document. A publish that is acknowledged must have stored the document
// and every file byte for byte, and the page and every chart pane of the
// stored dashboard, maps drawn from the published caches among them, must be
// one JSON object each; one that is refused says why.
// Fuzz sources: dataserver wire media data core
#include "data/frames/MiniFrad.h"
#include "data/geo/GeoCacheFile.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebCharts.h"
#include "fuzz/DataServerFuzzSupport.h"

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

fuzzsupport::SignedInServer* g_publish = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_publish = new fuzzsupport::SignedInServer("publish");
    std::string error;
    const MiniFrad rows = MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat}, {{"North", "1"}, {"South", ""}},
                                                {"Region", "Amount"});
    g_publish->store.AddGroup("main", error); // refused when the administrator's group is made already
    if (!g_publish->store.WriteTable("main", "Sales", rows, true, error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned char head = data[0];
    input.remove_prefix(1);
    struct File {
        bool geo;
        std::string name, bytes;
    };
    std::vector<File> files;
    for (int i = 0; i < (head & 3); ++i) {
        if (input.empty() || input.size() < 1 + size_t(uint8_t(input[0])) + 2)
            return 0;
        File file;
        file.geo = (head >> (2 + i)) & 1;
        const size_t nameLength = uint8_t(input[0]);
        file.name = std::string(input.substr(1, nameLength));
        input.remove_prefix(1 + nameLength);
        const size_t length = uint8_t(input[0]) | size_t(uint8_t(input[1])) << 8;
        input.remove_prefix(2);
        file.bytes = std::string(input.substr(0, length));
        input.remove_prefix(std::min(length, input.size()));
        files.push_back(std::move(file));
    }
    const std::string document(input);
    ByteStream dash(true);
    if (!dash.LoadStream(document.data(), document.size()))
        return 0;
    // What the document's stream holds, as the server copies it out.
    std::string sent(dash.GetStreamSize(), '\0');
    dash.GetStream(sent.data());

    ByteStream request(false);
    request.AddString("Func", "PDA");
    request.AddString("MSID", "PDA_1");
    request.AddString("Name", "Board");
    request.AddString("Group", "main");
    request.AddStream("Dash", dash);
    for (const bool geo : {true, false}) {
        std::vector<std::string> names;
        std::vector<const void*> addresses;
        std::vector<uint64_t> lengths;
        for (const File& file : files)
            if (file.geo == geo) {
                names.push_back(file.name);
                addresses.push_back(file.bytes.data());
                lengths.push_back(file.bytes.size());
            }
        if (names.empty())
            continue;
        request.AddStringVector(geo ? "GeoNames" : "AssetNames", names);
        request.AddBufferVector(geo ? "GeoData" : "AssetData", addresses, lengths);
    }
    const DataServer::Reply reply = g_publish->session->Handle(DataServer::Session::Envelope(request), true);
    ByteStream answer(true);
    std::string func, detail;
    if (reply.payload.compare(0, 3, "BS=") != 0 ||
        !answer.LoadStream(reply.payload.data() + 3, reply.payload.size() - 3) || !answer.GetString("Func", func))
        std::abort();
    if (func == "ERR") {
        if (!answer.GetString("Detail", detail) || detail.empty())
            std::abort();
        return 0;
    }
    if (func != "PDA")
        std::abort();

    DataServer::Store& store = g_publish->store;
    std::string stored;
    if (!store.GetDashboard("main", "Board", stored) || stored != sent)
        std::abort();
    // A later file of the same name and kind replaces an earlier one.
    std::map<std::pair<bool, std::string>, const File*> last;
    for (const File& file : files)
        last[{file.geo, file.name}] = &file;
    for (const auto& [key, file] : last) {
        std::string bytes;
        if (!store.GetDashboardFile("main", "Board", key.first ? "geo" : "asset", key.second, bytes) ||
            bytes != file->bytes)
            std::abort();
        GeoCache cache;
        std::string why;
        if (key.first && (!GeoReadCacheBytes(bytes, cache) || !GeoCheckCacheFeatures(cache, why)))
            std::abort(); // a map cache the server took is one its maps can read
    }
    DataServer::DashboardDocument read;
    std::string error;
    if (!DataServer::ReadDashboardDocument(stored, read, error))
        return 0;
    fuzzsupport::CheckJsonObject(DataServer::DashboardJson(read, "main", "Board", "tarvo", {}));
    DataServer::LiveSheets sheets(store, read, "tarvo", "main", g_publish->core->settings().limits);
    sheets.SetDashboard("Board");
    for (const std::string& chart : read.charts)
        fuzzsupport::CheckJsonObject(DataServer::ChartPaneJson(read, chart, sheets));
    return 0;
}
