/*
 * Keeps a tree of sheet and operation nodes below a root at index 0 and evaluates it. Each node
 * stores its parent's index; the child lists are derived from those and rebuilt after structural
 * changes. A live sheet's query goes out with a ticket, its reply is written on the network
 * thread, and results enter the nodes on the main thread, after which the cross-linked sheets
 * below run either in place or one at a time on a pipeline thread. Tickets decide whether a late
 * reply, time-out or finished run may still touch the graph. Saving, loading and rebuilding from
 * the sheets' code work on the same node vector.
 */
#include "dataframe/graph/DF_Graph.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "core/basics/AppMessage.h"
#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Connect.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "dataframe/graph/DF_WidgetValues.h"
#include "formula/parse/FormulaParser.h"
#include "client/SQLHelper.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace {

// These three hold what is installed for the whole process. They are atomic because pipeline and
// network threads read them too; a ScopedDataGraph on a thread takes precedence over the graph and
// the query sender.
std::atomic<GlobalGraph*> g_dataGraph{nullptr};
std::atomic<ImplDF::GraphCodeScanMaker> g_codeScan{nullptr};
std::atomic<ImplDF::LiveQuerySender*> g_liveQueries{nullptr};

bool GraphSourceBegins(const std::string& source, const char* prefix) { return source.find(prefix) == 0; }

// A live sheet takes its table from a server query. The test is on the start of the source path
// and is case-sensitive, so "|Server" anywhere later in the path does not count.
bool GraphSheetIsLive(const std::string& source)
{
    return GraphSourceBegins(source, "|Server") || GraphSourceBegins(source, "|Join");
}

bool GraphSheetIsCrossLink(const std::string& source) { return GraphSourceBegins(source, "|Crosslink"); }

// Gives a bracketed list for the ToString table: {3, 5} becomes "[3,5]" and an empty vector "[]".
std::string GraphJoin(const std::vector<int32_t>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text + "]";
}

std::string GraphJoin(const std::vector<std::string>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + values[i];
    return text + "]";
}

// Takes off one surrounding pair of quotes. The size test keeps a lone quote character from
// counting as both its own opening and closing one, and text quoted on one side stays as it is.
std::string GraphStripQuotes(std::string text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// A sheet's code, read whole: empty when missing, unreadable, beginning with
// a zero byte or too large to be code; a leading byte-order mark is skipped.
std::string GraphReadCode(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0)
        return {};
    // The size is tested before the file is opened, so an oversized file costs no memory.
    if (size > GlobalGraph::kMaxCodeBytes) {
        Report::Warning(PrintfText("Data graph: the code file %s is too large to scan (%ju bytes)", path.string().c_str(), size));
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A compare over the first three characters also works on shorter text: it then finds a
    // difference and nothing is erased. The zero-byte test comes after it, so it looks at the
    // first byte that follows the mark.
    if (code.compare(0, 3, "\xEF\xBB\xBF") == 0)
        code.erase(0, 3);
    if (!code.empty() && code[0] == '\0')
        return {};
    return code;
}

// "Query sent to alias/database: SELECT * FROM t;" from the request's parts.
std::string GraphQueryText(const std::string& alias, const std::string& dbName, const std::vector<std::string>& parts)
{
    std::string text = "Query sent to " + alias + "/" + dbName + ":";
    // Parts are joined by single spaces except that ";" sticks to what precedes it: {"SELECT *",
    // "FROM t", ";"} ends as "SELECT * FROM t;". Empty parts add nothing, not even a space.
    for (const std::string& part : parts)
        if (!part.empty())
            text += (part == ";" ? "" : " ") + part;
    return text;
}

// The context of a live request's handlers: the sheet, its node when sent,
// and the evaluation it belongs to.
struct GraphLiveContext {
    // The index is a shortcut that may go stale while the request is out, as removals renumber the
    // nodes. The handler checks it against the name and searches again when they disagree.
    std::string name;
    int32_t index = -1;
    uint64_t ticket = 0;
};

} // namespace

namespace {
// What a ScopedDataGraph set on this thread; null for the process's.
thread_local GlobalGraph* t_scopedGraph = nullptr;
thread_local ImplDF::LiveQuerySender* t_scopedQueries = nullptr;
} // namespace

// The thread's own graph wins over the process's. A scope opened with a null graph therefore does
// not hide the process's graph.
GlobalGraph* DataGraph()
{
    if (GlobalGraph* scoped = t_scopedGraph)
        return scoped;
    return g_dataGraph.load();
}

void SetDataGraph(GlobalGraph* graph) { g_dataGraph.store(graph); }

// Remembers what the thread had before, so scopes can nest and the destructor puts the outer pair
// back. As the values are thread-local, a scope must end on the thread that opened it, and inner
// scopes before outer ones.
ScopedDataGraph::ScopedDataGraph(GlobalGraph* graph, ImplDF::LiveQuerySender* sender)
    : m_graph(t_scopedGraph), m_sender(t_scopedQueries)
{
    t_scopedGraph = graph;
    t_scopedQueries = sender;
}

ScopedDataGraph::~ScopedDataGraph()
{
    t_scopedGraph = m_graph;
    t_scopedQueries = m_sender;
}

namespace ImplDF {
void InstallGraphCodeScan(GraphCodeScanMaker maker) { g_codeScan.store(maker); }
GraphCodeScanMaker InstalledGraphCodeScan() { return g_codeScan.load(); }
void InstallLiveQuerySender(LiveQuerySender* sender) { g_liveQueries.store(sender); }
LiveQuerySender* InstalledLiveQuerySender()
{
    if (LiveQuerySender* scoped = t_scopedQueries)
        return scoped;
    return g_liveQueries.load();
}
} // namespace ImplDF

// Starting with Reset means the root is there from the beginning, so index 0 can be used as a
// parent at once.
GlobalGraph::GlobalGraph() { Reset(); }

// The pipeline ticket is zeroed before the join, so a run that finishes during the join sees the
// mismatch and discards its install instead of storing it. The join itself lasts until the
// computation returns.
GlobalGraph::~GlobalGraph()
{
    // A run's install still queued finds its ticket ended and touches nothing.
    m_pipelines.ticket->store(0);
    if (m_pipelines.thread.joinable())
        m_pipelines.thread.join();
    {
        // The flag is set under the mutex the watch waits with. Set without it, the flag could
        // change between the watch's test and its sleep, and the notification would be lost until
        // the time-out.
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_stopping = true;
    }
    m_watchCond.notify_all();
    if (m_watch.joinable())
        m_watch.join();
}

// Linear search giving the first match, or -1. The type is part of the key because operation nodes
// share names such as ">Op".
int32_t GlobalGraph::IndexFromNameType(const std::string& name, int32_t type) const
{
    for (size_t i = 0; i < Nodes.size(); ++i)
        if (Nodes[i].Type == type && Nodes[i].Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t GlobalGraph::IndexFromDFName(const std::string& name) const
{
    for (size_t i = 0; i < Nodes.size(); ++i)
        if (Nodes[i].IsDataframe() && Nodes[i].Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Appends, so the new node has index NodeCount() - 1; ConstructGraph relies on that to fill in the
// arguments afterwards. Growing the vector invalidates pointers and references to nodes, including
// one obtained from EditNode.
void GlobalGraph::AddNode(const std::string& name, int32_t parent, int32_t type, const std::string& op)
{
    Changed = true;
    Nodes.emplace_back(name, parent, type, op);
    UpdateChildren();
}

void GlobalGraph::AddNode(const std::string& name, const std::string& parentName, int32_t parentType, int32_t type,
                          const std::string& op)
{
    const int32_t parent = IndexFromNameType(parentName, parentType);
    if (parent < 0) {
        Report::Error(PrintfText("AddNode: did not insert node, could not find parent: %s of type: %d", parentName.c_str(), parentType));
        return;
    }
    AddNode(name, parent, type, op);
}

// Rebuilds the child lists from the Parent fields alone, which are the authority. Children come
// out in ascending node order, and since steps run in that order, the order in which operations
// were appended is the order of execution among siblings. Call it after changing a Parent or
// erasing nodes, before the next walk down.
void GlobalGraph::UpdateChildren()
{
    for (GGNode& node : Nodes)
        node.Children.clear();
    for (size_t i = 0; i < Nodes.size(); ++i) {
        const int32_t parent = Nodes[i].Parent;
        // A parent out of range (only a caller's mistake can make one) is not
        // followed, so no walk ever indexes outside the vector.
        if (parent >= 0 && parent < static_cast<int32_t>(Nodes.size()))
            Nodes[parent].Children.push_back(static_cast<int32_t>(i));
    }
}

// Gives the descendants of index without index itself. The filter prunes as well as selects: a
// node of another type is left out together with what hangs below it. With sheet 1 having children
// 2 (operation) and 4 (cross-link sheet), and 2 having child 3 (operation), filter Operation gives
// {2, 3} and does not enter sheet 4's own steps; filter -1 gives 2, 3, 4 and what is below 4.
std::vector<int32_t> GlobalGraph::GetChildNodes(int32_t index, int32_t filter) const
{
    std::vector<int32_t> out;
    if (!InRange(index))
        return out;
    // Depth-first pre-order with an explicit stack; the visited guard keeps a
    // damaged tree from looping.
    std::vector<char> seen(Nodes.size(), 0);
    seen[index] = 1;
    // The children are pushed in reverse so that the first child is popped first; pushed forwards,
    // siblings would come out last to first and the steps would run in the wrong order.
    std::vector<int32_t> stack(Nodes[index].Children.rbegin(), Nodes[index].Children.rend());
    while (!stack.empty()) {
        const int32_t c = stack.back();
        stack.pop_back();
        if (!InRange(c) || seen[c])
            continue;
        seen[c] = 1;
        if (filter != -1 && Nodes[c].Type != filter)
            continue;
        out.push_back(c);
        stack.insert(stack.end(), Nodes[c].Children.rbegin(), Nodes[c].Children.rend());
    }
    return out;
}

std::vector<int32_t> GlobalGraph::OpChain(int32_t index) const { return GetChildNodes(index, GGNode::Operation); }

// Returns copies, so the result stays usable when the graph changes. An index that is not a sheet
// gives an empty list.
std::vector<GGNode> GlobalGraph::GetChildOpNodes(int32_t index) const
{
    std::vector<GGNode> out;
    if (!InRange(index) || !Nodes[index].IsDataframe())
        return out;
    for (int32_t i : OpChain(index))
        out.push_back(Nodes[i]);
    return out;
}

namespace {

// Removes the listed nodes and renumbers the rest; nodes whose parent went
// move under the root. Returns the shift table over the old indices.
std::vector<int32_t> GraphErase(std::vector<GGNode>& nodes, std::vector<int32_t> removed)
{
    // Sorted and free of duplicates, the list can be matched in one pass with a single cursor, and
    // each index is erased exactly once.
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    const int32_t count = static_cast<int32_t>(nodes.size());
    std::vector<int32_t> shift(count, 0);
    size_t below = 0;
    // A surviving node moves down by the number of removed nodes before it, and a removed one gets
    // minus its own index, which turns a reference to it into 0, the root. Removing 2 and 3 of
    // five nodes gives the shifts 0, 0, -2, -3, -2: parent 4 becomes 2, and parent 3 becomes 0.
    for (int32_t j = 0; j < count; ++j) {
        const bool gone = below < removed.size() && removed[below] == j;
        shift[j] = gone ? -j : -static_cast<int32_t>(below);
        if (gone)
            ++below;
    }
    // Erasing from the back keeps the smaller indices in the list valid while the vector shrinks.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        nodes.erase(nodes.begin() + *it);
    // Parents still hold old indices here, which is why they are compared with the old count. The
    // root's -1 is left alone, and a parent beyond the old range falls back to the root.
    for (GGNode& node : nodes)
        if (node.Parent >= 0)
            node.Parent = node.Parent < count ? node.Parent + shift[node.Parent] : 0;
    return shift;
}

} // namespace

// Removes a node with its operation chain. Sheets that hung below it survive and move under the
// root. Index 0 and negative indices do nothing, so RemoveSheet can pass on the -1 of an unknown
// name.
void GlobalGraph::RemoveNode(int32_t index)
{
    if (index <= 0 || index >= static_cast<int32_t>(Nodes.size()))
        return;
    Changed = true;
    std::vector<int32_t> removed = OpChain(index);
    removed.push_back(index);
    GraphErase(Nodes, removed);
    UpdateChildren();
}

void GlobalGraph::RemoveSheet(const std::string& name) { RemoveNode(IndexFromDFName(name)); }

// Removes the descendants that pass the filter, keeps the node itself and returns where it now is,
// since removed nodes may have stood before it. For index 4 with 3 and 5 removed, the shift is -1
// and the result 3. Callers must go on with the returned index.
int32_t GlobalGraph::DeleteChildren(int32_t index, int32_t filter)
{
    if (index <= 0 || index >= static_cast<int32_t>(Nodes.size()))
        return index;
    Changed = true;
    const std::vector<int32_t> removed = GetChildNodes(index, filter);
    if (removed.empty())
        return index;
    const std::vector<int32_t> shift = GraphErase(Nodes, removed);
    UpdateChildren();
    return index + shift[index];
}

// The graph counts as changed from the moment the pointer is handed out, because writes through it
// cannot be seen here. The pointer holds until nodes are next added or removed.
GGNode* GlobalGraph::EditNode(int32_t index)
{
    if (!InRange(index))
        return nullptr;
    Changed = true;
    return &Nodes[index];
}

void GlobalGraph::GraphUpdated()
{
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PPG", "GlobalGraphUpdate", {}});
}

// Renames the node and the references to it in the operations below, which include the steps of
// sheets cross-linked from it. An argument changes when its type entry is 10 and it equals the
// whole quoted name: renaming Sales alters "Sales" but not "Sales 2". Arguments without a matching
// type entry are skipped.
void GlobalGraph::RenameSheet(const std::string& oldName, const std::string& newName)
{
    const int32_t b = IndexFromDFName(oldName);
    if (b <= 0 || b >= static_cast<int32_t>(Nodes.size()))
        return;
    Nodes[b].Name = newName;
    const std::string quotedOld = "\"" + oldName + "\"", quotedNew = "\"" + newName + "\"";
    for (int32_t i : GetChildNodes(b, -1)) {
        GGNode& node = Nodes[i];
        if (node.Type != GGNode::Operation)
            continue;
        for (size_t a = 0; a < node.Args.size() && a < node.Types.size(); ++a)
            if (node.Types[a] == 10 && node.Args[a] == quotedOld)
                node.Args[a] = quotedNew;
    }
    Changed = true;
}

// Leaves exactly one node, the root, at index 0 with parent -1. The Changed flag is not touched,
// so a caller that means the empty graph to be saved has to set it.
void GlobalGraph::Reset()
{
    Nodes.clear();
    Nodes.emplace_back("Root", -1, GGNode::Root, "");
}

ByteStream GlobalGraph::ToByteStream() const
{
    std::vector<ByteStream> streams;
    for (const GGNode& node : Nodes)
        streams.push_back(std::move(*node.ToByteStream(false)));
    ByteStream out;
    out.AddStreamVector("Nodes", streams);
    return out;
}

// Replaces the nodes with those of the stream and does nothing further. LoadGraph follows it with
// ValidShape and then UpdateChildren before the nodes are used.
void GlobalGraph::FromByteStream(ByteStream& stream)
{
    std::vector<ByteStream> streams;
    stream.GetStreamVector("Nodes", streams);
    Nodes.resize(streams.size());
    for (size_t i = 0; i < streams.size(); ++i)
        Nodes[i].FromByteStream(streams[i]);
}

std::string GlobalGraph::FileBytes(const std::vector<GGNode>& nodes)
{
    std::vector<ByteStream> streams;
    for (const GGNode& node : nodes)
        streams.push_back(std::move(*node.ToByteStream(true)));
    ByteStream out;
    out.AddStreamVector("Nodes", streams);
    std::string bytes(out.GetStreamSize(), '\0');
    out.GetStream(bytes.data());
    return bytes;
}

// With nothing unsaved this returns true without touching the file. A failed write is reported and
// returns false, and Saved puts the graph back among the unsaved.
bool GlobalGraph::SaveGraph(const std::filesystem::path& path)
{
    const std::optional<std::string> bytes = TakeUnsavedBytes();
    if (!bytes)
        return true;
    std::string error;
    const bool written = FSWriteFileAtomically(path, *bytes, error);
    // The file keeps what it held; the graph stays unsaved so the next
    // project save writes it.
    if (!written)
        Report::Error(PrintfText("Failed to save the data graph: %s", error.c_str()));
    Saved(written);
    return written;
}

// Clears Changed before the bytes are written, so an edit made during the write sets it again and
// is not lost. Whoever takes the bytes must report the outcome through Saved; otherwise a failed
// write would leave the graph looking saved.
std::optional<std::string> GlobalGraph::TakeUnsavedBytes()
{
    if (!Changed)
        return std::nullopt;
    Changed = false;
    return FileBytes(Nodes);
}

void GlobalGraph::Saved(bool written)
{
    if (!written)
        Changed = true;
    else if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PPG", "GlobalGraphUpdate", {}});
}

bool GlobalGraph::ValidShape(const std::vector<GGNode>& nodes, std::string& error)
{
    const int32_t count = static_cast<int32_t>(nodes.size());
    // Index 0 has to be the root with parent -1, because the walks up the tree stop at 0 and
    // RemoveNode refuses it.
    if (count == 0 || nodes[0].Type != GGNode::Root || nodes[0].Parent != -1) {
        error = "the root node is missing";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const GGNode& node = nodes[i];
        if (i > 0 && (node.Parent < 0 || node.Parent >= count)) {
            error = "node " + std::to_string(i) + " has a parent out of range";
            return false;
        }
        for (int32_t c : node.Children)
            if (c < 0 || c >= count) {
                error = "node " + std::to_string(i) + " has a child out of range";
                return false;
            }
        // Every walk up the parents must reach the root.
        int32_t at = i, steps = 0;
        while (at > 0 && steps <= count) {
            at = nodes[at].Parent;
            ++steps;
        }
        if (steps > count) {
            error = "node " + std::to_string(i) + " lies on a cycle";
            return false;
        }
    }
    return true;
}

// Checks the graph against the project's sheets: each live or cross-linked sheet needs a node, and
// a live one also needs a CONNECT step in its chain, without which no server could be named for
// its query. Other kinds of sheet are passed over.
bool GlobalGraph::ValidateGraph() const
{
    for (const Blocks::DataSConfig* sheet : Blocks::Engine().DataSheets()) {
        if (!sheet || !(GraphSheetIsLive(sheet->SourcePath) || GraphSheetIsCrossLink(sheet->SourcePath)))
            continue;
        const int32_t index = IndexFromDFName(sheet->Name);
        if (index < 0)
            return false;
        if (GraphSheetIsCrossLink(sheet->SourcePath))
            continue;
        const std::vector<int32_t> chain = OpChain(index);
        if (std::none_of(chain.begin(), chain.end(), [this](int32_t i) { return Nodes[i].Op == "CONNECT"; }))
            return false;
    }
    return true;
}

// True means the file's graph is in use; false means it was missing or refused and the graph was
// built from the sheets instead, so false still leaves a graph to work with.
bool GlobalGraph::LoadGraph(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        BuildGraph();
        return false;
    }
    // The size is checked before anything is read: the file comes with the
    // project folder, from wherever that came.
    std::string bytes, error;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (!ec && size <= kMaxGraphBytes) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ByteStream stream(true);
    std::vector<GGNode> previous = Nodes;
    bool usable = !bytes.empty() && stream.LoadStream(bytes.data(), bytes.size()) && stream.HasRecord("Nodes");
    if (!ec && size > kMaxGraphBytes) {
        error = "it is larger than the " + std::to_string(kMaxGraphBytes >> 20) + " MiB a data graph may take";
    } else if (usable) {
        FromByteStream(stream);
        usable = ValidShape(Nodes, error);
    } else {
        error = "it cannot be read";
    }
    if (usable) {
        // The child lists must stand before ValidateGraph runs, since it looks for CONNECT by
        // walking down through them.
        UpdateChildren();
        if (ValidateGraph()) {
            // The nodes now equal the file's, so the next save has nothing to write.
            Changed = false;
            if (TPOOL)
                TPOOL->AddMsg(AppCore::AppMessage{"PPG", "GlobalGraphUpdate", {}});
            return true;
        }
        error = "it does not match the project's sheets";
    }
    Report::Warning(PrintfText("The data graph file %s was refused (%s); the graph is rebuilt from the sheets.", path.string().c_str(), error.c_str()));
    Nodes = std::move(previous);
    BuildGraph();
    return false;
}

// Works in two passes: first a node under the root for each live or cross-linked sheet with its
// code scanned, then the cross-linked sheets are moved below their sources. The second pass is
// needed because the sheets come in the project's order, where a source may follow the sheet that
// reads it.
void GlobalGraph::BuildGraph()
{
    Reset();
    Blocks::EngineHost& host = Blocks::Engine();
    // One scan for the whole rebuild: each sheet's code gives its operation
    // chain (and a cross-link sheet its parent) as the code editor's scan
    // would.
    const ImplDF::GraphCodeScanMaker maker = ImplDF::InstalledGraphCodeScan();
    std::unique_ptr<ImplDF::GraphCodeScan> scan = maker ? maker(*this) : nullptr;
    bool unscanned = false;
    for (const Blocks::DataSConfig* sheet : host.DataSheets()) {
        if (!sheet)
            continue;
        const bool live = GraphSheetIsLive(sheet->SourcePath);
        if (!live && !GraphSheetIsCrossLink(sheet->SourcePath))
            continue;
        AddNode(sheet->Name, 0, live ? GGNode::Live : GGNode::CrossLink, "");
        if (scan)
            scan->ScanSheet(sheet->Name, live, GraphReadCode(host.DataFolder() / (sheet->Name + ".formula")));
        else
            unscanned = true;
    }
    if (unscanned)
        Report::Error("The data graph was rebuilt without the sheets' code: this process has no scan of the "
                      "recipe code, so the live and cross-link sheets have no steps.");
    // A cross-link sheet scanned before its source found no node for it.
    for (size_t i = 0; i < Nodes.size(); ++i) {
        if (Nodes[i].Type != GGNode::CrossLink)
            continue;
        for (int32_t op : OpChain(static_cast<int32_t>(i))) {
            if (Nodes[op].Op != "CROSSLINK" || Nodes[op].Args.empty())
                continue;
            const std::string source = GraphStripQuotes(Nodes[op].Args[0]);
            const int32_t parent = source.empty() ? -1 : IndexFromDFName(source);
            // A source below this sheet (or the sheet itself) would close a
            // cycle: the sheet stays where it is.
            bool cycle = false;
            // Climbs from the source towards the root and looks for the sheet itself. If A reads B
            // and B reads A, A is moved under B first; for B the climb from A then meets B, so B
            // stays under the root. Moving it would cut both off from the root.
            for (int32_t at = parent; at > 0 && !cycle; at = Nodes[at].Parent)
                cycle = at == static_cast<int32_t>(i);
            if (parent >= 0 && !cycle) {
                Nodes[i].Parent = parent;
                UpdateChildren();
            } else if (cycle) {
                Report::Error(PrintfText("Data graph: %s cannot cross-link from %s: the sheets would feed each other.", Nodes[i].Name.c_str(), source.c_str()));
            }
            // The first CROSSLINK step with arguments decides the parent; later ones are not
            // looked at.
            break;
        }
    }
    UpdateChildren();
}

// Fills target with what is needed to evaluate the given sheets: the sheets, the sources above
// them up to the live sheet, their operation chains, and the sheets that ADDCOLUMN formulas refer
// to. Unknown names are skipped. Target must be another graph than this one, because it is reset
// first and references into this graph's nodes are held while target grows.
void GlobalGraph::ConstructGraph(std::vector<std::string> sheets, GlobalGraph& target)
{
    if (!ValidateGraph())
        BuildGraph();
    target.Reset();
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    FormulaParser parser;
    // Copies node c (an operation) and its chain under target node parent,
    // queueing the sheets an ADDCOLUMN formula reads.
    std::vector<std::pair<int32_t, int32_t>> pending; // (this graph's node, target parent)
    // Walks with its own stack of source node and target parent. Each copied operation becomes the
    // parent of its copied children, so the chain keeps its shape, and a child that is not an
    // operation, such as a cross-linked sheet, ends that branch.
    auto copyChain = [&](int32_t first, int32_t parent) {
        pending.assign(1, {first, parent});
        while (!pending.empty()) {
            const auto [c, p] = pending.back();
            pending.pop_back();
            if (!InRange(c) || Nodes[c].Type != GGNode::Operation)
                continue;
            const GGNode& op = Nodes[c];
            target.AddNode(">Op", p, GGNode::Operation, op.Op);
            const int32_t added = target.NodeCount() - 1;
            target.Nodes[added].Args = op.Args;
            target.Nodes[added].Types = op.Types;
            if (op.Op == "ADDCOLUMN" && op.Args.size() >= 2) {
                // A referenced sheet is appended to the same list the outer loop is going through,
                // so its own sources and formulas are followed in turn. The search in the list
                // keeps two sheets that refer to each other from being queued without end.
                for (const Blocks::Coordinate& reference : parser.Parse(op.Args[1]).ranges)
                    if (!reference.sheet.empty() && IndexFromDFName(reference.sheet) >= 0 &&
                        std::find(sheets.begin(), sheets.end(), reference.sheet) == sheets.end())
                        sheets.push_back(reference.sheet);
            }
            for (auto it = op.Children.rbegin(); it != op.Children.rend(); ++it)
                pending.emplace_back(*it, added);
        }
    };
    // Counts by index and reads the size anew each time because copyChain may append to the list.
    // The name is copied for the same reason: an append can move the strings.
    for (size_t k = 0; k < sheets.size(); ++k) {
        const std::string name = sheets[k];
        if (target.IndexFromDFName(name) >= 0)
            continue;
        const int32_t start = IndexFromDFName(name);
        if (start < 0)
            continue;
        std::vector<int32_t> chain;
        // Collects the sheet and its sources upwards, ending with the live sheet; the continue
        // goes on to the parent. The count limit ends the climb even if the parents form a loop.
        for (int32_t at = start; InRange(at) && chain.size() <= Nodes.size(); at = Nodes[at].Parent) {
            if (Nodes[at].Type == GGNode::CrossLink) {
                chain.push_back(at);
                continue;
            }
            if (Nodes[at].Type == GGNode::Live)
                chain.push_back(at);
            break;
        }
        int32_t previous = -1;
        // Goes through the chain from the source down, so a parent is in target before its child.
        // For C from B from live A the list is C, B, A; A is added under the root, B under A and C
        // under B. A sheet already copied for an earlier name is reused as the parent and not
        // copied twice.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const GGNode& node = Nodes[*it];
            if (const int32_t known = target.IndexFromDFName(node.Name); known >= 0) {
                previous = known;
                continue;
            }
            // A cross-link sheet fed by no live sheet (its CROSSLINK call is
            // missing or faulty) hangs below the root, as in this graph.
            const bool live = node.Type == GGNode::Live;
            target.AddNode(node.Name, live || previous < 0 ? 0 : previous, node.Type, "");
            const int32_t added = target.NodeCount() - 1;
            for (int32_t child : std::vector<int32_t>(node.Children))
                copyChain(child, added);
            previous = added;
        }
    }
    // Column maps come last, when the operation chains they are computed from are complete.
    for (int32_t i = 0; i < target.NodeCount(); ++i)
        target.UpdateCMap(i);
}

// Lays the nodes out as a text table. Without fit the columns have preset widths and longer text
// is cut. With fit a column takes its longest entry or title plus one space, and cap holds that to
// the preset: an Op column whose longest entry is ADDCOLUMN becomes 10 wide, below its preset of
// 20.
std::string GlobalGraph::ToString(bool fit, bool cap) const
{
    static const char* titles[10] = {"", "Name", "Parent", "Children", "Type", "Op", "Args", "Types", "CMap",
                                     "EvalDirty"};
    static const size_t presets[10] = {5, 30, 10, 25, 10, 20, 40, 40, 30, 10};
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < Nodes.size(); ++i) {
        const GGNode& n = Nodes[i];
        rows.push_back({"[" + std::to_string(i) + "]", n.Name, std::to_string(n.Parent), GraphJoin(n.Children),
                        std::to_string(n.Type), n.Op, GraphJoin(n.Args), GraphJoin(n.Types), GraphJoin(n.CMap),
                        n.EvalDirty ? "Y" : ""});
    }
    size_t widths[10];
    for (int c = 0; c < 10; ++c) {
        widths[c] = presets[c];
        if (!fit)
            continue;
        size_t longest = std::string(titles[c]).size();
        for (const auto& row : rows)
            longest = std::max(longest, row[c].size());
        widths[c] = cap ? std::min(longest + 1, presets[c]) : longest + 1;
    }
    auto cell = [&](const std::string& text, int c) {
        std::string out = text.substr(0, widths[c]);
        out.resize(widths[c], ' ');
        return out;
    };
    std::string out;
    for (int c = 0; c < 10; ++c)
        out += cell(titles[c], c);
    out += "\n";
    for (const auto& row : rows) {
        for (int c = 0; c < 10; ++c)
            out += cell(row[c], c);
        out += "\n";
    }
    return out;
}

void GlobalGraph::Log() const
{
    if (DebugTracesOn())
        DebugTraceLines("------------------------------- Log Global Graph -------------------------------\n" +
                        ToString(false, false) + "\n");
}

// ---- Evaluation ----

void GlobalGraph::EvalNode(int32_t index)
{
    if (!InRange(index))
        return;
    // Off the thread only where a main queue takes the results back.
    if (Nodes[index].Type == GGNode::CrossLink && RunsOffThread && TPOOL) {
        // A sheet asked for during a run follows it, never beside it.
        Evaluating.exchange(true);
        QueueCrossLinks({index}, false);
        if (!m_pipelines.running)
            StartNextPipeline();
    } else if (Nodes[index].Type == GGNode::CrossLink) {
        Evaluating.exchange(true);
        ProcessCrossLinkNode(index);
        Evaluating.exchange(false);
        Changed = true;
        ImplDF::PostMain([] { Blocks::Engine().SaveProjectSoon(); });
        RunWhenIdle();
    } else if (Nodes[index].Type == GGNode::Live) {
        Evaluating.exchange(true);
        ProcessLiveNode(index);
    }
}

void GlobalGraph::EvalNodeByName(const std::string& name)
{
    const int32_t index = IndexFromDFName(name);
    if (index >= 0)
        EvalNode(index);
}

// Dirt spreads downwards: marking a sheet marks the sheets below it at any depth. Clearing holds
// only if nothing above is dirty, because a sheet computed from an outdated source is itself
// outdated. The step limit ends the climb on a damaged tree.
void GlobalGraph::SetEvalDirty(int32_t index, bool dirty)
{
    if (!InRange(index))
        return;
    Nodes[index].EvalDirty = dirty;
    if (dirty) {
        for (int32_t i : GetChildNodes(index, -1))
            if (Nodes[i].IsDataframe())
                Nodes[i].EvalDirty = true;
        return;
    }
    int32_t steps = 0;
    for (int32_t at = Nodes[index].Parent; InRange(at) && steps <= static_cast<int32_t>(Nodes.size());
         at = Nodes[at].Parent, ++steps)
        if (Nodes[at].EvalDirty) {
            Nodes[index].EvalDirty = true;
            break;
        }
}

void GlobalGraph::SetEvalDirtyByName(const std::string& name, bool dirty)
{
    const int32_t index = IndexFromDFName(name);
    if (index >= 0)
        SetEvalDirty(index, dirty);
}

void GlobalGraph::LiveRequestParts(int32_t index, std::string& alias, std::string& dbName,
                                   std::vector<std::string>& parts) const
{
    // The SQL arguments of the whole chain are gathered in step order, while for the connection
    // the last CONNECT wins. Outputs without a matching step keep what the caller put in them, so
    // callers pass empty ones.
    for (int32_t i : OpChain(index)) {
        const GGNode& op = Nodes[i];
        if (op.Op == "CONNECT") {
            if (!op.Args.empty())
                alias = op.Args[0];
            if (op.Args.size() > 1)
                dbName = op.Args[1];
        } else if (op.Op == "SQL") {
            parts.insert(parts.end(), op.Args.begin(), op.Args.end());
        }
    }
}

void GlobalGraph::ProcessLiveNode(int32_t index)
{
    if (!InRange(index) || Nodes[index].Type != GGNode::Live)
        return;
    GGNode& node = Nodes[index];
    // EvalRes is -1 while an evaluation is under way, 0 after a successful query and 2 after a
    // failed one.
    node.EvalRes = -1;
    node.EvalMsg = "";
    std::string alias, dbName;
    std::vector<std::string> parts;
    LiveRequestParts(index, alias, dbName, parts);

    // Taking a new ticket makes it the current one, so replies and time-outs that belong to an
    // earlier request no longer match and are ignored.
    const uint64_t ticket = ++m_ticket;
    m_liveTicket = ticket;
    const std::string name = node.Name;
    // Code without a query (emptied, or only a CONNECT) has nothing to ask:
    // the server is not sent an empty statement.
    const bool anyStatement = std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
        // A part counts as a statement when it has a character other than white space and
        // semicolons; the parts " " and ";" together are still nothing to ask.
        return part.find_first_not_of(" \t\r\n;") != std::string::npos;
    });
    if (!anyStatement) {
        // Cleared so that the message shown does not carry the text of the previous query.
        m_liveQuery.clear();
        FinishLiveError(name, kNothingToQuery);
        return;
    }
    // The user's SQL goes to the server as written; the sheet shows what was sent.
    m_liveQuery = GraphQueryText(alias, dbName, parts);
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"TUI", "DF_UpdateOutput", {name, m_liveQuery}});
    ImplDF::LiveQuerySender* server = ImplDF::InstalledLiveQuerySender();
    if (!server || !server->Connected()) {
        FinishLiveError(name, "Query failed: no server connection");
        return;
    }
    std::shared_ptr<void> context = std::make_shared<GraphLiveContext>(GraphLiveContext{name, index, ticket});
    ImplDF::LiveQuery query;
    query.Alias = alias;
    query.Database = dbName;
    query.Parts = std::move(parts);
    // The user's "Limit Server Preview Records" setting, read at each query
    // so an edit on the settings page holds from the next one.
    query.Limit = Blocks::Engine().ServerRowLimit();
    // The watch runs before the request leaves, so a server that never answers cannot leave the
    // evaluation open. If the send fails, FinishLiveError stops the watch again.
    StartWatch(ticket, name);
    const bool sent = server->Send(
        query, [this, context](ByteStream& reply) { PostProcessLiveNode(reply, context); },
        [this, context](const std::string& error) { PostProcessLiveNodeError(error, context); });
    if (!sent) {
        // Neither handler will ever run: the evaluation ends here.
        FinishLiveError(name, "Query failed: the server connection is not open");
    }
}

void GlobalGraph::PostProcessLiveNode(ByteStream& reply, std::shared_ptr<void> context)
{
    auto ctx = std::static_pointer_cast<GraphLiveContext>(context);
    if (!ctx)
        return;
    // A reply that comes after its evaluation ended (timed out) writes nothing.
    if (ctx->ticket != m_liveTicket.load())
        return;
    // The table is written here, on the network thread, into the sheet's own
    // files (the previous table stays until the new one is complete); the
    // graph itself changes on the main thread.
    const bool ok = DF_GetTable(ctx->name, reply, false);
    ImplDF::PostMain([this, ctx, ok] {
        // Tested again because the time-out may have ended the evaluation while the table was
        // being written or this job was waiting in the queue.
        if (ctx->ticket != m_liveTicket)
            return; // ended already (timeout) or superseded
        StopWatch();
        int32_t index = ctx->index;
        if (!InRange(index) || Nodes[index].Type != GGNode::Live || Nodes[index].Name != ctx->name)
            index = IndexFromNameType(ctx->name, GGNode::Live);
        if (index < 0) {
            EndEvaluation();
            return;
        }
        Nodes[index].EvalRes = ok ? 0 : 2;
        Nodes[index].EvalMsg = ok ? "Query ran successfully" : "Query failed";
        if (TPOOL)
            TPOOL->AddMsg(
                AppCore::AppMessage{"TUI", "DF_UpdateOutput", {ctx->name, Nodes[index].EvalMsg + "\n" + m_liveQuery}});
        // Done before the children run: clearing a child looks at its ancestors, and a source
        // still dirty would mark the child dirty again.
        SetEvalDirty(index, false);
        const std::vector<int32_t> children = Nodes[index].Children;
        if (RunsOffThread && TPOOL) {
            // The sheets below go ahead of runs already queued, and endLive leaves the end of the
            // evaluation to StartNextPipeline, once the queue is empty. They run after a failed
            // reply as well, on the table the sheet kept.
            QueueCrossLinks(children, true);
            m_pipelines.endLive = true;
            if (!m_pipelines.running)
                StartNextPipeline();
            return;
        }
        for (int32_t c : children)
            ProcessCrossLinkNode(c);
        EndEvaluation();
    });
}

void GlobalGraph::PostProcessLiveNodeError(const std::string& error, std::shared_ptr<void> context)
{
    auto ctx = std::static_pointer_cast<GraphLiveContext>(context);
    if (!ctx)
        return;
    std::string message = "Query failed";
    if (!error.empty()) {
        // Text up to the first dash is dropped as a prefix: "42-no such table" shows "no such
        // table". A message without a dash is shown whole, and an empty one becomes "Query
        // failed".
        const size_t dash = error.find('-');
        message = dash == std::string::npos ? error : error.substr(dash + 1);
    }
    ImplDF::PostMain([this, ctx, message] {
        if (ctx->ticket != m_liveTicket)
            return;
        FinishLiveError(ctx->name, message);
    });
}

// The common end of a live query that gave no table: nothing to ask, no connection, a server error
// or a time-out. Unlike the end of a reply, it does not run the sheets below. If the sheet has
// gone meanwhile, the evaluation is still ended.
void GlobalGraph::FinishLiveError(const std::string& name, const std::string& message)
{
    StopWatch();
    // The sheet keeps the table it had: a failed query deletes nothing.
    const int32_t index = IndexFromNameType(name, GGNode::Live);
    if (index >= 0) {
        Nodes[index].EvalRes = 2;
        Nodes[index].EvalMsg = message;
        SetEvalDirty(index, false);
    }
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{
            "TUI", "DF_UpdateOutput", {name, m_liveQuery.empty() ? message : message + "\n" + m_liveQuery}});
    EndEvaluation();
}

void GlobalGraph::EndEvaluation()
{
    // With the live ticket at 0, a reply or time-out still on its way for this request fails its
    // check. Evaluating is cleared before the waiting jobs are posted, so that they find the graph
    // idle.
    m_liveTicket = 0;
    Evaluating.exchange(false);
    Changed = true;
    ImplDF::PostMain([] { Blocks::Engine().SaveProjectSoon(); });
    RunWhenIdle();
}

// Keeps the job until no evaluation is under way. On an idle graph it is posted straight away, so
// even then it goes through the main queue and is not called from here.
void GlobalGraph::WhenIdle(std::function<void()> then)
{
    if (!then)
        return;
    m_whenIdle.push_back(std::move(then));
    if (!Evaluating.load())
        RunWhenIdle();
}

void GlobalGraph::RunWhenIdle()
{
    // Posted, not called: an evaluation ends inside the handler of its
    // reply, and a waiting Run may start the next one.
    std::vector<std::function<void()>> waiting;
    // The list is swapped out first, so a job that calls WhenIdle again adds to a new list and not
    // to the one being gone through.
    waiting.swap(m_whenIdle);
    for (std::function<void()>& job : waiting)
        ImplDF::PostMain(std::move(job));
}

void GlobalGraph::StartWatch(uint64_t ticket, std::string name)
{
    {
        // Ends the watch of an earlier evaluation, never this one's.
        std::lock_guard<std::mutex> lock(m_watchMutex);
        // A watch ends once m_watchEnded reaches its ticket. For ticket 7 this stores 6: the watch
        // of 6 or earlier ends, while the new one waits because 6 is below 7. The old thread must
        // then be joined, since assigning to a joinable std::thread terminates the program.
        m_watchEnded = ticket - 1;
    }
    m_watchCond.notify_all();
    if (m_watch.joinable())
        m_watch.join();
    const std::chrono::milliseconds timeout = ReplyTimeout;
    // The watch posts to the pool of the evaluation that started it, which
    // need not be the process's.
    m_watch = std::thread([this, ticket, timeout, name = std::move(name), pool = TPOOL] {
        ScopedTPOOL scope(pool);
        std::unique_lock<std::mutex> lock(m_watchMutex);
        // The result is true when the watch was ended or the graph is being destroyed and false
        // when the time ran out. The predicate also covers a stop that came before the wait began
        // and spurious wake-ups.
        const bool ended = m_watchCond.wait_for(lock, timeout, [&] { return m_stopping || m_watchEnded >= ticket; });
        if (ended)
            return;
        ImplDF::PostMain([this, ticket, name] {
            if (ticket != m_liveTicket)
                return;
            FinishLiveError(name, "Query failed: the server did not answer in time");
        });
    });
}

void GlobalGraph::EndWatch()
{
    StopWatch();
    if (m_watch.joinable())
        m_watch.join();
}

// Ends the watch up to the newest ticket without waiting for its thread; the join is left to the
// next StartWatch, to EndWatch or to the destructor.
void GlobalGraph::StopWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_watchEnded = m_ticket;
    }
    m_watchCond.notify_all();
}

namespace {

// What a pipeline run off the main thread reads of the project: copies of
// the data sheets' records, their tables' paths and the settings as they
// were at its start, so the main thread may change its own meanwhile. A run
// names no tab other than its data sheets (the evaluator asks a tab's type
// only to find those), so the others have the folder host's answer, as in
// the data server's runs. The tile store is the project's own: it locks its
// sheets itself and lives as long as the registry. The requests to the
// shell go to the main thread. Never installed: the run's thread scopes it.
class PipelineRunHost final : public Blocks::FolderHost {
public:
    explicit PipelineRunHost(Blocks::EngineHost& base) : Blocks::FolderHost(base.DataFolder())
    {
        for (const Blocks::DataSConfig* sheet : base.DataSheets())
            if (sheet) {
                // The record is copied whole, so later changes to the project's sheet do not reach
                // the run. The full path is worked out here too, because asking the base host
                // later would read the main thread's state from the run's thread.
                Add(sheet->Name, sheet->SourcePath) = *sheet;
                if (!sheet->Path.empty())
                    m_fullPaths.emplace(sheet->Path, base.FullPath(sheet->Path));
            }
        m_work = base.WorkFolder();
        m_charts = base.ChartFolder();
        m_temp = base.ProjectTempFolder();
        m_resources = base.ResourceFolder();
        m_tiles = base.Tiles();
        m_mapped = base.MappedFiles();
        m_rowLimit = base.ServerRowLimit();
        m_threads = base.Threads();
        m_threshold = base.RowThreshold();
        m_tileSize = base.TileSize();
        m_locale = base.Locale();
    }

    std::filesystem::path WorkFolder() override { return m_work; }
    std::filesystem::path ChartFolder() override { return m_charts; }
    std::filesystem::path ProjectTempFolder() override { return m_temp; }
    // The paths of the sheets' own files; none for other paths.
    std::string FullPath(const std::string& relative) override
    {
        const auto found = m_fullPaths.find(relative);
        return found == m_fullPaths.end() ? std::string() : found->second;
    }
    Blocks::TileCache* Tiles() override { return m_tiles; }
    bool SaveProject() override
    {
        // True means that the request was passed on; the saving itself happens later on the main
        // thread.
        ImplDF::PostMain([] { Blocks::Engine().SaveProjectSoon(); });
        return true;
    }
    void ShowStatus(const std::string& text, int colour) override
    {
        ImplDF::PostMain([text, colour] { Blocks::Engine().ShowStatus(text, colour); });
    }
    void QueueForwardFrames(int count) override
    {
        ImplDF::PostMain([count] { Blocks::Engine().QueueForwardFrames(count); });
    }
    void RenameSourceSheet(const std::string& oldName, const std::string& newName) override
    {
        ImplDF::PostMain([oldName, newName] { Blocks::Engine().RenameSourceSheet(oldName, newName); });
    }
    bool MappedFiles() override { return m_mapped; }
    int64_t ServerRowLimit() override { return m_rowLimit; }
    int Threads() override { return m_threads; }
    int64_t RowThreshold() override { return m_threshold; }
    std::vector<int> TileSize() override { return m_tileSize; }
    std::string Locale() override { return m_locale; }
    std::filesystem::path ResourceFolder() override { return m_resources; }

private:
    std::filesystem::path m_work, m_charts, m_temp, m_resources;
    std::unordered_map<std::string, std::string> m_fullPaths;
    Blocks::TileCache* m_tiles = nullptr;
    bool m_mapped = true;
    int64_t m_rowLimit = -1;
    int m_threads = 1;
    int64_t m_threshold = 0;
    std::vector<int> m_tileSize;
    std::string m_locale;
};

} // namespace

// Stores names, not indices, because the nodes may be renumbered before a run's turn. Nodes that
// are not cross-linked sheets, such as a sheet's own steps, are dropped. Put in front, a group
// keeps its order: A and B before a waiting X gives A, B, X.
void GlobalGraph::QueueCrossLinks(const std::vector<int32_t>& indexes, bool front)
{
    std::vector<std::string> names;
    for (int32_t i : indexes)
        if (InRange(i) && Nodes[i].Type == GGNode::CrossLink)
            names.push_back(Nodes[i].Name);
    auto& queue = m_pipelines.queue;
    queue.insert(front ? queue.begin() : queue.end(), names.begin(), names.end());
}

// Starts at most one run and returns; PipelineDone calls it again for the next. It belongs on the
// main thread, as it reads the nodes, takes the widget values and copies the project's settings
// there.
void GlobalGraph::StartNextPipeline()
{
    // A dropped run's thread may still be computing: the next run starts
    // once it ends, never beside it (the two would write the same sheets'
    // working files), and the frames go on meanwhile.
    if (!m_pipelines.queue.empty()) {
        // The test and the request to be started later share one lock with the ending thread.
        // Either busy is already false here, or that thread will find startWhenFree set, so the
        // start cannot fall between the two. This also covers a thread that has posted its result
        // but not quite ended.
        std::lock_guard<std::mutex> hold(m_pipelines.finished->lock);
        if (m_pipelines.finished->busy) {
            m_pipelines.finished->startWhenFree = true;
            m_pipelines.deferred = true;
            // Set although no thread was started, so that further requests just join the queue.
            // The sheet stays at its front until the real start.
            m_pipelines.running = true;
            m_pipelines.sheet = m_pipelines.queue.front();
            return;
        }
    }
    while (!m_pipelines.queue.empty()) {
        const std::string name = m_pipelines.queue.front();
        m_pipelines.queue.erase(m_pipelines.queue.begin());
        // By name: the nodes may have been rebuilt since the run was asked.
        const int32_t index = IndexFromNameType(name, GGNode::CrossLink);
        if (index < 0)
            continue;
        std::vector<std::string> steps;
        std::vector<std::vector<std::string>> argLists;
        BeginCrossLinkRun(index, steps, argLists);
        // The first run of a series begins from an empty snapshot; later ones hand in the snapshot
        // of the run before. Values are read here because the widgets belong to the main thread,
        // while the run reads the copy.
        if (!m_pipelines.running || !m_pipelines.widgets)
            m_pipelines.widgets = std::make_shared<const ImplDF::WidgetSnapshot>();
        auto widgets = std::make_shared<const ImplDF::WidgetSnapshot>(ImplDF::TakeWidgetSnapshot(
            argLists,
            [this](const std::string& dashboard, const std::string& widget, ImplDF::WidgetAnswer& out) {
                return ReadWidget && ReadWidget(dashboard, widget, out.whole, out.real, out.text, out.kind);
            },
            *m_pipelines.widgets));
        m_pipelines.widgets = widgets;
        // What the panes show stays until the install; the status line says
        // that a newer result is on its way.
        if (ShowRunning)
            ShowRunning(name);
        else
            Blocks::Engine().ShowStatus("Running " + name + "...", 0x7FCDBB);
        auto host = std::make_shared<PipelineRunHost>(Blocks::Engine());
        // fetch_add returns the old value, so the 1 makes this the number now stored: from 4 the
        // stored ticket and this one are both 5. The run is current as long as the two stay equal.
        const uint64_t ticket = m_pipelines.ticket->fetch_add(1) + 1;
        m_pipelines.running = true;
        m_pipelines.sheet = name;
        // The thread before has posted its install and is ending.
        if (m_pipelines.thread.joinable())
            m_pipelines.thread.join();
        std::shared_ptr<std::atomic<uint64_t>> current = m_pipelines.ticket;
        std::shared_ptr<PipelineRuns::Finished> finished = m_pipelines.finished;
        {
            // Marked busy before the thread exists, so a drop followed at once by a new start
            // already sees the run as occupied.
            std::lock_guard<std::mutex> hold(finished->lock);
            finished->busy = true;
        }
        m_pipelines.thread = std::thread([this, ticket, current, finished, name, steps = std::move(steps),
                                          argLists = std::move(argLists), widgets, host, pool = TPOOL,
                                          wake = WakeMain] {
            // The order of the locals matters when the thread function ends. The install, declared
            // last, is destroyed first and releases what it holds; then ending clears busy and
            // posts the deferred start; the pool scope goes last, so that post still uses this
            // run's pool.
            ScopedTPOOL poolScope(pool);
            // Whatever way the thread ends, a run put off for it starts then.
            struct Free {
                GlobalGraph* graph;
                std::shared_ptr<std::atomic<uint64_t>> current;
                std::shared_ptr<PipelineRuns::Finished> finished;
                std::function<void()> wake;
                ~Free()
                {
                    bool start = false;
                    {
                        std::lock_guard<std::mutex> hold(finished->lock);
                        finished->busy = false;
                        start = std::exchange(finished->startWhenFree, false);
                    }
                    if (start)
                        ImplDF::PostMain([graph = graph, current = current] {
                            // The graph ended (ticket 0) or a drop forgot the run.
                            if (current->load() != 0 && std::exchange(graph->m_pipelines.deferred, false))
                                graph->StartNextPipeline();
                        });
                    if (wake)
                        wake();
                }
            } ending{this, current, finished, wake};
            std::function<void()> install;
            try {
                Blocks::ScopedEngineHost hostScope(host.get());
                ImplDF::ScopedWidgetSnapshot widgetScope(widgets);
                // The computation runs here, under the copied host and widget values. What it
                // returns is kept as the install and called later on the main thread. An exception
                // is turned into an install that reports status 2 with its text, so the queue goes
                // on.
                install = DF_PreparePipeline(
                    name, steps, argLists,
                    [this, ticket, name](int status, std::string log) { PipelineDone(ticket, name, status, log); }, 0);
            } catch (const std::exception& failure) {
                const std::string message = std::string("[ ERROR ] ") + failure.what() + "\n";
                install = [this, ticket, name, message] { PipelineDone(ticket, name, 2, message); };
            }
            // A run dropped already lets its working tables and its sheet's
            // claim go here; one dropped later, as the drop takes its install.
            {
                // Works together with DropPipelineRuns, which raises the ticket before it takes
                // this lock. Either the new ticket is seen here and the result is discarded, or
                // the result is stored and the drop finds it there.
                std::lock_guard<std::mutex> hold(finished->lock);
                if (current->load() != ticket)
                    return;
                finished->ticket = ticket;
                finished->install = std::move(install);
            }
            ImplDF::PostMain([ticket, current, finished] {
                std::function<void()> install;
                {
                    std::lock_guard<std::mutex> hold(finished->lock);
                    if (current->load() != ticket || finished->ticket != ticket)
                        return;
                    // Moved out under the lock and called after its release, because the install
                    // leads through PipelineDone to StartNextPipeline, which takes the same
                    // non-recursive mutex.
                    install = std::move(finished->install);
                    finished->install = nullptr;
                }
                if (install)
                    install();
            });
        });
        return;
    }
    // Reached when the queue holds nothing more to run. The widget snapshot goes, so the next
    // series reads fresh values.
    m_pipelines.running = false;
    m_pipelines.sheet.clear();
    m_pipelines.widgets.reset();
    if (ShowRunning)
        ShowRunning(std::string());
    // Runs asked for while a live query waits leave the evaluation to it.
    if (!std::exchange(m_pipelines.endLive, false) && m_liveTicket.load() != 0) {
        Changed = true;
        ImplDF::PostMain([] { Blocks::Engine().SaveProjectSoon(); });
        return;
    }
    EndEvaluation();
}

// Records the result of a run and puts the sheets below it at the head of the queue, so a branch
// is finished before the next sheet waiting. A ticket that is no longer current changes nothing,
// and a sheet removed meanwhile just lets the queue go on.
void GlobalGraph::PipelineDone(uint64_t ticket, const std::string& name, int32_t status, const std::string& log)
{
    if (m_pipelines.ticket->load() != ticket)
        return;
    const int32_t index = IndexFromNameType(name, GGNode::CrossLink);
    if (index >= 0) {
        Nodes[index].EvalRes = status;
        Nodes[index].EvalMsg = log;
        SetEvalDirty(index, false);
        QueueCrossLinks(Nodes[index].Children, true);
    }
    StartNextPipeline();
}

// Forgets the current run and the waiting ones without waiting for the thread, which may compute
// on; its result will not be installed. With no run under way it does nothing.
void GlobalGraph::DropPipelineRuns()
{
    if (!m_pipelines.running)
        return;
    m_pipelines.ticket->fetch_add(1);
    // A result waiting for the main thread gives its sheet back now: the
    // sheet may be asked for again before the main queue reaches the job.
    std::function<void()> dropped;
    {
        std::lock_guard<std::mutex> hold(m_pipelines.finished->lock);
        dropped = std::move(m_pipelines.finished->install);
        m_pipelines.finished->install = nullptr;
    }
    // The install is destroyed outside the lock, since releasing what it holds may take time and
    // the run's thread needs the same lock to end.
    dropped = nullptr;
    m_pipelines.deferred = false;
    m_pipelines.queue.clear();
    m_pipelines.endLive = false;
    m_pipelines.running = false;
    m_pipelines.sheet.clear();
    m_pipelines.widgets.reset();
    Evaluating.exchange(false);
    if (ShowRunning)
        ShowRunning(std::string());
}

// Unlike a mere drop, this returns once the thread has ended, so the caller may wait for the rest
// of a computation.
void GlobalGraph::EndPipelineRuns()
{
    DropPipelineRuns();
    if (m_pipelines.thread.joinable())
        m_pipelines.thread.join();
}

// Marks the sheet as being evaluated and collects its steps. The two lists stay parallel:
// argLists[i] holds the arguments of steps[i]. The index is not checked here, so callers pass one
// they have just found valid.
void GlobalGraph::BeginCrossLinkRun(int32_t index, std::vector<std::string>& steps,
                                    std::vector<std::vector<std::string>>& argLists)
{
    Nodes[index].EvalRes = -1;
    Nodes[index].EvalMsg = "";
    for (int32_t c : Nodes[index].Children)
        if (InRange(c) && Nodes[c].Type == GGNode::Operation)
            ProcessCrossLinkOpNode(c, steps, argLists);
}

// Evaluates the sheet without the queue. The callback stores the result and goes on to the sheets
// below, so one call covers the whole branch. Children that are operations return at the type
// test.
void GlobalGraph::ProcessCrossLinkNode(int32_t index)
{
    if (!InRange(index) || Nodes[index].Type != GGNode::CrossLink)
        return;
    std::vector<std::string> steps;
    std::vector<std::vector<std::string>> argLists;
    BeginCrossLinkRun(index, steps, argLists);
    DF_EvalGraph(Nodes[index].Name, steps, argLists,
                 [this, index](int status, std::string log) { PostProcessCrossLinkNode(index, status, log); });
}

// Adds the step first and then its chain in depth-first order, which is the order in which the
// pipeline gets them.
void GlobalGraph::ProcessCrossLinkOpNode(int32_t index, std::vector<std::string>& steps,
                                         std::vector<std::vector<std::string>>& argLists) const
{
    if (!InRange(index) || Nodes[index].Type != GGNode::Operation)
        return;
    steps.push_back(Nodes[index].Op);
    argLists.push_back(Nodes[index].Args);
    for (int32_t i : GetChildNodes(index, GGNode::Operation)) {
        steps.push_back(Nodes[i].Op);
        argLists.push_back(Nodes[i].Args);
    }
}

void GlobalGraph::PostProcessCrossLinkNode(int32_t index, int32_t status, const std::string& log)
{
    if (!InRange(index) || Nodes[index].Type != GGNode::CrossLink)
        return;
    Nodes[index].EvalRes = status;
    Nodes[index].EvalMsg = log;
    // Cleared before the children are processed, because each child looks up at this sheet when
    // its own mark is cleared. The child list is copied first, so the loop does not depend on the
    // node staying in place.
    SetEvalDirty(index, false);
    const std::vector<int32_t> children = Nodes[index].Children;
    for (int32_t c : children)
        ProcessCrossLinkNode(c);
}

// Fills the three outputs together or not at all: the parts are gathered in locals and handed over
// after the table name was found. A sheet lacking an alias, a database or SQL gives false.
bool GlobalGraph::GetDBInfo(int32_t index, std::string& alias, std::string& dbName, std::string& table) const
{
    if (!InRange(index) || Nodes[index].Type != GGNode::Live)
        return false;
    std::string foundAlias, foundName;
    std::vector<std::string> parts;
    LiveRequestParts(index, foundAlias, foundName, parts);
    if (foundAlias.empty() || foundName.empty() || parts.empty())
        return false;
    SQLDetails details(Nodes[index].Name, foundAlias, foundName);
    details.SetSQL(parts, -1);
    if (details.TableName.empty())
        return false;
    alias = foundAlias;
    dbName = foundName;
    table = details.TableName;
    return true;
}

std::chrono::milliseconds GlobalGraph::ReplyTimeoutSetting()
{
    const char* text = std::getenv("TARVO_SERVER_REPLY_TIMEOUT");
    int64_t seconds = 0;
    if (text) {
        const char* end = text + std::strlen(text);
        const auto [at, error] = std::from_chars(text, end, seconds);
        // The whole text must be a number from 1 to 86400. For "30s" the parse stops at the "s",
        // and the 30 it had already stored has to be reset to 0 so that the default of 60 applies.
        // An unset variable gives 60 without a warning.
        if (error != std::errc() || at != end || seconds < 1 || seconds > 86400) {
            Report::Warning(PrintfText("TARVO_SERVER_REPLY_TIMEOUT: \"%s\" is not a number of seconds from 1 to 86400; "
                        "60 is used", text));
            seconds = 0;
        }
    }
    return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

// Climbs through cross-linked sheets to the live one that feeds them. A live sheet is its own
// answer; an unknown name, or a chain that ends at the root, gives -1.
int32_t GlobalGraph::GetLiveParent(const std::string& name) const
{
    int32_t at = IndexFromDFName(name);
    for (size_t steps = 0; InRange(at) && steps <= Nodes.size(); ++steps) {
        if (Nodes[at].Type == GGNode::Live)
            return at;
        if (Nodes[at].Type != GGNode::CrossLink)
            return -1;
        at = Nodes[at].Parent;
    }
    return -1;
}

// Follows a column back to the sheet it came from, using each CMap as a table from a sheet's
// column to its parent's. If C maps column 0 to 2 and B maps 2 to 3 of live sheet A, column 0 of C
// gives A and 3. An unknown sheet gives -1 with the column unchanged; a negative column gives -1
// twice.
std::pair<int32_t, int64_t> GlobalGraph::GetRootParent(const std::string& name, int64_t column) const
{
    int32_t at = IndexFromDFName(name);
    if (at < 0)
        return {-1, column};
    if (column < 0)
        return {-1, -1};
    for (size_t steps = 0; InRange(at) && steps <= Nodes.size(); ++steps) {
        const GGNode& node = Nodes[at];
        if (node.Type == GGNode::Live)
            return {at, column};
        if (node.Type != GGNode::CrossLink)
            return {-1, -1};
        // A column beyond the map or mapped to a negative value has no origin further up, so the
        // search ends at this sheet: it is a column the sheet holds itself.
        if (column >= static_cast<int64_t>(node.CMap.size()) || node.CMap[column] < 0)
            return {at, column};
        column = node.CMap[column];
        at = node.Parent;
    }
    return {-1, -1};
}

// The steps are applied one after another to the same map, so each works on the columns as the
// previous one left them and the chain's order matters. Nodes other than cross-linked sheets have
// no map to update.
void GlobalGraph::UpdateCMap(int32_t index)
{
    if (!InRange(index) || Nodes[index].Type != GGNode::CrossLink)
        return;
    for (int32_t i : OpChain(index))
        DF_UpdateColMap(Nodes[i].Op, Nodes[i].Args, Nodes[index].CMap);
}
