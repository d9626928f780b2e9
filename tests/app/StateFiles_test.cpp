// The run-status file "TVO.stat" and the GPU calibration file.
#include "app/user_AppDataIO.h"

#include "HubHome.h"

namespace {

using namespace AppCore;
using tarvo::test::ReadFile;
using tarvo::test::StdoutCapture;
using tarvo::test::WriteFile;

using StateFiles = HubHome;

TEST_F(StateFiles, StatusRoundTripWithQuotesAndTabs)
{
    AppDataIO hub("tarvo");
    StandInProject project;
    // The folder holds real quotes and a real tab here, while the raw string below holds their
    // escaped forms, so the write must escape them and the read must undo it.
    project.Folder = "/home/u/Documents/Tarvo/Temp/say \"hi\"\tnow";
    project.Unsaved = true;
    hub.Project = &project;
    // The expected text is the whole file, which fixes the order of the keys and the spacing as
    // well as the values.
    hub.WriteStatFile(1);
    EXPECT_EQ(ReadFile(user / "TVO.stat"),
              R"({"Project":"/home/u/Documents/Tarvo/Temp/say \"hi\"\tnow","Status":1,"Unsaved":true,"DebugMode":0})");

    std::string folder;
    // The start values differ from the ones written, so a read that assigned nothing would fail
    // the checks below.
    int32_t status = 0;
    bool unsaved = false;
    hub.ReadStatFile(folder, status, unsaved);
    EXPECT_EQ(folder, project.Folder);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(unsaved);
}

TEST_F(StateFiles, ClosingStatusIsLogged)
{
    AppDataIO hub("tarvo");
    hub.WriteStatFile(1);
    // The second write replaces the first instead of adding to it. With no project set, the file
    // gets an empty folder and Unsaved false.
    hub.WriteStatFile(0);
    EXPECT_EQ(ReadFile(user / "TVO.stat"), R"({"Project":"","Status":0,"Unsaved":false,"DebugMode":0})");
    const std::string log = LogManager::Global.GetLogString();
    // A search for a substring, so whatever else the log holds around the entry does not matter.
    EXPECT_NE(log.find("Closed Tarvo 3.5 (20250909)"), std::string::npos) << log;
}

TEST_F(StateFiles, UnwritableFilesAreSilent)
{
    AppDataIO hub("tarvo");
    // Folders where the files should be: neither can be opened for writing.
    std::filesystem::create_directories(user / "TVO.stat");
    std::filesystem::create_directories(version / "TVO.GPUcalibration");
    StdoutCapture capture;
    hub.WriteStatFile(0);
    hub.WriteCalibrationFile({"A"}, {1}, "gpu", 1, 0);
    EXPECT_EQ(capture.Text(), "");
    // The folder still stands, so the failed write did not replace it with a file.
    EXPECT_TRUE(std::filesystem::is_directory(user / "TVO.stat"));
    EXPECT_NE(LogManager::Global.GetLogString().find("Closed Tarvo 3.5 (20250909)"), std::string::npos)
        << "the closing entry is still made";
}

TEST_F(StateFiles, DebugModeSetByHandSurvives)
{
    AppDataIO hub("tarvo");
    WriteFile(user / "TVO.stat", R"({"Project":"","Status":0,"Unsaved":false,"DebugMode":1})");
    // The file is written after the hub is built, so it is this call that brings DebugMode 1 into
    // the hub.
    hub.CheckStat();
    EXPECT_EQ(hub.DebugMode, 1);
    // Status goes from 0 to 1 while DebugMode is written back from the hub. A write that used a
    // fixed 0 would lose the setting made by hand.
    hub.WriteStatFile(1);
    EXPECT_EQ(ReadFile(user / "TVO.stat"), R"({"Project":"","Status":1,"Unsaved":false,"DebugMode":1})");
}

// An offer needs several things at once: a start counted, a file that parses, a numeric status
// other than 0 and a project folder that exists. The refused cases each break one of them.
TEST_F(StateFiles, CrashRecoveryIsOfferedOnlyForAnUnclosedExistingProject)
{
    const auto existing = tarvo::test::ScratchDir("project");
    struct CheckCase {
        const char* name;
        std::string file; // empty: no file
        int count;
        bool offered;
        bool unsaved;
        // Whether the printed text must begin with the read error. A file that parses but holds a
        // status of the wrong type prints no such error.
        bool errorLine;
    };
    const std::string folder = existing.string();
    const CheckCase cases[] = {
        {"no file", "", 1, false, false, false},
        {"running, folder exists", R"({"Project":")" + folder + R"(","Status":1,"Unsaved":true,"DebugMode":0})", 1, true, true, false},
        {"any non-zero status", R"({"Project":")" + folder + R"(","Status":2,"Unsaved":false})", 1, true, false, false},
        {"closed", R"({"Project":")" + folder + R"(","Status":0,"Unsaved":true})", 1, false, false, false},
        {"folder deleted", R"({"Project":")" + folder + R"(/gone","Status":1,"Unsaved":true})", 1, false, false, false},
        {"no start counted", R"({"Project":")" + folder + R"(","Status":1})", 0, false, false, false},
        {"status of another kind", R"({"Project":")" + folder + R"(","Status":"1"})", 1, false, false, false},
        {"damaged file", R"({"Project":")" + folder + R"(","Status":1,)", 1, false, false, true},
    };
    for (const CheckCase& c : cases) {
        AppDataIO hub("tarvo");
        hub.UserSettings.Count = c.count;
        // The cases share one user folder, so the file of the case before must go, or "no file"
        // would find it. Removing a file that does not exist is no error.
        std::filesystem::remove(user / "TVO.stat");
        if (!c.file.empty())
            WriteFile(user / "TVO.stat", c.file);
        StdoutCapture capture;
        hub.CheckStat();
        const std::string printed = capture.Text();
        EXPECT_EQ(hub.CrashRecovery, c.offered) << c.name;
        EXPECT_EQ(hub.CrashProject, c.offered ? folder : "") << c.name;
        // The flag comes with the offer: the closed case has Unsaved true in its file and still
        // expects false here.
        EXPECT_EQ(hub.CrashUnsaved, c.unsaved) << c.name;
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this tests for a prefix.
        EXPECT_EQ(printed.rfind("[ERROR] ReadStatFile - ", 0) == 0, c.errorLine) << c.name << ": " << printed;
    }
}

TEST_F(StateFiles, MissingStatusFileResetsTheOutputs)
{
    AppDataIO hub("tarvo");
    std::string project = "x";
    int32_t status = 4;
    bool unsaved = true;
    hub.DebugMode = 2;
    // The outputs start as "x", 4 and true, so a reset shows: the first two are cleared, while the
    // unsaved flag and DebugMode keep what they had.
    hub.ReadStatFile(project, status, unsaved);
    EXPECT_EQ(project, "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(unsaved) << "the unsaved flag stays";
    EXPECT_EQ(hub.DebugMode, 2);
}

TEST_F(StateFiles, CalibrationRoundTrip)
{
    AppDataIO hub("tarvo");
    // The numbers sit where a wrong type would show: 4000000000 and 4294967295 do not fit a signed
    // 32-bit integer, and -2 does not fit an unsigned one.
    hub.WriteCalibrationFile({"Sum", "Sort Int"}, {120, 4000000000u}, "llvmpipe \"LLVM\"", 4294967295u, -2);
    EXPECT_EQ(ReadFile(version / "TVO.GPUcalibration"),
              R"({"GPU Device Name":"llvmpipe \"LLVM\"","GPU Driver Version":4294967295,"GPU Device Lost":-2,"Sum":120,"Sort Int":4000000000})");

    std::vector<uint32_t> values{9};
    std::string name;
    uint32_t driver = 0;
    int32_t lost = 0;
    // Three names against one value: the vector grows to three, 9 is overwritten with 120, and
    // "Join", which the file lacks, gets 0.
    EXPECT_TRUE(hub.ReadCalibrationFile({"Sum", "Sort Int", "Join"}, values, name, driver, lost));
    EXPECT_EQ(values, (std::vector<uint32_t>{120, 4000000000u, 0})) << "resized; the new entry of a name not in the file is 0";

    values = {1, 2, 3, 4};
    // One name against four values: the vector shrinks to {1}, and since the file has no "Join",
    // that 1 stays.
    EXPECT_TRUE(hub.ReadCalibrationFile({"Join"}, values, name, driver, lost));
    EXPECT_EQ(values, (std::vector<uint32_t>{1})) << "surplus entries dropped, a missing name keeps its value";
    EXPECT_EQ(name, "llvmpipe \"LLVM\"");
    EXPECT_EQ(driver, 4294967295u);
    EXPECT_EQ(lost, -2);
}

TEST_F(StateFiles, CalibrationReadCases)
{
    struct CalCase {
        const char* name;
        const char* file; // nullptr: none
        // True means that the file was there and parsed, not that a value was taken from it.
        bool result;
        std::vector<uint32_t> values;
        uint32_t driver;
        bool errorLine;
    };
    // Every case starts from the values {1} and asks for two names. Even the failed reads expect
    // {1, 0}, so the vector is sized to the names whether or not the file can be read.
    const CalCase cases[] = {
        {"no file", nullptr, false, {1, 0}, 7, false},
        {"damaged file", R"({"GPU Driver Version":3,)", false, {1, 0}, 7, true},
        {"negative and fractional values refused", R"({"GPU Driver Version":-3,"A":-1,"B":2.5})", true, {1, 0}, 7, false},
        {"signed non-negative taken", R"({"GPU Driver Version":12,"A":5,"B":6})", true, {5, 6}, 12, false},
        {"array root parses but reads nothing", R"([1,2])", true, {1, 0}, 7, false},
    };
    for (const CalCase& c : cases) {
        AppDataIO hub("tarvo");
        std::filesystem::remove(version / "TVO.GPUcalibration");
        if (c.file)
            WriteFile(version / "TVO.GPUcalibration", c.file);
        std::vector<uint32_t> values{1};
        // None of the files holds a device name or a lost count, so these two must come back as
        // they went in.
        std::string device = "keep";
        uint32_t driver = 7;
        int32_t lost = 5;
        StdoutCapture capture;
        EXPECT_EQ(hub.ReadCalibrationFile({"A", "B"}, values, device, driver, lost), c.result) << c.name;
        const std::string printed = capture.Text();
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(driver, c.driver) << c.name;
        EXPECT_EQ(device, "keep") << c.name;
        EXPECT_EQ(lost, 5) << c.name;
        EXPECT_EQ(printed.rfind("[ERROR] ReadCalibrationFile - ", 0) == 0, c.errorLine) << c.name << ": " << printed;
    }
}

} // namespace
