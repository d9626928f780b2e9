// Packing jobs: the counter's progress, a pack and unpack round trip beside
// the open project, and failures that must not open a folder.
#include "sheets/ProjectPacking.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/LogManager.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace tarvo::test;

namespace {

// Points both logs at files in a scratch folder while a test runs.
class ScratchLogs {
public:
    // Both logs are static members of LogManager, so only one ScratchLogs should be alive at a
    // time: a second one would point the same two logs at its own folder. dir_ is ready before the
    // body runs, which passes its path to both Init calls.
    ScratchLogs() : dir_(ScratchDir("logs"))
    {
        // Declared ahead of the Init calls so that it covers both of them; it ends with the
        // constructor, not with the test.
        StdoutCapture quiet;
        LogManager::Global.Init(dir_.string(), "Global.txt", 'w');
        LogManager::Project.Init(dir_.string(), "Log.txt", 'w');
    }
    // The logs outlive this object, so they are closed here rather than left open on the folder of
    // a finished test.
    ~ScratchLogs()
    {
        LogManager::Global.Close();
        LogManager::Project.Close();
    }
    std::string Global() const { return LogManager::Global.GetLogString(); }
    std::string Project() const { return LogManager::Project.GetLogString(); }

private:
    fs::path dir_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(ProjectPackingTest, CounterProgressIsCappedAtOne)
{
    struct Case {
        uint32_t expected;
        int increments;
        float progress;
    };
    // Progress is increments over the expected count, held at 1: six increments of an expected 4
    // would be 1.5 and read 1.0. An expected count of 0 must read as a full bar after one
    // increment.
    const Case cases[] = {
        {4, 1, 0.25f}, {4, 2, 0.5f}, {4, 3, 0.75f}, {4, 4, 1.0f}, {4, 6, 1.0f}, {3, 1, 1.0f / 3.0f}, {0, 1, 1.0f},
    };
    Blocks::PackingState& hub = Blocks::PackingHub();
    for (const Case& c : cases) {
        // The hub is shared by every row, so StartPacking has to set the count back to zero;
        // otherwise the second row would see 3 increments instead of 2.
        hub.StartPacking(c.expected);
        for (int i = 0; i < c.increments; ++i)
            Blocks::IncrementPackingCount();
        // Only the progress is capped. The count itself runs on past the expected number, to 6 in
        // the fifth row.
        EXPECT_EQ(hub.packingCount.load(), static_cast<uint32_t>(c.increments)) << c.expected << "/" << c.increments;
        EXPECT_EQ(hub.progress.load(), c.progress) << c.expected << "/" << c.increments;
    }
}

TEST(ProjectPackingTest, PackThenUnpackBesideTheProject)
{
    ScratchLogs logs;
    fs::path dir = ScratchDir("pack");
    fs::path project = dir / "Project";
    WriteFile(project / "Sheets" / "Sheet1.cTile", "tile bytes");
    fs::path target = dir / "Project.tvo";

    Blocks::PackingState& hub = Blocks::PackingHub();
    hub.StartPacking(10);  // more than the 3 entries packed: raised at the end
    bool saved = false;
    // Project.cfg is written nowhere but in this callback, so finding it in the unpacked folder
    // later proves that the save ran before the files were gathered.
    Blocks::PackingProject open{project.string(), "Project", [&] {
                                    saved = true;
                                    WriteFile(project / "Project.cfg", "saved");
                                }};
    ASSERT_TRUE(Blocks::PackProject(open, target.string()));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(hub.finished.load());
    EXPECT_TRUE(hub.succeeded.load());
    EXPECT_EQ(hub.packingCount.load(), 10u);
    EXPECT_EQ(hub.progress.load(), 1.0f);
    EXPECT_EQ(hub.PopupText(), "Packaging project...");
    EXPECT_EQ(hub.StatusText(), "Packed Project: Project to Project.tvo");
    // Each log line has a prefix ending in a bracket, so the searches start at the bracket and
    // leave the varying part out.
    EXPECT_TRUE(Contains(logs.Global(), "] Begin packing from " + project.string() + " to " + target.string() + "\n"));
    EXPECT_TRUE(Contains(logs.Global(), "] Finished packaging project!\n"));
    EXPECT_TRUE(Contains(logs.Project(), "] Packed Project: Project to Project.tvo\n"));

    hub.StartUnpacking();
    ASSERT_TRUE(Blocks::UnPackProject(target.string()));
    // The folder Project still stands beside the archive, so the unpacked copy gets a numbered
    // name and the open project is not overwritten. Good.tvo in the next test has no such
    // neighbour and unpacks to plain Good.
    fs::path unpacked = dir / "Project_1";
    EXPECT_EQ(hub.FolderText(), unpacked.string());
    EXPECT_TRUE(hub.finished.load());
    EXPECT_TRUE(hub.succeeded.load());
    EXPECT_EQ(hub.progress.load(), 1.0f);
    EXPECT_EQ(hub.PopupText(), "Project.tvo");
    EXPECT_EQ(hub.StatusText(), "Unpacked Project: Project.tvo");
    EXPECT_EQ(ReadFile(unpacked / "Project.cfg"), "saved");  // saved before packing
    EXPECT_EQ(ReadFile(unpacked / "Sheets" / "Sheet1.cTile"), "tile bytes");
    EXPECT_TRUE(Contains(logs.Global(), "] Extracted project from " + target.string() + " to: " + unpacked.string()));
    EXPECT_TRUE(Contains(logs.Global(), "] Finished unpacking project!\n"));
    EXPECT_TRUE(Contains(logs.Project(), "] Unpacked Project: Project.tvo\n"));
}

TEST(ProjectPackingTest, FailedJobsReportFailureAndOpenNoFolder)
{
    ScratchLogs logs;
    fs::path dir = ScratchDir("pack");
    Blocks::PackingState& hub = Blocks::PackingHub();

    StdoutCapture quiet;
    hub.StartPacking(5);
    // The save callback may be null: here the folder is missing, and further down a pack with a
    // null callback succeeds.
    Blocks::PackingProject missing{(dir / "Gone").string(), "Gone", nullptr};
    EXPECT_FALSE(Blocks::PackProject(missing, (dir / "Gone.tvo").string()));
    EXPECT_TRUE(hub.finished.load());
    EXPECT_FALSE(hub.succeeded.load());
    EXPECT_EQ(hub.StatusText(), "Failed to pack project: Gone to Gone.tvo");
    EXPECT_LT(hub.progress.load(), 1.0f);  // no full bar for a failure
    EXPECT_TRUE(Contains(logs.Global(), "] Packaging project failed!\n"));

    // A damaged archive: its folder is made, but never handed over as the project.
    fs::path archive = WriteFile(dir / "Broken.tvo", "PK not really an archive");
    // An older folder is set first, so that the empty text checked below shows it was cleared and
    // not merely never set.
    hub.SetFolderText((dir / "Older").string());
    hub.StartUnpacking();
    EXPECT_FALSE(Blocks::UnPackProject(archive.string()));
    EXPECT_TRUE(hub.finished.load());
    EXPECT_FALSE(hub.succeeded.load());
    EXPECT_EQ(hub.FolderText(), "");
    EXPECT_EQ(hub.StatusText(), "Failed to unpack project: Broken.tvo");
    EXPECT_TRUE(Contains(logs.Project(), "] Failed to unpack project: Broken.tvo\n"));
    EXPECT_TRUE(Contains(logs.Global(), "] Unpacking project failed!\n"));

    // The folder text is also cleared when a previous unpack had set it.
    fs::create_directories(dir / "ok");
    WriteFile(dir / "ok" / "a.txt", "a");
    ASSERT_TRUE(Blocks::PackProject({(dir / "ok").string(), "ok", nullptr}, (dir / "Good.tvo").string()));
    hub.StartUnpacking();
    ASSERT_TRUE(Blocks::UnPackProject((dir / "Good.tvo").string()));
    EXPECT_EQ(hub.FolderText(), (dir / "Good").string());
    // StartUnpacking is not called before this second unpack, so it is UnPackProject itself that
    // must clear the folder left by the successful one.
    EXPECT_FALSE(Blocks::UnPackProject((dir / "missing.tvo").string()));
    EXPECT_EQ(hub.FolderText(), "");
}
