// Shared helpers for the test processes: the temporary home and scratch folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace tarvo::test {

// Creates the temporary HOME with "Documents", sets TZ=UTC and the shader cache.
void PrepareEnvironment();
// Removes the temporary HOME again.
void CleanEnvironment();

// The temporary HOME of this process.
const std::filesystem::path& HomeDir();

// A fresh, empty folder below the temporary HOME, unique per call.
std::filesystem::path ScratchDir(const std::string& hint = "scratch");

// Writes bytes to a file, creating parent folders; returns the path.
std::filesystem::path WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Reads a whole file as bytes ("" when missing).
std::string ReadFile(const std::filesystem::path& path);

// A size field of /proc/self/status (or of another process's) in bytes
// ("VmSize", "VmHWM", "VmRSS"); 0 when it is missing.
uint64_t ProcessMemory(const std::string& field, int pid = 0);

// Captures what is printed to standard output between construction and Text().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    // What went to standard output, then the texts of the reports made
    // meanwhile (every level), each with a line end.
    std::string Text();

private:
    int saved_ = -1;
    std::filesystem::path file_;
    bool done_ = false;
    std::string text_;
    int sink_ = 0;
    // On the heap, as ReportCapture's (support/ReportCapture.h says why).
    std::unique_ptr<std::mutex> reportsMutex_ = std::make_unique<std::mutex>();
    std::string reports_;
};

// Turns the developer traces on and collects those written from here on.
// Without an application log, the log is a scratch file of its own while the
// capture lives (closed afterwards); a test's own log is read from where it
// stood. The traces go back to how they were.
class DebugTraceCapture {
public:
    DebugTraceCapture();
    ~DebugTraceCapture();
    DebugTraceCapture(const DebugTraceCapture&) = delete;
    DebugTraceCapture& operator=(const DebugTraceCapture&) = delete;
    // The texts of the traces so far, each with a line end, without the
    // log's stamps and level.
    std::string Text() const;

private:
    bool wasOn_ = false;
    bool ownLog_ = false;
    size_t start_ = 0;
};

} // namespace tarvo::test
