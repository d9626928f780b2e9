// libFuzzer target for a published chart's paddings and room: the input
// gives the four paddings of a chart's layout and the room it is laid out in
// as raw floats (so NaN, infinities and the largest floats come as often as
// plain sizes), the chart's kind and how many bars or points it has. The
// document is written as publishing writes it and read back as the server
// reads it; the chart's model for that room must be one JSON object, and no
// size may reach undefined behaviour (a column past an int, a float past an
// integer) or allocate without bound.
// Fuzz sources: dataserver wire media data core
#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "data/records/CoreChartTypes.h"
#include "data/values/ByteStream.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/store/SqliteStore.h"
#include "fuzz/DataServerFuzzSupport.h"
#include "tests/dataserver/serve/WebTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace dstest::web;

DataServer::SqliteStore* g_store = nullptr;

// Reads the next raw value of the input, zero past its end.
template <class T> T Take(const unsigned char*& data, size_t& size)
{
    T value{};
    const size_t n = std::min(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path folder = fuzzsupport::MakeScratchFolder("chartpaddings");
    g_store = new DataServer::SqliteStore;
    std::string error;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({"r" + std::to_string(i), std::to_string((i * 7919) % 1000), std::to_string(i % 50)});
    const MiniFrad sales = MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat, TypeBigFloat}, rows,
                                                 {"Region", "Amount", "Units"});
    if (!g_store->Open(folder, error) || !g_store->AddGroup("main", error) ||
        !g_store->WriteTable("main", "Sales", sales, true, error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    ChartBase details("Bar", "Fuzz");
    details.Layout.LPadding = Take<float>(data, size);
    details.Layout.TPadding = Take<float>(data, size);
    details.Layout.RPadding = Take<float>(data, size);
    details.Layout.BPadding = Take<float>(data, size);
    DataServer::ChartRoom room;
    room.width = Take<float>(data, size);
    room.height = Take<float>(data, size);
    room.pad = Take<float>(data, size);
    const uint8_t kind = Take<uint8_t>(data, size);
    const uint16_t rows = Take<uint16_t>(data, size) % 3001;
    // Of the first rows of the table: a few bars drawn apart, or thousands folded.
    const std::string upTo = std::to_string(rows + 1);
    const std::string values = "=Sales!B1:B" + upTo, labels = "=Sales!A1:A" + upTo;

    ByteStream entry;
    switch (kind % 4) {
    case 0: {
        BarChartData bar;
        bar.Values = values;
        bar.Labels = labels;
        BarChartFormat format;
        format.HorizontalBar = kind & 0x10;
        format.StackedBar = kind & 0x20;
        format.ShowLabels = kind & 0x40;
        entry = ChartEntry("Bar", details, std::vector<BarChartData>{bar}, format);
        break;
    }
    case 1: {
        PieChartData pie;
        pie.Values = values;
        pie.Labels = labels;
        entry = ChartEntry("Pie", details, std::vector<PieChartData>{pie}, PieChartFormat());
        break;
    }
    case 2: {
        LinePlotData line;
        line.Values = values;
        line.Labels = labels;
        entry = ChartEntry("LinePlot", details, std::vector<LinePlotData>{line}, LinePlotFormat());
        break;
    }
    default: {
        WordCloudData words;
        words.Words = labels;
        words.Freqs = values;
        entry = ChartEntry("WordCloud", details, std::vector<WordCloudData>{words}, WordCloudFormat());
        break;
    }
    }
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM Sales");
    std::vector<std::pair<std::string, ByteStream>> charts;
    charts.emplace_back("C", std::move(entry));
    const std::string bytes =
        DocumentBytes(Streams(Pane("Dashboard", "800", "600", "x", -1), Pane("Pane_1", "*", "*", "", 0, "Bar", "C")),
                      std::move(nodes), std::move(charts));

    DataServer::DashboardDocument read;
    std::string error;
    if (!DataServer::ReadDashboardDocument(bytes, read, error))
        std::abort(); // the document is written as publishing writes one
    DataServer::QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(500);
    limits.maxRows = 10000;
    DataServer::LiveSheets sheets(*g_store, read, "tarvo", "main", limits);
    fuzzsupport::CheckJsonObject(DataServer::ChartPaneJson(read, "C", sheets, room));
    return 0;
}
