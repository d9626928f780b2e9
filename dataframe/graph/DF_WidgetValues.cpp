// Widget values of one formula step.
#include "dataframe/graph/DF_WidgetValues.h"

#include <cctype>

#include "core/system/ch_ThreadPool.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "formula/eval/DashEval.h"

namespace ImplDF {

namespace {

thread_local const RunWidgetFunction* t_runWidgets = nullptr;

} // namespace

std::string LiteralText(const std::string& token)
{
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"')
        return token.substr(1, token.size() - 2);
    return token;
}

bool IsWidgetCall(const std::string& token)
{
    static const std::string name = "WIDGET";
    if (token.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(token[i])) != name[i])
            return false;
    return true;
}

ScopedRunWidgets::ScopedRunWidgets(const RunWidgetFunction* widgets) : m_previous(t_runWidgets)
{
    t_runWidgets = widgets && *widgets ? widgets : nullptr;
}

ScopedRunWidgets::~ScopedRunWidgets() { t_runWidgets = m_previous; }

WidgetRunCache::WidgetRunCache() : m_owner(std::this_thread::get_id()), m_ownerIsMain(OnMainThread())
{
    if (t_runWidgets)
        m_run = *t_runWidgets;
}

void WidgetRunCache::Prefetch(const ParseD& parsed)
{
    for (size_t i = 0; i < parsed.tokens.size(); ++i) {
        if (parsed.kinds[i] != 2 || !IsWidgetCall(parsed.tokens[i]) || parsed.children[i].size() != 2)
            continue;
        const int first = parsed.children[i][0];
        const int second = parsed.children[i][1];
        if (parsed.kinds[static_cast<size_t>(first)] != 10 || parsed.kinds[static_cast<size_t>(second)] != 10)
            continue;
        long whole = 0;
        double real = 0.0;
        std::string text;
        int kind = 0;
        Get(LiteralText(parsed.tokens[static_cast<size_t>(first)]),
            LiteralText(parsed.tokens[static_cast<size_t>(second)]), whole, real, text, kind);
    }
}

bool WidgetRunCache::Get(const std::string& dashboard, const std::string& widget, long& whole, double& real,
                         std::string& text, int& kind)
{
    const std::string key = dashboard + "/" + widget;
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
        if (!m_run && m_ownerIsMain && std::this_thread::get_id() != m_owner)
            return false;
    }
    Answer answer;
    if (m_run) {
        // The run's own values, texts that WIDGET reads as numbers when they are.
        if (!m_run(dashboard, widget, answer.text))
            return false;
        answer.kind = DASHEVAL::KindText;
    } else if (!Links().WidgetValue(dashboard, widget, answer.whole, answer.real, answer.text, answer.kind)) {
        return false;
    }
    whole = answer.whole;
    real = answer.real;
    text = answer.text;
    kind = answer.kind;
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.emplace(key, std::move(answer));
    return true;
}

} // namespace ImplDF
