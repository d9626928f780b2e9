// Evaluating a published document's data graph in a folder of its own, with
// an engine host made from the graph's sheets and the caller's query function
// as the live sheets' connection.
#include "dataframe/graph/DF_GraphDocument.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Graph.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace ImplDF {

namespace {

// A sheet name becomes file names in the evaluation's folder: it must stay
// one plain name there.
bool DocumentPlainName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

// The engine's view of the document: its live and cross-link sheets in the
// evaluation's folder, no worksheets, the document's own thread count.
class DocumentHost : public Blocks::FolderHost {
public:
    DocumentHost(const fs::path& folder, int threads) : FolderHost(folder), m_threads(threads) {}

    std::string FullPath(const std::string& relative) override
    {
        const std::string prefix = "Sheets_Dataframe/";
        if (relative.compare(0, prefix.size(), prefix) != 0 || !DocumentPlainName(relative.substr(prefix.size())))
            return {};
        return (DataFolder() / relative.substr(prefix.size())).string();
    }
    // Nothing to save: the tables are the evaluation's result.
    bool SaveProject() override { return true; }
    int Threads() override { return m_threads; }

private:
    int m_threads;
};

// A process without the window reads the table reader's folders from the
// engine host, for all its evaluations; the window's own reader stays. Two
// evaluations starting at once install the same reader.
void DocumentReadHostFolders()
{
    if (FradSeams::HubReaderIsStandIn())
        FradSeams::SetHubReader(&Blocks::HostHubFields);
}

// The caller's function as the live sheets' connection: the reply or the
// failure is handed on before Send returns, on the evaluation's thread.
class DocumentQueries : public LiveQuerySender {
public:
    explicit DocumentQueries(const LiveQueryFunction& query) : m_query(query) {}
    bool Connected() override { return static_cast<bool>(m_query); }
    bool Send(const LiveQuery& query, std::function<void(ByteStream&)> onReply,
              std::function<void(const std::string&)> onFailure) override
    {
        ByteStream reply;
        std::string error;
        bool ok = false;
        try {
            ok = m_query(query, reply, error);
        } catch (const std::exception& failure) {
            error = failure.what();
        } catch (...) {
            error = "the query function failed";
        }
        if (ok) {
            onReply(reply);
        } else {
            // The graph shows what follows a server error's first dash.
            onFailure("Query-" + (error.empty() ? std::string("the query failed") : error));
        }
        return true;
    }

private:
    const LiveQueryFunction& m_query;
};

// The engine state of one evaluation, on its thread and on a pool of its
// own whose threads carry the same: the host of the document's sheets, its
// data graph and the caller's query function. Evaluations of other documents
// run beside it on other threads; the process's state is not touched, and
// the calling thread's is put back whatever ends the evaluation. The steps
// read the caller's widget values, when it gave some.
class DocumentScope {
public:
    DocumentScope(DocumentHost& host, GlobalGraph& graph, LiveQuerySender& sender, int threads,
                  const RunWidgetFunction* widgets)
        : m_graph(graph), m_hostScope(&host), m_graphScope(&graph, &sender), m_widgetScope(widgets),
          m_pool(static_cast<unsigned char>(threads),
                 [&host, &graph, &sender, widgets](const std::function<void()>& serve) {
                     Blocks::ScopedEngineHost hostScope(&host);
                     ScopedDataGraph graphScope(&graph, &sender);
                     ScopedRunWidgets widgetScope(widgets);
                     serve();
                 }),
          m_poolScope(&m_pool)
    {
        DocumentReadHostFolders();
    }
    ~DocumentScope()
    {
        // Nothing of the graph may reach the pool once it is gone.
        m_graph.EndWatch();
        m_pool.ExecMainQueue();
    }
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;

private:
    GlobalGraph& m_graph;
    Blocks::ScopedEngineHost m_hostScope;
    ScopedDataGraph m_graphScope;
    ScopedRunWidgets m_widgetScope;
    ch_ThreadPool m_pool;
    ScopedTPOOL m_poolScope;
};

// What a failed run says of its failure, as the window's run log says it:
// the text of its error lines ("[ ERROR ] ..."), one after the other, not
// the whole log of the steps that ran before; the message itself when it
// holds no such line.
std::string StepErrorText(const std::string& log)
{
    static const std::string mark = "[ ERROR ] ";
    std::string said;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        if (log.compare(at, mark.size(), mark) == 0)
            said += (said.empty() ? "" : "; ") + log.substr(at + mark.size(), end - at - mark.size());
        at = end + 1;
    }
    if (!said.empty())
        return said;
    std::string one = log;
    while (!one.empty() && (one.back() == '\n' || one.back() == '\r'))
        one.pop_back();
    return one;
}

void DocumentFailAll(std::map<std::string, DocumentTable>& out, const std::vector<std::string>& sheets,
                     const std::string& error)
{
    for (const std::string& sheet : sheets) {
        out[sheet].Ok = false;
        out[sheet].Error = error;
    }
}

// The live sheet the sheet takes its rows from (itself when live), -1 when
// it reaches none.
int32_t DocumentLiveRoot(const GlobalGraph& graph, int32_t at)
{
    for (int32_t steps = 0; at > 0 && steps <= graph.NodeCount(); ++steps) {
        const GGNode* node = graph.NodeAt(at);
        if (!node)
            return -1;
        if (node->Type == GGNode::Live)
            return at;
        if (node->Type != GGNode::CrossLink)
            return -1;
        at = node->Parent;
    }
    return -1;
}

// A file of size zero bytes (at least one), as a sheet's side files start.
bool DocumentZeroFile(const fs::path& path, uint64_t size)
{
    std::error_code ec;
    std::ofstream(path, std::ios::binary | std::ios::trunc).put('\0');
    fs::resize_file(path, std::max<uint64_t>(size, 1), ec);
    return !ec && fs::file_size(path, ec) == std::max<uint64_t>(size, 1) && !ec;
}

// The live sheet's table from the caller's function, installed as the
// sheet's own files and record as a reply's table is; false with why in
// the node's message.
bool DocumentLiveTable(const DocumentRun& run, GlobalGraph& graph, DocumentHost& host, int32_t live)
{
    GGNode& node = graph.Nodes[static_cast<size_t>(live)];
    LiveQuery query;
    graph.LiveRequestParts(live, query.Alias, query.Database, query.Parts);
    query.Limit = Blocks::Engine().ServerRowLimit();
    std::string error;
    bool ok = false;
    {
        MiniFrad table;
        try {
            ok = run.Tables(query, node.Name, host.DataFolder(), table, error) && table.Initialised;
        } catch (const std::exception& failure) {
            error = failure.what();
        } catch (...) {
            error = "the table function failed";
        }
        Blocks::DataSConfig* config = host.DataSheet(node.Name);
        if (ok && config) {
            table.WriteToConfig(config);
            config->RowHeight = 20.0;
            config->ColumnWidths.resize(static_cast<size_t>(config->NbCols), 150.0);
            config->CarryOverLast();
            const uint64_t sortBytes = static_cast<uint64_t>(table.NbRows) * 4;
            const fs::path data = host.DataFolder();
            ok = DocumentZeroFile(data / (node.Name + ".cSort"), sortBytes) &&
                 DocumentZeroFile(data / "temp" / (node.Name + ".cSort"), sortBytes) &&
                 DocumentZeroFile(data / (node.Name + ".cFilt"), 1);
            if (!ok)
                error = "the sheet's files could not be made";
        }
    }
    node.EvalRes = ok ? 0 : 2;
    node.EvalMsg = ok ? "Query ran successfully" : (error.empty() ? std::string("Query failed") : error);
    node.EvalDirty = false;
    return ok;
}

// Whether the statement's parts hold any statement at all.
bool DocumentAnyStatement(const GlobalGraph& graph, int32_t live)
{
    std::string alias, database;
    std::vector<std::string> parts;
    graph.LiveRequestParts(live, alias, database, parts);
    return std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
        return part.find_first_not_of(" \t\r\n;") != std::string::npos;
    });
}

} // namespace

namespace {

void DocumentEvaluate(const DocumentRun& run, std::map<std::string, DocumentTable>& out)
{
    ByteStream root(true);
    ByteStream graphStream;
    if (run.Document.empty() || !root.LoadStream(run.Document.data(), run.Document.size())) {
        DocumentFailAll(out, run.Sheets, "The document does not read");
        return;
    }
    if (!root.GetStream("Graph", graphStream)) {
        DocumentFailAll(out, run.Sheets, "The document holds no data graph");
        return;
    }
    const int threads = std::clamp(run.Threads, 1, 64);

    GlobalGraph graph;
    graph.FromByteStream(graphStream);
    std::string error;
    if (!GlobalGraph::ValidShape(graph.Nodes, error)) {
        DocumentFailAll(out, run.Sheets, "The document's data graph is damaged: " + error);
        return;
    }
    graph.UpdateChildren();

    const fs::path folder = run.Folder / "Sheets_Dataframe";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "temp", ec);
    if (ec || run.Folder.empty()) {
        DocumentFailAll(out, run.Sheets, "The evaluation's folder cannot be made: " + folder.string());
        return;
    }

    DocumentHost host(folder, threads);
    std::set<std::string> names;
    for (const GGNode& node : graph.Nodes) {
        if (node.Type != GGNode::Live && node.Type != GGNode::CrossLink)
            continue;
        // Every sheet of the graph is a plain name, or none is run: a name
        // with a path in it would write outside the folder.
        if (!DocumentPlainName(node.Name) || !names.insert(node.Name).second) {
            DocumentFailAll(out, run.Sheets, "The document's data graph names a sheet \"" + node.Name +
                                                 "\" that is no plain sheet name or appears twice");
            return;
        }
        host.Add(node.Name, node.Type == GGNode::Live ? "|Server" : "|Crosslink");
    }

    // The live sheets to query, each once, in the order asked.
    std::vector<int32_t> lives;
    for (const std::string& sheet : run.Sheets) {
        const int32_t index = graph.IndexFromDFName(sheet);
        const int32_t live = index < 0 ? -1 : DocumentLiveRoot(graph, index);
        if (index < 0)
            out[sheet].Error = "The document's data graph holds no sheet \"" + sheet + "\"";
        else if (live < 0)
            out[sheet].Error = "The sheet \"" + sheet + "\" takes its rows from no live sheet of the document";
        else if (std::find(lives.begin(), lives.end(), live) == lives.end())
            lives.push_back(live);
    }

    DocumentQueries sender(run.Query);
    {
        DocumentScope scope(host, graph, sender, threads, &run.Widgets);
        // The calling thread is the evaluation's main thread: the graph
        // posts its steps there.
        for (int32_t live : lives) {
            if (run.Tables && DocumentAnyStatement(graph, live)) {
                // The cross-link sheets run over the table as over a sheet
                // the window holds.
                if (DocumentLiveTable(run, graph, host, live)) {
                    graph.Evaluating.exchange(true);
                    const std::vector<int32_t> children = graph.Nodes[static_cast<size_t>(live)].Children;
                    for (int32_t child : children)
                        graph.ProcessCrossLinkNode(child);
                    graph.Evaluating.exchange(false);
                }
                TPOOL->ExecMainQueue();
                continue;
            }
            graph.EvalNode(live);
            while (graph.Evaluating.load()) {
                TPOOL->ExecMainQueue();
                if (graph.Evaluating.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            TPOOL->ExecMainQueue();
        }

        for (const std::string& sheet : run.Sheets) {
            DocumentTable& table = out[sheet];
            if (!table.Error.empty())
                continue;
            // The first sheet on the way down from the live sheet that did
            // not end well says why.
            std::vector<int32_t> way;
            for (int32_t at = graph.IndexFromDFName(sheet); at > 0; at = graph.NodeAt(at)->Parent) {
                way.push_back(at);
                if (graph.NodeAt(at)->Type == GGNode::Live)
                    break;
            }
            for (auto it = way.rbegin(); it != way.rend() && table.Error.empty(); ++it) {
                const GGNode& node = *graph.NodeAt(*it);
                // A run that ended with warnings (a step that left no rows)
                // is complete, as the window takes it: its table is the result.
                if (node.EvalRes == 0 || node.EvalRes == 1)
                    continue;
                const std::string what = node.Type == GGNode::Live ? "The query of " : "The steps of ";
                const std::string said = StepErrorText(node.EvalMsg);
                table.Error = what + "\"" + node.Name + "\" failed" + (said.empty() ? "" : ": " + said);
            }
            const Blocks::DataSConfig* config = host.DataSheet(sheet);
            if (!table.Error.empty() || !config)
                continue;
            MiniFrad stored;
            stored.Load(config, folder.string(), true);
            if (!stored.Initialised) {
                table.Error = "The table of \"" + sheet + "\" does not read";
                continue;
            }
            stored.AddToByteStream(table.Table, sheet);
            table.ColNames = stored.ColNames;
            table.ColTypes = stored.ColTypes;
            table.NbRows = stored.NbRows;
            table.Ok = true;
        }
    }
}

} // namespace

std::map<std::string, DocumentTable> RunDocumentSheets(const DocumentRun& run)
{
    std::map<std::string, DocumentTable> out;
    try {
        DocumentEvaluate(run, out);
    } catch (const std::exception& failure) {
        // Out of memory or a file system failure mid-way: every sheet not
        // done says so; the process's engine state is back already.
        for (const std::string& sheet : run.Sheets)
            if (!out[sheet].Ok && out[sheet].Error.empty())
                out[sheet].Error = std::string("The evaluation failed: ") + failure.what();
    }
    return out;
}

} // namespace ImplDF
