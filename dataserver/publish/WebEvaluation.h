// What the server evaluates of a published dashboard before its panes can be
// drawn: the worksheet areas' recalculation graph, the pipelines of the live
// sheets, and what the widgets of one browser session feed them. The engine
// that does it lives above this folder: the server's top (serverengine/)
// fills DocumentEvaluator and installs it; without one, the panes that need
// it say so. Evaluations run on a few threads of their own with a bounded
// queue fair between the sessions asking (EvaluationQueue), never on the
// listener's request workers: the request that needs one is answered when it
// is done.
#pragma once

#include "dataserver/store/DataStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class MiniFrad;

namespace DataServer {

class Store;
struct DashboardDocument;

// The widget values of one browser session: widget name to its value text.
// Empty when the session set none (the widgets' own values hold).
using WidgetValues = std::map<std::string, std::string>;

// One worksheet cell as the evaluation left it.
struct EvaluatedCell {
    std::string value;   // the value text
    std::string display; // the text shown, "" for the value itself
    std::string format;  // the cell's style tokens
    std::string code;    // its number format code
};

// A worksheet's cells after the evaluation, by (column, row), 0-based.
struct EvaluatedSheet {
    std::map<std::pair<int64_t, int64_t>, EvaluatedCell> cells;
    // The cell, or null when the document does not hold it.
    const EvaluatedCell* Find(int64_t column, int64_t row) const;
};

// A card's value line as the evaluation left it.
struct EvaluatedCard {
    std::string shown; // the text the card shows: the formula itself when it failed
    std::string why;   // why the formula failed, "" when it did not
};

struct EvaluatedDocument {
    std::map<std::string, EvaluatedSheet> worksheets;
    // The cards whose value line is a formula, by pane index.
    std::map<size_t, EvaluatedCard> cards;
    // A live sheet's rows after its pipeline.
    std::map<std::string, std::shared_ptr<const MiniFrad>> tables;
    // Why a sheet could not be evaluated, by sheet.
    std::map<std::string, std::string> failed;
};

// What an evaluation is given. Every statement it sends goes through
// store.Query (the statement guard) as the group, within limits.
struct EvaluationInput {
    const DashboardDocument& document;
    const std::string& bytes; // the stored document the reading came from
    Store& store;
    std::string alias, group; // this server's alias and the dashboard's group
    QueryLimits limits;
    const WidgetValues& widgets;
};

// What the server gives its evaluator once it serves.
struct ServingSettings {
    Store& store;
    std::string alias;        // this server's alias
    QueryLimits limits;       // the bounds of every statement
    uint64_t keptTables = 0;  // the memory the evaluations' kept tables may hold
};

class DocumentEvaluator {
public:
    virtual ~DocumentEvaluator() = default;
    // The server serves from now on: the evaluator keeps what its
    // evaluations read within settings.keptTables, and may read ahead, off
    // the request path, what the published dashboards' evaluations will read
    // first. EndServing comes before the store closes; until it returns the
    // store is open.
    virtual void BeginServing(const ServingSettings& settings) { (void)settings; }
    virtual void EndServing() {}
    // Evaluates what the document's panes need. Called on the evaluation
    // threads, several evaluations at once; never throws. False with a
    // reason when nothing could be evaluated; a sheet that failed alone is
    // in out.failed.
    virtual bool Evaluate(const EvaluationInput& input, EvaluatedDocument& out, std::string& error) = 0;
    // The date serial a date range widget's saved end gives when it is a
    // formula ("=" first), for the page's date fields: what the program
    // shows in the widget. False with the reason when it gives no date.
    // Called on the request workers, several at once; never throws.
    virtual bool EvaluateDate(const std::string& formula, double& serial, std::string& why)
    {
        (void)formula;
        serial = 0;
        why = "this server evaluates no formulas";
        return false;
    }
};

// The evaluator of this process (null: none). The evaluator must outlive its
// installation; safe from any thread.
void InstallDocumentEvaluator(DocumentEvaluator* evaluator);
DocumentEvaluator* InstalledDocumentEvaluator();

// The installed evaluator serving while this lives (none installed: nothing).
class EvaluatorServing {
public:
    explicit EvaluatorServing(const ServingSettings& settings);
    ~EvaluatorServing();
    EvaluatorServing(const EvaluatorServing&) = delete;
    EvaluatorServing& operator=(const EvaluatorServing&) = delete;

private:
    DocumentEvaluator* m_evaluator;
};

// The document needs the evaluator: it has worksheet areas, a chart reading
// worksheet cells, a live sheet with a pipeline, or a card whose value line
// is a formula.
bool NeedsEvaluation(const DashboardDocument& document);
// The chart reads what an evaluation makes: a worksheet's cells, a live
// sheet's rows after its pipeline (or a sheet that is neither a worksheet
// nor a live sheet). One that does not is the same whatever the widgets.
bool ChartReadsEvaluation(const DashboardDocument& document, const std::string& chart);

// The page's model of a card pane whose value line is a formula: the shown
// text the evaluation gave it, and why the formula failed ("" when it did
// not). A pane the evaluation has no card for shows its formula as typed.
std::string CardPaneJson(const DashboardDocument& document, size_t pane, const EvaluatedDocument& evaluated);

// A few threads that run evaluations side by side. A job is known by its key
// (dashboard, document, data version, widget values): a request for a job
// already queued or running waits for that one, and a finished job's answer
// is kept (at most kKeptAnswers, the least recently used leaving first).
// A job belongs to its owner (the browser session or account that asked):
// an owner's jobs run on at most its share of the threads at once, the rest
// waiting while other owners' jobs take the free threads; a free thread goes
// to the waiting owner with the fewest jobs running (the oldest job first
// among equals), and at most kMaxQueuedPerOwner of one owner's jobs wait. At most kMaxQueued jobs wait
// in all; a request past either bound is answered at once with a refusal.
// The kept answers hold at most kKeptBytes of models and tables (an answer
// larger than that is given but not kept).
class EvaluationQueue {
public:
    // Room for every session of a busy server to have a move waiting, and
    // for one session's quick moves without holding the others.
    static constexpr size_t kMaxQueued = 256;
    static constexpr size_t kMaxQueuedPerOwner = 16;
    static constexpr size_t kKeptAnswers = 64;
    static constexpr uint64_t kKeptBytes = uint64_t(512) << 20;

    // The answer of a job: the models it made, by pane, or (not ok) the
    // reason they could not be made.
    struct Answer {
        bool ok = false;
        std::string text;
        std::map<size_t, std::string> panes;
        std::shared_ptr<const EvaluatedDocument> evaluated; // what the models were made of
        // Refused for now (the server stops, or is busy): the same request
        // may be answered in a moment, here or by another server.
        bool again = false;
    };
    using Done = std::function<void(const Answer&)>;
    using Job = std::function<Answer()>;

    // The evaluation threads of this process: one for every two processors it
    // may use, at least one (an evaluation's pipelines work on the processors
    // the evaluations beside it leave, at least one worker of its own).
    static size_t DefaultThreads();
    // An owner's share of threads threads: half of them, at least one.
    static size_t ShareOf(size_t threads);

    explicit EvaluationQueue(size_t threads = DefaultThreads());
    ~EvaluationQueue(); // ends the threads; waiting requests are answered with a refusal
    EvaluationQueue(const EvaluationQueue&) = delete;
    EvaluationQueue& operator=(const EvaluationQueue&) = delete;

    // done runs once: here when the answer is kept or the queue is full,
    // else on an evaluation thread when the job ends. A request joining a
    // job of another owner waits for it without counting against its own
    // share.
    void Request(const std::string& key, const std::string& owner, Job job, Done done);
    // A kept answer, without queueing anything.
    bool Kept(const std::string& key, Answer& answer);

    size_t Threads() const { return m_threads.size(); }
    // For tests: jobs run so far, how many waited at most at once, and how
    // many ran at most at once.
    size_t JobsRun() const;
    size_t MostQueued() const;
    size_t MostRunning() const;
    // About how much memory an answer holds.
    static uint64_t AnswerBytes(const Answer& answer);

private:
    struct Pending {
        std::string key, owner;
        Job job;
        std::vector<Done> waiting;
    };
    void Run();
    void Keep(const std::string& key, const Answer& answer);
    // The waiting job to run next: of the owners within their share, one
    // with the fewest jobs running, its oldest job; end when none.
    std::deque<std::shared_ptr<Pending>>::iterator NextJob();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Pending>> m_queue;
    std::vector<std::shared_ptr<Pending>> m_running;
    std::map<std::string, size_t> m_runningOf, m_queuedOf; // by owner
    std::list<std::pair<std::string, Answer>> m_kept; // most recent first
    uint64_t m_keptBytes = 0;
    const size_t m_share;
    bool m_stop = false;
    size_t m_jobsRun = 0, m_mostQueued = 0, m_mostRunning = 0;
    std::vector<std::thread> m_threads;
};

} // namespace DataServer
