// The data server's evaluator of published dashboards over the engine built
// without the window (tarvo_engine): the sheets a pipeline works out (the
// document's data graph run by the engine, each live sheet's statement
// through the statement guard), and the worksheet areas' cells recalculated
// by the formula evaluator's recalculation graph over the data sheets their
// formulas read. tarvo-server installs one at its start (serverengine/main.cpp).
//
// Evaluations run side by side: each has its own folder, tile store, engine
// host, data graph and a pool whose threads carry them (thread scopes,
// sheets/tiles/EngineHost.h, dataframe/graph/DF_Graph.h, core/system/ch_ThreadPool.h),
// of the processors the evaluations running beside it leave. The server
// calls Evaluate from its evaluation threads (DataServer::EvaluationQueue),
// several at once. The live sheets' rows they read are kept between them
// (LiveTables), and once the server serves, the published dashboards' are
// read ahead on a thread of the evaluator's own.
#pragma once

#include "dataserver/publish/WebEvaluation.h"
#include "serverengine/LiveTables.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ch_ThreadPool;
namespace DASHEVAL {
class EvalEnvironment;
}

namespace ServerEngine {

class EngineEvaluator final : public DataServer::DocumentEvaluator {
public:
    // scratch: a folder of the evaluator's own, where an evaluation keeps the
    // tables it fetched while it runs (emptied after each).
    explicit EngineEvaluator(std::filesystem::path scratch);
    ~EngineEvaluator() override;

    bool Evaluate(const DataServer::EvaluationInput& input, DataServer::EvaluatedDocument& out,
                  std::string& error) override;
    // A date range's end through DateOfFormula, over no sheets. The first
    // time an end gives no date the server's log says why; the same end
    // asked again (every page a browser loads asks) says nothing more.
    bool EvaluateDate(const std::string& formula, double& serial, std::string& why) override;
    // The kept tables take the server's bound, and the published dashboards'
    // first evaluations are run ahead (at most kReadAhead of them, while the
    // tables kept hold less than half the bound), those viewed most recently
    // first, one at a time on one worker, so that the requests that come
    // meanwhile have the machine.
    void BeginServing(const DataServer::ServingSettings& settings) override;
    void EndServing() override;

    static constexpr size_t kReadAhead = 64;
    // Until the server gives its bound.
    static constexpr uint64_t kDefaultKeptTables = uint64_t(512) << 20;

    LiveTables& Tables() { return *m_tables; }
    // For tests: the read-ahead has ended (all read, or stopped).
    bool ReadAheadDone() const { return m_readAheadDone.load(); }

private:
    bool Run(const DataServer::EvaluationInput& input, DataServer::EvaluatedDocument& out, std::string& error,
             int workers);
    void ReadAhead(DataServer::Store& store, std::string alias, DataServer::QueryLimits limits);
    // An ended evaluation's folder, removed off the answer's path by a
    // thread of the evaluator's own (at most kMaxLeftFolders wait for it).
    void RemoveLater(const std::filesystem::path& folder);
    void RemoveLeft();
    static constexpr size_t kMaxLeftFolders = 64;

    std::mutex m_datesMutex;
    std::set<std::string> m_datesLogged; // the ends whose failure was logged
    std::filesystem::path m_scratch;
    std::unique_ptr<ch_ThreadPool> m_pool;
    std::atomic<uint64_t> m_runs{0};
    std::unique_ptr<LiveTables> m_tables;
    std::atomic<size_t> m_running{0};
    std::atomic<bool> m_stopReading{false}, m_readAheadDone{false};
    std::thread m_reader;
    std::mutex m_leftMutex;
    std::condition_variable m_leftWake;
    std::vector<std::filesystem::path> m_left;
    bool m_stopRemoving = false;
    std::thread m_remover;
};

// The widget values a WIDGET formula reads: the session's value of the widget
// named first; false when the session set none.
bool WidgetValue(const DataServer::WidgetValues& values, const std::string& first, const std::string& second,
                 std::string& text);

} // namespace ServerEngine
