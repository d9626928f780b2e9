// The evaluator's installation and the one thread evaluations run on.
#include "dataserver/publish/WebEvaluation.h"

#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/ModelWriter.h"
#include "dataserver/publish/WebCharts.h"

#include "core/system/UsableCpus.h"
#include "data/frames/MiniFrad.h"

#include <algorithm>
#include <atomic>

namespace DataServer {

namespace {

// An answer that made nothing, with why; again when only this moment refuses it.
EvaluationQueue::Answer Refusal(std::string why, bool again = false)
{
    // ok stays false, so Run never keeps a refusal; again travels with the answer to whoever
    // asked.
    EvaluationQueue::Answer answer;
    answer.text = std::move(why);
    answer.again = again;
    return answer;
}

} // namespace

namespace {

std::atomic<DocumentEvaluator*> g_evaluator{nullptr};

} // namespace

// The key is (column, row) in that order, and swapped arguments would compile unnoticed. The
// pointer aims into the map, so it holds only while that cell stays in it.
const EvaluatedCell* EvaluatedSheet::Find(int64_t column, int64_t row) const
{
    const auto it = cells.find({column, row});
    return it == cells.end() ? nullptr : &it->second;
}

void InstallDocumentEvaluator(DocumentEvaluator* evaluator) { g_evaluator.store(evaluator); }

DocumentEvaluator* InstalledDocumentEvaluator() { return g_evaluator.load(); }

// The pointer is read once here, so EndServing reaches the evaluator that got BeginServing even
// when another is installed in between.
EvaluatorServing::EvaluatorServing(const ServingSettings& settings) : m_evaluator(InstalledDocumentEvaluator())
{
    if (m_evaluator)
        m_evaluator->BeginServing(settings);
}

EvaluatorServing::~EvaluatorServing()
{
    if (m_evaluator)
        m_evaluator->EndServing();
}

bool NeedsEvaluation(const DashboardDocument& document)
{
    if (!document.worksheets.empty() || document.recalculation)
        return true;
    for (const auto& [sheet, source] : document.sources)
        if (source.pipeline)
            return true;
    for (const DocumentPane& pane : document.panes) {
        std::string line, code;
        // line is read only once CardValueLine has succeeded; an empty line is fine, since line[0]
        // of an empty string is the null character.
        if (CardValueLine(pane, line, code) && line[0] == '=')
            return true;
    }
    return false;
}

bool ChartReadsEvaluation(const DashboardDocument& document, const std::string& chart)
{
    for (const std::string& sheet : ChartSheets(document, chart)) {
        // A sheet without a source entry counts as evaluated too. The last test must stay behind
        // the check for end(), which guards the use of source->second.
        const auto source = document.sources.find(sheet);
        if (document.worksheets.count(sheet) || source == document.sources.end() || source->second.pipeline ||
            (source->second.type != 3 && source->second.type != 4))
            return true;
    }
    return false;
}

std::string CardPaneJson(const DashboardDocument& document, size_t pane, const EvaluatedDocument& evaluated)
{
    std::string line, code;
    ModelWriter w;
    // The bound is tested first, so an index past the last pane never reaches panes[pane].
    if (pane >= document.panes.size() || !CardValueLine(document.panes[pane], line, code)) {
        w.Field("show", "unavailable");
        w.Field("reason", "The pane is no card with a value");
        return w.Text();
    }
    const auto card = evaluated.cards.find(pane);
    const EvaluatedCard shown = card != evaluated.cards.end() ? card->second
                                                              : EvaluatedCard{line, "the formula was not evaluated"};
    w.Field("show", "card");
    w.Field("value", shown.shown);
    w.Field("why", shown.why);
    return w.Text();
}

// One usable processor gives 1 / 2 = 0, raised to 1; eight give 4 threads, and ShareOf(4) then
// lets one owner run 2 jobs at once.
size_t EvaluationQueue::DefaultThreads() { return std::max<size_t>(1, UsableCpus() / 2); }

size_t EvaluationQueue::ShareOf(size_t threads) { return std::max<size_t>(1, threads / 2); }

// Zero threads count as one, here and in the loop alike: without a thread no queued job would ever
// be answered.
EvaluationQueue::EvaluationQueue(size_t threads) : m_share(ShareOf(std::max<size_t>(1, threads)))
{
    for (size_t i = 0; i < std::max<size_t>(1, threads); ++i)
        m_threads.emplace_back([this] { Run(); });
}

EvaluationQueue::~EvaluationQueue()
{
    // Queued jobs are taken out under the lock and answered only after the joins. Jobs already
    // running finish first, and their waiting requests get the real answer, so destruction takes
    // as long as the longest of them.
    std::deque<std::shared_ptr<Pending>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        left.swap(m_queue);
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    const Answer refused = Refusal("The server is stopping", true);
    for (const auto& pending : left)
        for (const Done& done : pending->waiting)
            done(refused);
}

void EvaluationQueue::Request(const std::string& key, const std::string& owner, Job job, Done done)
{
    Answer answer;
    {
        // Kept, running and queued jobs are searched under one lock. Run moves a job between these
        // places under the same lock, so a request can't miss a job that is just changing place
        // and start it twice.
        std::unique_lock<std::mutex> lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->first == key) {
                // The splice moves the entry to the front without copying it, which makes it the
                // last to be evicted.
                m_kept.splice(m_kept.begin(), m_kept, it);
                answer = it->second;
                // The lock is released before done is called, since done may call this queue again
                // and the mutex is not recursive.
                lock.unlock();
                done(answer);
                return;
            }
        for (const auto& running : m_running)
            if (running->key == key) {
                // Only done joins the running job; the job passed with this request is dropped, so
                // equal keys must mean equal work.
                running->waiting.push_back(std::move(done));
                return;
            }
        for (const auto& pending : m_queue)
            if (pending->key == key) {
                pending->waiting.push_back(std::move(done));
                return;
            }
        if (m_stop) {
            answer = Refusal("The server is stopping", true);
        } else if (m_queue.size() >= kMaxQueued) {
            answer = Refusal("The server is busy evaluating other dashboards: try again in a moment", true);
        } else if (m_queuedOf[owner] >= kMaxQueuedPerOwner) {
            answer = Refusal("This session has too many dashboards waiting to be evaluated: try again in a moment", true);
        } else {
            auto pending = std::make_shared<Pending>();
            pending->key = key;
            pending->owner = owner;
            pending->job = std::move(job);
            pending->waiting.push_back(std::move(done));
            m_queue.push_back(std::move(pending));
            ++m_queuedOf[owner];
            m_mostQueued = std::max(m_mostQueued, m_queue.size());
            lock.unlock();
            // Any thread may be the one free to take it: those waiting for
            // a job of an owner within its share look again.
            m_wake.notify_all();
            return;
        }
    }
    // Only refusals get here, with the lock already released by the end of the block.
    done(answer);
}

// Unlike Request, this leaves the order of the kept answers alone, so looking does not protect an
// answer from eviction.
bool EvaluationQueue::Kept(const std::string& key, Answer& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [k, a] : m_kept)
        if (k == key) {
            answer = a;
            return true;
        }
    return false;
}

size_t EvaluationQueue::JobsRun() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobsRun;
}

size_t EvaluationQueue::MostQueued() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mostQueued;
}

size_t EvaluationQueue::MostRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mostRunning;
}

// An estimate with flat allowances: a table of 1000 rows and 10 columns counts 1000 * 10 * 16 =
// 160000 bytes. Keep subtracts what it computes here again, so an answer must not change while it
// is kept, or m_keptBytes drifts.
uint64_t EvaluationQueue::AnswerBytes(const Answer& answer)
{
    uint64_t bytes = answer.text.size();
    for (const auto& [pane, model] : answer.panes)
        bytes += model.size() + 64;
    if (const EvaluatedDocument* evaluated = answer.evaluated.get()) {
        for (const auto& [sheet, table] : evaluated->tables)
            if (table)
                bytes += uint64_t(std::max<int64_t>(table->NbRows, 0)) * uint64_t(std::max<int64_t>(table->NbCols, 1)) * 16;
        for (const auto& [sheet, cells] : evaluated->worksheets)
            for (const auto& [at, cell] : cells.cells)
                bytes += 96 + cell.value.size() + cell.display.size() + cell.format.size() + cell.code.size();
    }
    return bytes;
}

void EvaluationQueue::Keep(const std::string& key, const Answer& answer)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (it->first == key) {
            m_keptBytes -= AnswerBytes(it->second);
            m_kept.erase(it);
            break;
        }
    const uint64_t bytes = AnswerBytes(answer);
    // Without this test an oversized answer would push out every other one in the loop below and
    // then itself.
    if (bytes > kKeptBytes)
        return;
    m_kept.emplace_front(key, answer);
    m_keptBytes += bytes;
    // The new answer is at the front and fits by itself, so evicting from the back ends before
    // reaching it.
    while (m_kept.size() > kKeptAnswers || m_keptBytes > kKeptBytes) {
        m_keptBytes -= AnswerBytes(m_kept.back().second);
        m_kept.pop_back();
    }
}

std::deque<std::shared_ptr<EvaluationQueue::Pending>>::iterator EvaluationQueue::NextJob()
{
    // The owner with the fewest jobs running goes first, the oldest job
    // first among owners running as many: a session with many jobs waiting
    // takes a free thread only when no session with fewer running waits.
    auto best = m_queue.end();
    // Starting at the share rules out owners who have reached it, as only a smaller count wins.
    // With a share of 4, an owner running 1 job beats an earlier queued one running 2; on a tie
    // the earlier job stays. A count of 0 can't be beaten and ends the search.
    size_t fewest = m_share;
    for (auto it = m_queue.begin(); it != m_queue.end() && fewest > 0; ++it) {
        const auto running = m_runningOf.find((*it)->owner);
        const size_t count = running == m_runningOf.end() ? 0 : running->second;
        if (count < fewest) {
            fewest = count;
            best = it;
        }
    }
    return best;
}

void EvaluationQueue::Run()
{
    for (;;) {
        std::shared_ptr<Pending> pending;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A thread sleeps on even with jobs queued when their owners are all at their share.
            m_wake.wait(lock, [this] { return m_stop || NextJob() != m_queue.end(); });
            if (m_stop)
                return;
            // The lock has been held since the predicate held, so this second search finds a job
            // and next is not end().
            const auto next = NextJob();
            pending = *next;
            m_queue.erase(next);
            // Owners are erased at zero, so the map doesn't grow with every session that ever
            // asked.
            if (--m_queuedOf[pending->owner] == 0)
                m_queuedOf.erase(pending->owner);
            ++m_runningOf[pending->owner];
            m_running.push_back(pending);
            m_mostRunning = std::max(m_mostRunning, m_running.size());
        }
        Answer answer;
        // An exception leaving a thread's function would end the process, so whatever the job
        // throws becomes a refusal for its waiting requests.
        try {
            answer = pending->job();
        } catch (const std::exception& e) {
            answer = Refusal(std::string("The evaluation failed: ") + e.what());
        } catch (...) {
            answer = Refusal("The evaluation failed");
        }
        std::vector<Done> waiting;
        {
            // Keeping the answer, taking the waiting list and leaving m_running happen in one
            // locked step: a later request finds the kept answer or, after a failure, queues a new
            // job, and none joins a list already taken.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_jobsRun;
            // Only answers made are kept: a failure is tried again by the next request.
            if (answer.ok)
                Keep(pending->key, answer);
            waiting.swap(pending->waiting);
            m_running.erase(std::find(m_running.begin(), m_running.end(), pending));
            if (--m_runningOf[pending->owner] == 0)
                m_runningOf.erase(pending->owner);
        }
        // The owner's next job may run now.
        m_wake.notify_all();
        // The callbacks run unlocked and may queue new requests; the job no longer counts towards
        // its owner's share, though this thread stays busy until they return.
        for (const Done& done : waiting)
            done(answer);
    }
}

} // namespace DataServer
