// Answers of the web side made once and kept: every request that asks for
// one while it is being made waits for it, holding no worker, and later
// requests are answered from it. A key names everything the answer depends
// on (the dashboard's published version, the version of its group's tables,
// the pane, the room it is laid out for): an answer is never made stale,
// only left behind by newer keys and dropped when the budget is spent.
#pragma once

#include "dataserver/serve/WebRoutes.h"

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace DataServer {

class KeptAnswers {
public:
    // budget: the most bytes of answers kept; an answer larger than a
    // quarter of it is made for each request that asks.
    explicit KeptAnswers(size_t budget);

    // The answer for key: kept, being made (the response then sends it
    // later), or made here by make, which must answer at once (no later).
    // Only an answer of status 200 is kept; those that waited get whatever
    // make answered.
    HttpResponse Get(const std::string& key, const std::function<HttpResponse()>& make);

    // Kept answers and their bytes, for tests.
    size_t Count() const;
    size_t Bytes() const;

private:
    struct Making {
        std::mutex lock;
        bool done = false;
        HttpResponse answer;
        std::vector<HttpResponse::Send> waiting;
    };
    using Entry = std::pair<std::string, std::shared_ptr<const HttpResponse>>;
    void Keep(const std::string& key, std::shared_ptr<const HttpResponse> answer);

    const size_t m_budget;
    mutable std::mutex m_lock;
    std::list<Entry> m_kept; // the most recently used first
    std::map<std::string, std::list<Entry>::iterator> m_byKey;
    size_t m_bytes = 0;
    std::map<std::string, std::shared_ptr<Making>> m_making;
};

} // namespace DataServer
