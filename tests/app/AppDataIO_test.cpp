// The application data hub: user folders, user settings, log entries, frame
// hooks and the small clean-up operations.
#include "app/user_AppDataIO.h"

#include "HubHome.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <thread>
#include <fstream>

namespace {

using namespace AppCore;
using tarvo::test::ReadFile;
using tarvo::test::WriteFile;

using AppDataHub = HubHome;

// Overlapping matches count too, because each search resumes one character after the last match
// began: "aa" in "aaa" gives 2. An empty part matches at every position and at the end, so it
// gives the text's length plus one.
int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The day is taken in local time, so the result matches only a log named by the same local
// calendar day. The text is 12 characters, which leaves ample room in the buffer for strftime's
// terminator.
std::string TodayLogName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "Log_%Y%m%d", &local);
    return text;
}

TEST_F(AppDataHub, FirstStartMakesTheFoldersAndCountsTheStart)
{
    AppDataIO hub("/opt/tarvo/bin/tarvo");
    EXPECT_EQ(ADIO, &hub);
    EXPECT_EQ(hub.ExePath, std::filesystem::path("/opt/tarvo/bin/tarvo"));
    EXPECT_EQ(hub.AppFolder, std::filesystem::path("/opt/tarvo/bin"));
    EXPECT_EQ(hub.UserFolder, user);
    EXPECT_EQ(hub.VersionFolder, version);
    EXPECT_EQ(hub.TempFolder, version / "temp");
    for (const auto& folder : {user, version, version / "temp", version / "logs"})
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // The hub is still alive here, so the constructor itself must have written the settings. The
    // comparison is on raw text: key order and the absence of spaces are part of what is checked.
    EXPECT_EQ(ReadFile(version / "TVO_User.settings"),
              R"({"User":{"Analytics":0,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})");
    EXPECT_EQ(hub.UserSettings.Count, 1);
    EXPECT_EQ(hub.SavedSettings.Version, "3.5 (20250909)");
    EXPECT_EQ(VersionText(), "3.5 (20250909)");

    // Flattens the eleven style fields into one vector, so a single comparison covers them and a
    // failure prints the values together. Colours fit exactly in a double.
    const auto look = [](const UILib::UIFormatScroller& s) {
        return std::vector<double>{double(s.trackColor), s.trackAlpha, double(s.borderColor), s.borderThickness,
                                   double(s.thumbColor), s.thumbAlpha, double(s.hoverColor), s.hoverAlpha,
                                   double(s.activeColor), s.activeAlpha, s.thumbRounding};
    };
    EXPECT_EQ(look(hub.Scrollers[0]), (std::vector<double>{0xF1F0F0, 1, 0xC4C4C4, 1, 0x65ABD6, 1, 0x499DCF, -1, 0x258BC5, -1, 2}));
    // The 0.6 needs its f suffix: a float 0.6 widened to double differs from the double 0.6, while
    // 0.5 and 1 are exact in both types.
    EXPECT_EQ(look(hub.Scrollers[1]), (std::vector<double>{0xF1F0F0, 0.5, 0xC4C4C4, 0, 0x65ABD6, 0.6f, 0x499DCF, -1, 0x258BC5, -1, 2}));
}

TEST_F(AppDataHub, StartsOfOneDayShareTheLog)
{
    {
        // This hub must be gone before the next one starts. It leaves Count 1 on disk, which the
        // second start reads and raises to 2.
        AppDataIO first("tarvo");
    }
    AppDataIO second("tarvo");
    EXPECT_EQ(second.UserSettings.Count, 2);
    // Closed before reading, so the counts below do not depend on text still waiting to be
    // written.
    LogManager::Global.Close();
    const std::string log = ReadFile(version / "logs" / TodayLogName());
    // Two matches in one file show that the second start appends to the day's log instead of
    // replacing it.
    EXPECT_EQ(Occurrences(log, "Opened Tarvo Plindo, Version 3.5 (20250909)"), 2) << log;
    // "[YYYY-MM-DD HH:MM:SS.mmm] " stamps with three fractional digits.
    ASSERT_GE(log.size(), 26u);
    EXPECT_EQ(log[0], '[');
    // The bracket is at 0 and the date and time fill 1 to 19, which puts the point at 20, the
    // milliseconds at 21 to 23 and "] " at 24 and 25.
    EXPECT_EQ(log[20], '.');
    EXPECT_EQ(log.substr(24, 2), "] ");
}

TEST_F(AppDataHub, UserSettingsOnStart)
{
    struct SettingsCase {
        const char* name;
        const char* file; // nullptr: none
        const char* written;
    };
    // Two sets of starting values show up here. Without a readable User member the record keeps
    // Analytics 0; once User is found, even as a number, a missing or unusable key falls back to
    // Analytics 1. The start is then counted on top: a stored 4 becomes 5, and the string "9" is
    // dropped for 0 and becomes 1. The limit 9223372036854775808 is one past the largest signed
    // 64-bit value, so it becomes -1.
    const SettingsCase cases[] = {
        {"no file", nullptr, R"({"User":{"Analytics":0,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
        {"stored values survive", R"({"User":{"Analytics":5,"Count":7,"TemplateDisp":false,"ServerDefaultLimit":1000,"LineMode":2}})",
         R"({"User":{"Analytics":5,"Count":8,"TemplateDisp":false,"ServerDefaultLimit":1000,"LineMode":2}})"},
        {"largest count wraps to 3", R"({"User":{"Count":2147483647}})",
         R"({"User":{"Analytics":1,"Count":3,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
        {"missing keys take the defaults", R"( { "User" : { "Count" : 4, "Extra": [1] } } )",
         R"({"User":{"Analytics":1,"Count":5,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
        {"unusable values take the defaults", R"({"User":{"Analytics":1.5,"Count":"9","TemplateDisp":1,"ServerDefaultLimit":9223372036854775808,"LineMode":null}})",
         R"({"User":{"Analytics":1,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
        {"no User member leaves the record", R"({"Other":{"Count":9}})",
         R"({"User":{"Analytics":0,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
        {"User not an object gives defaults", R"({"User":3})",
         R"({"User":{"Analytics":1,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
        {"not JSON leaves the record", "{\"User\":",
         R"({"User":{"Analytics":0,"Count":1,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
        {"first User wins", R"({"User":{"Count":10},"User":{"Count":20}})",
         R"({"User":{"Analytics":1,"Count":11,"TemplateDisp":true,"ServerDefaultLimit":-1,"LineMode":-1}})"},
    };
    for (const SettingsCase& c : cases) {
        // Clears what the previous case left, so a case without a file really starts with none.
        std::filesystem::remove_all(user);
        if (c.file)
            WriteFile(version / "TVO_User.settings", c.file);
        {
            // The hub lives only in this block, so the file is read after both its constructor and
            // its destructor have run.
            AppDataIO hub("tarvo");
        }
        EXPECT_EQ(ReadFile(version / "TVO_User.settings"), c.written) << c.name;
    }
}

TEST_F(AppDataHub, MissingDocumentsIsMadeAndOldPreferencesGo)
{
    std::filesystem::remove_all(home / "Documents");
    WriteFile(user / "TVOpref.stat", "old");
    AppDataIO hub("tarvo");
    EXPECT_TRUE(std::filesystem::is_directory(version / "logs"));
    EXPECT_FALSE(std::filesystem::exists(user / "TVOpref.stat"));
}

TEST_F(AppDataHub, HomeNotSetIsAClearError)
{
    unsetenv("HOME");
    try {
        AppDataIO hub("tarvo");
        FAIL() << "a hub without HOME";
    } catch (const std::runtime_error& e) {
        // A filesystem_error is a runtime_error as well, so the type alone would also accept a
        // failed folder creation. The message has to name the variable.
        EXPECT_NE(std::string(e.what()).find("HOME"), std::string::npos) << e.what();
    }
}

TEST_F(AppDataHub, FolderThatCannotBeMadeLeavesTheConstructor)
{
    // A file where the user folder should be.
    WriteFile(user, "not a folder");
    EXPECT_THROW(AppDataIO hub("tarvo"), std::filesystem::filesystem_error);
}

// Several recorders append to one shared string, which makes the order of calls across objects
// visible. The string is held by reference and must outlive them.
struct RecordingHooks : FrameHooks {
    RecordingHooks(std::string& calls, std::string name) : calls(calls), name(std::move(name)) {}
    void PreRenderSetup() override { calls += "pre-" + name + " "; }
    void PostRenderSetup() override { calls += "post-" + name + " "; }
    std::string& calls;
    std::string name;
};

// Only the two frame calls leave a trace; messages and fitting are ignored.
struct RecordingPageLayer : PageLayer {
    explicit RecordingPageLayer(std::string& calls) : calls(calls) {}
    void PreRenderSetup() override { calls += "pre-pages "; }
    void PostRenderSetup() override { calls += "post-pages "; }
    void SendPPGMessage(const std::string&, const std::vector<std::string>&) override {}
    void QueuePPGMessage(const std::string&, const std::vector<std::string>&) override {}
    void FitPPGs() override {}
    std::string& calls;
};

TEST_F(AppDataHub, FrameHooksRunInOrder)
{
    AppDataIO hub("tarvo");
    std::string calls;
    RecordingHooks sheet(calls, "sheet"), cell(calls, "cell");
    // The hub takes ownership of the page layer, whereas the sheet and cell hooks below are plain
    // pointers to locals that must stay alive while frames run.
    hub.InstallPages(std::make_unique<RecordingPageLayer>(calls));
    hub.SheetHooks = &sheet;
    hub.CellHooks = &cell;
    hub.SyncRecentTheme = [&] { calls += "theme "; };
    hub.PreRenderSetup();
    const double first = hub.FramesPerSecond;
    hub.PostRenderSetup();
    // The cell hooks and the theme callback take part only before rendering: there is no
    // "post-cell" in the expected text.
    EXPECT_EQ(calls, "pre-pages pre-sheet pre-cell theme post-pages post-sheet ");
    // More than a million frames per second means under a microsecond was measured, and the finite
    // check below rules out a division by zero.
    EXPECT_GT(first, 1e6) << "the first frame's timer starts in the same call";
    EXPECT_TRUE(std::isfinite(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hub.PreRenderSetup();
    // Sleeping at least 20 ms allows at most 1 / 0.02 = 50 frames per second; the bound of 51
    // leaves a little room for rounding.
    EXPECT_LT(hub.FramesPerSecond, 51.0);
    EXPECT_GT(hub.FramesPerSecond, 0.0);

    hub.InstallPages(nullptr);
    calls.clear();
    hub.PreRenderSetup();
    hub.PostRenderSetup();
    EXPECT_EQ(calls, "pre-sheet pre-cell theme post-sheet ") << "without a page layer the rest still runs";
}

// Counts destructions in a counter outside the object, so the count can still be read once the
// block is gone.
struct CountedBlock : ClipboardBlock {
    explicit CountedBlock(int& deleted) : deleted(deleted) {}
    ~CountedBlock() override { ++deleted; }
    int& deleted;
};

TEST_F(AppDataHub, ClearingOperations)
{
    AppDataIO hub("tarvo");

    hub.ClipboardText = "a\tb";
    hub.ClipboardCut = true;
    hub.ClearClipData();
    EXPECT_TRUE(hub.ClipboardText.empty());
    EXPECT_FALSE(hub.ClipboardCut);
    int deleted = 0;
    hub.Clipboard = std::make_unique<CountedBlock>(deleted);
    hub.ClearClipData();
    // The repeated call meets an empty clipboard and must neither fail nor delete again, so the
    // count stays at 1.
    hub.ClearClipData();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(hub.Clipboard, nullptr);

    hub.ActiveIndex = 3;
    for (auto& text : hub.ActiveText)
        text = "x";
    hub.ClearActiveData();
    EXPECT_EQ(hub.ActiveIndex, -1);
    for (const auto& text : hub.ActiveText)
        EXPECT_TRUE(text.empty());

    bool answered = false;
    hub.ErrorTitle = "T";
    hub.ErrorText = "E";
    hub.ErrorMessage = {"PM", "Snapshot", {"1"}};
    hub.ErrorMessageCallback = [&](bool) { answered = true; };
    hub.ClearErrorMessage();
    EXPECT_TRUE(hub.ErrorTitle.empty());
    EXPECT_TRUE(hub.ErrorText.empty());
    EXPECT_TRUE(hub.ErrorMessage.Target.empty() && hub.ErrorMessage.Command.empty() && hub.ErrorMessage.Args.empty());
    // The callback must stay callable after clearing, since an empty std::function would throw
    // here. The flag shows that the earlier handler is no longer the one called.
    hub.ErrorMessageCallback(true);
    EXPECT_FALSE(answered);

    EXPECT_TRUE(hub.CleanupTempFolders()) << "no scratch folder";
    hub.ProjectTempFolder = home / "project" / "Sheets_Dataframe" / "temp";
    WriteFile(hub.ProjectTempFolder / "part.bin", "1");
    EXPECT_TRUE(hub.CleanupTempFolders());
    EXPECT_FALSE(std::filesystem::exists(hub.ProjectTempFolder));
    // Only the temp folder itself may go; its parent holds project data and has to survive.
    EXPECT_TRUE(std::filesystem::exists(home / "project" / "Sheets_Dataframe"));
    EXPECT_TRUE(hub.CleanupTempFolders()) << "already gone";
}

// Each case builds its own small tree and checks the order of choice: a Data folder beside the
// executable, then share/tarvo next to the executable's folder, then the executable's folder
// itself. For usr/bin there is no usr/bin/Data, so usr/share/tarvo is returned.
TEST(ResourceFolder, BesideTheExecutableElseItsInstalledShareFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = tarvo::test::ScratchDir("resources");
    fs::create_directories(root / "build" / "Data");
    fs::create_directories(root / "usr" / "bin");
    fs::create_directories(root / "usr" / "share" / "tarvo" / "Data");
    fs::create_directories(root / "both" / "bin" / "Data");
    fs::create_directories(root / "both" / "share" / "tarvo" / "Data");
    fs::create_directories(root / "bare" / "bin");
    // A regular file takes the name here, so a test for mere existence would wrongly stop at bin
    // instead of going on to the share folder.
    WriteFile(root / "file" / "bin" / "Data", "not a folder");
    fs::create_directories(root / "file" / "share" / "tarvo" / "Data");
    const struct {
        const char* name;
        fs::path executableFolder, resources;
    } cases[] = {
        {"a build folder", root / "build", root / "build"},
        {"an installed or unpacked root", root / "usr" / "bin", root / "usr" / "share" / "tarvo"},
        {"Data beside the executable comes first", root / "both" / "bin", root / "both" / "bin"},
        {"neither: the executable's folder", root / "bare" / "bin", root / "bare" / "bin"},
        {"a file named Data is no folder", root / "file" / "bin", root / "file" / "share" / "tarvo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResourceFolder(c.executableFolder), c.resources) << c.name;
}

} // namespace
