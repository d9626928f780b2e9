// The program's own start and end: the exit status and the printed lines of
// a normal run and of a start-up failure.
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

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
    EXPECT_EQ(normal.err.rfind("warning: Invalid -gpu argument supplied. Expect non-negative integer.\n", 0), 0u)
        << normal.err;
    EXPECT_EQ(normal.out, "") << "reports go to the console's error stream";
    EXPECT_EQ(ReadFile(home / "Documents" / "Tarvo" / "V3_5" / "TVO_User.settings"),
              R"({"User":{"Analytics":0,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})");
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
