// The reporting path: thresholds of the console and of added sinks, sinks
// added and removed, level names, multi-line events and reports from threads.
#include "core/basics/Report.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Report::Level;

// The text is an owned string because a sink is handed a string_view; the copy stays readable
// after the callback has returned.
struct Event {
    Level level;
    std::string text;
};

// A sink that keeps what it is given; removed when the test ends so no later
// test sees it.
class Capture {
public:
    // The sink's lambda holds this, so a Capture must stay at one address for as long as it is
    // registered. AddSink is called in the body, after mutex_ and events_ have been constructed,
    // so an event that comes in at once finds both ready.
    explicit Capture(Level threshold)
    {
        id_ = Report::AddSink([this](Level level, std::string_view text) {
            // Reports may come from several threads while the test's own thread reads, so writing
            // and reading events_ take the same mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back({level, std::string(text)});
        }, threshold);
    }
    ~Capture() { Report::RemoveSink(id_); }
    // Hands out a copy made under the lock; reports that arrive later do not change the vector a
    // test is checking.
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    int Id() const { return id_; }

private:
    int id_ = 0;
    std::mutex mutex_;
    std::vector<Event> events_;
};

// Restores the console's settings the test changed.
struct ConsoleState {
    // Read when the object is constructed, so a test declares its ConsoleState before the first
    // SetConsoleLevel. Declared later, it would save and restore the changed level.
    Level level = Report::ConsoleLevel();
    ~ConsoleState()
    {
        Report::SetConsoleLevel(level);
        // The stamp is not saved as the level is: it is put back to off, the state the tests
        // expect to start from.
        Report::SetConsoleStamp(false);
    }
};

TEST(Report, LevelNamesAndParse)
{
    struct Case {
        const char* word;
        bool known;
        Level level;
    } cases[] = {
        {"error", true, Level::Error},
        {"warning", true, Level::Warning},
        {"info", true, Level::Info},
        {"debug", true, Level::Debug},
        {"INFO", true, Level::Info},
        {"Debug", true, Level::Debug},
        {"warn", false, Level::Error},
        {"", false, Level::Error},
        {"info ", false, Level::Error},
        {"3", false, Level::Error},
    };
    for (const Case& c : cases) {
        // Starts as Error, the level that the rows of unknown words expect, so for "warn" the
        // check shows that a failed parse left the variable as it was.
        Level level = Level::Error;
        EXPECT_EQ(Report::ParseLevel(c.word, level), c.known) << '"' << c.word << '"';
        EXPECT_EQ(level, c.level) << '"' << c.word << '"';
    }
    // The round trip ties the two functions together: a name LevelName gives must be one that
    // ParseLevel reads back to the same level.
    for (Level level : {Level::Error, Level::Warning, Level::Info, Level::Debug}) {
        Level back = Level::Error;
        EXPECT_TRUE(Report::ParseLevel(Report::LevelName(level), back));
        EXPECT_EQ(back, level);
    }
    EXPECT_STREQ(Report::LevelName(Level::Warning), "warning");
}

TEST(Report, SinkThresholds)
{
    struct Case {
        Level threshold;
        std::vector<Level> through;
    } cases[] = {
        {Level::Error, {Level::Error}},
        {Level::Warning, {Level::Error, Level::Warning}},
        {Level::Info, {Level::Error, Level::Warning, Level::Info}},
        {Level::Debug, {Level::Error, Level::Warning, Level::Info, Level::Debug}},
    };
    ConsoleState console;
    // With the console at Error none of the four reports below may print, which the check of the
    // captured stream at the end relies on.
    Report::SetConsoleLevel(Level::Error);
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        // Built anew for each case and removed at the end of the pass, so a sink sees the four
        // reports of its own pass and none of another's.
        Capture capture(c.threshold);
        Report::Debug("d");
        Report::Info("i");
        Report::Warning("w");
        Report::Say(Level::Debug, "d2");
        auto events = capture.Events();
        std::vector<Level> got;
        for (const Event& e : events)
            got.push_back(e.level);
        std::vector<Level> want;
        // Lists the levels in the order they were reported above and keeps those the threshold
        // lets through; a lower value is more severe. For a threshold of Info, Debug is dropped,
        // Info and Warning stay and the second Debug is dropped, which leaves {Info, Warning}.
        for (Level level : {Level::Debug, Level::Info, Level::Warning, Level::Debug})
            if (level <= c.threshold)
                want.push_back(level);
        EXPECT_EQ(got, want) << Report::LevelName(c.threshold);
    }
    // Nothing above Error reached the console.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Report, ConsoleThresholdAndStamp)
{
    ConsoleState console;
    // Holds only while every test run before this one has put the console's level back, which is
    // what ConsoleState is for.
    EXPECT_EQ(Report::ConsoleLevel(), Level::Warning) << "the console starts at warning";
    testing::internal::CaptureStderr();
    Report::Info("hidden");
    Report::Warning("shown");
    Report::SetConsoleLevel(Level::Debug);
    EXPECT_EQ(Report::ConsoleLevel(), Level::Debug);
    Report::Debug("now shown");
    Report::SetConsoleStamp(true);
    Report::Error("stamped");
    std::string out = testing::internal::GetCapturedStderr();
    // regex_match must cover the whole output, so a trace of "hidden" or a stamp on one of the
    // first two lines would fail it. The stamp is matched by its shape because the time differs on
    // each run.
    std::regex shape("warning: shown\n"
                     "debug: now shown\n"
                     "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} error: stamped\n");
    EXPECT_TRUE(std::regex_match(out, shape)) << out;
}

// An answer (a usage text, a version) goes to standard output as it stands:
// no level, no sink, nothing on the error stream, also from inside a sink.
TEST(Report, AnAnswerIsStandardOutputAndNoEvent)
{
    ConsoleState console;
    Report::SetConsoleLevel(Level::Debug);
    Capture capture(Level::Debug);
    // This sink answers while an event is being delivered to it; the call has to come back and
    // write to standard output alone.
    int id = Report::AddSink([](Level, std::string_view text) {
        if (text == "asks")
            Report::Answer("from a sink\n");
    }, Level::Debug);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Report::Answer("Usage: tarvo [WORD...]\n  -new\n");
    // Without a line end the next answer continues on the same line, hence "no line endfrom a
    // sink" in the expected output.
    Report::Answer("no line end");
    Report::Info("asks");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    Report::RemoveSink(id);
    EXPECT_EQ(out, "Usage: tarvo [WORD...]\n  -new\nno line endfrom a sink\n");
    EXPECT_EQ(err, "info: asks\n");
    auto events = capture.Events();
    // ASSERT rather than EXPECT: the test must stop here if the list is empty, since the next
    // check reads events[0].
    ASSERT_EQ(events.size(), 1u) << "only the report is an event";
    EXPECT_EQ(events[0].text, "asks");
}

TEST(Report, MultiLineTextIsOneEvent)
{
    ConsoleState console;
    Report::SetConsoleLevel(Level::Info);
    Capture capture(Level::Info);
    testing::internal::CaptureStderr();
    Report::Info("first\nsecond\nthird\n");
    std::string out = testing::internal::GetCapturedStderr();
    auto events = capture.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "first\nsecond\nthird\n") << "a sink gets the text unchanged";
    // On the console the later lines stand under the first, so one event
    // stays recognisable as one.
    EXPECT_EQ(out, "info: first\n      second\n      third\n");

    // A stamped console (the data server's log) stamps every line of it, a
    // failed pipeline's report of many lines among them, the later lines
    // still under the first.
    Report::SetConsoleStamp(true);
    // Reading the captured text ended the first capture, so the stamped part needs one of its own.
    testing::internal::CaptureStderr();
    Report::Warning("Evaluating the dashboard of main: The rows of Sales could not be worked out:\n"
                    "step 2 (filter):\n  no column Amount\n\nin Sales\n");
    out = testing::internal::GetCapturedStderr();
    const std::string stamp = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} ";
    // "warning: " is nine characters wide, hence the nine blanks after the stamp on later lines.
    // The line "  no column Amount" brings two blanks of its own, which makes eleven, and the
    // empty line still gets its stamp and its nine blanks.
    const std::regex shape(stamp + "warning: Evaluating the dashboard of main: The rows of Sales could not be worked out:\n" +
                           stamp + " {9}step 2 \\(filter\\):\n" + stamp + " {11}no column Amount\n" + stamp + " {9}\n" +
                           stamp + " {9}in Sales\n");
    EXPECT_TRUE(std::regex_match(out, shape)) << out;
    std::istringstream lines(out);
    // Checks the same output line by line, so that a failure names the line that lacks its stamp.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_search(line, std::regex("^" + stamp))) << "unstamped: " << line;
}

TEST(Report, SinksAddedAndRemoved)
{
    ConsoleState console;
    Report::SetConsoleLevel(Level::Error);
    // Held by pointer so that the test can remove this sink halfway through while the second one
    // stays registered.
    auto first = std::make_unique<Capture>(Level::Info);
    Report::Info("one");
    Capture second(Level::Info);
    EXPECT_NE(first->Id(), second.Id());
    Report::Info("two");
    // Has to be taken before the reset, which destroys the Capture together with its list.
    auto firstEvents = first->Events();
    first.reset();
    Report::Info("three");
    Report::RemoveSink(987654);  // unknown: ignored
    Report::Info("four");

    std::vector<std::string> a, b;
    for (const Event& e : firstEvents)
        a.push_back(e.text);
    for (const Event& e : second.Events())
        b.push_back(e.text);
    EXPECT_EQ(a, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(b, (std::vector<std::string>{"two", "three", "four"}));
}

TEST(Report, SayFromInsideASinkReachesTheConsoleOnly)
{
    ConsoleState console;
    Report::SetConsoleLevel(Level::Warning);
    Capture capture(Level::Info);
    // Both reports made in here come from inside a delivery. They skip every sink, even the
    // Capture whose threshold would let them through, and the console still applies its own level:
    // the warning prints and the info does not.
    int id = Report::AddSink([](Level, std::string_view text) {
        if (text == "outer") {
            Report::Warning("sink failed");
            Report::Info("below the console's level");
        }
    }, Level::Info);
    testing::internal::CaptureStderr();
    Report::Info("outer");
    std::string out = testing::internal::GetCapturedStderr();
    Report::RemoveSink(id);
    // "outer" itself is missing here because it is an Info and the console stands at Warning.
    EXPECT_EQ(out, "warning: sink failed\n");
    auto events = capture.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "outer");
}

// A writer holding a lock that a sink takes: its reports wait until the
// outermost Held ends and then reach the console and every sink in order; the
// sink is never entered from under the lock (it would wait on itself).
TEST(Report, HeldEventsAreSaidWhenTheOutermostHoldEnds)
{
    ConsoleState console;
    Report::SetConsoleLevel(Level::Error);
    Capture capture(Level::Info);
    std::mutex writerLock;
    // Takes the same plain mutex the writer holds below. A std::mutex must not be locked twice by
    // one thread, so delivering an event while the writer has the lock would hang the test.
    int id = Report::AddSink([&](Level, std::string_view) { std::lock_guard<std::mutex> lock(writerLock); },
                             Level::Info);
    testing::internal::CaptureStderr();
    {
        // Declared before the lock on purpose. Locals are destroyed in reverse order, so
        // writerLock is released first and the waiting events are delivered afterwards, when the
        // sink can take it.
        const Report::Held outer;
        std::lock_guard<std::mutex> lock(writerLock);
        {
            // The end of this inner hold must deliver nothing, because the outer one is still
            // alive and the lock is still taken.
            const Report::Held inner;
            Report::Info("first");
        }
        Report::Error("second");
        EXPECT_TRUE(capture.Events().empty()) << "nothing is said while held";
    }
    std::string out = testing::internal::GetCapturedStderr();
    Report::RemoveSink(id);
    const auto events = capture.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, "first");
    EXPECT_EQ(events[1].text, "second");
    // The console applies its level to held events too: "first" is an Info and stays out, "second"
    // is an Error and prints.
    EXPECT_EQ(out, "error: second\n");
}

TEST(Report, ConcurrentSayKeepsEveryEventWhole)
{
    ConsoleState console;
    Report::SetConsoleLevel(Level::Error);
    Capture capture(Level::Debug);
    // A sink that sees two events at once would find the flag already set.
    std::atomic<bool> inside{false};
    std::atomic<int> overlaps{0};
    int guard = Report::AddSink([&](Level, std::string_view) {
        // exchange returns the earlier value, so true means another thread is inside the sink at
        // this moment.
        if (inside.exchange(true))
            ++overlaps;
        // Gives other threads a chance to run while the flag is set, which makes an overlap more
        // likely to show.
        std::this_thread::yield();
        inside = false;
    }, Level::Debug);
    constexpr int threads = 8, each = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < each; ++i)
                Report::Info("thread " + std::to_string(t) + " line " + std::to_string(i) + "\nmore");
        });
    for (auto& w : workers)
        w.join();
    // Removed only after all workers have been joined and before the locals it refers to go out of
    // scope.
    Report::RemoveSink(guard);
    EXPECT_EQ(overlaps.load(), 0);
    auto events = capture.Events();
    ASSERT_EQ(events.size(), static_cast<size_t>(threads * each));
    // Holds, for each thread, the line number expected next. Events of different threads may mix
    // freely, but within one thread the numbers must run 0, 1, 2 and so on without a gap.
    std::vector<int> next(threads, 0);
    for (const Event& e : events) {
        int t = 0, i = 0;
        ASSERT_EQ(std::sscanf(e.text.c_str(), "thread %d line %d", &t, &i), 2) << e.text;
        // Must come before next[t] is read, since t was parsed from the text.
        ASSERT_TRUE(t >= 0 && t < threads);
        EXPECT_EQ(i, next[t]) << "each thread's events arrive in its order";
        next[t] = i + 1;
        // The last five characters are the line break and "more"; they show that the second line
        // was neither cut off nor mixed with another event.
        EXPECT_EQ(e.text.substr(e.text.size() - 5), "\nmore");
    }
}

}  // namespace
