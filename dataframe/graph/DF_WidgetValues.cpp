// Widget values of one formula step.
#include "dataframe/graph/DF_WidgetValues.h"

#include <cctype>

#include "core/system/ch_ThreadPool.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "formula/eval/DashEval.h"
#include "formula/parse/FormulaParser.h"

namespace ImplDF {

namespace {

// Points at a function the caller of ScopedRunWidgets owns, so that function must outlive the
// scope. It is either null or callable, which lets WidgetRunCache copy it after a plain null test.
thread_local const RunWidgetFunction* t_runWidgets = nullptr;
thread_local std::shared_ptr<const WidgetSnapshot> t_snapshot;

// Token kinds of the parser's tree.
constexpr int kCallKind = 2;
constexpr int kTextKind = 10;

// TakeWidgetSnapshot, Prefetch and Get all build their keys here, so a snapshot taken earlier is
// found again by the cache. Case is kept: "Sales" and "Qty" give "Sales/Qty", which does not match
// "sales/Qty".
std::string WidgetKey(const std::string& dashboard, const std::string& widget) { return dashboard + "/" + widget; }

} // namespace

std::string LiteralText(const std::string& token)
{
    // The size test keeps a lone quote, which is both front and back, from being cut. A
    // seven-character token "Sales" with its quotes becomes substr(1, 5), the bare Sales.
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"')
        return token.substr(1, token.size() - 2);
    return token;
}

bool IsWidgetCall(const std::string& token)
{
    static const std::string name = "WIDGET";
    if (token.size() != name.size())
        return false;
    // The name is held in capitals because each token character is raised before the comparison.
    // The cast to unsigned char is needed since toupper is undefined for negative values.
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(token[i])) != name[i])
            return false;
    return true;
}

namespace {

// The WIDGET calls of a parse whose two names are fixed texts.
std::vector<std::pair<std::string, std::string>> FixedCalls(const ParseD& parsed)
{
    std::vector<std::pair<std::string, std::string>> calls;
    for (size_t i = 0; i < parsed.tokens.size(); ++i) {
        // Children are indexes into the token list, and exactly two are required here. Calls with
        // a computed name are passed over and left for Get to answer when a row reaches them.
        if (parsed.kinds[i] != kCallKind || !IsWidgetCall(parsed.tokens[i]) || parsed.children[i].size() != 2)
            continue;
        const auto first = static_cast<size_t>(parsed.children[i][0]);
        const auto second = static_cast<size_t>(parsed.children[i][1]);
        // The range tests come first, because kinds is indexed with the same two values.
        if (first >= parsed.tokens.size() || second >= parsed.tokens.size() || parsed.kinds[first] != kTextKind ||
            parsed.kinds[second] != kTextKind)
            continue;
        calls.emplace_back(LiteralText(parsed.tokens[first]), LiteralText(parsed.tokens[second]));
    }
    return calls;
}

} // namespace

std::vector<std::pair<std::string, std::string>> FixedWidgetCalls(const std::string& argument)
{
    std::string folded = argument;
    for (char& c : folded)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The raised copy serves this search alone. The original argument is parsed below, so the
    // names keep the case the step wrote and match the keys used later.
    if (folded.find("WIDGET") == std::string::npos)
        return {};
    // A parser per thread: a parser holds a lock for each call.
    thread_local FormulaParser parser;
    return FixedCalls(parser.Parse(!argument.empty() && argument[0] == '=' ? argument.substr(1) : argument));
}

WidgetSnapshot TakeWidgetSnapshot(const std::vector<std::vector<std::string>>& argLists,
                                  const std::function<bool(const std::string&, const std::string&, WidgetAnswer&)>& read,
                                  WidgetSnapshot taken)
{
    WidgetSnapshot snapshot = std::move(taken);
    for (const std::vector<std::string>& args : argLists)
        for (const std::string& argument : args)
            for (const auto& [dashboard, widget] : FixedWidgetCalls(argument)) {
                const std::string key = WidgetKey(dashboard, widget);
                // Keeps the values passed in taken, and asks read once for a call that repeats
                // after it was answered. A call that read had no value for is asked again at its
                // next occurrence.
                if (snapshot.count(key))
                    continue;
                WidgetAnswer answer;
                // With an empty read function nothing is added and the values taken are returned
                // as they came.
                if (read && read(dashboard, widget, answer))
                    snapshot.emplace(key, std::move(answer));
            }
    return snapshot;
}

// The outer snapshot is moved into this object and moved back by the destructor, so nested scopes
// must end in reverse order on the thread that opened them. A null snapshot hides the outer one
// meanwhile.
ScopedWidgetSnapshot::ScopedWidgetSnapshot(std::shared_ptr<const WidgetSnapshot> snapshot)
    : m_previous(std::move(t_snapshot))
{
    t_snapshot = std::move(snapshot);
}

ScopedWidgetSnapshot::~ScopedWidgetSnapshot() { t_snapshot = std::move(m_previous); }

ScopedRunWidgets::ScopedRunWidgets(const RunWidgetFunction* widgets) : m_previous(t_runWidgets)
{
    // A pointer to an empty function counts as none, so Get never calls an empty one. Passing none
    // also hides an outer scope's widgets until this scope ends.
    t_runWidgets = widgets && *widgets ? widgets : nullptr;
}

ScopedRunWidgets::~ScopedRunWidgets() { t_runWidgets = m_previous; }

// Both thread-local values are copied here because row workers have their own, unset by this
// thread's scopes. The cache must therefore be built on the thread that holds the scopes, while
// they live.
WidgetRunCache::WidgetRunCache() : m_owner(std::this_thread::get_id()), m_ownerIsMain(OnMainThread())
{
    if (t_runWidgets)
        m_run = *t_runWidgets;
    m_snapshot = t_snapshot;
}

void WidgetRunCache::Prefetch(const ParseD& parsed)
{
    // The answers found are final: every row reads them from a snapshot of
    // its own, without the lock that one answered on the way would take on
    // each row of every worker.
    auto answered = std::make_shared<WidgetSnapshot>(m_snapshot ? *m_snapshot : WidgetSnapshot());
    bool any = false;
    for (const auto& [dashboard, widget] : FixedCalls(parsed)) {
        WidgetAnswer answer;
        // An answer that came from the current snapshot is already in the copy, so emplace reports
        // false and does not count as new. The "|| any" keeps an earlier true.
        if (Get(dashboard, widget, answer.whole, answer.real, answer.text, answer.kind))
            any = answered->emplace(WidgetKey(dashboard, widget), std::move(answer)).second || any;
    }
    // The pointer is replaced without the lock, and Get reads it without one, so Prefetch has to
    // finish before row workers start calling Get.
    if (any)
        m_snapshot = std::move(answered);
}

bool WidgetRunCache::Get(const std::string& dashboard, const std::string& widget, long& whole, double& real,
                         std::string& text, int& kind)
{
    const std::string key = WidgetKey(dashboard, widget);
    if (m_snapshot) {
        const auto found = m_snapshot->find(key);
        if (found != m_snapshot->end()) {
            whole = found->second.whole;
            real = found->second.real;
            text = found->second.text;
            kind = found->second.kind;
            return true;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_answers.find(key);
        if (found != m_answers.end()) {
            whole = found->second.whole;
            real = found->second.real;
            text = found->second.text;
            kind = found->second.kind;
            return true;
        }
        // Tested after the cached answers, so a worker still gets what was stored before. Given
        // run values are exempt, since they do not go through the links.
        if (!m_run && m_ownerIsMain && std::this_thread::get_id() != m_owner)
            return false;
    }
    // The lock is not held while the value is asked for. Two threads may then ask for the same
    // key, and emplace below keeps the first answer stored. A failure is not stored, so the next
    // call asks again.
    Answer answer;
    if (m_run) {
        // The run's own values, texts that WIDGET reads as numbers when they are.
        if (!m_run(dashboard, widget, answer.text))
            return false;
        answer.kind = DASHEVAL::KindText;
    } else if (!Links().WidgetValue(dashboard, widget, answer.whole, answer.real, answer.text, answer.kind)) {
        return false;
    }
    // The outputs are copied before the answer is moved into the map, as the move would leave its
    // text unspecified.
    whole = answer.whole;
    real = answer.real;
    text = answer.text;
    kind = answer.kind;
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.emplace(key, std::move(answer));
    return true;
}

} // namespace ImplDF
