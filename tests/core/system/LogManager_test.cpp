// Log files: entry format, a file exactly as long as its text, appending,
// closing, a killed writer and the sink.
#include "core/system/LogManager.h"
#include "core/basics/Report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace tarvo::test;

namespace {

// Drives LogManager against real files in scratch folders and compares three views of the same
// log: the bytes on disk, GetSize and GetLogString. A typical test opens a log with Init in mode
// 'w' or 'a', writes through the entry, continuation, raw or sink route, and reads the file back
// before or after Close. GetLogString has to be read while the log is open, since it is empty once
// closed, whereas GetSize keeps its last value. The tests of traces and reports also use
// process-wide state (LogManager::Global, the trace switch, the report sinks), so they put it back
// before they end.
std::string Zeros(size_t count) { return std::string(count, '\0'); }

} // namespace

// The file starts at 1003 bytes, of which only the first 3 are text. Init in mode 'a' cuts it to
// 3, so "def" lands at offset 3 and both the view and the file read "abcdef" with no gap between
// old and new text.
TEST(LogManagerTest, AppendStartsAfterTheLastNonZeroByte)
{
    fs::path dir = ScratchDir("log");
    WriteFile(dir / "Log.txt", "abc" + Zeros(1000));
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'a'));
    EXPECT_EQ(log.GetSize(), 3u);
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "abc") << "the padding is cut when the log is opened";
    log += "def";
    EXPECT_EQ(log.GetSize(), 6u);
    EXPECT_EQ(log.GetLogString(), "abcdef");
    log.Close();
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "abcdef");
}

TEST(LogManagerTest, InitResults)
{
    // One call of Init with its result and the text expected on stdout. An empty printed means
    // that nothing at all may be printed.
    struct Case {
        const char* name;
        std::string folder;
        std::string file;
        char mode;
        bool result;
        std::string printed;
    };
    fs::path dir = ScratchDir("log");
    // Neither "no" nor "such" exists: mode 'w' creates a file but not the folders above it, so
    // Init has to fail here.
    std::string missing = (dir / "no" / "such").string();
    // An empty folder or name counts as success although no file is opened, so a true result alone
    // does not prove that a log is open.
    std::vector<Case> cases = {
        {"empty folder", "", "Log.txt", 'w', true, ""},
        {"empty name", dir.string(), "", 'w', true, ""},
        {"bad mode", dir.string(), "x.txt", 'x', false, "Failed to initialize Log File. Invalid mode: x\n"},
        {"missing folder, new", missing, "Log.txt", 'w', false,
         "Failed to initialize Log File: " + (fs::path(missing) / "Log.txt").string() + "\n"},
        // Success is a developer trace, not a console line.
        {"missing file, append", dir.string(), "fresh.txt", 'a', true, ""},
        {"folder in place of file", dir.string(), "sub", 'a', false,
         "Failed to initialize Log File: " + (dir / "sub").string() + "\n"},
    };
    // Makes "sub" a folder before the loop reaches the case that tries to open it as a file. The
    // child "x" keeps it non-empty, so a plain remove could not clear it out of the way either.
    fs::create_directories(dir / "sub" / "x");
    for (const Case& c : cases) {
        LogManager log;
        StdoutCapture out;
        EXPECT_EQ(log.Init(c.folder, c.file, c.mode), c.result) << c.name;
        std::string printed = out.Text();
        // The mapped engine may add its own line before ours for the folder case.
        EXPECT_NE(printed.find(c.printed), std::string::npos) << c.name << ": " << printed;
        // Searching for an empty string succeeds in any text, so the check above proves nothing
        // for the silent cases; they need this exact comparison.
        if (c.printed.empty()) {
            EXPECT_EQ(printed, "") << c.name;
        }
    }
}

// Developer traces are entries of the application log, written only while
// they are on, and never printed.
TEST(LogManagerTest, DebugTracesGoToTheApplicationLogOnlyWhileOn)
{
    fs::path dir = ScratchDir("traces");
    // The trace switch is shared by the whole process, so its state is saved here and put back
    // before the checks, whichever way it stood.
    const bool was = DebugTracesOn();
    ASSERT_TRUE(LogManager::Global.Init(dir.string(), "Global.txt", 'w'));
    StdoutCapture out;
    SetDebugTraces(false);
    DebugTrace("hidden");
    SetDebugTraces(true);
    EXPECT_TRUE(DebugTracesOn());
    DebugTrace("shown");
    // Opening another log is itself a trace, in the application log.
    LogManager project;
    ASSERT_TRUE(project.Init(dir.string(), "Project.txt", 'w'));
    SetDebugTraces(was);
    // Taken before Close, because a closed log gives an empty view.
    const std::string log = LogManager::Global.GetLogString();
    LogManager::Global.Close();
    project.Close();
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(log.find("hidden"), std::string::npos) << log;
    EXPECT_NE(log.find("] debug: shown\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] debug: Initialized Log File: " + (dir / "Project.txt").string() + "\n"), std::string::npos)
        << log;
    // The trace about opening Project.txt belongs to the application log alone; the newly opened
    // file must not receive it.
    EXPECT_EQ(ReadFile(dir / "Project.txt"), "");
}

// A listing becomes one entry per line: blanks in front stay, an empty line
// is an entry, a last line without its line end still is one, and nothing is
// written while the traces are off.
TEST(LogManagerTest, DebugTraceLinesMakeOneEntryPerLine)
{
    // The entries are compared as captured, without stamp or prefix. For example "a\n  b" gives
    // the two entries "a" and "  b", each ended by a line end, while an empty text gives none
    // rather than one blank entry.
    struct Case {
        const char* name;
        std::string text;
        std::string entries;
    } cases[] = {
        {"one line", "a\n", "a\n"},
        {"no line end at the end", "a\n  b", "a\n  b\n"},
        {"an empty line inside", "a\n\nb\n", "a\n\nb\n"},
        {"blanks only after the last line end", "x\n    ", "x\n    \n"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        StdoutCapture out;
        std::string traced;
        {
            // The capture lives only in this inner block, so it is gone before the checks and
            // before the next case starts its own.
            DebugTraceCapture capture;
            DebugTraceLines(c.text);
            traced = capture.Text();
        }
        EXPECT_EQ(traced, c.entries) << c.name;
        EXPECT_EQ(out.Text(), "") << c.name;
    }
    const bool was = DebugTracesOn();
    fs::path dir = ScratchDir("traces");
    ASSERT_TRUE(LogManager::Global.Init(dir.string(), "Off.txt", 'w'));
    SetDebugTraces(false);
    DebugTraceLines("hidden\nlines\n");
    SetDebugTraces(was);
    const std::string log = LogManager::Global.GetLogString();
    LogManager::Global.Close();
    EXPECT_EQ(log, "");
}

// Both calls with an empty argument return true yet must leave the first file open and current:
// the later text goes to Log.txt, and Other.txt is never created.
TEST(LogManagerTest, EmptyFolderOrNameKeepsTheOpenFile)
{
    fs::path dir = ScratchDir("log");
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
    EXPECT_TRUE(log.Init("", "Other.txt", 'w'));
    EXPECT_TRUE(log.Init(dir.string(), "", 'w'));
    log += "still here";
    log.Close();
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "still here");
    EXPECT_FALSE(fs::exists(dir / "Other.txt"));
}

TEST(LogManagerTest, FileHoldsExactlyItsTextAfterEveryWrite)
{
    fs::path dir = ScratchDir("log");
    fs::path file = dir / "Log.txt";
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
    EXPECT_EQ(fs::file_size(file), 0u);
    std::string expected;
    // The file is read while the log is still open, so text must reach it with each write and no
    // spare room may show behind it. The sizes run 10, 20 and 1520, the last step being far larger
    // than the ones before.
    for (const std::string& text : {std::string("0123456789"), std::string("abcdefghij"), std::string(1500, 'x')}) {
        log += text;
        expected += text;
        EXPECT_EQ(ReadFile(file), expected);
        EXPECT_EQ(log.GetSize(), expected.size());
    }
    log.Close();
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(log.GetSize(), 1520u);
    EXPECT_EQ(log.GetLogString(), "");  // closed: no view
}

// A program killed while its log is open (no Close, no destructors): the
// file ends with the last entry written, with nothing after it.
TEST(LogManagerTest, AKilledWriterLeavesOnlyItsText)
{
    // One writer to be killed: what the file holds beforehand and the mode it is opened in.
    struct Case {
        const char* name;
        std::string before; // the file before the writer opens it ('a'), or none ('w')
        char mode;
    };
    const Case cases[] = {
        {"new log", "", 'w'},
        {"appended log", "[old] entry\n", 'a'},
        {"appended log padded by an older writer", "[old] entry\n" + Zeros(4096), 'a'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = ScratchDir("log");
        if (c.mode == 'a')
            WriteFile(dir / "Log.txt", c.before);
        // fork copies unflushed stdout text into the child, where a flush would print it a second
        // time.
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child reports only through how it ends, as a failed assertion here would return
            // into a second copy of the test program. _exit skips destructors and exit handlers;
            // codes 2 (Init failed) and 3 (the kill did not end it) both fail the parent's check
            // for a death by SIGKILL.
            LogManager log;
            if (!log.Init(dir.string(), "Log.txt", c.mode))
                _exit(2);
            log << "first entry";
            log <<= "a continuation";
            // The line end matters: sink text moves into the file at the next write only up to its
            // last line end, so this line is carried in by "last entry" and stands in front of it.
            log.Stream() << "from the sink\n";
            log << "last entry";
            // SIGKILL cannot be caught, so no code of the log gets a chance to tidy the file.
            raise(SIGKILL);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer was killed, not ended";
        const std::string text = ReadFile(dir / "Log.txt");
        EXPECT_EQ(text.find('\0'), std::string::npos) << "no zero bytes in the log";
        // For the padded case this is shorter than what the file held before: the 4096 zero bytes
        // must be gone and only the old entry kept.
        const std::string kept = c.mode == 'a' ? std::string("[old] entry\n") : std::string();
        // Stops the test when nothing was added; with a text shorter than the kept part, the
        // substr from that offset below would throw.
        ASSERT_GT(text.size(), kept.size());
        EXPECT_EQ(text.substr(0, kept.size()), kept);
        // The 22 blanks are the default continuation indent. The sink line has neither stamp nor
        // indent, as sink text is taken as it is.
        const std::regex entries("\\[[^\\]]+\\] first entry\n {22}a continuation\nfrom the sink\n"
                                 "\\[[^\\]]+\\] last entry\n");
        EXPECT_TRUE(std::regex_match(text.substr(kept.size()), entries)) << text;
    }
}

// The log is closed and then destroyed, so the destructor also meets a closed log and must leave
// the file empty. Reopening with 'a' then starts at size 0.
TEST(LogManagerTest, CloseWithNothingWrittenLeavesAnEmptyFile)
{
    fs::path dir = ScratchDir("log");
    {
        LogManager log;
        ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
        log.Close();
    }
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "");
    LogManager again;
    ASSERT_TRUE(again.Init(dir.string(), "Log.txt", 'a'));
    EXPECT_EQ(again.GetSize(), 0u);
    again += "x";
    again.Close();
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "x");
}

// An empty file has no last non-zero byte to append after, so this is the lower edge of the
// trimming: the text must start at offset 0.
TEST(LogManagerTest, AppendToAnEmptyFileStartsItAnew)
{
    fs::path dir = ScratchDir("log");
    WriteFile(dir / "Log.txt", "");
    LogManager log;
    StdoutCapture out;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'a'));
    log += "one";
    log.Close();
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "one");
}

TEST(LogManagerTest, WritesAfterCloseChangeNothing)
{
    fs::path dir = ScratchDir("log");
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
    log += "kept";
    log.Close();
    // All three write operators are tried, since each must drop its text on a closed log. The size
    // stays 4, the length of "kept".
    log << "dropped";
    log <<= "dropped";
    log += "dropped";
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "kept");
    EXPECT_EQ(log.GetSize(), 4u);

    LogManager none;  // never initialised
    none << "nowhere";
    EXPECT_EQ(none.GetSize(), 0u);
    EXPECT_EQ(none.GetLogString(), "");
}

TEST(LogManagerTest, EntryAndContinuationFormat)
{
    struct Case {
        const char* name;
        uint64_t indent;
        uint64_t digits;
        const char* stamp;  // pattern of the time stamp
    };
    // The indent is the width of what stands before an entry's text: bracket, stamp, bracket,
    // blank. That is 1 + 19 + 2 = 22 without a fraction, and 1 + 23 + 2 = 26 with a point and
    // three digits.
    const Case cases[] = {
        {"project log", 22, 0, R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"},
        {"global log", 26, 3, R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})"},
    };
    for (const Case& c : cases) {
        fs::path dir = ScratchDir("log");
        LogManager log;
        ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
        // Both settings are changed after Init and before the first write, and must hold from the
        // first entry on.
        log.continuationIndent = c.indent;
        log.fractionDigits = c.digits;
        log << "Opened project";
        log <<= "second line";
        log += "raw";
        std::string text = log.GetLogString();
        // The raw text follows the continuation directly and gets no stamp, indent or line end, so
        // the pattern ends right after it.
        std::regex expected("\\[" + std::string(c.stamp) + "\\] Opened project\n" + std::string(c.indent, ' ') +
                            "second line\nraw");
        EXPECT_TRUE(std::regex_match(text, expected)) << c.name << ": " << text;
        // The stamp without fraction is 19 characters: the default indent lines up.
        EXPECT_EQ(text.find(']') + 2, c.indent) << c.name;
    }
}

TEST(LogManagerTest, StampFractionDigits)
{
    struct Case {
        int64_t nanoseconds;
        uint64_t digits;
        const char* text;
    };
    // 2024-03-07 09:05:03 UTC (the tests run with TZ=UTC).
    const int64_t base = 1709802303LL * 1000000000LL;
    // The fraction is cut, not rounded, and keeps its leading zeros: 4900000 ns is 4.9 ms and
    // gives ".004". Six digits are the most that are shown, so asking for 9 gives the same text as
    // asking for 6.
    const Case cases[] = {
        {base + 12345678, 0, "2024-03-07 09:05:03"},
        {base + 12345678, 3, "2024-03-07 09:05:03.012"},
        {base + 4900000, 3, "2024-03-07 09:05:03.004"},
        {base + 12345678, 1, "2024-03-07 09:05:03.0"},
        {base + 987654321, 5, "2024-03-07 09:05:03.98765"},
        {base + 12345678, 6, "2024-03-07 09:05:03.012345"},
        {base + 12345678, 9, "2024-03-07 09:05:03.012345"},
        {base, 3, "2024-03-07 09:05:03.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogManager::FormatStamp(c.nanoseconds, "%F %T", c.digits), c.text) << c.digits;
    EXPECT_EQ(LogManager::FormatStamp(base, "%Y%m%d", 0), "20240307");
}

TEST(LogManagerTest, Dividers)
{
    // A title gets a blank on each side and the rest is fill, with an odd one going to the right:
    // "Log" in width 20 leaves 20 - 3 - 2 = 15, so 7 on the left and 8 on the right. Each side has
    // at least one fill, so a long title makes the line wider than asked: "Long title" in width 5
    // gives 14 characters.
    struct Case {
        std::string title;
        uint64_t width;
        char fill;
        std::string text;
    };
    const Case cases[] = {
        {"Log", 20, '=', "======= Log ========"},
        {"Log", 21, '-', "-------- Log --------"},
        {"Log", 7, '=', "= Log ="},  // no room for more than one fill each side
        {"Long title", 5, '*', "* Long title *"},
        {"", 6, '=', "==  =="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogManager::HeaderDivider(c.title, c.width, c.fill), c.text) << c.title << " " << c.width;
        // The title plus two blanks and two fills is the shortest possible line. Only above that
        // length does the width decide the size.
        if (c.title.size() + 4 < c.width) {
            EXPECT_EQ(LogManager::HeaderDivider(c.title, c.width, c.fill).size(), c.width);
        }
    }
    EXPECT_EQ(LogManager::Divider(4, '#'), "####");
    EXPECT_EQ(LogManager::Divider(0, '#'), "");
}

TEST(LogManagerTest, StreamSinkTextMovesInAtTheNextWrite)
{
    fs::path dir = ScratchDir("log");
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
    log.Stream() << "client: connected " << 42 << '\n';
    EXPECT_EQ(log.GetSize(), 0u);  // not yet moved
    log += "next";
    EXPECT_EQ(log.GetLogString(), "client: connected 42\nnext");
    log.Stream() << "half a line";
    // Raw text overtakes the unfinished sink line, which stays behind until it is completed or the
    // log is closed.
    log += "|";
    EXPECT_EQ(log.GetLogString(), "client: connected 42\nnext|");  // waits for its line end
    // Joins the waiting "half a line" without a separator, hence "half a linetail" at the end of
    // the file.
    log.Stream() << "tail";
    log.Close();  // Close moves an unfinished line too
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "client: connected 42\nnext|half a linetail");
}

TEST(LogManagerTest, EntriesFromManyThreadsAreAllKept)
{
    fs::path dir = ScratchDir("log");
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
    constexpr int threads = 4;
    constexpr int perThread = 100;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&log, t] {
            for (int i = 0; i < perThread; ++i)
                log <<= "t" + std::to_string(t) + "-" + std::to_string(i);
        });
    // The sink has one writer (the network thread), racing the entries.
    workers.emplace_back([&log] {
        for (int i = 0; i < perThread; ++i)
            log.Stream() << "s" << threads << "-" << i << "\n";
    });
    // All writers must be done before Close: later entries would be dropped, and Close is what
    // moves in sink lines that no later write has carried along.
    for (auto& w : workers)
        w.join();
    log.Close();
    std::string text = ReadFile(dir / "Log.txt");
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i) {
            // The line end keeps numbers apart: without it "1-1" would also be found in "1-10".
            // With the indent in front, an entry torn by another thread would not match.
            std::string suffix = std::to_string(t) + "-" + std::to_string(i) + "\n";
            EXPECT_NE(text.find(std::string(22, ' ') + "t" + suffix), std::string::npos) << suffix;
        }
    for (int i = 0; i < perThread; ++i)
        EXPECT_NE(text.find("s" + std::to_string(threads) + "-" + std::to_string(i) + "\n"), std::string::npos) << i;
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

TEST(LogManagerTest, AppendKeepsAByteOrderMarkedFileConsistent)
{
    fs::path dir = ScratchDir("log");
    // A hex escape takes every hex digit that follows, so the text after the mark must not start
    // with 0-9 or a-f; the "o" of "old" ends it.
    WriteFile(dir / "Log.txt", "\xEF\xBB\xBFold\n" + Zeros(20));
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'a'));
    log += "new\n";
    // The view leaves out the three bytes of the mark, while the file keeps them in front. The 20
    // zero bytes are cut in both.
    EXPECT_EQ(log.GetLogString(), "old\nnew\n");
    log.Close();
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "\xEF\xBB\xBFold\nnew\n");
}

// A project's "Log.txt" that is a symbolic link (to a file, or to nothing) is
// neither truncated, appended to nor created through: the log stays closed.
TEST(LogManagerTest, ALinkedLogFileIsNeverWrittenThrough)
{
    fs::path dir = ScratchDir("log-link");
    const fs::path outside = WriteFile(dir / "outside" / "victim.txt", "precious");
    const fs::path settings = dir / "Project" / "Settings";
    fs::create_directories(settings);
    for (char mode : {'a', 'w'}) {
        // Removes the link itself, not the file it points to. In the first round there is nothing
        // to remove, which is no error.
        fs::remove(settings / "Log.txt");
        fs::create_symlink(outside, settings / "Log.txt");
        LogManager log;
        EXPECT_FALSE(log.Init(settings.string(), "Log.txt", mode)) << mode;
        // After the refused Init this write must go nowhere, as it does for a log that was never
        // opened.
        log += "entry";
        log.Close();
        EXPECT_EQ(ReadFile(outside), "precious") << mode;
    }
    fs::remove(settings / "Log.txt");
    // The folder "outside" exists, so an open that followed the link could create the file; its
    // absence shows that the link was not followed.
    fs::create_symlink(dir / "outside" / "created.txt", settings / "Log.txt");
    LogManager dangling;
    EXPECT_FALSE(dangling.Init(settings.string(), "Log.txt", 'a'));
    EXPECT_FALSE(fs::exists(dir / "outside" / "created.txt"));
}

// A log on a full disk: the write that cannot grow the file is reported, and
// the report comes back to this log through a sink (as the program's sink
// sends every report to its log). The writer goes on without an exception,
// the log keeps what it held, and it takes text again once there is room.
TEST(LogManagerTest, AWriteThatCannotGrowTheFileIsReportedWithoutComingBackToIt)
{
    fs::path dir = ScratchDir("log_full");
    LogManager log;
    ASSERT_TRUE(log.Init(dir.string(), "Log.txt", 'w'));
    log += "before\n";
    // The sink holds a reference to the log, so it must be removed before the log goes away. It
    // writes back into the log whose own write is failing, which must neither hang nor start
    // another report without end.
    const int sink = Report::AddSink([&log](Report::Level, std::string_view text) { log << std::string(text); },
                                     Report::Level::Error);
    bool threw = false;
    {
        // The limit is the current size, the 7 bytes of "before\n", so any growth fails. It ends
        // with this block, which gives the later write its room again.
        const FileSizeLimit full(log.GetSize());
        StdoutCapture capture;
        // An exception is only noted here, so that the sink is removed before the result is
        // checked.
        try {
            log += "lost on the full disk\n";
        } catch (const std::exception&) {
            threw = true;
        }
    }
    Report::RemoveSink(sink);
    EXPECT_FALSE(threw);
    log += "after\n";
    log.Close();
    // Neither the lost text nor the entry made from the report may appear, and no gap is left
    // where they would have been.
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "before\nafter\n");
}
