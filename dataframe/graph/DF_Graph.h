// The data graph: how the project's live and cross-link data sheets feed one
// another, stored as "Project.graph" in the project's settings folder, and the
// evaluation of its nodes (a live sheet asks the data server for its table,
// a cross-link sheet re-runs its pipeline, and the cross-link sheets below
// either are re-run depth first).
//
// It lives beside the pipelines because evaluating a node runs them and
// writes the server's reply as the sheet's table.
//
// Threads: the node vector is changed on the main thread only. Reply and
// failure handlers of the server run on the network thread; they post their
// work to the main thread, and so does the reply timeout. With RunsOffThread
// the cross-link sheets' pipelines run on a thread of the graph's own, one at
// a time, from a copy of the sheets' records and of the widget values taken
// on the main thread as each starts; each result is installed on the main
// thread by a main-thread job, between two frames, and the next sheet below
// starts from it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dataframe/graph/DF_WidgetValues.h"
#include "server/GGNode.h"
#include "server/RecipeGraphLink.h"

class ByteStream;

namespace Blocks {
class ServerRecipeManager;
} // namespace Blocks

class GlobalGraph : public Blocks::RecipeGraphLink {
public:
    GlobalGraph();
    ~GlobalGraph() override;
    GlobalGraph(const GlobalGraph&) = delete;
    GlobalGraph& operator=(const GlobalGraph&) = delete;

    std::vector<GGNode> Nodes;
    std::atomic<bool> Evaluating{false};
    bool Changed = false;

    // How long a live evaluation waits for the server's reply before it ends
    // with an error, so the panes never stay locked.
    std::chrono::milliseconds ReplyTimeout{std::chrono::seconds(60)};
    // The window's setting: the pipelines run off the calling thread, so the
    // frames go on. Off, they run on the thread that calls EvalNode (a
    // process whose calling thread is its evaluation's own, the server's).
    bool RunsOffThread = false;
    // Called from the graph's thread when a result waits for the main thread.
    std::function<void()> WakeMain;
    // Read on the main thread as a pipeline starts: the value of each widget
    // its steps name (false for none); the run reads those values only.
    std::function<bool(const std::string& dashboard, const std::string& widget, long& whole, double& real,
                       std::string& text, int& kind)>
        ReadWidget;
    // Main thread: the sheet whose pipeline runs off the thread from now, as
    // each run starts, and an empty name once none runs (the runs ended or
    // were dropped). Unset, a starting run is shown on the status line as a
    // passing message.
    std::function<void(const std::string& sheet)> ShowRunning;
    // A pipeline runs off the thread or waits for its install.
    bool RunningPipelines() const { return m_pipelines.running; }
    // The sheet whose pipeline runs now, empty for none.
    const std::string& RunningSheet() const { return m_pipelines.sheet; }
    // Main thread: the pipelines under way are given up, their results never
    // installed (the project they belong to closes).
    void DropPipelineRuns();
    // Main thread, at a quit: the runs are given up as above, and this waits
    // for the one still computing to leave its thread, so that nothing it
    // reads goes before it does.
    void EndPipelineRuns();

    // Where the rebuild's scan looks recipe names up (null: the published registry).
    Blocks::ServerRecipeManager* Recipes = nullptr;

    // What a live sheet's run says when its code holds no query to send.
    static constexpr const char* kNothingToQuery = "Nothing to run: the code holds no query for the data server";

    // TARVO_SERVER_REPLY_TIMEOUT (seconds, 1 to 86400) when set and valid,
    // else 60 seconds.
    static std::chrono::milliseconds ReplyTimeoutSetting();

    int32_t IndexFromNameType(const std::string& name, int32_t type) const override;
    int32_t IndexFromDFName(const std::string& name) const override;
    void AddNode(const std::string& name, int32_t parent, int32_t type, const std::string& op) override;
    void AddNode(const std::string& name, const std::string& parentName, int32_t parentType, int32_t type,
                 const std::string& op);
    void UpdateChildren() override;
    std::vector<int32_t> GetChildNodes(int32_t index, int32_t filter) const;
    std::vector<GGNode> GetChildOpNodes(int32_t index) const override;
    void RemoveNode(int32_t index);
    void RemoveSheet(const std::string& name);
    int32_t DeleteChildren(int32_t index, int32_t filter) override;
    // Mutable access marks the graph changed, so the next save writes it.
    GGNode* EditNode(int32_t index) override;
    const GGNode* NodeAt(int32_t index) const override { return InRange(index) ? &Nodes[index] : nullptr; }
    int32_t NodeCount() const override { return static_cast<int32_t>(Nodes.size()); }
    void GraphUpdated() override;
    void RenameSheet(const std::string& oldName, const std::string& newName);
    void Reset();

    ByteStream ToByteStream() const;
    void FromByteStream(ByteStream& stream);
    // Writes the file through a temporary one when Changed; a failed write
    // keeps Changed so the next save tries again. True when nothing was left
    // unsaved.
    bool SaveGraph(const std::filesystem::path& path);
    // The file's bytes when Changed, for a save written on another thread
    // (Changed is cleared: the graph counts as saved from now on); empty
    // when nothing changed.
    std::optional<std::string> TakeUnsavedBytes();
    // Those bytes reached their file (the pages are told) or not (Changed
    // again, so the next save writes them).
    void Saved(bool written);
    // The file's bytes for these nodes, evaluation state included.
    static std::string FileBytes(const std::vector<GGNode>& nodes);
    // Reads the file; a file that is larger than kMaxGraphBytes (checked
    // before reading), unreadable, breaks the tree's shape or does not match
    // the project's sheets is refused and the graph rebuilt. True when the
    // file was used.
    bool LoadGraph(const std::filesystem::path& path);
    static constexpr uint64_t kMaxGraphBytes = 64ull << 20;
    // The largest step file the graph scans and the step editor opens for
    // editing; a larger one is left as it is.
    static constexpr uint64_t kMaxCodeBytes = 16ull << 20;
    bool ValidateGraph() const;
    // The tree's shape: the root at 0, every index in range, no cycle.
    static bool ValidShape(const std::vector<GGNode>& nodes, std::string& error);
    void BuildGraph();
    // Copies into target the part of this graph the sheets depend on: each
    // sheet, its cross-link ancestors up to the live sheet, the sheets its
    // ADDCOLUMN formulas read, with their operation chains.
    void ConstructGraph(std::vector<std::string> sheets, GlobalGraph& target);

    std::string ToString(bool fit, bool cap) const;
    void Log() const;

    // Evaluation (main thread).
    void EvalNode(int32_t index);
    void EvalNodeByName(const std::string& name);
    void SetEvalDirty(int32_t index, bool dirty) override;
    void SetEvalDirtyByName(const std::string& name, bool dirty);
    void ProcessLiveNode(int32_t index);
    void PostProcessLiveNode(ByteStream& reply, std::shared_ptr<void> context);
    void PostProcessLiveNodeError(const std::string& error, std::shared_ptr<void> context);
    void ProcessCrossLinkNode(int32_t index);
    void ProcessCrossLinkOpNode(int32_t index, std::vector<std::string>& steps,
                                std::vector<std::vector<std::string>>& argLists) const;
    void PostProcessCrossLinkNode(int32_t index, int32_t status, const std::string& log);

    int32_t GetLiveParent(const std::string& name) const;
    std::pair<int32_t, int64_t> GetRootParent(const std::string& name, int64_t column) const;
    void UpdateCMap(int32_t index) override;
    // Database and table of a live sheet whose query is a plain select from
    // one table; false (outputs untouched) otherwise.
    bool GetDBInfo(int32_t index, std::string& alias, std::string& dbName, std::string& table) const;

    // Main thread. What has to wait for the running evaluation (a Run
    // pressed meanwhile) is done once it ends, in the order asked, each as a
    // main-thread job of its own; at once when nothing runs. A job finding
    // the graph busy again (another run started first) asks again.
    void WhenIdle(std::function<void()> then);
    size_t WaitingForIdle() const { return m_whenIdle.size(); }

    // Ends the watch of a live query still waiting for its reply, and waits
    // for its thread: after it, no timeout of this graph posts anything.
    void EndWatch();

    // The connection and the statement's parts a live sheet's query sends.
    void LiveRequestParts(int32_t index, std::string& alias, std::string& dbName,
                          std::vector<std::string>& parts) const;

private:
    bool InRange(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(Nodes.size()); }
    std::vector<int32_t> OpChain(int32_t index) const;
    void FinishLiveError(const std::string& name, const std::string& message);
    void EndEvaluation();
    void RunWhenIdle();
    // Off-thread runs: the cross-link sheets to run, first first; the next
    // one started, or the evaluation ended when none is left.
    void QueueCrossLinks(const std::vector<int32_t>& indexes, bool front);
    void StartNextPipeline();
    // Marks the cross-link node running and gathers its steps.
    void BeginCrossLinkRun(int32_t index, std::vector<std::string>& steps,
                           std::vector<std::vector<std::string>>& argLists);
    void PipelineDone(uint64_t ticket, const std::string& name, int32_t status, const std::string& log);
    void StartWatch(uint64_t ticket, std::string name);
    void StopWatch();

    // The running live evaluation: its ticket, so a late reply, failure or
    // timeout of an ended one does nothing.
    uint64_t m_ticket = 0;
    // Read by the network thread to drop a reply of an ended evaluation.
    std::atomic<uint64_t> m_liveTicket{0};
    // The query the running live evaluation sent, shown with its result.
    std::string m_liveQuery;
    std::mutex m_watchMutex;
    std::condition_variable m_watchCond;
    uint64_t m_watchEnded = 0;
    bool m_stopping = false;
    std::thread m_watch;
    std::vector<std::function<void()>> m_whenIdle;

    struct PipelineRuns {
        bool running = false;
        // The widget values the run read as it started: the sheets below
        // read the same ones.
        std::shared_ptr<const ImplDF::WidgetSnapshot> widgets;
        std::string sheet;
        std::vector<std::string> queue;
        // The runs are those of a live sheet's reply, whose evaluation ends
        // with them.
        bool endLive = false;
        // Shared with the runs' jobs: a job whose ticket is no longer the
        // current one (dropped, or the graph gone) installs nothing.
        std::shared_ptr<std::atomic<uint64_t>> ticket = std::make_shared<std::atomic<uint64_t>>(0);
        // The install of the run that ended, until its job on the main
        // thread takes it or a drop lets it go (with its working tables and
        // its sheet's claim).
        struct Finished {
            std::mutex lock;
            uint64_t ticket = 0;
            std::function<void()> install;
            // The thread computes; the next run waits for its end.
            bool busy = false;
            bool startWhenFree = false;
        };
        std::shared_ptr<Finished> finished = std::make_shared<Finished>();
        // The queue's next run waits for a dropped run's thread to end.
        bool deferred = false;
        std::thread thread;
    };
    PipelineRuns m_pipelines;
};

// The calling thread's data graph: the one a ScopedDataGraph set on it, else
// the process's (null until the composition root sets one).
GlobalGraph* DataGraph();
void SetDataGraph(GlobalGraph* graph);

namespace ImplDF {
class LiveQuerySender;
}

// Makes graph and sender the calling thread's data graph and live-query
// sender until it ends, then puts the ones before back: an evaluation beside
// others (the data server's) runs its own document's graph this way, on its
// thread and its pool's. Both must outlive the scope.
class ScopedDataGraph {
public:
    ScopedDataGraph(GlobalGraph* graph, ImplDF::LiveQuerySender* sender);
    ~ScopedDataGraph();
    ScopedDataGraph(const ScopedDataGraph&) = delete;
    ScopedDataGraph& operator=(const ScopedDataGraph&) = delete;

private:
    GlobalGraph* m_graph;
    ImplDF::LiveQuerySender* m_sender;
};
