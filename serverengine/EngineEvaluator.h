// The data server's evaluator of published dashboards over the engine built
// without the window (tarvo_engine): the sheets a pipeline works out (the
// document's data graph run by the engine, each live sheet's statement
// through the statement guard), and the worksheet areas' cells recalculated
// by the formula evaluator's recalculation graph over the data sheets their
// formulas read. tarvo-server installs one at its start (serverengine/main.cpp).
//
// The engine's host, its thread pool and the stored-table reader's folders
// are process-global: an evaluation installs them for its own run, so
// evaluations take turns. The server calls Evaluate from its one evaluation
// thread (DataServer::EvaluationQueue); a second caller waits on a lock.
#pragma once

#include "dataserver/WebEvaluation.h"

#include <filesystem>
#include <memory>
#include <mutex>

class ch_ThreadPool;

namespace ServerEngine {

class EngineEvaluator final : public DataServer::DocumentEvaluator {
public:
    // scratch: a folder of the evaluator's own, where an evaluation keeps the
    // tables it fetched while it runs (emptied after each).
    explicit EngineEvaluator(std::filesystem::path scratch);
    ~EngineEvaluator() override;

    bool Evaluate(const DataServer::EvaluationInput& input, DataServer::EvaluatedDocument& out,
                  std::string& error) override;

private:
    std::filesystem::path m_scratch;
    std::unique_ptr<ch_ThreadPool> m_pool;
    std::mutex m_turn;
    uint64_t m_runs = 0;
};

// The widget values a WIDGET formula reads: the session's value of the widget
// named first; false when the session set none.
bool WidgetValue(const DataServer::WidgetValues& values, const std::string& first, const std::string& second,
                 std::string& text);

} // namespace ServerEngine
