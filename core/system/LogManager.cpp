// LogManager: entries are appended to a memory-mapped file that grows by
// exactly each write, so a program killed at any moment leaves a log that
// holds only the text written (no zero bytes after it).
#include "core/system/LogManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

LogManager LogManager::Global;
LogManager LogManager::Project;


LogManager::LogManager() : m_sink(*this), m_streamOut(&m_sink) {}

LogManager::~LogManager() { Close(); }

std::streamsize LogManager::SinkBuffer::xsputn(const char* text, std::streamsize count)
{
    std::unique_lock lock(m_owner.m_lock);
    m_owner.m_sinkText.append(text, static_cast<size_t>(count));
    return count;
}

LogManager::SinkBuffer::int_type LogManager::SinkBuffer::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    std::unique_lock lock(m_owner.m_lock);
    m_owner.m_sinkText.push_back(traits_type::to_char_type(ch));
    return ch;
}

bool LogManager::Init(const std::string& folder, const std::string& name, char mode)
{
    if (folder.empty() || name.empty())
        return true;
    const Report::Held reports;
    std::unique_lock lock(m_lock);
    if (!m_path.empty())
        CloseLocked();
    m_path = (std::filesystem::path(folder) / name).string();
    m_written = 0;
    m_startOnWrite = false;

    bool create = false;
    bool ok = true;
    if (mode == 'w') {
        create = true;
    } else if (mode == 'a') {
        std::error_code ec;
        if (std::filesystem::exists(m_path, ec)) {
            // Binary: a byte-order mark stays part of the text, so growth and
            // the final cut work on the file's real length.
            if (m_file.OpenFile(m_path, "w", AppCore::FileContent::Binary) && m_file.GetFileSize() == 0) {
                // An empty file has no view to write into: it is started anew.
                create = true;
            } else if (m_file.GetData()) {
                // Zero bytes after the text (left by an older version of the
                // log) are cut now, so the file holds only text from here on.
                const char* data = m_file.GetData();
                uint64_t size = m_file.GetFileSize();
                while (size > 0 && data[size - 1] == 0)
                    --size;
                m_written = size;
                if (size == 0)
                    create = true;
                else if (size < m_file.GetFileSize())
                    ok = m_file.ResizeFile(size);
            } else {
                ok = false;
            }
        } else {
            create = true;
        }
    } else {
        m_path.clear();
        // Said after the lock is let go: the day's log is itself a sink of
        // the reporting path, which holds its own lock while it writes here.
        lock.unlock();
        Report::Error(PrintfText("Failed to initialize Log File. Invalid mode: %c", mode));
        return false;
    }

    if (ok && create) {
        // An empty file now; its mapping starts with the first text.
        // O_NOFOLLOW: a "Log.txt" planted as a link is never truncated or
        // created through.
        m_file.ClearAll();
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        ok = fd >= 0;
        if (ok)
            ::close(fd);
        m_startOnWrite = ok;
    }
    if (!ok) {
        const std::string failed = m_path;
        m_file.ClearAll();
        m_path.clear();
        m_startOnWrite = false;
        lock.unlock();
        Report::Error("Failed to initialize Log File: " + failed);
        return false;
    }
    // Not under the lock: the trace may go to this very log.
    const std::string path = m_path;
    lock.unlock();
    DebugTrace("Initialized Log File: " + path);
    return true;
}

void LogManager::Write(const std::string& text)
{
    // A failure of the file is reported once the lock is let go: the report
    // comes back to the logs through the program's sink.
    const Report::Held reports;
    std::unique_lock lock(m_lock);
    FlushStream();
    m_pending += text;
    FlushText();
}

LogManager& LogManager::operator<<(const std::string& text)
{
    Write("[" + TimeStamp() + "] " + text + "\n");
    return *this;
}

LogManager& LogManager::operator<<=(const std::string& text)
{
    Write(std::string(continuationIndent, ' ') + text + "\n");
    return *this;
}

LogManager& LogManager::operator+=(const std::string& text)
{
    Write(text);
    return *this;
}

void LogManager::FlushStream()
{
    // Only whole lines: a writer's line comes in several pieces, and an entry
    // written between two pieces must not split it.
    size_t end = m_sinkText.rfind('\n');
    if (end == std::string::npos)
        return;
    m_pending.append(m_sinkText, 0, end + 1);
    m_sinkText.erase(0, end + 1);
}

void LogManager::FlushText()
{
    const uint64_t length = m_pending.size();
    if (length > 0 && !m_path.empty()) {
        bool room = m_file.GetData() != nullptr;
        if (m_startOnWrite) {
            room = m_file.NewFile(m_path, length);
            m_startOnWrite = !room;
        } else if (room && m_file.GetFileSize() < m_written + length) {
            room = m_file.ResizeFile(m_written + length);
        }
        if (room && m_file.WriteToDisk(m_pending.data(), m_written, length))
            m_written += length;
    }
    m_pending.clear();
}

void LogManager::CloseLocked()
{
    m_pending += m_sinkText;  // a last line without its line end
    m_sinkText.clear();
    FlushText();
    if (!m_path.empty() && m_file.GetData() && m_file.GetFileSize() != m_written)
        m_file.ResizeFile(m_written);
    m_file.ClearAll();
    m_startOnWrite = false;
}

void LogManager::Close()
{
    const Report::Held reports;
    std::unique_lock lock(m_lock);
    CloseLocked();
}

bool LogManager::IsOpen() const
{
    std::shared_lock lock(m_lock);
    return !m_path.empty() && (m_startOnWrite || m_file.GetData() != nullptr);
}

uint64_t LogManager::GetSize() const
{
    std::shared_lock lock(m_lock);
    return m_written;
}

std::string LogManager::GetLogString() const
{
    std::shared_lock lock(m_lock);
    const char* data = m_file.GetData();
    if (m_path.empty() || m_written == 0 || !data)
        return {};
    uint64_t size = std::min(m_file.GetFileSize(), m_written);
    uint64_t mark = AppCore::ByteOrderMarkLength(reinterpret_cast<const unsigned char*>(data), size);
    return std::string(data + mark, size - mark);
}

std::string LogManager::TimeStamp() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return FormatStamp(nanoseconds, timeFormat, fractionDigits);
}

std::string LogManager::FormatStamp(int64_t nanoseconds, const std::string& format, uint64_t digits)
{
    int64_t seconds = nanoseconds / 1000000000;
    int64_t rest = nanoseconds % 1000000000;
    if (rest < 0) {
        rest += 1000000000;
        --seconds;
    }
    std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&whole, &local);

    std::string text;
    if (!format.empty()) {
        // strftime gives 0 both for "too small" and for an empty result.
        for (size_t room = 64; room <= 65536; room *= 4) {
            text.resize(room);
            size_t used = std::strftime(text.data(), room, format.c_str(), &local);
            if (used > 0) {
                text.resize(used);
                break;
            }
            text.clear();
        }
    }
    if (digits == 0)
        return text;

    uint64_t micro = static_cast<uint64_t>(rest / 1000);
    int width = 6;
    if (digits < 6) {
        width = static_cast<int>(digits);
        for (uint64_t i = digits; i < 6; ++i)
            micro /= 10;
    }
    char number[8];
    auto end = std::to_chars(number, number + sizeof(number), micro).ptr;
    std::string fraction(number, end);
    text += '.';
    text.append(static_cast<size_t>(width) - std::min<size_t>(fraction.size(), static_cast<size_t>(width)), '0');
    text += fraction;
    return text;
}

std::string LogManager::HeaderDivider(const std::string& title, uint64_t width, char fill)
{
    uint64_t length = title.size();
    if (length + 4 < width) {
        uint64_t room = width - length - 2;
        uint64_t side = room / 2;
        return std::string(side, fill) + " " + title + " " + std::string(side + room % 2, fill);
    }
    return std::string(1, fill) + " " + title + " " + std::string(1, fill);
}

std::string LogManager::Divider(uint64_t count, char fill) { return std::string(count, fill); }

namespace {

bool DebugTracesFromEnvironment()
{
    const char* value = std::getenv("TARVO_DEBUG");
    return value && *value && std::string(value) != "0";
}

std::atomic<bool>& DebugTracesFlag()
{
    static std::atomic<bool> on{DebugTracesFromEnvironment()};
    return on;
}

} // namespace

bool DebugTracesOn() { return DebugTracesFlag().load(std::memory_order_relaxed); }

void SetDebugTraces(bool on) { DebugTracesFlag().store(on, std::memory_order_relaxed); }

void DebugTrace(const std::string& text)
{
    if (DebugTracesOn())
        LogManager::Global << "debug: " + text;
}

void DebugTraceLines(const std::string& text)
{
    if (!DebugTracesOn())
        return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        LogManager::Global << "debug: " + text.substr(start, end - start);
        start = end + 1;
    }
}
