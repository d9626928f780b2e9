// The program's own start and end: the exit status and the printed lines of
// a normal run and of a start-up failure.
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <vector>

namespace {

using tarvo::test::ReadFile;
using tarvo::test::ScratchDir;
using tarvo::test::WriteFile;

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs the built program with the given environment prefix and arguments.
ProgramRun RunProgram(const std::string& environment, const std::string& arguments)
{
    const auto dir = ScratchDir("run");
    const std::string program = std::string(TARVO_BINARY_DIR) + "/tarvo";
    const std::string command = environment + " '" + program + "' " + arguments + " >'" + (dir / "out").string() +
                                "' 2>'" + (dir / "err").string() + "'";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(dir / "out");
    run.err = ReadFile(dir / "err");
    return run;
}

TEST(Program, ExitPaths)
{
    if (!std::filesystem::exists(std::string(TARVO_BINARY_DIR) + "/tarvo"))
        GTEST_SKIP() << "the program is not built in this tree";

    const ProgramRun noHome = RunProgram("env -u HOME", "");
    EXPECT_NE(noHome.status, 0);
    EXPECT_NE(noHome.err.find("error: HOME is not set"), std::string::npos) << noHome.err;

    // Without a display no window opens and the renderer cannot start: the
    // hub and the command line have done their work by then. (The normal
    // run with a window is the end-to-end test.)
    const auto home = ScratchDir("programhome"); // no "Documents": the program makes it
    const ProgramRun normal = RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.string() + "'", "-new -gpu -2");
    EXPECT_NE(normal.status, 0) << normal.err;
    EXPECT_NE(normal.err.find("error: No window could be opened to draw in (is DISPLAY set to a running X server?)\n"),
              std::string::npos)
        << normal.err;
    EXPECT_EQ(normal.err.rfind("warning: -gpu takes the index of a GPU (0, 1, 2 ...), not -2: the device is chosen "
                               "as without it\n",
                               0),
              0u)
        << normal.err;
    EXPECT_EQ(normal.out, "") << "reports go to the console's error stream";
    EXPECT_EQ(ReadFile(home / "Documents" / "Tarvo" / "V3_5" / "TVO_User.settings"),
              R"({"User":{"Analytics":0,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})");
}

// Every start that finds no window (no display, no Vulkan driver) says it in
// the program's own line alone, and takes away the temporary project it made
// with its lock: nothing of it is left for good.
TEST(Program, AStartThatFindsNoWindowSaysOneLineAndLeavesNoTemporaryProject)
{
    if (!std::filesystem::exists(std::string(TARVO_BINARY_DIR) + "/tarvo"))
        GTEST_SKIP() << "the program is not built in this tree";
    struct Case {
        const char* name;
        std::string environment;
        std::string line;
        bool alone; // the start's only line
    };
    std::vector<Case> cases = {
        {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY",
         "error: No window could be opened to draw in (is DISPLAY set to a running X server?)\n", false},
    };
    if (std::getenv("DISPLAY"))
        cases.push_back({"no Vulkan driver", "env VK_ICD_FILENAMES=/nonexistent.json VK_DRIVER_FILES=/nonexistent.json",
                         "error: Vulkan could not be started: Tarvo needs a Vulkan 1.1 driver", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto home = ScratchDir("nowindowhome");
        const ProgramRun run = RunProgram(c.environment + " HOME='" + home.string() + "'", "-new -quitafter 5");
        EXPECT_NE(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Caught Exception"), std::string::npos) << run.err;
        if (c.alone)
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(home / "Documents" / "Tarvo" / "Temp", ec))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left in Temp: " << (left.empty() ? "" : left.front());
    }
}

TEST(Program, HelpPrintsTheWordsAndEndsBeforeMakingAnything)
{
    if (!std::filesystem::exists(std::string(TARVO_BINARY_DIR) + "/tarvo"))
        GTEST_SKIP() << "the program is not built in this tree";
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        const auto home = ScratchDir(std::string("helphome") + (word[1] == '-' ? "long" : "short"));
        const ProgramRun run =
            RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.string() + "'", std::string(word) + " -new");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.rfind("Usage: tarvo", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("-import FILE"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Vulkan"), std::string::npos) << "no window was tried: " << run.out;
        EXPECT_FALSE(std::filesystem::exists(home / "Documents")) << "no user folder made";
    }
}

// A start that fails before its window (here: no display) leaves no run
// status that the next start would take for a crash, and a project the last
// run left on offer is still offered after it.
TEST(Program, AStartWithoutADisplayLeavesTheRunStatusForTheNextStart)
{
    if (!std::filesystem::exists(std::string(TARVO_BINARY_DIR) + "/tarvo"))
        GTEST_SKIP() << "the program is not built in this tree";
    struct Case {
        const char* name;
        bool lastRunCrashed;
    };
    for (const Case& c : {Case{"the last run closed", false}, Case{"the last run crashed", true}}) {
        SCOPED_TRACE(c.name);
        const auto home = ScratchDir(c.lastRunCrashed ? "failedstartcrashed" : "failedstartclosed");
        const std::filesystem::path user = home / "Documents" / "Tarvo";
        const std::filesystem::path kept = user / "Projects" / "Kept";
        std::filesystem::create_directories(kept);
        WriteFile(user / "V3_5" / "TVO_User.settings", R"({"User":{"Analytics":0,"Count":3}})");
        WriteFile(user / "TVO.stat", std::string(R"({"Project":")") + kept.string() + R"(","Status":)" +
                                         (c.lastRunCrashed ? "1" : "0") + R"(,"Unsaved":true,"DebugMode":0})");
        const ProgramRun run = RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.string() + "'", "");
        EXPECT_NE(run.status, 0) << run.err;
        const std::string stat = ReadFile(user / "TVO.stat");
        if (c.lastRunCrashed) {
            EXPECT_NE(stat.find(R"("Project":")" + kept.string() + R"(","Status":1,"Unsaved":true)"),
                      std::string::npos)
                << stat;
        } else {
            EXPECT_NE(stat.find(R"("Status":0)"), std::string::npos) << stat;
            EXPECT_EQ(stat.find(kept.string()), std::string::npos) << "the blank project of the failed start: " << stat;
        }
    }
}

} // namespace
