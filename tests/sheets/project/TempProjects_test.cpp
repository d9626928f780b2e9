// The temporary folder's projects: a running program's lock, the content
// that tells an untouched project, and the sweep of what dead runs left.
#include "sheets/project/TempProjects.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Blocks::TempProjectLock;
using tarvo::test::WriteFile;

// What a blank project holds; each case starts from a copy of it.
void MakeBlank(const fs::path& folder)
{
    WriteFile(folder / "Settings" / "Settings.ptvo", R"({"Settings": {"TabNames": ["Dash1"]}})");
    WriteFile(folder / "Settings" / "Log.txt", "[2027-01-02 10:00:00] New Project\n");
    WriteFile(folder / "Sheets_Chart" / "Dash1.cdash", "dashboard bytes");
    fs::create_directories(folder / "Sheets_Work");
    fs::create_directories(folder / "Sheets_Dataframe");
}

// The marks of what a save left tell a folder unchanged since it: a small
// file written again with the same bytes is the same, one with other bytes
// of its size is not; a file too large to hash counts as changed once
// written again; files added or removed are changes, the log and the
// scratch folder are not.
TEST(TempProjects, MarksTellAFolderUnchangedSinceTheyWereTaken)
{
    const fs::path root = tarvo::test::ScratchDir("marks");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool same;
    };
    const Case cases[] = {
        {"nothing", nullptr, true},
        {"the same bytes written again", [](const fs::path& f) { WriteFile(f / "Settings" / "Settings.ptvo", "{}"); },
         true},
        {"other bytes of the same size", [](const fs::path& f) { WriteFile(f / "Settings" / "Settings.ptvo", "[]"); },
         false},
        {"the large file written again",
         [](const fs::path& f) {
             const fs::path at = f / "Sheets_Dataframe" / "Big.cTile";
             fs::last_write_time(at, fs::last_write_time(at) + std::chrono::seconds(1));
         },
         false},
        {"a file added", [](const fs::path& f) { WriteFile(f / "Sheets_Work" / "W_0_0.tile", "x"); }, false},
        {"a file removed", [](const fs::path& f) { fs::remove(f / "Sheets_Chart" / "Dash1.cdash"); }, false},
        {"the log and the scratch folder",
         [](const fs::path& f) {
             WriteFile(f / "Settings" / "Log.txt", "more lines\n");
             WriteFile(f / "Sheets_Dataframe" / "temp" / "Rows.cSort", "1234");
         },
         true},
    };
    for (const Case& c : cases) {
        const fs::path folder = root / c.what;
        MakeBlank(folder);
        WriteFile(folder / "Settings" / "Settings.ptvo", "{}");
        WriteFile(folder / "Sheets_Dataframe" / "Big.cTile", "");
        fs::resize_file(folder / "Sheets_Dataframe" / "Big.cTile", Blocks::kHashedFileBytes + 1);
        bool ok = false;
        const Blocks::ProjectMarks saved = Blocks::MarkProjectContent(folder, {}, ok);
        ASSERT_TRUE(ok) << c.what;
        if (c.change)
            c.change(folder);
        const Blocks::ProjectMarks now = Blocks::MarkProjectContent(folder, saved, ok);
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(Blocks::SameProjectContent(now, saved), c.same) << c.what;
    }
}

TEST(TempProjects, TheSweepRemovesOnlyUntouchedProjectsThatNoRunningProgramHolds)
{
    const fs::path root = tarvo::test::ScratchDir("temp-projects");
    const fs::path temp = root / "Temp";
    MakeBlank(root / "reference");
    const Blocks::ProjectContent blank = Blocks::ReadProjectContent(root / "reference");
    ASSERT_EQ(blank.size(), 2u) << "the log is not content";

    TempProjectLock running;
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const fs::path&)> change; // after the blank copy
        bool removed;
    };
    const Case cases[] = {
        {"a dead run's untouched project", "tvo_270101000001", nullptr, true},
        {"its log and scratch files differ", "tvo_270101000002",
         [](const fs::path& f) {
             WriteFile(f / "Settings" / "Log.txt", "another run's log\n");
             WriteFile(f / "Sheets_Dataframe" / "temp" / "Rows.cSort", "1234");
         },
         true},
        {"with the lock file its run left", "tvo_270101000003",
         [](const fs::path& f) { WriteFile(TempProjectLock::LockPath(f), ""); }, true},
        {"a running program holds it", "tvo_270101000004",
         [&running](const fs::path& f) { ASSERT_TRUE(running.Acquire(f)); }, false},
        {"a worksheet was added", "tvo_270101000005",
         [](const fs::path& f) { WriteFile(f / "Sheets_Work" / "Sheet2_0_0.tile", "cells"); }, false},
        {"the dashboard was edited, same size", "tvo_270101000006",
         [](const fs::path& f) { WriteFile(f / "Sheets_Chart" / "Dash1.cdash", "dashboard BYTES"); }, false},
        {"the settings name another sheet", "tvo_270101000007",
         [](const fs::path& f) { WriteFile(f / "Settings" / "Settings.ptvo", R"({"WorkSheets": [{"Name": "S"}]})"); },
         false},
        {"the start offers to recover it", "tvo_270101000008", nullptr, false},
        {"its run ended before the window first drew the dashboard", "tvo_270101000012",
         [](const fs::path& f) { fs::remove(f / "Sheets_Chart" / "Dash1.cdash"); }, true},
        {"no dashboard yet, but a worksheet", "tvo_270101000013",
         [](const fs::path& f) {
             fs::remove(f / "Sheets_Chart" / "Dash1.cdash");
             WriteFile(f / "Sheets_Work" / "Sheet2_0_0.tile", "cells");
         },
         false},
        {"no dashboard and other settings", "tvo_270101000014",
         [](const fs::path& f) {
             fs::remove(f / "Sheets_Chart" / "Dash1.cdash");
             WriteFile(f / "Settings" / "Settings.ptvo", R"({"WorkSheets": [{"Name": "S"}]})");
         },
         false},
        {"not a temporary project", "Mine", nullptr, false},
    };
    for (const Case& c : cases) {
        MakeBlank(temp / c.name);
        if (c.change)
            c.change(temp / c.name);
    }
    // A link to an untouched project elsewhere is neither followed nor removed.
    MakeBlank(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", temp / "tvo_270101000009");
    // Lock files whose folder is gone: a dead run's, and a running one's.
    WriteFile(temp / "tvo_270101000010.lock", "");
    TempProjectLock starting;
    ASSERT_TRUE(starting.Acquire(temp / "tvo_270101000011"));

    EXPECT_EQ(Blocks::SweepTempProjects(temp, blank, {temp / "tvo_270101000008"}, "Sheets_Chart/Dash1.cdash"), 4);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(temp / c.name), !c.removed) << c.what;
    EXPECT_FALSE(fs::exists(TempProjectLock::LockPath(temp / "tvo_270101000003"))) << "its lock file goes with it";
    EXPECT_TRUE(fs::exists(TempProjectLock::LockPath(temp / "tvo_270101000004"))) << "the running program's lock";
    EXPECT_TRUE(fs::is_symlink(temp / "tvo_270101000009"));
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "Sheets_Chart" / "Dash1.cdash"));
    EXPECT_FALSE(fs::exists(temp / "tvo_270101000010.lock")) << "a dead run's lock without its folder";
    EXPECT_TRUE(fs::exists(temp / "tvo_270101000011.lock")) << "a starting run's lock before its folder";
    EXPECT_EQ(Blocks::SweepTempProjects(temp, {}, {}), 0) << "no blank content known: nothing goes";
}

TEST(TempProjects, ALockIsHeldByOneOwnerAndItsFileGoesWithItsFolder)
{
    const fs::path folder = tarvo::test::ScratchDir("temp-lock") / "tvo_270101000001";
    fs::create_directories(folder);
    {
        TempProjectLock first, second;
        ASSERT_TRUE(first.Acquire(folder));
        EXPECT_TRUE(TempProjectLock::HeldElsewhere(folder));
        EXPECT_FALSE(second.Acquire(folder)) << "a second owner";
        first.Release();
        EXPECT_FALSE(TempProjectLock::HeldElsewhere(folder));
        EXPECT_TRUE(fs::exists(TempProjectLock::LockPath(folder))) << "the folder is still there";
        ASSERT_TRUE(second.Acquire(folder));
        fs::remove_all(folder);
    }
    EXPECT_FALSE(fs::exists(TempProjectLock::LockPath(folder))) << "released once its folder is gone";
    EXPECT_FALSE(TempProjectLock::HeldElsewhere(folder));
}

// A working folder counts as held by its archive only while it holds what
// the archive was written from (or unpacked into it) and the archive is the
// file it was then. Random edits of the folder and the archive, against a
// plain map of what the folder holds: held exactly when the map comes back
// to what was marked (edits undone count as none) and the archive was not
// touched; the project log and the scratch folder aside.
TEST(TempProjects, AFolderIsHeldByItsArchiveOnlyWhileNeitherChanged)
{
    const fs::path root = tarvo::test::ScratchDir("held-by-archive");
    const std::vector<std::string> names = {"Settings/Settings.ptvo", "Sheets_Work/W_0_0.tile",
                                            "Sheets_Chart/Dash1.cdash", "Sheets_Dataframe/F.cTile"};
    std::mt19937 random(20270104);
    for (int seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE("case " + std::to_string(seed));
        const fs::path folder = root / ("p" + std::to_string(seed));
        const fs::path archive = root / ("p" + std::to_string(seed) + ".tvo");
        std::map<std::string, std::string> model;
        for (const std::string& name : names) {
            model[name] = "bytes of " + name;
            WriteFile(folder / name, model[name]);
        }
        WriteFile(folder / "Settings" / "Log.txt", "opened\n");
        WriteFile(archive, "archive bytes");
        bool ok = false;
        const Blocks::ProjectMarks marked = Blocks::MarkProjectContent(folder, {}, ok);
        ASSERT_TRUE(ok);
        const Blocks::FileStamp stamp = Blocks::StampOf(archive);
        ASSERT_TRUE(stamp.exists);
        const std::map<std::string, std::string> original = model;
        bool archiveTouched = false, foreign = false;
        std::string done;
        const int steps = static_cast<int>(random() % 4);
        for (int step = 0; step < steps; ++step) {
            const std::string name = names[random() % names.size()];
            switch (random() % 9) {
            case 0: // the same bytes written again (a pane's view saved unchanged)
                if (model.count(name))
                    WriteFile(folder / name, model[name]);
                done += " rewrite";
                break;
            case 1: // other bytes of the same size
                if (model.count(name)) {
                    std::string& bytes = model[name];
                    bytes.back() = bytes.back() == 'X' ? 'Y' : 'X';
                    WriteFile(folder / name, bytes);
                }
                done += " flip";
                break;
            case 2: // a typed cell
                model[name] += " typed";
                WriteFile(folder / name, model[name]);
                done += " grow";
                break;
            case 3:
                model.erase(name);
                fs::remove(folder / name);
                done += " remove";
                break;
            case 4: // put back as it was marked
                model[name] = original.at(name);
                WriteFile(folder / name, model[name]);
                done += " restore";
                break;
            case 5: // what changes in every run
                WriteFile(folder / "Settings" / "Log.txt", "a line " + std::to_string(step) + "\n");
                WriteFile(folder / "Sheets_Dataframe" / "temp" / ("s" + std::to_string(step)), "scratch");
                done += " log";
                break;
            case 6: // the archive written again by another program, same bytes
                WriteFile(archive.string() + ".new", "archive bytes");
                fs::rename(archive.string() + ".new", archive);
                archiveTouched = true;
                done += " archive";
                break;
            case 7: // a file the user put there that is no project's
                model["notes.txt"] = "mine";
                WriteFile(folder / "notes.txt", "mine");
                done += " notes";
                break;
            default: // a link among the files: never taken for held
                fs::create_symlink(archive, folder / ("link" + std::to_string(step)));
                foreign = true;
                done += " link";
                break;
            }
        }
        const bool expected = model == original && !archiveTouched && !foreign;
        EXPECT_EQ(Blocks::FolderHeldByArchive(folder, marked, archive, stamp), expected) << done;
    }
    // A file too large to hash counts as changed once written again, its bytes
    // unread; the archive gone or never stamped holds nothing.
    const fs::path folder = root / "large";
    const fs::path archive = root / "large.tvo";
    WriteFile(folder / "Sheets_Dataframe" / "Big.cTile", "");
    fs::resize_file(folder / "Sheets_Dataframe" / "Big.cTile", Blocks::kHashedFileBytes + 1);
    WriteFile(archive, "archive bytes");
    bool ok = false;
    const Blocks::ProjectMarks marked = Blocks::MarkProjectContent(folder, {}, ok);
    ASSERT_TRUE(ok);
    const Blocks::FileStamp stamp = Blocks::StampOf(archive);
    EXPECT_TRUE(Blocks::FolderHeldByArchive(folder, marked, archive, stamp));
    EXPECT_FALSE(Blocks::FolderHeldByArchive(folder, marked, archive, {})) << "no stamp";
    EXPECT_FALSE(Blocks::FolderHeldByArchive(folder, {}, archive, stamp)) << "nothing marked";
    const fs::path big = folder / "Sheets_Dataframe" / "Big.cTile";
    fs::last_write_time(big, fs::last_write_time(big) + std::chrono::seconds(1));
    EXPECT_FALSE(Blocks::FolderHeldByArchive(folder, marked, archive, stamp)) << "the large file written again";
    fs::remove(archive);
    EXPECT_FALSE(Blocks::StampOf(archive).exists);
}

} // namespace
