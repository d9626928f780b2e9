// The web side's kept answers: made once for all who ask meanwhile, kept
// for their key within the budget, the least recently used dropped first.
#include "dataserver/serve/WebSiteAnswers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using DataServer::HttpResponse;
using DataServer::KeptAnswers;

HttpResponse Answer(int status, const std::string& body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
}

// The body a response gives, now or once it is sent later.
std::string BodyOf(HttpResponse r)
{
    if (!r.later)
        return r.body;
    std::mutex lock;
    std::condition_variable sent;
    std::string body;
    bool done = false;
    r.later([&](HttpResponse answer) {
        std::lock_guard<std::mutex> hold(lock);
        body = answer.body;
        done = true;
        sent.notify_all();
    });
    std::unique_lock<std::mutex> hold(lock);
    sent.wait_for(hold, std::chrono::seconds(30), [&] { return done; });
    return body;
}

TEST(KeptAnswers, ACrowdAskingAtOnceHasTheAnswerMadeOnce)
{
    KeptAnswers kept(1 << 20);
    std::atomic<int> made{0};
    std::atomic<bool> release{false};
    std::vector<std::string> bodies(20);
    std::vector<std::thread> askers;
    for (size_t i = 0; i < bodies.size(); ++i)
        askers.emplace_back([&, i] {
            bodies[i] = BodyOf(kept.Get("items\nmain/Q3\nv1\n7\n2", [&] {
                ++made;
                // Long enough for every other request to come meanwhile.
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Answer(200, "[\"North\",\"South\"]");
            }));
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release = true;
    for (std::thread& t : askers)
        t.join();
    EXPECT_EQ(made.load(), 1);
    for (const std::string& body : bodies)
        EXPECT_EQ(body, "[\"North\",\"South\"]");
    // Kept: asked again, it is not made again; another key is.
    EXPECT_EQ(BodyOf(kept.Get("items\nmain/Q3\nv1\n7\n2", [&] { ++made; return Answer(200, "x"); })),
              "[\"North\",\"South\"]");
    EXPECT_EQ(BodyOf(kept.Get("items\nmain/Q3\nv1\n8\n2", [&] { ++made; return Answer(200, "[]"); })), "[]");
    EXPECT_EQ(made.load(), 2);
}

TEST(KeptAnswers, OnlyWholeAnswersAreKeptAndTheBudgetHolds)
{
    KeptAnswers kept(4000);
    int made = 0;
    const auto make = [&](int status, size_t size) {
        return [&made, status, size] {
            ++made;
            return Answer(status, std::string(size, 'x'));
        };
    };
    // A refusal or a failure is made again for the next request.
    kept.Get("a", make(502, 10));
    kept.Get("a", make(502, 10));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(kept.Count(), 0u);
    // An answer past a quarter of the budget is never kept.
    kept.Get("big", make(200, 1500));
    kept.Get("big", make(200, 1500));
    EXPECT_EQ(made, 4);
    // Within the budget the least recently used goes first.
    kept.Get("one", make(200, 800));
    kept.Get("two", make(200, 800));
    kept.Get("three", make(200, 800));
    kept.Get("one", make(200, 800)); // used again: kept
    EXPECT_EQ(made, 7);
    kept.Get("four", make(200, 800));
    kept.Get("five", make(200, 800));
    EXPECT_LE(kept.Bytes(), 4000u);
    made = 0;
    kept.Get("one", make(200, 800));
    kept.Get("two", make(200, 800));
    EXPECT_EQ(made, 1) << "two, the least recently used, was dropped; one was kept";
}

TEST(KeptAnswers, AnAnswerThatThrowsIsAFailureForAllWhoWaited)
{
    KeptAnswers kept(1 << 20);
    const HttpResponse r = kept.Get("k", []() -> HttpResponse { throw std::runtime_error("broke"); });
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(kept.Get("k", [] { return Answer(200, "ok"); }).body, "ok") << "not kept";
}

} // namespace
