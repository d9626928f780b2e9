// The application log and the project log: time-stamped text entries written
// through a memory-mapped file from any thread, on disk when a write returns.
// The file is never longer than its text: a killed program leaves only what
// it wrote.
#pragma once

#include <cstdint>
#include <ostream>
#include <shared_mutex>
#include <streambuf>
#include <string>

#include "core/system/FileEngine.h"

class LogManager {
public:
    // Started as "Log_%Y%m%d" in the user's "logs" folder by the application.
    static LogManager Global;
    // "Log.txt" in the project folder while a project is linked.
    static LogManager Project;

    LogManager();
    ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // mode 'w' starts a new file, 'a' appends to an existing one. An empty
    // folder or name changes nothing and succeeds. A file that cannot be
    // made is said on the console.
    bool Init(const std::string& folder, const std::string& name, char mode);

    // One entry: "[" + stamp + "] " + text + line end.
    LogManager& operator<<(const std::string& text);
    // One continuation line: indent spaces + text + line end.
    LogManager& operator<<=(const std::string& text);
    // The text unchanged.
    LogManager& operator+=(const std::string& text);

    // Writes what is pending and closes the file; the path and the written
    // length stay.
    void Close();

    uint64_t GetSize() const;
    std::string GetLogString() const;
    std::string TimeStamp() const;
    // The stamp of a time given in nanoseconds since 1970 (local time).
    static std::string FormatStamp(int64_t nanoseconds, const std::string& format, uint64_t digits);

    // Other components (the websocket client) write here; complete lines move
    // into the log at the next operation, the rest at Close. Each write takes
    // the log's lock.
    std::ostream& Stream() { return m_streamOut; }

    // The two steps of every write; the caller holds the lock for writing.
    void FlushStream();
    void FlushText();

    // width characters with the title in the middle, framed by fill.
    static std::string HeaderDivider(const std::string& title, uint64_t width, char fill);
    static std::string Divider(uint64_t count, char fill);

    // Between an Init that made or opened the file and Close.
    bool IsOpen() const;

    std::string timeFormat = "%F %T";
    uint64_t continuationIndent = 22;
    uint64_t fractionDigits = 0;

private:
    // Collects the sink's text under the log's lock, one write at a time.
    class SinkBuffer : public std::streambuf {
    public:
        explicit SinkBuffer(LogManager& owner) : m_owner(owner) {}

    protected:
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int_type overflow(int_type ch) override;

    private:
        LogManager& m_owner;
    };

    void Write(const std::string& text);
    void CloseLocked();

    mutable std::shared_mutex m_lock;
    std::string m_pending;
    std::string m_sinkText;  // guarded by m_lock
    SinkBuffer m_sink;
    std::ostream m_streamOut;
    std::string m_path;
    AppCore::FileEngine m_file{true};
    uint64_t m_written = 0;
    // The file was made empty: the first write maps it with that text.
    bool m_startOnWrite = false;
};

// Developer traces (what a step did, which file it wrote, which thread it
// started) are entries of the application log at the debug level: written
// only while that level is on, never to the console. The environment
// variable TARVO_DEBUG (any value but empty or "0") turns it on from the
// start; the DebugMode setting of the state file, or SetDebugTraces, later.
bool DebugTracesOn();
void SetDebugTraces(bool on);
// One entry "debug: " + text in LogManager::Global while debug traces are on.
void DebugTrace(const std::string& text);
// A listing of several lines: one entry per line, split at '\n'. The line end
// of the last line is optional; a text that ends without one still gives its
// last part an entry.
void DebugTraceLines(const std::string& text);
