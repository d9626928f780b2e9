// Talking to the server's web side in tests: one HTTP request on a fresh
// loopback connection, forms and session cookies, and the records a
// published document is made of.
#pragma once

#include "data/values/ByteStream.h"
#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "dataserver/store/DataStore.h"
#include "dataserver/serve/WebRoutes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dstest::web {

using namespace std::chrono_literals;

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-case names; Set-Cookie joined by "\n"
    std::string body;
};

// One request on a fresh connection, read to the end; from another of this
// computer's own addresses (127.x.y.z) when from names one.
inline HttpAnswer Http(uint16_t port, const std::string& method, const std::string& target, const std::string& cookie = {},
                const std::string& body = {}, const std::string& extraHeaders = {}, const std::string& from = {})
{
    HttpAnswer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    const bool bound = from.empty() || (inet_pton(AF_INET, from.c_str(), &source.sin_addr) == 1 &&
                                        bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || !bound || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return answer;
    }
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n";
    if (!cookie.empty())
        request += "Cookie: " + cookie + "\r\n";
    if (!body.empty() || method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n";
    request += extraHeaders + "\r\n" + body;
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    std::string raw;
    char buffer[65536];
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        raw.append(buffer, size_t(n));
        // The head says how long the body is; a reply that closes needs no more.
        const size_t end = raw.find("\r\n\r\n");
        if (end != std::string::npos) {
            const size_t at = raw.find("Content-Length: ");
            if (at != std::string::npos && at < end) {
                const size_t length = std::stoul(raw.substr(at + 16, 24));
                if (raw.size() >= end + 4 + length)
                    break;
            }
        }
    }
    close(fd);
    const size_t end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || end == std::string::npos)
        return answer;
    answer.status = std::stoi(raw.substr(9, 3));
    std::istringstream head(raw.substr(0, end));
    std::string line;
    std::getline(head, line);
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = DataServer::LowerAscii(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        std::string& slot = answer.headers[name];
        slot += (slot.empty() ? "" : "\n") + value;
    }
    answer.body = raw.substr(end + 4);
    return answer;
}

inline std::string Form(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string out;
    for (const auto& [key, value] : fields) {
        out += (out.empty() ? "" : "&") + key + "=";
        for (unsigned char c : value) {
            char e[4];
            std::snprintf(e, sizeof e, "%%%02X", c);
            out += std::isalnum(c) ? std::string(1, char(c)) : std::string(e);
        }
    }
    return out;
}

// The session cookie a sign-in set, as "name=value".
inline std::string SessionCookie(const HttpAnswer& answer)
{
    const std::string& set = answer.headers.count("set-cookie") ? answer.headers.at("set-cookie") : std::string();
    const std::string key = std::string(DataServer::kSessionCookie) + "=";
    const size_t at = set.find(key);
    if (at == std::string::npos)
        return {};
    return set.substr(at, set.find(';', at) - at);
}

template <class... S> std::vector<ByteStream> Streams(S&&... streams)
{
    std::vector<ByteStream> out;
    (out.push_back(std::move(streams)), ...);
    return out;
}

inline ByteStream Pane(const std::string& name, const std::string& w, const std::string& h, const std::string& split,
                int32_t parent, const std::string& type = {}, const std::string& sheet = {},
                const std::string& text = {})
{
    ByteStream pane;
    pane.AddString("Name", name);
    pane.AddString("WidthExp", w);
    pane.AddString("HeightExp", h);
    pane.AddString("Split", split);
    pane.AddString("Type", type);
    pane.AddString("Sheet", sheet);
    pane.AddInt32("Color", -1);
    pane.AddInt32("Parent", parent);
    pane.AddString("Text", text);
    return pane;
}

// A widget pane of the given kind over a column ("Sales!A:A"), with its grid.
inline ByteStream WidgetPane(const std::string& name, const std::string& type, const std::string& column,
                             const std::vector<std::vector<std::string>>& grid, int32_t parent = 0)
{
    ByteStream settings;
    settings.AddString("Type", type);
    settings.AddString("Label", name);
    settings.AddString("Column", column);
    settings.AddStringVector2D("Grid", grid);
    ByteStream pane = Pane(name, "*", "*", "", parent, "Widget");
    pane.AddStream("Stream", settings);
    return pane;
}

// A table's entry as publishing writes it: its columns' widths and its
// format, not applied.
inline ByteStream FrameEntry()
{
    ByteStream entry, format;
    entry.AddFloat("FontSize", 12.0f);
    entry.AddDouble("RowHeight", 24.0);
    entry.AddDoubleVector("ColumnWidths", {90.0, 120.0});
    format.AddBool("ApplyFormat", false);
    entry.AddStream("TF", format);
    return entry;
}

// A worksheet's entry as publishing writes it: the area A2:B3 of it.
inline ByteStream AreaEntry()
{
    ByteStream entry;
    entry.AddFloat("FontSize", 12.0f);
    entry.AddDoubleVector("RowHeights", {20.0, 20.0});
    entry.AddDoubleVector("ColumnWidths", {80.0, 120.0});
    entry.AddInt64Vector("SetArea", {0, 1, 1, 2});
    return entry;
}

inline ByteStream GraphNode(const std::string& name, int32_t parent, int32_t type, const std::string& op,
                     const std::vector<std::string>& args)
{
    ByteStream node;
    node.AddString("Name", name);
    node.AddInt32("Parent", parent);
    node.AddInt32("Type", type);
    node.AddString("Op", op);
    node.AddStringVector("Args", args);
    return node;
}


// A live sheet of a group's table as the program's data graph lists it:
// the sheet, its connection and its statement, below the root at index 0.
inline void AddLiveSheet(std::vector<ByteStream>& nodes, const std::string& sheet, const std::string& group,
                         const std::string& statement)
{
    const int32_t at = int32_t(nodes.size());
    nodes.push_back(GraphNode(sheet, 0, 3, "", {}));
    nodes.push_back(GraphNode(">Op", at, 5, "CONNECT", {"tarvo", group, sheet}));
    nodes.push_back(GraphNode(">Op", at + 1, 5, "SQL", {statement}));
}

// The bytes of a document of panes below a root of the given size, a data
// graph and its sheets' entries; stretch: the dashboard's contents fill
// their panes; fit: the dashboard fits the browser's window's width, and
// its height as well unless fitHeight says otherwise (0 or 1; -1 as fit).
// The graph is given as the data graph writes it (GlobalGraph::ToByteStream).
inline std::string DocumentWithGraph(std::vector<ByteStream> panes, const ByteStream& graph,
                                     std::vector<std::pair<std::string, ByteStream>> sheets, bool stretch = true,
                                     bool fit = false, int fitHeight = -1)
{
    ByteStream data;
    data.AddStreamVector("Panes", panes);
    data.AddBool("PaneStretch", stretch);
    data.AddBool("BrowserFitW", fit);
    data.AddBool("BrowserFitH", fitHeight < 0 ? fit : fitHeight != 0);
    ByteStream entries;
    for (auto& [name, entry] : sheets)
        entries.AddStream(name, entry);
    ByteStream document;
    document.AddString("Tab", "Board");
    document.AddStream("Data", data);
    document.AddStream("Graph", graph);
    document.AddStream("Sheets", entries);
    std::string bytes(document.GetStreamSize(), '\0');
    document.GetStream(bytes.data());
    return bytes;
}

// The same of the graph's nodes.
inline std::string DocumentBytes(std::vector<ByteStream> panes, std::vector<ByteStream> nodes,
                                 std::vector<std::pair<std::string, ByteStream>> sheets, bool stretch = true,
                                 bool fit = false, int fitHeight = -1)
{
    ByteStream graph;
    graph.AddStreamVector("Nodes", nodes);
    return DocumentWithGraph(std::move(panes), graph, std::move(sheets), stretch, fit, fitHeight);
}

// A chart sheet's entry as publishing writes it: its details, series and format.
template <class D, class F>
ByteStream ChartEntry(const std::string& type, const ChartBase& details, const std::vector<D>& series, const F& format)
{
    ByteStream entry;
    entry.AddString("Category", "Chart");
    entry.AddString("Type", type);
    entry.AddStream("Details", details.ToByteStream());
    std::vector<ByteStream> data;
    for (const D& record : series)
        data.push_back(record.ToByteStream());
    entry.AddStreamVector("CData", data);
    entry.AddStream("FData", format.ToByteStream());
    return entry;
}

// A dashboard of a bar chart "Chart1" of values and labels over the live
// sheet Sales of the group's table, in pane 1, beside a text card in pane 2.
// A bar series of three named categories, their values past a thousand.
// Bar charts of `count` parts of the group's table Big (Region, Part,
// Amount): part i's sum by region in a live sheet PartI, drawn by the chart
// ChartI (its title given by title) in a pane Pane_I+1 below the pane at parent.
inline void AddPartBarCharts(std::vector<ByteStream>& nodes, std::vector<std::pair<std::string, ByteStream>>& sheets,
                             std::vector<ByteStream>& panes, int count, int32_t parent, const std::string& group,
                             const std::function<std::string(const std::string& chart)>& title)
{
    for (int i = 0; i < count; ++i) {
        const std::string sheet = "Part" + std::to_string(i), chart = "Chart" + std::to_string(i);
        AddLiveSheet(nodes, sheet, group,
                     "SELECT Region, SUM(Amount) AS Amount FROM Big WHERE Part = " + std::to_string(i) +
                         " GROUP BY Region");
        BarChartData bar;
        bar.Values = "=" + sheet + "!B:B";
        bar.Labels = "=" + sheet + "!A:A";
        sheets.emplace_back(chart, ChartEntry("Bar", ChartBase("Bar", title(chart)), std::vector<BarChartData>{bar},
                                              BarChartFormat()));
        panes.push_back(Pane("Pane_" + std::to_string(i + 1), "*", "*", "", parent, "Bar", chart));
    }
}

inline BarChartData ThreeRegions()
{
    BarChartData bar;
    bar.Values = "={1200, 3400, 560}";
    bar.Labels = "={\"North\", \"South\", \"East\"}";
    return bar;
}

inline std::string BarChartDocument(const std::string& group, const std::string& values, const std::string& labels)
{
    BarChartData bar;
    bar.Values = values;
    bar.Labels = labels;
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    AddLiveSheet(nodes, "Sales", group, "SELECT * FROM Sales");
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Chart1",
                        ChartEntry("Bar", ChartBase("Bar", "Revenue"), std::vector<BarChartData>{bar}, BarChartFormat()));
    return DocumentBytes(Streams(Pane("Dashboard", "800", "600", "x", -1), Pane("Pane_1", "*", "*", "", 0, "Bar", "Chart1"),
                                 Pane("Pane_2", "*", "*", "", 0, "Text", "", "Note")),
                         std::move(nodes), std::move(sheets));
}

// A widget pane: its type, label and grid.
inline ByteStream WidgetOf(const std::string& name, const std::string& type, const std::string& label,
                           std::vector<std::vector<std::string>> grid, const std::string& column = {})
{
    ByteStream settings;
    settings.AddString("Type", type);
    settings.AddString("Label", label);
    if (!column.empty())
        settings.AddString("Column", column);
    settings.AddStringVector2D("Grid", grid);
    ByteStream pane = Pane(name, "*", "*", "", 0, "Widget");
    pane.AddStream("Stream", settings);
    return pane;
}

// A document of the tab Widgets holding only those panes.
inline std::string PanesDocument(std::vector<ByteStream> panes)
{
    ByteStream data;
    data.AddStreamVector("Panes", std::move(panes));
    ByteStream document;
    document.AddString("Tab", "Widgets");
    document.AddStream("Data", data);
    std::string bytes(document.GetStreamSize(), '\0');
    document.GetStream(bytes.data());
    return bytes;
}

// A document of widgets: an integer slider at 30, a search box, a card, and
// two image buttons, one linked to a web address and one to a script.
inline std::string WidgetDocument()
{
    const auto widget = [](const std::string& name, const std::string& type,
                           std::vector<std::vector<std::string>> grid) {
        return WidgetOf(name, type, name + " label", std::move(grid));
    };
    return PanesDocument(Streams(Pane("Dashboard", "800", "400", "x", -1),
                                 widget("Pane_S", "Slider - Integer", {{"0"}, {"30"}, {"0"}, {"100"}}),
                                 widget("Pane_T", "Text - Search Box", {}),
                                 Pane("Pane_C", "*", "*", "", 0, "Text", "", "A card"),
                                 widget("Pane_Web", "Button", {{"Image", "/tmp/a.png", "logo.png"}, {"Link", "https://example.org/x"}}),
                                 widget("Pane_Js", "Button", {{"Image", "/tmp/a.png", "logo.png"}, {"Link", "javascript:alert(1)"}})));
}

// The em of the program's card font (Open Sans, as Debian installs it) per
// pixel of its line height, which the window's text is sized by: its units
// per em over its ascender less its descender; 0 when the file is not there.
inline double CardFontEmPerLine()
{
    std::ifstream in("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u16 = [&](size_t at) { return at + 2 <= font.size() ? unsigned(uint8_t(font[at])) << 8 | uint8_t(font[at + 1]) : 0u; };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    size_t head = 0, hhea = 0;
    for (size_t i = 0, tables = u16(4); i < tables; ++i) {
        const std::string tag = font.substr(12 + 16 * i, 4);
        if (tag == "head")
            head = u32(12 + 16 * i + 8);
        if (tag == "hhea")
            hhea = u32(12 + 16 * i + 8);
    }
    if (!head || !hhea)
        return 0;
    const double ascender = int16_t(u16(hhea + 4)), descender = int16_t(u16(hhea + 6));
    return u16(head + 18) / (ascender - descender);
}

} // namespace dstest::web
