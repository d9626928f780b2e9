// Answers made once for every request that asks the same while they are
// made, kept within a budget of bytes, the least recently used dropped first.
#include "dataserver/serve/WebSiteAnswers.h"

namespace DataServer {

namespace {

// The body, key and header text plus a flat 64 bytes. Keep adds this figure when an answer goes in
// and takes the same one off when it is dropped; kept answers are const, so the two cancel out.
size_t AnswerBytes(const HttpResponse& answer, const std::string& key)
{
    size_t bytes = answer.body.size() + key.size() + 64;
    for (const auto& [name, value] : answer.headers)
        bytes += name.size() + value.size();
    return bytes;
}

} // namespace

KeptAnswers::KeptAnswers(size_t budget) : m_budget(budget) {}

HttpResponse KeptAnswers::Get(const std::string& key, const std::function<HttpResponse()>& make)
{
    std::shared_ptr<Making> making;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
            // Splicing moves the node to the front without copying, and the iterator in m_byKey
            // stays valid.
            m_kept.splice(m_kept.begin(), m_kept, found->second);
            return *found->second->second;
        }
        if (const auto other = m_making.find(key); other != m_making.end()) {
            HttpResponse r;
            r.later = [making = other->second](HttpResponse::Send send) {
                std::unique_lock<std::mutex> hold(making->lock);
                // The maker may finish between this response being returned and its later being
                // called. The flag is read under the same lock that sets it, so a sender either
                // joins the list before it is swapped out or is answered here.
                if (!making->done) {
                    making->waiting.push_back(std::move(send));
                    return;
                }
                HttpResponse answer = making->answer;
                hold.unlock();
                send(std::move(answer));
            };
            return r;
        }
        making = std::make_shared<Making>();
        m_making[key] = making;
    }
    // No lock is held while make runs, so requests for other keys go on meanwhile.
    HttpResponse answer;
    try {
        answer = make();
    } catch (...) {
        answer = HttpResponse();
        answer.status = 500;
        answer.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        answer.body = "{\"error\":\"The answer could not be made\"}";
    }
    auto kept = std::make_shared<const HttpResponse>(answer);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Erased and kept under one hold of the lock, so no request finds the key in neither map
        // and makes a good answer twice. After any other status the next request makes it again.
        m_making.erase(key);
        if (answer.status == 200 && !answer.later)
            Keep(key, kept);
    }
    std::vector<HttpResponse::Send> waiting;
    {
        std::lock_guard<std::mutex> lock(making->lock);
        making->done = true;
        making->answer = answer;
        waiting.swap(making->waiting);
    }
    for (HttpResponse::Send& send : waiting)
        send(answer);
    return answer;
}

void KeptAnswers::Keep(const std::string& key, std::shared_ptr<const HttpResponse> answer)
{
    const size_t bytes = AnswerBytes(*answer, key);
    // With a budget of 1000 bytes, an answer of 250 is kept and one of 251 is not.
    if (bytes > m_budget / 4)
        return;
    while (!m_kept.empty() && m_bytes + bytes > m_budget) {
        m_bytes -= AnswerBytes(*m_kept.back().second, m_kept.back().first);
        m_byKey.erase(m_kept.back().first);
        m_kept.pop_back();
    }
    m_kept.emplace_front(key, std::move(answer));
    m_byKey[key] = m_kept.begin();
    m_bytes += bytes;
}

size_t KeptAnswers::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_kept.size();
}

size_t KeptAnswers::Bytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bytes;
}

} // namespace DataServer
