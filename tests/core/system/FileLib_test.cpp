// Openers: what reaches the desktop opener, as one argument, and what is refused.
#include "core/system/FileLib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace tarvo::test;

namespace {

// Records every launch instead of starting a program.
class RecordingLauncher {
public:
    // The given status is what each launch appears to return, so a test can play a succeeding or
    // failing opener.
    explicit RecordingLauncher(int status = 0)
    {
        // SetLauncher hands back the launcher it replaces, and the destructor puts that one in
        // again. The lambda holds a pointer to this object, so it must not stay installed longer
        // than the object lives.
        previous_ = FLib::SetLauncher([this, status](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return status;
        });
    }
    ~RecordingLauncher() { FLib::SetLauncher(previous_); }

    // One entry for each launch, with the program name first and its arguments after it.
    std::vector<std::vector<std::string>> calls;

private:
    AppCore::ProgramLauncher previous_;
};

// Puts a folder first on PATH for the lifetime of the object.
class PathPrefix {
public:
    explicit PathPrefix(const fs::path& folder)
    {
        const char* path = std::getenv("PATH");
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null.
        saved_ = path ? path : "";
        // The old PATH stays behind the new folder, so a fake program is found first while sh and
        // sleep still resolve.
        setenv("PATH", (folder.string() + ":" + saved_).c_str(), 1);
    }
    ~PathPrefix() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

// Moves into a folder for the lifetime of the object.
class WorkingDirectory {
public:
    // The old folder is saved in the initializer list, before the body changes it. The working
    // directory belongs to the whole process, so it has to be put back for later tests.
    explicit WorkingDirectory(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingDirectory() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

} // namespace

TEST(FileLibTest, OpenersPassOneArgumentOrRefuse)
{
    fs::path dir = ScratchDir("open");
    // A shell would split this name at the spaces and run what follows the semicolon. It must
    // arrive as a single argument with its quotes intact.
    fs::path spaced = WriteFile(dir / "my \"quoted\" file; rm -rf x.csv", "x");
    fs::create_directories(dir / "a folder");

    struct Case {
        const char* name;
        std::function<bool(const std::string&)> open;
        std::string input;
        bool result;
        std::string argument;  // what the opener receives ("" = not started)
    };
    using namespace FLib;
    const Case cases[] = {
        {"file with spaces and quotes", FLOpenFile, spaced.string(), true, spaced.string()},
        {"folder", FLOpenFile, (dir / "a folder").string(), true, (dir / "a folder").string()},
        {"missing file", FLOpenFile, (dir / "missing.csv").string(), false, ""},
        {"empty path", FLOpenFile, "", false, ""},
        {"web link with & and ;", FLOpenWebLink, "https://example.org/a?b=1&c=2;rm -rf ~", true,
         "https://example.org/a?b=1&c=2;rm -rf ~"},
        {"mail link", FLOpenWebLink, "mailto:someone@example.org", true, "mailto:someone@example.org"},
        {"web: an option", FLOpenWebLink, "--help", false, ""},
        {"web: a file path", FLOpenWebLink, spaced.string(), false, ""},
        {"web: script link", FLOpenWebLink, "javascript:alert(1)", false, ""},
        {"text: web link", FLOpenTextLink, "HTTP://Example.org/x", true, "HTTP://Example.org/x"},
        {"text: existing path", FLOpenTextLink, spaced.string(), true, spaced.string()},
        {"text: neither", FLOpenTextLink, "-e evil", false, ""},
        {"python link", FLOpenPythonLink, "http://localhost:8888/tree", true, "http://localhost:8888/tree"},
    };
    for (const Case& c : cases) {
        RecordingLauncher launcher;
        EXPECT_EQ(c.open(c.input), c.result) << c.name;
        // A refusal must happen before the launch: returning false after starting the opener would
        // not be enough.
        if (c.argument.empty()) {
            EXPECT_TRUE(launcher.calls.empty()) << c.name;
        } else {
            // ASSERT ends the test here if the count is wrong, so calls[0] is never read from an
            // empty list.
            ASSERT_EQ(launcher.calls.size(), 1u) << c.name;
            EXPECT_EQ(launcher.calls[0], (std::vector<std::string>{"xdg-open", c.argument})) << c.name;
        }
    }
}

TEST(FileLibTest, RelativePathsReachTheOpenerAbsolute)
{
    fs::path dir = ScratchDir("open");
    // Passed on as it stands, "-n" would look like an option to the opener. The absolute path
    // starts with a slash and cannot be taken for one.
    WriteFile(dir / "-n", "looks like an option");
    WorkingDirectory here(dir);
    RecordingLauncher launcher;
    EXPECT_TRUE(FLib::FLOpenFile("-n"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0][1], (dir / "-n").string());
}

TEST(FileLibTest, OpenerFailureIsReported)
{
    fs::path dir = ScratchDir("open");
    fs::path file = WriteFile(dir / "f.txt", "x");
    // Any status other than 0 would do. The two recorded calls show that both false results come
    // from the opener's status, not from a refusal beforehand.
    RecordingLauncher failing(4);
    EXPECT_FALSE(FLib::FLOpenFile(file.string()));
    EXPECT_FALSE(FLib::FLOpenWebLink("https://example.org"));
    EXPECT_EQ(failing.calls.size(), 2u);
}

TEST(FileLibTest, NoOpsStartNothing)
{
    RecordingLauncher launcher;
    // The backslashes must survive, as PreparePath is expected to leave the text untouched.
    std::string path = "C:\\odd path\\x.csv";
    FLib::PreparePath(path);
    EXPECT_EQ(path, "C:\\odd path\\x.csv");
    FLib::FLOpenPythonTerminal("/tmp", "python3");
    EXPECT_TRUE(launcher.calls.empty());
}

TEST(FileLibTest, RealOpenerOnPathGetsExactlyOneArgument)
{
    fs::path bin = ScratchDir("bin");
    fs::path record = bin / "record.txt";
    // A fake opener: writes its argument count and arguments, one a line.
    WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.string() +
                                    "\"\nexit ${FAKE_OPENER_STATUS:-0}\n");
    // Without execute permission the script could not be started through PATH.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    PathPrefix path(bin);

    // A shell would expand $HOME and the backticks, so the recorded name matches only if none
    // takes part in passing it on.
    fs::path file = WriteFile(ScratchDir("open") / "a $HOME `x` 'y'.txt", "x");
    EXPECT_TRUE(FLib::FLOpenFile(file.string()));
    // The first line is the argument count. The script overwrites its record on each run, so the
    // next comparison sees only the later call.
    EXPECT_EQ(ReadFile(record), "1\n" + file.string() + "\n");

    EXPECT_TRUE(FLib::FLOpenWebLink("https://example.org/?q=a&b=$(id)"));
    EXPECT_EQ(ReadFile(record), "1\nhttps://example.org/?q=a&b=$(id)\n");

    // The script inherits the environment and exits with this value. It is removed afterwards so
    // that later runs fall back to 0.
    setenv("FAKE_OPENER_STATUS", "3", 1);
    EXPECT_FALSE(FLib::FLOpenFile(file.string()));
    unsetenv("FAKE_OPENER_STATUS");
}

TEST(FileLibTest, RunProgramResults)
{
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    // An exit code comes back as it is, while -1 covers a program that is not found, an empty
    // command and death by a signal. A shell would report 127 and 137 for the missing and the
    // killed program.
    const Case cases[] = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 7"}, 7},
        {{"no-such-program-for-tarvo-tests"}, -1},
        {{}, -1},
        {{"sh", "-c", "kill -9 $$"}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppCore::RunProgram(c.argv), c.status) << (c.argv.empty() ? "(empty)" : c.argv.back());
    // The openers wait a bounded time: a program that ends in it gives the
    // same status, one that stays (a browser run in the opener's stead)
    // counts as started and is left running.
    const std::chrono::milliseconds patience(1500);
    for (const Case& c : cases)
        EXPECT_EQ(AppCore::RunProgramFor(c.argv, patience), c.status) << (c.argv.empty() ? "(empty)" : c.argv.back());
    // The program ends after 0.1 seconds, well within the 1.5 allowed, so its own status must be
    // returned.
    EXPECT_EQ(AppCore::RunProgramFor({"sh", "-c", "sleep 0.1; exit 3"}, patience), 3);
    // Four seconds exceed the 1.5 allowed. exec makes sleep take the place of the shell, and the
    // redirections keep the process left behind from holding the test's output open.
    EXPECT_EQ(AppCore::RunProgramFor({"sh", "-c", "exec sleep 4 </dev/null >/dev/null 2>&1"}, patience),
              AppCore::kStillRunning);
}

TEST(FileLibTest, AnOpenerThatStaysHasOpenedTheLink)
{
    fs::path bin = ScratchDir("bin");
    // An opener that runs "the browser" in its stead for as long as it lasts.
    WriteFile(bin / "xdg-open", "#!/bin/sh\nexec sleep 6 </dev/null >/dev/null 2>&1\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    PathPrefix path(bin);
    // A browser started in the opener's place may run for hours, so an opener that has not ended
    // yet must count as success.
    EXPECT_TRUE(FLib::FLOpenWebLink("https://example.org/"));
}
