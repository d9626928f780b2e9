// The dashboard widget values one formula step reads: the WIDGET calls with
// fixed names are answered once when the step is set up, on the thread that
// runs the pipeline, and every row reads those answers. Row workers of a run
// started on the main thread never ask the links themselves (the main thread
// is waiting for them); other threads may. A step set up inside a run of
// given widget values (ScopedRunWidgets) reads those instead of the links,
// and one inside a snapshot of the window's widgets (ScopedWidgetSnapshot)
// reads the snapshot first.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formula/parse/ParseD.h"

namespace ImplDF {

// A string literal's text without its quotes (other tokens as they are).
std::string LiteralText(const std::string& token);
// Whether a call token is WIDGET, whatever its case.
bool IsWidgetCall(const std::string& token);

// The value of the widget WIDGET's two texts name as a text, as a run's
// caller gives it (such as a published page's session); false for none.
using RunWidgetFunction = std::function<bool(const std::string& first, const std::string& second, std::string& text)>;

// While it lives, the steps this thread sets up read their widget values
// through widgets (none: the links); the thread's earlier ones come back
// after it.
class ScopedRunWidgets {
public:
    explicit ScopedRunWidgets(const RunWidgetFunction* widgets);
    ~ScopedRunWidgets();
    ScopedRunWidgets(const ScopedRunWidgets&) = delete;
    ScopedRunWidgets& operator=(const ScopedRunWidgets&) = delete;

private:
    const RunWidgetFunction* m_previous;
};

// A widget's value as WIDGET reads it.
struct WidgetAnswer {
    long whole = 0;
    double real = 0.0;
    std::string text;
    int kind = 0;
};

// The widget values a run reads, taken on the main thread as the run
// starts, by "dashboard/widget" as the step names them: a run off the main
// thread reads the values of its start, never a layout.
using WidgetSnapshot = std::unordered_map<std::string, WidgetAnswer>;

// The WIDGET calls of a step argument whose two names are fixed texts, as
// (dashboard, widget) pairs.
std::vector<std::pair<std::string, std::string>> FixedWidgetCalls(const std::string& argument);

// Adds to taken every fixed WIDGET call of the arguments that it lacks,
// read through read (on the main thread); calls read has no value for are
// left out. The values taken stay as they are.
WidgetSnapshot TakeWidgetSnapshot(const std::vector<std::vector<std::string>>& argLists,
                                  const std::function<bool(const std::string&, const std::string&, WidgetAnswer&)>& read,
                                  WidgetSnapshot taken = {});

// While it lives, the steps this thread sets up read the snapshot's values
// first; the thread's earlier snapshot comes back after it.
class ScopedWidgetSnapshot {
public:
    explicit ScopedWidgetSnapshot(std::shared_ptr<const WidgetSnapshot> snapshot);
    ~ScopedWidgetSnapshot();
    ScopedWidgetSnapshot(const ScopedWidgetSnapshot&) = delete;
    ScopedWidgetSnapshot& operator=(const ScopedWidgetSnapshot&) = delete;

private:
    std::shared_ptr<const WidgetSnapshot> m_previous;
};

class WidgetRunCache {
public:
    // Takes the thread's run widget values, when it is in a run of its own.
    WidgetRunCache();

    // Answers the WIDGET calls of the parse whose two names are fixed texts.
    void Prefetch(const ParseD& parsed);
    // The WIDGET hook: a cached answer, or one asked of the links when this
    // thread may ask. A found answer is final for the life of the cache.
    bool Get(const std::string& dashboard, const std::string& widget, long& whole, double& real, std::string& text,
             int& kind);

private:
    struct Answer {
        long whole = 0;
        double real = 0.0;
        std::string text;
        int kind = 0;
    };

    std::mutex m_lock;
    std::unordered_map<std::string, Answer> m_answers;
    std::thread::id m_owner;
    bool m_ownerIsMain = false;
    RunWidgetFunction m_run; // the run's values, empty for the links
    std::shared_ptr<const WidgetSnapshot> m_snapshot; // read before the links
};

} // namespace ImplDF
