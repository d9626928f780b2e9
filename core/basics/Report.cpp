// One mutex orders the events: a line reaches every sink whole and in the
// same order everywhere, and RemoveSink cannot return while its sink runs.
#include "core/basics/Report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace Report {
namespace {

struct Entry {
    int id;
    Level threshold;
    Sink sink;
};

struct State {
    std::mutex mutex;
    std::vector<Entry> sinks;
    int nextId = 1;
    std::atomic<int> consoleLevel{static_cast<int>(Level::Warning)};
    std::atomic<bool> consoleStamp{false};
    // The most detailed level any added sink takes: an event past it and
    // past the console's costs no lock.
    std::atomic<int> sinkLevel{-1};
    void NoteSinks()
    {
        int most = -1;
        for (const Entry& entry : sinks)
            most = std::max(most, static_cast<int>(entry.threshold));
        sinkLevel.store(most);
    }
};

// Never destroyed: a thread may still report while statics are torn down.
State& Shared() {
    static State* state = new State;
    return *state;
}

std::string StampNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    std::snprintf(text + length, sizeof text - length, ".%03d ", millis);
    return text;
}

// Continuation lines are indented under the first so a reader (or grep) of the
// console sees where an event ends; stamped, each carries the event's stamp,
// so that every line of a log says when it was written.
void WriteConsole(Level level, std::string_view text, bool stamp) {
    std::string line;
    line.reserve(text.size() + 40);
    const std::string stamped = stamp ? StampNow() : std::string();
    line += stamped;
    line += LevelName(level);
    line += ": ";
    const size_t indent = line.size() - stamped.size();
    // What ends the text is no line of its own.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.remove_suffix(1);
    for (char c : text) {
        line += c;
        if (c == '\n')
            line.append(stamped).append(indent, ' ');
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n'))
        line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Set while this thread runs the sinks: a sink whose own failure is reported
// (a log file that cannot be written) reaches the console alone instead of
// waiting on the lock its thread holds.
thread_local bool insideSinks = false;

struct InsideSinks {
    InsideSinks() { insideSinks = true; }
    ~InsideSinks() { insideSinks = false; }
};

// The events this thread holds back (Held), and how many Held live on it.
struct HeldEvent {
    Level level;
    std::string text;
};
thread_local int heldDepth = 0;
thread_local std::vector<HeldEvent>* heldEvents = nullptr;

}  // namespace

Held::Held() { ++heldDepth; }

Held::~Held() {
    if (--heldDepth > 0 || !heldEvents)
        return;
    std::vector<HeldEvent> events = std::move(*heldEvents);
    delete heldEvents;
    heldEvents = nullptr;
    for (const HeldEvent& event : events)
        Say(event.level, event.text);
}

void Say(Level level, std::string_view text) {
    State& state = Shared();
    if (static_cast<int>(level) > state.consoleLevel.load() && static_cast<int>(level) > state.sinkLevel.load())
        return;
    if (heldDepth > 0) {
        if (!heldEvents)
            heldEvents = new std::vector<HeldEvent>;
        heldEvents->push_back({level, std::string(text)});
        return;
    }
    if (insideSinks) {
        if (static_cast<int>(level) <= state.consoleLevel.load())
            WriteConsole(level, text, state.consoleStamp.load());
        return;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    if (static_cast<int>(level) <= state.consoleLevel.load())
        WriteConsole(level, text, state.consoleStamp.load());
    InsideSinks inside;
    for (const Entry& entry : state.sinks)
        if (level <= entry.threshold)
            entry.sink(level, text);
}

void Answer(std::string_view text) {
    State& state = Shared();
    std::unique_lock<std::mutex> lock(state.mutex, std::defer_lock);
    if (!insideSinks)
        lock.lock();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

const char* LevelName(Level level) {
    switch (level) {
    case Level::Error: return "error";
    case Level::Warning: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    }
    return "error";
}

bool ParseLevel(std::string_view word, Level& level) {
    for (Level candidate : {Level::Error, Level::Warning, Level::Info, Level::Debug}) {
        std::string_view name = LevelName(candidate);
        if (name.size() != word.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            char c = word[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == name[i];
        }
        if (same) {
            level = candidate;
            return true;
        }
    }
    return false;
}

void SetConsoleLevel(Level level) {
    Shared().consoleLevel.store(static_cast<int>(level));
}

Level ConsoleLevel() {
    return static_cast<Level>(Shared().consoleLevel.load());
}

void SetConsoleStamp(bool on) {
    Shared().consoleStamp.store(on);
}

std::string TimeStamp() {
    return StampNow();
}

int AddSink(Sink sink, Level threshold) {
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    const int id = state.nextId++;
    state.sinks.push_back({id, threshold, std::move(sink)});
    state.NoteSinks();
    return id;
}

void RemoveSink(int id) {
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (auto it = state.sinks.begin(); it != state.sinks.end(); ++it) {
        if (it->id == id) {
            state.sinks.erase(it);
            state.NoteSinks();
            return;
        }
    }
}

}  // namespace Report
