// The one leveled reporting path: every message the program or the data server
// gives about what it does goes through Say, and each sink (the console, the
// day's log, the screen, a test's capture) takes what its threshold lets through.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Report {

enum class Level { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// One event, to every sink whose threshold lets its level through. Thread-safe,
// callable from any thread; a text with line breaks is one event.
void Say(Level level, std::string_view text);
inline void Error(std::string_view text)   { Say(Level::Error, text); }
inline void Warning(std::string_view text) { Say(Level::Warning, text); }
inline void Info(std::string_view text)    { Say(Level::Info, text); }
inline void Debug(std::string_view text)   { Say(Level::Debug, text); }

// While one lives on a thread, the events that thread says wait, and are
// said in order when the outermost one ends. A writer that may report its
// own failure while it holds a lock that a sink takes (a log file that cannot
// grow) holds its reports until it has let the lock go: saying them at once
// would wait on the path's lock, which a thread in that sink holds.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// "error", "warning", "info", "debug".
const char* LevelName(Level level);
// Takes the names above in any letter case; false leaves level as it was.
bool ParseLevel(std::string_view word, Level& level);

// The console (stderr) sink: on from the start at Warning; ConsoleStamp adds
// the time stamp (the server's log lines carry one:
// "2026-12-31 09:30:00.123 info: ...").
void SetConsoleLevel(Level level);
Level ConsoleLevel();
void SetConsoleStamp(bool on);
// The stamp such a line begins with, for now: "2026-12-31 09:30:00.123 "
// (local time, a space after it), for lines a program writes on its own.
std::string TimeStamp();

// What the user asked the command line for (the usage text, the version), on
// standard output as it stands: an answer is no event, so no sink and no log
// takes it, and the path's lock keeps it from cutting a report's line.
void Answer(std::string_view text);

// Further sinks (the program's day's log, its screen messages, a test's
// capture). Sinks run one event at a time under the path's own lock: a Say
// from inside a sink goes to the console alone, and a sink must not call
// AddSink or RemoveSink.
using Sink = std::function<void(Level, std::string_view)>;
int AddSink(Sink sink, Level threshold);
// After it returns the sink is never called again; an unknown id is ignored.
void RemoveSink(int id);

}  // namespace Report
