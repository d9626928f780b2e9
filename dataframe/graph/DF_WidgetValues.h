// The dashboard widget values one formula step reads: the WIDGET calls with
// fixed names are answered once when the step is set up, on the thread that
// runs the pipeline, and every row reads those answers. Row workers of a run
// started on the main thread never ask the links themselves (the main thread
// is waiting for them); other threads may.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "formula/parse/ParseD.h"

namespace ImplDF {

class WidgetRunCache {
public:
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
};

} // namespace ImplDF
