// libFuzzer target for the web side's reading of a published dashboard: the
// input is the document's bytes (read as the pane tree, the sheets' entries
// with their chart records and the data graph), and its chart panes' series
// are made over a scratch store holding the live table Sales. The page model
// and every chart pane's model must be one JSON object; no input may crash,
// hang or allocate without bound. The same bytes are also read as a series
// link text.
// Fuzz sources: dataserver wire media data core
#include "data/records/ChartSeries.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/store/SqliteStore.h"
#include "dataserver/publish/WebCharts.h"
#include "fuzz/DataServerFuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

DataServer::SqliteStore* g_store = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path folder = fuzzsupport::MakeScratchFolder("webdocument");
    g_store = new DataServer::SqliteStore;
    std::string error;
    const MiniFrad rows = MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat}, {{"North", "1"}, {"South", ""}},
                                                {"Region", "Amount"});
    if (!g_store->Open(folder, error) || !g_store->AddGroup("main", error) ||
        !g_store->WriteTable("main", "Sales", rows, true, error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const ChartSeries::LinkReference& r : ChartSeries::LinkReferences(bytes))
        if (r.sheet.empty() || r.kind < 35 || r.kind > 38)
            std::abort();
    DataServer::DashboardDocument document;
    std::string error;
    if (!DataServer::ReadDashboardDocument(bytes, document, error))
        return 0;
    fuzzsupport::CheckJsonObject(DataServer::DashboardJson(document, "main", "Fuzz", "tarvo", {}));
    DataServer::QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(500);
    limits.maxRows = 1000;
    DataServer::LiveSheets sheets(*g_store, document, "tarvo", "main", limits);
    for (const std::string& chart : document.charts)
        fuzzsupport::CheckJsonObject(DataServer::ChartPaneJson(document, chart, sheets));
    return 0;
}
