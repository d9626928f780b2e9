// End to end: the real program starts with a new project in a temporary
// HOME, opens its window titled after the temporary project, draws its panes
// (checked on a screenshot) and exits cleanly when the window is closed.
#include "ProgramWindow.h"
#include "support/Patience.h"

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvo::test::window;

// The program started with a new project in a fresh HOME on the display;
// Failure() says why it is not up with its main window (the process is
// ended then).
struct NewProgram {
    XServer display;
    std::filesystem::path home;
    std::string out, xenv, window;
    pid_t pid = -1;

    // sharedHome: the HOME of another run, for runs that meet in one user
    // folder; args: the command line's words; title: the start of the
    // window's title to find it by.
    explicit NewProgram(const std::string& homeName, bool ownDisplay = false,
                        const std::filesystem::path& sharedHome = {}, const std::vector<std::string>& args = {"-new"},
                        const std::string& title = "^Tarvo - tvo_")
        : display(ownDisplay)
    {
        const std::string program = std::string(TARVO_BINARY_DIR) + "/tarvo";
        if (!std::filesystem::exists(program) || display.name.empty())
            return;
        home = sharedHome.empty() ? tarvo::test::ScratchDir(homeName) : sharedHome;
        std::filesystem::create_directories(home / "Documents");
        out = (home / (homeName + "-out.txt")).string();
        xenv = "DISPLAY='" + display.name + "' ";
        // Mesa's driver leaves two small leaks after unloading (sanitizer builds).
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        pid = Spawn(argv, {"HOME=" + home.string(), "DISPLAY=" + display.name, "ASAN_OPTIONS=detect_leaks=0"}, out);
        if (pid > 0)
            window = FindProgramWindow(xenv, pid, 240s, title);
        if (pid > 0 && window.empty()) {
            kill(pid, SIGKILL);
            WaitFor(pid, 10s);
        }
    }
    // A click at window coordinates, each half once the program is idle.
    void Click(int x, int y) const
    {
        Shell(xenv + "xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
              " 2>/dev/null");
        Settle(pid);
        Shell(xenv + "xdotool mousedown 1 2>/dev/null");
        Settle(pid);
        Shell(xenv + "xdotool mouseup 1 2>/dev/null");
        Settle(pid);
    }
    // Keys typed into the window, then Return.
    void Type(const std::string& text) const
    {
        Shell(xenv + "xdotool type --window " + window + " --delay 80 '" + text + "' 2>/dev/null");
        Settle(pid);
        Shell(xenv + "xdotool key --window " + window + " Return 2>/dev/null");
        Settle(pid);
    }
    bool CloseTheConnectPage() const
    {
        const std::string shot = (home / "connect.png").string();
        return CloseConnectPage(
            [&](Shot& s) {
                Shell(xenv + "import -window " + window + " '" + shot + "' 2>/dev/null");
                return s.Load(shot);
            },
            [&](int x, int y) { Click(x, y); });
    }
    // The window's size from the display.
    std::pair<int, int> Size() const
    {
        const std::string geometry = Shell(xenv + "xdotool getwindowgeometry --shell " + window);
        std::smatch wm, hm;
        if (!std::regex_search(geometry, wm, std::regex(R"(WIDTH=(\d+))")) ||
            !std::regex_search(geometry, hm, std::regex(R"(HEIGHT=(\d+))")))
            return {0, 0};
        return {std::stoi(wm[1]), std::stoi(hm[1])};
    }
    // Closes the window as its close box does and clicks the exit question's
    // button whose centre lies dx right of the window's middle (Save -14,
    // Don't Save 74), until the program has ended: its exit status, -1000
    // when it did not end (it is killed then).
    int CloseAnswering(int dx) const
    {
        if (!SendDeleteWindow(display.name, std::stoul(window)))
            return -1001;
        const auto [w, h] = Size();
        int status = -1000;
        for (auto end = Clock::now() + tarvo::test::kHangBound; status == -1000 && Clock::now() < end;) {
            if (!Ended(pid))
                Click(w / 2 + dx, h * 2 / 5 + 66);
            status = WaitFor(pid, 2s);
        }
        return Reap(status);
    }
    // Ends the program with the signal: its exit status as WaitFor gives it.
    int EndWith(int signal) const
    {
        kill(pid, signal);
        return Reap(WaitFor(pid, tarvo::test::kHangBound));
    }
    int Reap(int status) const
    {
        if (status == -1000) {
            kill(pid, SIGKILL);
            WaitFor(pid, 10s);
        }
        return status;
    }
    std::string Failure() const
    {
        if (!std::filesystem::exists(std::string(TARVO_BINARY_DIR) + "/tarvo"))
            return "build the tarvo target first";
        if (display.name.empty())
            return "no X server";
        if (pid <= 0)
            return "the program did not start";
        return window.empty() ? "no window appeared\n" + tarvo::test::ReadFile(out) : std::string();
    }
};

TEST(ProgramWindow, StartsDrawsThePanesAndClosesCleanly)
{
    NewProgram run("windowhome");
    ASSERT_EQ(run.Failure(), "");
    const std::filesystem::path& home = run.home;
    const std::string &xenv = run.xenv, &window = run.window, &out = run.out;
    const std::string title = Shell(xenv + "xdotool getwindowname " + window);
    EXPECT_TRUE(std::regex_match(title, std::regex(R"(Tarvo - tvo_\d{12} \(unsaved project\))"))) << title;

    // The panes draw: the tab bar's grey, the status line's "Ready" background
    // and the white button bar and workspace; a blank screen has one colour.
    const std::string shot = (home / "shot.png").string();
    const std::set<uint32_t> expected = {0xE1E4E8, 0xF5F5F5, 0xFFFFFF};
    bool drawn = false;
    std::set<uint32_t> seen;
    for (auto end = Clock::now() + tarvo::test::kHangBound; !drawn && Clock::now() < end;
         std::this_thread::sleep_for(500ms)) {
        Shell(xenv + "import -window root '" + shot + "' 2>/dev/null");
        seen = Colours(shot);
        drawn = std::all_of(expected.begin(), expected.end(), [&](uint32_t c) { return seen.count(c) > 0; });
    }
    EXPECT_TRUE(drawn) << seen.size() << " colours on the screen";
    EXPECT_TRUE(run.CloseTheConnectPage()) << "the Connect page shown after start-up";

    // Closing an unsaved project asks whether to save it; the answer "Don't
    // Save" ends the program. The question is centred at 40% of the window's
    // height, its "Don't Save" button 74.5 px right of the centre line and
    // 66 px below that height.
    EXPECT_EQ(run.CloseAnswering(74), 0) << tarvo::test::ReadFile(out);
}

// The words of a command line that ask for what cannot be done are said on
// the console and in the day's log, and the program starts, draws and ends
// as it does without them: a file to import that is not there, a word it
// does not know, a project that is not there and one that does not unpack.
TEST(ProgramWindow, TheCommandLineSaysWhatItCannotDoAndStartsAsWithout)
{
    const std::string program = std::string(TARVO_BINARY_DIR) + "/tarvo";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the tarvo target first";
    XServer display;
    ASSERT_FALSE(display.name.empty()) << "no X server";

    const auto home = tarvo::test::ScratchDir("wordshome");
    std::filesystem::create_directories(home / "Documents");
    const std::string broken = (home / "broken.tvo").string();
    tarvo::test::WriteFile(broken, "not a packed project");
    const std::string out = (home / "out.txt").string();
    const pid_t pid = Spawn({program, "-import", "/nonexistent.csv", "-bogus", "/nope.tvo", broken, "-quitafter", "40"},
                            {"HOME=" + home.string(), "DISPLAY=" + display.name, "ASAN_OPTIONS=detect_leaks=0"}, out);
    ASSERT_GT(pid, 0);
    int status = WaitFor(pid, tarvo::test::kHangBound);
    if (status == -1000) {
        kill(pid, SIGKILL);
        WaitFor(pid, 10s);
    }
    const std::string console = tarvo::test::ReadFile(out);
    EXPECT_EQ(status, 0) << console;

    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "Documents"))
        if (entry.path().filename().string().rfind("Log_", 0) == 0)
            log += tarvo::test::ReadFile(entry.path());
    const std::string said[] = {
        "warning: Cannot import /nonexistent.csv: there is no such file",
        "warning: Unknown word on the command line, ignored: -bogus",
        "warning: Cannot open the project /nope.tvo: there is no such file",
        "error: Failed to extract project from",
    };
    for (const std::string& line : said) {
        EXPECT_NE(console.find(line), std::string::npos) << line << "\n" << console;
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_NE(log.find("info: Quitting after 40 drawn frames"), std::string::npos) << "it drew and ended\n" << log;
    EXPECT_EQ(console.find("Quitting after"), std::string::npos) << "no info on the console\n" << console;
}

// Losing the display (its X server ends under the program, as when a desktop
// session ends or an ssh -X link drops) is no abort: the program says so in
// its log and ends with Xlib's status, and its run status stays that of a
// run that did not close, so the next start offers the project again.
TEST(ProgramWindow, LosingTheDisplayEndsTheProgramWithoutACoreAndTheNextStartOffersTheProject)
{
    NewProgram run("displayhome", true);
    ASSERT_EQ(run.Failure(), "");
    ASSERT_GT(run.display.server, 0) << "an X server of the test's own";
    Settle(run.pid);
    ASSERT_EQ(kill(run.display.server, SIGKILL), 0);
    WaitFor(run.display.server, 10s);
    run.display.server = -1;
    const int status = WaitFor(run.pid, tarvo::test::kHangBound);
    if (status == -1000) {
        kill(run.pid, SIGKILL);
        WaitFor(run.pid, 10s);
    }
    const std::string console = tarvo::test::ReadFile(run.out);
    EXPECT_EQ(status, 1) << "ended by its own exit, not a signal (" << -100 - SIGABRT << " is SIGABRT)\n" << console;
    EXPECT_EQ(console.find("terminate called"), std::string::npos) << console;

    const std::filesystem::path user = run.home / "Documents" / "Tarvo";
    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user))
        if (entry.path().filename().string().rfind("Log_", 0) == 0)
            log += tarvo::test::ReadFile(entry.path());
    const std::string said = "error: The connection to the display " + run.display.name +
                             " was lost (its X server ended, or the link to it dropped): Tarvo ends; the next start "
                             "offers to recover the project";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_NE(console.find(said), std::string::npos) << console;
    EXPECT_EQ(log.find("Closed Tarvo"), std::string::npos) << "no clean close was written\n" << log;

    // The next start's hub, in the same home, offers the temporary project.
    const std::string stat = tarvo::test::ReadFile(user / "TVO.stat");
    EXPECT_NE(stat.find("\"Status\":1"), std::string::npos) << stat;
    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", run.home.c_str(), 1);
    {
        AppCore::AppDataIO hub("tarvo");
        hub.CheckStat();
        EXPECT_TRUE(hub.CrashRecovery) << stat;
        EXPECT_EQ(std::filesystem::path(hub.CrashProject).parent_path(), user / "Temp") << hub.CrashProject;
        EXPECT_EQ(std::filesystem::path(hub.CrashProject).filename().string().rfind("tvo_", 0), 0u) << hub.CrashProject;
        EXPECT_TRUE(std::filesystem::is_directory(hub.CrashProject)) << hub.CrashProject;
    }
    LogManager::Global.Close();
    setenv("HOME", saved.c_str(), 1);
}

// The "tvo_" entries (temporary projects and their lock files) of a HOME's
// temporary folder.
std::set<std::string> TempEntries(const std::filesystem::path& home)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Documents" / "Tarvo" / "Temp", ec))
        if (entry.path().filename().string().rfind("tvo_", 0) == 0)
            names.insert(entry.path().filename().string());
    return names;
}

// A logout or `kill` sends SIGTERM: the program ends as a quit does, with
// status 0, and its run status says it ended cleanly, so the next start does
// not offer to recover the project as after a crash. So it does after the
// start has settled, and as soon as the window is up, while its pipelines
// are still being made (seconds on a busy machine, longer than the quit's
// grace).
TEST(ProgramWindow, SigtermEndsTheProgramAsAQuitDoes)
{
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "after the start settled" : "as soon as the window appeared");
        NewProgram run(settled ? "sigtermhome" : "sigtermstarthome");
        ASSERT_EQ(run.Failure(), "");
        const std::filesystem::path& home = run.home;
        const pid_t pid = run.pid;
        if (settled)
            Settle(pid);
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        const int status = WaitFor(pid, tarvo::test::kHangBound);
        if (status == -1000) {
            kill(pid, SIGKILL);
            WaitFor(pid, 10s);
        }
        EXPECT_EQ(status, 0) << tarvo::test::ReadFile(run.out);

        std::string stat, log;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
            const std::string name = entry.path().filename().string();
            if (name == "TVO.stat")
                stat = tarvo::test::ReadFile(entry.path());
            else if (name.rfind("Log_", 0) == 0)
                log += tarvo::test::ReadFile(entry.path());
        }
        EXPECT_NE(stat.find("\"Status\":0"), std::string::npos) << "the run status after SIGTERM: " << stat << "\n"
                                                                 << log;
        EXPECT_NE(log.find("info: Ending on signal Terminated as a quit does"), std::string::npos) << log;
        EXPECT_NE(log.find("Closed Tarvo"), std::string::npos) << log;
        // The temporary project as the start made it holds nothing of the
        // user's: it goes, with its lock file, as "Don't Save" takes it.
        EXPECT_TRUE(std::filesystem::is_directory(home / "Documents" / "Tarvo" / "Temp"));
        EXPECT_EQ(TempEntries(home), std::set<std::string>{}) << "nothing of the run is left in the temporary folder";
    }
}

// A temporary project with the user's work (a second dashboard made with the
// Dashboard tab's "New") is no project to drop unasked: SIGTERM ends the
// program with it saved where it is, and the next start offers to recover it.
TEST(ProgramWindow, SigtermKeepsATemporaryProjectWithWorkForTheNextStart)
{
    NewProgram run("sigtermworkhome");
    ASSERT_EQ(run.Failure(), "");
    Settle(run.pid);
    const std::set<std::string> before = TempEntries(run.home);
    ASSERT_EQ(before.size(), 2u) << "the project and its lock";
    const std::string project = *before.begin();
    const std::filesystem::path settings =
        run.home / "Documents" / "Tarvo" / "Temp" / project / "Settings" / "Settings.ptvo";
    // The Dashboard tab's toolbar: "New", 183 px from the window's left.
    for (auto end = Clock::now() + tarvo::test::kHangBound;
         tarvo::test::ReadFile(settings).find("Dash2") == std::string::npos && Clock::now() < end;) {
        Shell(run.xenv + "xdotool mousemove --window " + run.window + " 183 42 2>/dev/null");
        Settle(run.pid);
        Shell(run.xenv + "xdotool mousedown 1 2>/dev/null");
        Settle(run.pid);
        Shell(run.xenv + "xdotool mouseup 1 2>/dev/null");
        Settle(run.pid);
    }
    ASSERT_NE(tarvo::test::ReadFile(settings).find("Dash2"), std::string::npos) << "the second dashboard was made";
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    int status = WaitFor(run.pid, tarvo::test::kHangBound);
    if (status == -1000) {
        kill(run.pid, SIGKILL);
        WaitFor(run.pid, 10s);
    }
    EXPECT_EQ(status, 0) << tarvo::test::ReadFile(run.out);
    EXPECT_NE(tarvo::test::ReadFile(run.out).find("with unsaved changes: the project stays in"), std::string::npos)
        << tarvo::test::ReadFile(run.out);
    const std::filesystem::path user = run.home / "Documents" / "Tarvo";
    EXPECT_TRUE(std::filesystem::is_directory(user / "Temp" / project));
    EXPECT_NE(tarvo::test::ReadFile(settings).find("Dash2"), std::string::npos) << "saved with its work";

    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", run.home.c_str(), 1);
    {
        AppCore::AppDataIO hub("tarvo");
        hub.CheckStat();
        EXPECT_TRUE(hub.CrashRecovery) << tarvo::test::ReadFile(user / "TVO.stat");
        EXPECT_TRUE(hub.CrashUnsaved) << "recovered as the temporary project it was";
        EXPECT_EQ(std::filesystem::path(hub.CrashProject), user / "Temp" / project);
    }
    LogManager::Global.Close();
    setenv("HOME", saved.c_str(), 1);
}

// What dead runs left untouched in the temporary folder goes at the next
// start; the temporary project of a program still running stays, however
// untouched. Each run has a display of its own, all share one HOME.
TEST(ProgramWindow, AStartSweepsUntouchedProjectsOfDeadRunsAndKeepsARunningOnes)
{
    NewProgram alive("sweepalive", true);
    ASSERT_EQ(alive.Failure(), "");
    Settle(alive.pid);
    const std::set<std::string> aliveEntries = TempEntries(alive.home);
    ASSERT_EQ(aliveEntries.size(), 2u);

    // Runs killed once settled, and as soon as their window is up (before it
    // first drew the dashboard, whose file the project lacks then).
    std::set<std::string> deadEntries;
    for (const bool settled : {true, false}) {
        NewProgram dead(settled ? "sweepdead" : "sweepdeadearly", true, alive.home);
        ASSERT_EQ(dead.Failure(), "");
        if (settled)
            Settle(dead.pid);
        ASSERT_EQ(kill(dead.pid, SIGKILL), 0);
        WaitFor(dead.pid, 10s);
        for (const std::string& name : TempEntries(alive.home))
            if (!aliveEntries.count(name))
                deadEntries.insert(name);
    }
    ASSERT_EQ(deadEntries.size(), 4u) << "each killed run leaves its project and its lock file";

    NewProgram next("sweepnext", true, alive.home);
    ASSERT_EQ(next.Failure(), "");
    const auto anyLeft = [&] {
        const std::set<std::string> now = TempEntries(alive.home);
        return std::any_of(deadEntries.begin(), deadEntries.end(), [&](const std::string& n) { return now.count(n); });
    };
    for (auto end = Clock::now() + tarvo::test::kHangBound; anyLeft() && Clock::now() < end;)
        Settle(next.pid);
    EXPECT_FALSE(anyLeft()) << "the dead run's untouched project and lock are swept";
    for (const std::string& name : aliveEntries)
        EXPECT_TRUE(TempEntries(alive.home).count(name)) << name << " of the running program stays";

    for (NewProgram* run : {&alive, &next}) {
        kill(run->pid, SIGTERM);
        if (WaitFor(run->pid, tarvo::test::kHangBound) == -1000) {
            kill(run->pid, SIGKILL);
            WaitFor(run->pid, 10s);
        }
    }
    EXPECT_EQ(TempEntries(alive.home), std::set<std::string>{})
        << "both ended on SIGTERM, untouched\n" << tarvo::test::ReadFile(alive.out) << tarvo::test::ReadFile(next.out);
}

// The start's dashboard fits its view to the window again once the window
// has its size, and writes it in a frame after: a SIGTERM between the two
// (wider on a busy machine) finds a write the dashboard owes, not the
// user's work, and the untouched project goes. The quits come at moments
// around that second fitting, a second or so after the dashboard first
// wrote its file.
TEST(ProgramWindow, SigtermWhileTheStartsDashboardStillOwesItsViewDropsTheBlankProject)
{
    for (int delayMs = 700; delayMs <= 1300; delayMs += 100) {
        SCOPED_TRACE(std::to_string(delayMs) + " ms after the dashboard's file was written");
        NewProgram run("sigtermview" + std::to_string(delayMs), true);
        ASSERT_EQ(run.Failure(), "");
        const std::filesystem::path temp = run.home / "Documents" / "Tarvo" / "Temp";
        const auto dashboardWritten = [&] {
            // The program writes there meanwhile: an entry gone mid-walk ends this look.
            std::error_code ec;
            for (std::filesystem::recursive_directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec))
                if (it->path().extension() == ".cdash")
                    return true;
            return false;
        };
        for (auto end = Clock::now() + tarvo::test::kHangBound; !dashboardWritten() && Clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(dashboardWritten()) << tarvo::test::ReadFile(run.out);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(kill(run.pid, SIGTERM), 0);
        const int status = WaitFor(run.pid, tarvo::test::kHangBound);
        if (status == -1000) {
            kill(run.pid, SIGKILL);
            WaitFor(run.pid, 10s);
        }
        EXPECT_EQ(status, 0) << tarvo::test::ReadFile(run.out);
        EXPECT_EQ(TempEntries(run.home), std::set<std::string>{}) << tarvo::test::ReadFile(run.out);
    }
}

// True once the file holds text, within the hang bound.
bool WaitForText(const std::filesystem::path& file, const std::string& text)
{
    for (auto end = Clock::now() + tarvo::test::kHangBound; Clock::now() < end; std::this_thread::sleep_for(200ms))
        if (tarvo::test::ReadFile(file).find(text) != std::string::npos)
            return true;
    return false;
}

// The worksheet's tile as the archive holds it, unpacked into a scratch folder.
std::string ArchivedTile(const std::filesystem::path& archive)
{
    const std::filesystem::path copy = tarvo::test::ScratchDir("unpacked") / "K.tvo";
    std::filesystem::copy_file(archive, copy);
    std::atomic<float> progress{0.0f};
    std::string folder, why;
    if (!FSUnzipDirectory(copy, progress, folder, &why))
        return "unpacking failed: " + why;
    return tarvo::test::ReadFile(std::filesystem::path(folder) / "Sheets_Work" / "Sheet2_0_0.tile");
}

// Where the window's parts are at 1152 x 720: the Spreadsheet tab and its
// "New Spreadsheet", the worksheet's tab beside the dashboard's, and column
// A's cells, 20 px a row.
constexpr int kSpreadsheetTab[] = {240, 14}, kNewSpreadsheet[] = {226, 42}, kSheetTab[] = {144, 677};
int RowY(int row) { return 147 + 20 * (row - 1); }

// A user's week with one project kept in K.tvo: each session opens the
// archive, types into a cell, closes the window and answers "Save". The
// next open of K.tvo shows every cell typed so far, and no session leaves a
// copy of the project beside the archive (K, K_1 ...) or in the temporary
// folder. A session killed meanwhile keeps its folder with its edit, which
// the next start offers to recover and opens.
TEST(ProgramWindow, AnArchivesSavedEditsAreWhereItsNextOpenFindsThemAndNoCopyIsLeft)
{
    namespace fs = std::filesystem;
    // The archive: a new project with a worksheet, its A1 typed, kept by a
    // quit signal in the temporary folder and packed here.
    fs::path home, archive;
    {
        NewProgram run("archiveweek");
        ASSERT_EQ(run.Failure(), "");
        home = run.home;
        archive = home / "K.tvo";
        ASSERT_TRUE(run.CloseTheConnectPage());
        run.Click(kSpreadsheetTab[0], kSpreadsheetTab[1]);
        run.Click(kNewSpreadsheet[0], kNewSpreadsheet[1]);
        run.Click(110, RowY(1));
        run.Type("typed0");
        const std::set<std::string> entries = TempEntries(home);
        ASSERT_EQ(entries.size(), 2u);
        const fs::path project = home / "Documents" / "Tarvo" / "Temp" / *entries.begin();
        ASSERT_TRUE(WaitForText(project / "Sheets_Work" / "Sheet2_0_0.tile", "typed0")) << tarvo::test::ReadFile(run.out);
        ASSERT_EQ(run.EndWith(SIGTERM), 0) << tarvo::test::ReadFile(run.out);
        std::string why;
        ASSERT_TRUE(FSZipDirectory(project, archive, [] {}, &why)) << why;
        fs::remove_all(project);
        fs::remove(home / "Documents" / "Tarvo" / "Temp" / *std::next(entries.begin()));
        fs::remove(home / "Documents" / "Tarvo" / "TVO.stat");
    }
    std::string typed = "typed0";
    for (int session = 1; session <= 5; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        NewProgram run("archiveweek", false, home, {archive.string()}, "^Tarvo - K$");
        ASSERT_EQ(run.Failure(), "");
        ASSERT_TRUE(run.CloseTheConnectPage());
        run.Click(kSheetTab[0], kSheetTab[1]);
        run.Click(110, RowY(session + 1));
        const std::string text = "typed" + std::to_string(session);
        run.Type(text);
        ASSERT_TRUE(WaitForText(home / "K" / "Sheets_Work" / "Sheet2_0_0.tile", text)) << tarvo::test::ReadFile(run.out);
        EXPECT_EQ(run.CloseAnswering(-14), 0) << tarvo::test::ReadFile(run.out);
        const std::string tile = ArchivedTile(archive);
        for (int k = 0; k <= session; ++k)
            EXPECT_NE(tile.find("typed" + std::to_string(k)), std::string::npos) << "typed" << k << " in K.tvo";
        EXPECT_FALSE(fs::exists(home / "K")) << "the folder the open unpacked";
        EXPECT_FALSE(fs::exists(home / "K_1"));
        EXPECT_EQ(TempEntries(home), std::set<std::string>{}) << "nothing of the session in the temporary folder";
    }

    // Ended with an edit it has not packed, by a quit signal and by a kill:
    // each keeps its folder as it was, and the next start offers it (as the
    // folder it is, never as a project to discard); answered "Yes", the
    // window opens it with the edit. The second open finds K taken.
    struct Ending {
        int signal;
        const char* folder;
        const char* typed;
    };
    const Ending endings[] = {{SIGTERM, "K", "termed"}, {SIGKILL, "K_1", "killed"}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.typed);
        {
            NewProgram run("archiveweek", false, home, {archive.string()}, std::string("^Tarvo - ") + ending.folder + "$");
            ASSERT_EQ(run.Failure(), "");
            ASSERT_TRUE(run.CloseTheConnectPage());
            run.Click(kSheetTab[0], kSheetTab[1]);
            run.Click(110, RowY(8));
            run.Type(ending.typed);
            ASSERT_TRUE(WaitForText(home / ending.folder / "Sheets_Work" / "Sheet2_0_0.tile", ending.typed));
            const int status = run.EndWith(ending.signal);
            if (ending.signal == SIGTERM)
                EXPECT_EQ(status, 0) << tarvo::test::ReadFile(run.out);
        }
        ASSERT_TRUE(fs::is_directory(home / ending.folder));
        const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home.c_str(), 1);
        {
            AppCore::AppDataIO hub("tarvo");
            hub.CheckStat();
            EXPECT_TRUE(hub.CrashRecovery) << tarvo::test::ReadFile(home / "Documents" / "Tarvo" / "TVO.stat");
            EXPECT_EQ(fs::path(hub.CrashProject), home / ending.folder);
            EXPECT_FALSE(hub.CrashUnsaved) << "a saved project's folder, not a temporary one";
        }
        LogManager::Global.Close();
        setenv("HOME", saved.c_str(), 1);
        // The next session starts as after a "No" to that offer.
        if (&ending != &endings[1])
            fs::remove(home / "Documents" / "Tarvo" / "TVO.stat");
    }
    {
        NewProgram run("archiveweek", false, home, {});
        ASSERT_EQ(run.Failure(), "");
        const auto [w, h] = run.Size();
        // The recovery question's "Yes", 163 px right of the middle.
        std::string title;
        for (auto end = Clock::now() + tarvo::test::kHangBound; title != "Tarvo - K_1" && Clock::now() < end;) {
            run.Click(w / 2 + 163, h * 2 / 5 + 66);
            title = Shell(run.xenv + "xdotool getwindowname " + run.window);
        }
        EXPECT_EQ(title, "Tarvo - K_1") << tarvo::test::ReadFile(run.out);
        EXPECT_EQ(run.EndWith(SIGTERM), 0) << tarvo::test::ReadFile(run.out);
    }
    for (const Ending& ending : endings)
        EXPECT_NE(tarvo::test::ReadFile(home / ending.folder / "Sheets_Work" / "Sheet2_0_0.tile").find(ending.typed),
                  std::string::npos)
            << ending.folder << " keeps its edit";
    EXPECT_EQ(TempEntries(home), std::set<std::string>{});
}

// A new project whose close question's Save packs it whole into a .tvo (the
// save dialog answered with its keys): the archive holds the typed cell, and
// the project's working folder and its lock are gone from the temporary
// folder.
TEST(ProgramWindow, ANewProjectPackedAtItsCloseLeavesNothingInTheTemporaryFolder)
{
    namespace fs = std::filesystem;
    NewProgram run("newpacked");
    ASSERT_EQ(run.Failure(), "");
    ASSERT_TRUE(run.CloseTheConnectPage());
    run.Click(kSpreadsheetTab[0], kSpreadsheetTab[1]);
    run.Click(kNewSpreadsheet[0], kNewSpreadsheet[1]);
    run.Click(110, RowY(1));
    run.Type("packed");
    const std::set<std::string> entries = TempEntries(run.home);
    ASSERT_EQ(entries.size(), 2u);
    const fs::path project = run.home / "Documents" / "Tarvo" / "Temp" / *entries.begin();
    ASSERT_TRUE(WaitForText(project / "Sheets_Work" / "Sheet2_0_0.tile", "packed")) << tarvo::test::ReadFile(run.out);

    ASSERT_TRUE(SendDeleteWindow(run.display.name, std::stoul(run.window)));
    const auto [w, h] = run.Size();
    std::string dialog;
    for (auto end = Clock::now() + tarvo::test::kHangBound; dialog.empty() && Clock::now() < end;) {
        run.Click(w / 2 - 14, h * 2 / 5 + 66);
        for (int look = 0; look < 20 && dialog.empty(); ++look, std::this_thread::sleep_for(250ms))
            dialog = Shell(run.xenv + "xdotool search --name '^Save File$' 2>/dev/null | head -n 1");
    }
    ASSERT_FALSE(dialog.empty()) << "the save dialog";
    const fs::path archive = run.home / "New.tvo";
    Shell(run.xenv + "xdotool key ctrl+a 2>/dev/null");
    Shell(run.xenv + "xdotool type --delay 40 '" + archive.string() + "' 2>/dev/null");
    Shell(run.xenv + "xdotool key Return 2>/dev/null");
    EXPECT_EQ(run.Reap(WaitFor(run.pid, tarvo::test::kHangBound)), 0) << tarvo::test::ReadFile(run.out);
    EXPECT_NE(ArchivedTile(archive).find("packed"), std::string::npos);
    EXPECT_EQ(TempEntries(run.home), std::set<std::string>{}) << "the working folder and its lock";
}

} // namespace
