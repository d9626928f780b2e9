// What the server evaluates of a published dashboard before its panes can be
// drawn: the worksheet areas' recalculation graph, the pipelines of the live
// sheets, and what the widgets of one browser session feed them. The engine
// that does it lives above this folder: the server's top (serverengine/)
// fills DocumentEvaluator and installs it; without one, the panes that need
// it say so. Evaluations run on one thread of their own with a bounded queue
// (EvaluationQueue), never on the listener's request workers: the request
// that needs one is answered when it is done.
#pragma once

#include "dataserver/DataStore.h"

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

struct EvaluatedDocument {
    std::map<std::string, EvaluatedSheet> worksheets;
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

class DocumentEvaluator {
public:
    virtual ~DocumentEvaluator() = default;
    // Evaluates what the document's panes need. Called on the evaluation
    // thread only, one evaluation at a time; never throws. False with a
    // reason when nothing could be evaluated; a sheet that failed alone is
    // in out.failed.
    virtual bool Evaluate(const EvaluationInput& input, EvaluatedDocument& out, std::string& error) = 0;
};

// The evaluator of this process (null: none). The evaluator must outlive its
// installation; safe from any thread.
void InstallDocumentEvaluator(DocumentEvaluator* evaluator);
DocumentEvaluator* InstalledDocumentEvaluator();

// The document needs the evaluator: it has worksheet areas, a chart reading
// worksheet cells, or a live sheet with a pipeline.
bool NeedsEvaluation(const DashboardDocument& document);

// One thread that runs evaluations in turn. A job is known by its key
// (dashboard, document, data version, widget values): a request for a job
// already queued or running waits for that one, and a finished job's answer
// is kept (at most kKeptAnswers, the least recently used leaving first).
// At most kMaxQueued jobs wait; a request past that is answered at once with
// a refusal. The kept answers hold at most kKeptBytes of models and tables
// (an answer larger than that is given but not kept).
class EvaluationQueue {
public:
    static constexpr size_t kMaxQueued = 32;
    static constexpr size_t kKeptAnswers = 64;
    static constexpr uint64_t kKeptBytes = uint64_t(512) << 20;

    // The answer of a job: the models it made, by pane, or (not ok) the
    // reason they could not be made.
    struct Answer {
        bool ok = false;
        std::string text;
        std::map<size_t, std::string> panes;
        std::shared_ptr<const EvaluatedDocument> evaluated; // what the models were made of
    };
    using Done = std::function<void(const Answer&)>;
    using Job = std::function<Answer()>;

    EvaluationQueue();
    ~EvaluationQueue(); // ends the thread; waiting requests are answered with a refusal
    EvaluationQueue(const EvaluationQueue&) = delete;
    EvaluationQueue& operator=(const EvaluationQueue&) = delete;

    // done runs once: here when the answer is kept or the queue is full,
    // else on the evaluation thread when the job ends.
    void Request(const std::string& key, Job job, Done done);
    // A kept answer, without queueing anything.
    bool Kept(const std::string& key, Answer& answer);

    // For tests: jobs run so far, and how many waited at most at once.
    size_t JobsRun() const;
    size_t MostQueued() const;
    // About how much memory an answer holds.
    static uint64_t AnswerBytes(const Answer& answer);

private:
    struct Pending {
        std::string key;
        Job job;
        std::vector<Done> waiting;
    };
    void Run();
    void Keep(const std::string& key, const Answer& answer);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Pending>> m_queue;
    std::shared_ptr<Pending> m_running;
    std::list<std::pair<std::string, Answer>> m_kept; // most recent first
    uint64_t m_keptBytes = 0;
    bool m_stop = false;
    size_t m_jobsRun = 0, m_mostQueued = 0;
    std::thread m_thread;
};

} // namespace DataServer
