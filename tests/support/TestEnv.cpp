// Temporary home, scratch folders and output capture for tests.
#include "support/TestEnv.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/basics/Report.h"
#include "core/system/LogManager.h"

namespace fs = std::filesystem;

namespace tarvo::test {

namespace {
// Keeps one temporary home per process and places scratch folders, captured output and trace logs
// below it. The home must be prepared first, because its path is empty until then and both
// captures may ask for scratch folders. The captures change process-wide state, namely standard
// output and the trace switch, and put it back when they end.
fs::path g_home;
std::atomic<int> g_counter{0};
}

void PrepareEnvironment()
{
    // mkdtemp writes the chosen name over the X's, so it needs a mutable buffer.
    std::string tmpl = (fs::temp_directory_path() / "tarvo-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_home = made;
    fs::create_directories(g_home / "Documents");
    fs::create_directories(g_home / "shader-cache");
    setenv("HOME", g_home.c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("MESA_SHADER_CACHE_DIR", (g_home / "shader-cache").c_str(), 1);
    // Makes the C library take up the TZ set above.
    tzset();
}

void CleanEnvironment()
{
    // Setting the variable to any value, even an empty one, keeps the folder. The error_code
    // overload stops a failed removal from throwing.
    if (std::getenv("TARVO_KEEP_TEST_HOME") == nullptr && !g_home.empty()) {
        std::error_code ec;
        fs::remove_all(g_home, ec);
    }
}

const fs::path& HomeDir() { return g_home; }

fs::path ScratchDir(const std::string& hint)
{
    // The counter separates calls that share a hint: in process 4321 a first call with "stdout"
    // gives "stdout-4321-0".
    fs::path dir = g_home / "scratch" / (hint + "-" + std::to_string(getpid()) + "-" +
                                         std::to_string(g_counter.fetch_add(1)));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path WriteFile(const fs::path& path, const std::string& bytes)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

StdoutCapture::StdoutCapture()
{
    // Text still buffered from before the capture must reach the old output, not the file.
    std::fflush(stdout);
    file_ = ScratchDir("stdout") / "out.txt";
    int fd = ::open(file_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    // The sink holds this object's address, so it has to be removed before the object goes.
    sink_ = Report::AddSink(
        [this](Report::Level, std::string_view text) {
            std::lock_guard<std::mutex> lock(*reportsMutex_);
            reports_.append(text);
            reports_ += '\n';
        },
        Report::Level::Debug);
}

// Restores standard output even when the test never asked for the text.
StdoutCapture::~StdoutCapture() { Text(); }

std::string StdoutCapture::Text()
{
    // The first call ends the capture; later calls return the same text.
    if (!done_) {
        // Flushed while the descriptor still leads to the file, or the buffered tail would be
        // missing from the captured text.
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        Report::RemoveSink(sink_);
        text_ = ReadFile(file_);
        std::lock_guard<std::mutex> lock(*reportsMutex_);
        text_ += reports_;
        done_ = true;
    }
    return text_;
}

DebugTraceCapture::DebugTraceCapture() : wasOn_(DebugTracesOn()), ownLog_(!LogManager::Global.IsOpen())
{
    if (ownLog_)
        LogManager::Global.Init(ScratchDir("traces").string(), "Log.txt", 'w');
    // Measured after a log of its own is opened, so only text added from here on counts.
    start_ = LogManager::Global.GetLogString().size();
    SetDebugTraces(true);
}

DebugTraceCapture::~DebugTraceCapture()
{
    SetDebugTraces(wasOn_);
    if (ownLog_)
        LogManager::Global.Close();
}

std::string DebugTraceCapture::Text() const
{
    static const std::string level = "] debug: ";
    std::string text;
    const std::string all = LogManager::Global.GetLogString();
    // Clamped because substr throws if the log is now shorter than the start offset.
    std::istringstream log(all.substr(std::min(start_, all.size())));
    for (std::string line; std::getline(log, line);) {
        // "[x] debug: hello" yields "hello"; further lines of a multi-line trace lack the prefix
        // and are dropped.
        const size_t at = line.find(level);
        if (line.rfind("[", 0) == 0 && at != std::string::npos)
            text += line.substr(at + level.size()) + "\n";
    }
    return text;
}

uint64_t ProcessMemory(const std::string& field, int pid)
{
    std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    // The colon demands the whole field name. The kernel reports kB, so "VmRSS: 2048 kB" returns
    // 2097152; stoull skips the blanks and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

} // namespace tarvo::test
