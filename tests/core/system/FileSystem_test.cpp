// File and folder helpers: moves, copies, removal, prefix and callback walks.
#include "core/system/ch_FileSystem.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <thread>

#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace tarvo::test;

namespace {

// The names of the regular files directly in a folder, sorted.
std::set<std::string> FileNames(const fs::path& folder)
{
    // The directory iterator gives entries in no fixed order and does not descend into subfolders.
    // The set makes comparisons independent of that order.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            names.insert(entry.path().filename().string());
    return names;
}

// Reduces listed paths to their file names, so a test can compare them without the scratch folder.
// A name listed twice collapses into one entry, so tests that care about the number check the size
// of the list itself.
std::set<std::string> Names(const std::vector<fs::path>& paths)
{
    std::set<std::string> names;
    for (const auto& p : paths)
        names.insert(p.filename().string());
    return names;
}

} // namespace

TEST(FileSystemTest, WrongKindOfSourceFailsQuietly)
{
    fs::path dir = ScratchDir("fs");
    fs::path file = WriteFile(dir / "a.txt", "a");
    fs::path folder = dir / "sub";
    fs::create_directories(folder);
    fs::path missing = dir / "missing";
    fs::path out = dir / "out";

    // Wrapping each call in a function returning bool lets helpers with different signatures share
    // one table. The listing helpers return containers, so their cases turn "not empty" into the
    // value that must be false.
    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    // The lambdas capture the paths by reference, so the paths must outlive the table. The file
    // copy gets a local copy of `out` because that helper can rewrite its destination argument,
    // and `out` has to stay intact for the check after the loop. The prefix removal passes an
    // empty prefix, which matches every name, so only the wrong kind of source can make it return
    // false.
    const Case cases[] = {
        {"move file: folder", [&] { return FSMoveFile(folder, out); }},
        {"move file: missing", [&] { return FSMoveFile(missing, out); }},
        {"copy file: folder", [&] { fs::path d = out; return FSCopyFile(folder, d, FS_COPY_OVERWRITE); }},
        {"copy directory: file", [&] { return FSCopyDirectory(file, out); }},
        {"move directory: file", [&] { return FSMoveDirectory(file, out); }},
        {"remove by prefix: file", [&] { return FSRemoveFilesStartingWith(file, ""); }},
        {"rename by prefix: missing", [&] { return FSRenameFilesStartingWith(missing, "a", "b"); }},
        {"list with name: missing", [&] { return !FSListFilesWithName(missing, "a").empty(); }},
        {"list by prefix: missing", [&] { return !FSListFilesStartingWith(missing, "").empty(); }},
        {"list folders: file", [&] { return !FSListDirectoryFolders(file).empty(); }},
    };
    for (const Case& c : cases) {
        // A new capture for each case ties any printed text to the call that caused it.
        StdoutCapture capture;
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(capture.Text(), "") << c.name;
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(ReadFile(file), "a");
}

TEST(FileSystemTest, RemoveDirectory)
{
    fs::path dir = ScratchDir("fs");
    WriteFile(dir / "tree" / "x" / "y.txt", "y");
    fs::path file = WriteFile(dir / "single.txt", "s");
    StdoutCapture capture;
    // A path that does not exist counts as removed, so callers need no existence check first. A
    // single file is accepted as well, despite the helper's name.
    EXPECT_TRUE(FSRemoveDirectory(dir / "nothing"));
    EXPECT_TRUE(FSRemoveDirectory(dir / "tree"));
    EXPECT_TRUE(FSRemoveDirectory(file));
    EXPECT_EQ(capture.Text(), "");
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_FALSE(fs::exists(file));
}

TEST(FileSystemTest, MoveFileReplacesAnExistingDestination)
{
    fs::path dir = ScratchDir("fs");
    fs::path from = WriteFile(dir / "from.txt", "new");
    fs::path to = WriteFile(dir / "to.txt", "old");
    EXPECT_TRUE(FSMoveFile(from, to));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadFile(to), "new");

    // Onto a non-empty folder the rename fails as a file-system error.
    fs::path src = WriteFile(dir / "again.txt", "x");
    WriteFile(dir / "full" / "inside.txt", "i");
    StdoutCapture capture;
    EXPECT_FALSE(FSMoveFile(src, dir / "full"));
    // Searching backwards from position 0 can only match at the start, which makes this a "begins
    // with" test. The text after the prefix is left out of the comparison.
    EXPECT_EQ(capture.Text().rfind("FileSystem Error: ", 0), 0u);
    EXPECT_EQ(ReadFile(src), "x");
}

TEST(FileSystemTest, CopyFileModes)
{
    struct Case {
        const char* name;
        std::vector<std::string> existing;  // files already in the folder
        std::string destination;
        FSCopyTypes type;
        bool result;
        std::string landed;  // where the copy went ("" = nowhere)
    };
    // The new-name cases show how the suffix is chosen: with data.csv and data_1.csv both taken,
    // the copy becomes data_2.csv. The number goes before the last extension only, so
    // report.final.csv gives report.final_1.csv, and a name without an extension gets it at the
    // end. A mode outside the enum's handled values must fail and leave the existing file alone.
    const Case cases[] = {
        {"missing destination", {}, "data.csv", FS_COPY_NO_OVERWRITE, true, "data.csv"},
        {"missing folder chain", {}, "a/b/c/data.csv", FS_COPY_NO_OVERWRITE, true, "a/b/c/data.csv"},
        {"no overwrite", {"data.csv"}, "data.csv", FS_COPY_NO_OVERWRITE, false, ""},
        {"overwrite", {"data.csv"}, "data.csv", FS_COPY_OVERWRITE, true, "data.csv"},
        {"new name", {"data.csv"}, "data.csv", FS_COPY_NEW_NAME, true, "data_1.csv"},
        {"second new name", {"data.csv", "data_1.csv"}, "data.csv", FS_COPY_NEW_NAME, true, "data_2.csv"},
        {"new name without extension", {"notes"}, "notes", FS_COPY_NEW_NAME, true, "notes_1"},
        {"new name, dotted stem", {"report.final.csv"}, "report.final.csv", FS_COPY_NEW_NAME, true,
         "report.final_1.csv"},
        {"unknown mode", {"data.csv"}, "data.csv", static_cast<FSCopyTypes>(7), false, ""},
    };
    for (const Case& c : cases) {
        // Each case depends on starting without a dst folder: files left by an earlier case would
        // shift the numbered names and spoil the cases that expect a missing destination.
        fs::path dir = ScratchDir("copy");
        fs::path source = WriteFile(dir / "src" / "source.bin", "SOURCE");
        for (const auto& name : c.existing)
            WriteFile(dir / "dst" / name, "OLD " + name);
        // Not const, because the destination is also an output: after a copy under a new name it
        // holds the path actually written, such as dst/data_1.csv when dst/data.csv was passed in.
        fs::path destination = dir / "dst" / c.destination;
        StdoutCapture capture;
        EXPECT_EQ(FSCopyFile(source, destination, c.type), c.result) << c.name;
        EXPECT_EQ(capture.Text(), "") << c.name;
        if (!c.landed.empty()) {
            EXPECT_EQ(destination, dir / "dst" / c.landed) << c.name;
            EXPECT_EQ(ReadFile(destination), "SOURCE") << c.name;
        }
        // Every file that was there before must keep its bytes, except the one the copy was meant
        // to replace. In the overwrite case data.csv is both existing and landed, so it is skipped
        // here.
        for (const auto& name : c.existing)
            if (name != c.landed)
                EXPECT_EQ(ReadFile(dir / "dst" / name), "OLD " + name) << c.name << " changed " << name;
        EXPECT_EQ(ReadFile(source), "SOURCE") << c.name;
    }
}

TEST(FileSystemTest, CopyFileOntoItselfKeepsTheFile)
{
    fs::path dir = ScratchDir("fs");
    fs::path file = WriteFile(dir / "self.txt", "keep me");
    fs::path same = file;
    StdoutCapture capture;
    // Overwriting a file with itself could empty it if the destination were cleared before the
    // source was read. The call must therefore fail with a message and leave the content whole.
    EXPECT_FALSE(FSCopyFile(file, same, FS_COPY_OVERWRITE));
    EXPECT_EQ(capture.Text().rfind("FileSystem Error: ", 0), 0u);
    EXPECT_EQ(ReadFile(file), "keep me");
}

TEST(FileSystemTest, CopyDirectoryMergesIntoTheDestination)
{
    fs::path dir = ScratchDir("fs");
    fs::path src = dir / "src";
    WriteFile(src / "same.txt", "from source");
    WriteFile(src / "deep" / "deeper" / "leaf.txt", "leaf");
    fs::create_directories(dir / "elsewhere" / "linked");
    // This file is reachable from the source only through the link. If the copy followed links, it
    // would turn up in dst/link and that folder would not be empty.
    WriteFile(dir / "elsewhere" / "linked" / "hidden.txt", "h");
    fs::create_directory_symlink(dir / "elsewhere" / "linked", src / "link");
    fs::path dst = dir / "dst";
    WriteFile(dst / "same.txt", "old");
    WriteFile(dst / "extra.txt", "stays");

    EXPECT_TRUE(FSCopyDirectory(src, dst));
    EXPECT_EQ(ReadFile(dst / "same.txt"), "from source");
    EXPECT_EQ(ReadFile(dst / "extra.txt"), "stays");
    EXPECT_EQ(ReadFile(dst / "deep" / "deeper" / "leaf.txt"), "leaf");
    // A link to a folder becomes an empty folder.
    EXPECT_TRUE(fs::is_directory(dst / "link"));
    EXPECT_FALSE(fs::is_symlink(dst / "link"));
    EXPECT_TRUE(fs::is_empty(dst / "link"));

    // A missing destination is created with its parents.
    EXPECT_TRUE(FSCopyDirectory(src, dir / "new" / "copy"));
    EXPECT_EQ(ReadFile(dir / "new" / "copy" / "deep" / "deeper" / "leaf.txt"), "leaf");
}

TEST(FileSystemTest, CopyDirectoryIntoItsOwnSubfolderTerminates)
{
    fs::path dir = ScratchDir("fs");
    WriteFile(dir / "p" / "a.txt", "a");
    // The destination lies inside the tree being copied, so a walk that also picked up its own
    // output would nest backup inside backup again and again. The last check shows that the new
    // folder is not copied into itself.
    EXPECT_TRUE(FSCopyDirectory(dir / "p", dir / "p" / "backup"));
    EXPECT_EQ(ReadFile(dir / "p" / "backup" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(dir / "p" / "backup" / "backup"));
}

TEST(FileSystemTest, MoveDirectory)
{
    fs::path dir = ScratchDir("fs");
    WriteFile(dir / "a" / "x.txt", "x");
    WriteFile(dir / "b" / "old.txt", "old");
    EXPECT_TRUE(FSMoveDirectory(dir / "a", dir / "b"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    // Moving replaces the destination as a whole: old.txt is gone, whereas copying a directory
    // merges and keeps files found only in the destination.
    EXPECT_EQ(FileNames(dir / "b"), (std::set<std::string>{"x.txt"}));

    // Onto itself, its own parent or its own sub-folder nothing is removed.
    WriteFile(dir / "p" / "q" / "keep.txt", "k");
    // The three pairs cover the same folder, a move up onto the parent and a move down into a
    // child. Since a move replaces its destination, clearing p to make room for p/q would delete
    // the source as well. The pairs share one tree, so keep.txt is read after each of them.
    for (const auto& [from, to] : std::vector<std::pair<fs::path, fs::path>>{
             {dir / "p", dir / "p"}, {dir / "p" / "q", dir / "p"}, {dir / "p", dir / "p" / "q"}}) {
        StdoutCapture capture;
        EXPECT_FALSE(FSMoveDirectory(from, to)) << from << " -> " << to;
        EXPECT_EQ(capture.Text().rfind("FileSystem Error: ", 0), 0u);
        EXPECT_EQ(ReadFile(dir / "p" / "q" / "keep.txt"), "k");
    }
}

TEST(FileSystemTest, FormattedPathAndFileSize)
{
    // Only the separators change; the blank in the file name stays as it is.
    EXPECT_EQ(FSFormattedPath("C:\\data\\my file.csv"), "C:/data/my file.csv");
    EXPECT_EQ(FSFormattedPath("/already/fine"), "/already/fine");
    fs::path dir = ScratchDir("fs");
    EXPECT_EQ(FSFileSize(WriteFile(dir / "five", "12345")), 5u);
    EXPECT_EQ(FSFileSize(WriteFile(dir / "empty", "")), 0u);
    // The largest 64-bit value stands for "no size", because 0 is a valid answer for an empty
    // file. A folder gets the same value as a missing path.
    EXPECT_EQ(FSFileSize(dir / "missing"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(FSFileSize(dir), std::numeric_limits<uint64_t>::max());
}

TEST(FileSystemTest, PrefixWalks)
{
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> call;
        std::set<std::string> after;
    };
    // The names are chosen to separate a prefix from a mere occurrence. "abc" matches abc.tile and
    // abcd.txt but not xabc.tile; "old" turns old_1.tile into new_1.tile and olden into newen,
    // while zz.old stays because its "old" is not at the start.
    const std::vector<std::string> start = {"abc.tile", "abcd.txt", "xabc.tile", "old_1.tile", "olden", "zz.old"};
    const Case cases[] = {
        {"remove abc", [](const fs::path& d) { return FSRemoveFilesStartingWith(d, "abc"); },
         {"xabc.tile", "old_1.tile", "olden", "zz.old"}},
        {"remove all", [](const fs::path& d) { return FSRemoveFilesStartingWith(d, ""); }, {}},
        {"rename old", [](const fs::path& d) { return FSRenameFilesStartingWith(d, "old", "new"); },
         {"abc.tile", "abcd.txt", "xabc.tile", "new_1.tile", "newen", "zz.old"}},
        {"rename to same", [](const fs::path& d) { return FSRenameFilesStartingWith(d, "abc", "abc"); },
         {"abc.tile", "abcd.txt", "xabc.tile", "old_1.tile", "olden", "zz.old"}},
    };
    for (const Case& c : cases) {
        fs::path dir = ScratchDir("walk");
        for (const auto& name : start)
            WriteFile(dir / name, name);
        fs::create_directories(dir / "abc_folder");  // folders never take part
        // The inner file carries the prefix too, so it would be removed or renamed if a walk went
        // into subfolders. It is read separately below because FileNames looks only at files
        // directly in the folder.
        WriteFile(dir / "abc_folder" / "abc.inner", "inner");
        StdoutCapture capture;
        EXPECT_TRUE(c.call(dir)) << c.name;
        EXPECT_EQ(capture.Text(), "") << c.name;
        EXPECT_EQ(FileNames(dir), c.after) << c.name;
        EXPECT_EQ(ReadFile(dir / "abc_folder" / "abc.inner"), "inner") << c.name;
    }
}

TEST(FileSystemTest, CallbackWalks)
{
    fs::path dir = ScratchDir("walk");
    // Each file's content is its original name, so later checks can tell which file ended up under
    // a new name. Sheet10 is there to show that a namer comparing the whole stem does not catch it
    // along with Sheet1.
    for (const char* name : {"Sheet1.tile", "Sheet1.cTile", "Sheet10.tile", "Other.tile"})
        WriteFile(dir / name, name);

    // The namer sees stem and extension apart and returns other files unchanged.
    std::vector<std::pair<std::string, std::string>> seen;
    auto renameSheet1 = [&](const std::string& stem, const std::string& ext) {
        seen.emplace_back(stem, ext);
        return (stem == "Sheet1" ? std::string("Sales") : stem) + ext;
    };
    {
        StdoutCapture capture;
        EXPECT_TRUE(FSRenameFilesByFunc(dir, renameSheet1));
        EXPECT_EQ(capture.Text(), "");
    }
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"Sales.tile", "Sales.cTile", "Sheet10.tile", "Other.tile"}));
    EXPECT_EQ(ReadFile(dir / "Sales.cTile"), "Sheet1.cTile");
    // The extension arrives with its dot, so stem + ext gives back the full name. The pair is
    // searched for rather than expected at an index, since the order of the walk is not fixed.
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(std::string("Sheet10"), std::string(".tile"))),
              seen.end());

    auto copySales = [](const std::string& stem, const std::string& ext) {
        return (stem == "Sales" ? std::string("Copy") : stem) + ext;
    };
    // Copying leaves the originals in place, so Sales.tile and Copy.tile both end up with the
    // bytes first written to Sheet1.tile. This step also creates Copy.cTile, which the removal
    // below needs.
    EXPECT_TRUE(FSCopyFilesByFunc(dir, copySales));
    EXPECT_EQ(ReadFile(dir / "Copy.tile"), "Sheet1.tile");
    EXPECT_EQ(ReadFile(dir / "Sales.tile"), "Sheet1.tile");

    DebugTraceCapture capture;
    // The predicate gets the same stem and extension split as the namers. Testing both parts
    // removes Copy.cTile and spares Copy.tile, and the removal is reported through the debug trace
    // with the full path.
    EXPECT_TRUE(FSRemoveFilesByFunc(dir, [](const std::string& stem, const std::string& ext) {
        return stem == "Copy" && ext == ".cTile";
    }));
    EXPECT_EQ(capture.Text(), "removed: " + (dir / "Copy.cTile").string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "Copy.cTile"));
    EXPECT_TRUE(fs::exists(dir / "Copy.tile"));
}

TEST(FileSystemTest, FailedRenameInAWalkIsReportedAndTheWalkGoesOn)
{
    fs::path dir = ScratchDir("walk");
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "blocked" / "inside.txt", "i");  // a non-empty folder where the new name goes
    StdoutCapture capture;
    // The result is true although the only rename failed: it tells that the walk ran through, not
    // that each file was renamed. A caller learns of the failure from the printed message alone.
    EXPECT_TRUE(FSRenameFilesByFunc(dir, [](const std::string& stem, const std::string&) {
        return stem == "a" ? std::string("blocked") : stem;
    }));
    std::string text = capture.Text();
    EXPECT_EQ(text.rfind("FileSystem Error: ", 0), 0u) << text;
    EXPECT_NE(text.find("Unable to rename file: " + (dir / "a.txt").string() + " to " + (dir / "blocked").string() +
                        "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(ReadFile(dir / "a.txt"), "a");
}

TEST(FileSystemTest, Lists)
{
    fs::path dir = ScratchDir("list");
    for (const char* name : {"Sheet1.tile", "Sheet1.cTile", "Sheet10.tile", ".profile", "report.final.csv"})
        WriteFile(dir / name, "x");
    fs::create_directories(dir / "backup.old");
    fs::create_directories(dir / "Sheet1");  // a folder never lists as a file

    // The name must equal the whole stem, so Sheet10.tile is left out here but included by the
    // prefix search below. The stem ends at the last dot, which makes "report.final" the name of
    // report.final.csv, and a leading dot starts no extension, so .profile is all stem.
    EXPECT_EQ(Names(FSListFilesWithName(dir, "Sheet1")), (std::set<std::string>{"Sheet1.tile", "Sheet1.cTile"}));
    EXPECT_EQ(Names(FSListFilesWithName(dir, "report.final")), (std::set<std::string>{"report.final.csv"}));
    EXPECT_EQ(Names(FSListFilesWithName(dir, ".profile")), (std::set<std::string>{".profile"}));
    EXPECT_EQ(Names(FSListFilesStartingWith(dir, "Sheet1")),
              (std::set<std::string>{"Sheet1.tile", "Sheet1.cTile", "Sheet10.tile"}));
    // An empty prefix lists all five files, and neither of the two folders.
    EXPECT_EQ(FSListFilesStartingWith(dir, "").size(), 5u);
    // Folders are listed by their stem as well: backup.old comes back as "backup", so the result
    // cannot simply be joined to the parent path to reach the folder again.
    auto folders = FSListDirectoryFolders(dir);
    EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()), (std::set<std::string>{"backup", "Sheet1"}));
}

TEST(FileSystemTest, PlainFileNamesStayInsideTheirFolder)
{
    // The table draws the line between names and paths. Only "." and ".." are refused among the
    // dotted names, so "..." passes. Both slash kinds and control characters, including 0x7F, are
    // refused, while the UTF-8 bytes above 0x7F are accepted. The last name passes its length of 5
    // because a string built from the bare literal would stop at the zero byte and test "nul"
    // instead.
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"Sales", true},          {"Sales 2024.v2", true}, {".hidden", true},      {"...", true},
        {"Caf\xC3\xA9", true},    {"", false},             {".", false},           {"..", false},
        {"../Sales", false},      {"a/b", false},          {"/abs", false},        {"a\\b", false},
        {"tab\there", false},     {"line\n", false},       {"del\x7F", false},     {std::string("nul\0x", 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FSIsPlainFileName(c.name), c.plain) << c.name;
}

TEST(FileSystemTest, AtomicWritesReplaceALinkedTemporaryFileInsteadOfWritingThroughIt)
{
    const fs::path dir = ScratchDir("atomic-links");
    const fs::path outside = WriteFile(dir / "outside" / "victim.txt", "precious");
    const fs::path target = dir / "project" / "Settings.ptvo";
    fs::create_directories(target.parent_path());
    // Puts a link where the writer places its temporary file. Opening that name for writing would
    // follow the link and overwrite victim.txt, so the writer has to replace the link itself.
    fs::create_symlink(outside, target.string() + ".tmp");

    std::string error;
    ASSERT_TRUE(FSWriteFileAtomically(target, "{\"settings\":1}", error)) << error;
    EXPECT_EQ(ReadFile(outside), "precious");
    EXPECT_EQ(ReadFile(target), "{\"settings\":1}");
    // symlink_status looks at the name itself and not at what a link there points to, so a
    // leftover link would be noticed even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".tmp")));

    // A link at the file's own name is replaced, its target left alone.
    fs::remove(target);
    fs::create_symlink(outside, target);
    ASSERT_TRUE(FSWriteFileAtomically(target, "new", error)) << error;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(outside), "precious");
}

TEST(FileSystemTest, AFileWrittenInPiecesReplacesTheOldOnlyWhenCommitted)
{
    const fs::path dir = ScratchDir("atomic-pieces");
    const fs::path target = WriteFile(dir / "Chart.chart", "old");
    // The writer stages its bytes beside the target under the same name plus ".tmp".
    const std::string temporary = target.string() + ".tmp";

    // Pieces go to the temporary file; the old file stays until the commit.
    {
        // The inner scope ends the writer's life before the files are checked, so the state seen
        // afterwards includes whatever its destructor does.
        FSAtomicFileWriter file;
        ASSERT_TRUE(file.Open(target)) << file.Error();
        ASSERT_TRUE(file.Write("{\"A\":"));
        ASSERT_TRUE(file.Write("1}"));
        EXPECT_EQ(ReadFile(target), "old");
        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_FALSE(file.Write("more")) << "a committed writer takes nothing more";
    }
    EXPECT_EQ(ReadFile(target), "{\"A\":1}");
    EXPECT_FALSE(fs::exists(temporary));

    // A writer given up before its commit removes its temporary file.
    {
        FSAtomicFileWriter file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.Write("half"));
        // Checked while the writer is still alive: the temporary file really was there, so its
        // absence after the scope shows that the destructor removed it.
        EXPECT_TRUE(fs::exists(temporary));
    }
    EXPECT_EQ(ReadFile(target), "{\"A\":1}");
    EXPECT_FALSE(fs::exists(temporary));

    // A temporary file that cannot be made is a failure with its reason.
    FSAtomicFileWriter file;
    // Opening does not create the missing parent folder. After a failed open, writing and
    // committing fail too, so a caller that checks only the commit still learns that nothing was
    // saved.
    EXPECT_FALSE(file.Open(dir / "missing" / "Chart.chart"));
    EXPECT_FALSE(file.Error().empty());
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Commit());
}

// ---- Saves of many files ----

namespace {

// One generation of a save: every file holds the same text, the largest one
// long enough that a save takes a while.
void SaveGeneration(const fs::path& base, int generation, size_t bigBytes = 256u << 10)
{
    // The journal has to exist before the first write. The write calls are not handed the journal;
    // files below `base` written while it is open join it and wait for the commit. The results are
    // ignored here because a failed write makes the commit fail, and callers judge the outcome by
    // the files on disk.
    FSSaveJournal journal(base / "Settings" / "Save.journal", base);
    std::string error;
    const std::string mark = "generation " + std::to_string(generation) + "\n";
    FSWriteFileAtomically(base / "Settings" / "Settings.ptvo", mark, error);
    FSWriteFileAtomically(base / "Sheets_Work" / "W_0_0.tile", mark + std::string(bigBytes, 'x'), error);
    FSWriteFileAtomically(base / "Sheets_Work" / "W_0_1.tile", mark, error);
    journal.Commit();
}

// The generation every file of the save holds; -1 when they differ, a file
// is missing or the journal was left behind. (A temporary file a save cut
// short leaves is no part of the project: the next save replaces it.)
int SavedGeneration(const fs::path& base)
{
    const fs::path files[] = {base / "Settings" / "Settings.ptvo", base / "Sheets_Work" / "W_0_0.tile",
                              base / "Sheets_Work" / "W_0_1.tile"};
    // -2 means that no file has been read yet, which keeps it apart from both a real generation
    // and the -1 returned for a mixed save.
    int seen = -2;
    for (const fs::path& file : files) {
        if (!fs::exists(file))
            return -1;
        const std::string text = ReadFile(file);
        // The number starts after the 11 characters of "generation ", so "generation 5\n" gives 5.
        // Capping the offset at the text's length keeps the pointer inside a shorter text; the
        // number read is then 0, and the prefix test on the next line rejects the file.
        const int generation = std::atoi(text.c_str() + std::min<size_t>(text.size(), 11));
        if (text.rfind("generation ", 0) != 0 || (seen != -2 && generation != seen))
            return -1;
        seen = generation;
    }
    // Matching files are not enough: a journal still on disk means the save was not finished, so
    // it counts as a failure too.
    return fs::exists(base / "Settings" / "Save.journal") ? -1 : seen;
}

fs::path SaveProject(const fs::path& base, size_t bigBytes = 256u << 10)
{
    // The folders come first because an atomic write fails when its parent folder is missing.
    // Generation 0 then gives every test a complete save to fall back on.
    fs::create_directories(base / "Settings");
    fs::create_directories(base / "Sheets_Work");
    SaveGeneration(base, 0, bigBytes);
    return base;
}

// No temporary file of a save is left in the project's folders.
bool NoTemporaryFiles(const fs::path& base)
{
    for (const auto& entry : fs::recursive_directory_iterator(base))
        if (entry.path().extension() == ".tmp")
            return false;
    return true;
}

} // namespace

TEST(SaveJournalTest, FilesReplaceTheirOldOnesTogetherOrNotAtAll)
{
    const fs::path base = SaveProject(ScratchDir("journal"));
    ASSERT_EQ(SavedGeneration(base), 0);
    {
        FSSaveJournal journal(base / "Settings" / "Save.journal", base);
        std::string error;
        ASSERT_TRUE(FSWriteFileAtomically(base / "Settings" / "Settings.ptvo", "generation 1\n", error));
        ASSERT_TRUE(FSWriteFileAtomically(base / "Sheets_Work" / "W_0_0.tile", "generation 1\n", error));
        {
            // A save within the save joins it.
            FSSaveJournal inner(base / "Settings" / "Save.journal", base);
            ASSERT_TRUE(FSWriteFileAtomically(base / "Sheets_Work" / "W_0_1.tile", "generation 1\n", error));
            // The inner commit succeeds but replaces nothing by itself: the check below still
            // finds generation 0. The files change places only when the outer journal commits.
            EXPECT_TRUE(inner.Commit());
        }
        // Outside the project: replaced at once, no part of the save.
        const fs::path outside = ScratchDir("journal-outside") / "note.txt";
        ASSERT_TRUE(FSWriteFileAtomically(outside, "now", error));
        EXPECT_EQ(ReadFile(outside), "now");
        // A result of 0 also shows that no journal file is on disk before the commit, since its
        // presence alone would give -1.
        EXPECT_EQ(SavedGeneration(base), 0) << "staged beside the old files";
        EXPECT_TRUE(fs::exists(base / "Settings" / "Settings.ptvo.tmp"));
        EXPECT_EQ(ReadFile(base / "Settings" / "Settings.ptvo"), "generation 0\n");
        EXPECT_TRUE(journal.Commit());
    }
    EXPECT_EQ(SavedGeneration(base), 1);

    // One file that cannot be written: nothing is replaced, the temporary
    // files go, and what the writers asked for on a rollback runs.
    bool rolledBack = false;
    {
        FSSaveJournal journal(base / "Settings" / "Save.journal", base);
        // The flag is declared outside the block because the callback holds a reference to it and
        // may run as late as the journal's destructor. It is checked only after the block has
        // ended.
        journal.OnRollback([&] { rolledBack = true; });
        std::string error;
        EXPECT_TRUE(FSWriteFileAtomically(base / "Settings" / "Settings.ptvo", "generation 2\n", error));
        // The folder Gone does not exist, so this write fails. The journal remembers that, refuses
        // the commit although the first file was staged without trouble, and names the file in its
        // error.
        EXPECT_FALSE(FSWriteFileAtomically(base / "Gone" / "x.tile", "generation 2\n", error));
        EXPECT_FALSE(journal.Commit());
        EXPECT_NE(journal.Error().find("x.tile"), std::string::npos) << journal.Error();
    }
    EXPECT_TRUE(rolledBack);
    EXPECT_EQ(SavedGeneration(base), 1);
    EXPECT_TRUE(NoTemporaryFiles(base));
    // A journal left uncommitted replaces nothing either.
    {
        FSSaveJournal journal(base / "Settings" / "Save.journal", base);
        std::string error;
        EXPECT_TRUE(FSWriteFileAtomically(base / "Settings" / "Settings.ptvo", "generation 3\n", error));
    }
    EXPECT_EQ(SavedGeneration(base), 1);
    EXPECT_TRUE(NoTemporaryFiles(base));
}

TEST(SaveJournalTest, AFileWrittenTwiceInOneSaveTakesItsLaterBytes)
{
    const fs::path base = SaveProject(ScratchDir("journal"));
    {
        FSSaveJournal journal(base / "Settings" / "Save.journal", base);
        std::string error;
        ASSERT_TRUE(FSWriteFileAtomically(base / "Settings" / "Settings.ptvo", "generation 1\n", error));
        {
            FSSaveJournal inner(base / "Settings" / "Save.journal", base);
            // Both writes stage to the same Settings.ptvo.tmp, so the inner one replaces bytes the
            // outer save already holds. The commit must cope with a file registered twice and use
            // the later content.
            ASSERT_TRUE(FSWriteFileAtomically(base / "Settings" / "Settings.ptvo", "generation 2\n", error));
            EXPECT_TRUE(inner.Commit());
        }
        ASSERT_TRUE(FSWriteFileAtomically(base / "Sheets_Work" / "W_0_0.tile", "generation 2\n", error));
        EXPECT_TRUE(journal.Commit()) << journal.Error();
    }
    // The files are read one by one because this save leaves W_0_1.tile at generation 0, which
    // SavedGeneration would report as mixed.
    EXPECT_EQ(ReadFile(base / "Settings" / "Settings.ptvo"), "generation 2\n");
    EXPECT_EQ(ReadFile(base / "Sheets_Work" / "W_0_0.tile"), "generation 2\n");
    EXPECT_FALSE(fs::exists(base / "Settings" / "Settings.ptvo.tmp"));
    EXPECT_FALSE(fs::exists(base / "Settings" / "Save.journal"));
}

TEST(SaveJournalTest, RecoveryFinishesAWholeJournalAndUndoesATornOne)
{
    const fs::path base = SaveProject(ScratchDir("journal"));
    const fs::path journal = base / "Settings" / "Save.journal";
    // Each entry is its length, a blank, the project-relative name, a line end.
    std::string whole = "Tarvo save journal 1\n";
    for (const std::string name :
         {"Settings/Settings.ptvo", "Sheets_Work/W_0_0.tile", "Sheets_Work/W_0_1.tile", "../outside.tile"})
        whole += std::to_string(name.size()) + " " + name + "\n";
    // The closing line carries the number of entries and marks the journal as complete. A journal
    // without it counts as torn.
    whole += "end 4\n";
    const fs::path outside = base.parent_path() / "outside.tile";
    for (const bool torn : {false, true}) {
        SCOPED_TRACE(torn ? "torn" : "whole");
        // The pass with the whole journal leaves generation 5 behind, so the old files are
        // restored before the torn one is tried.
        SaveGeneration(base, 0);
        for (const char* file : {"Settings/Settings.ptvo", "Sheets_Work/W_0_0.tile", "Sheets_Work/W_0_1.tile"})
            WriteFile(base / (std::string(file) + ".tmp"), "generation 5\n");
        // Bait for the entry that climbs out with "..": finishing the journal must not rename this
        // file into place, and undoing it must not delete it.
        WriteFile(outside.string() + ".tmp", "kept");
        // Cutting three characters turns the last line "end 4\n" into "end", so all entries are
        // readable but the closing mark is incomplete. Recovery must then drop the temporary files
        // and keep the old ones, giving 0 instead of 5.
        WriteFile(journal, torn ? whole.substr(0, whole.size() - 3) : whole);
        FSSaveJournal::Recover(journal, base);
        EXPECT_EQ(SavedGeneration(base), torn ? 0 : 5);
        EXPECT_TRUE(NoTemporaryFiles(base));
        EXPECT_FALSE(fs::exists(outside)) << "an entry leaving the project is ignored";
        EXPECT_EQ(ReadFile(outside.string() + ".tmp"), "kept");
    }
    FSSaveJournal::Recover(journal, base); // no journal: nothing happens
    EXPECT_EQ(SavedGeneration(base), 0);
}

// Saves killed at random moments: after recovery every file is of one save.
TEST(SaveJournalTest, SavesKilledAtRandomMomentsNeverReopenMixed)
{
    const fs::path base = SaveProject(ScratchDir("journal"));
    // A fixed seed gives the same sequence of random numbers on each run; the moment at which a
    // kill hits a save still depends on the machine.
    std::srand(133);
    std::set<int> reopened;
    // A loaded machine may not finish one save in the shortest waits: after a
    // kill that left no new save, the next wait is longer (up to 64 times).
    int slower = 1;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int first = SavedGeneration(base) + 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves one generation after another without end, so it does not fall through
        // into the rest of the test and stops only when it is killed.
        if (child == 0) {
            for (int generation = first;; ++generation)
                SaveGeneration(base, generation);
        }
        // The base wait is 500 to 20499 microseconds. At the highest factor of 64 it reaches about
        // 1.3 seconds.
        std::this_thread::sleep_for(std::chrono::microseconds((500 + std::rand() % 20000) * slower));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before recovery starts; otherwise both
        // processes could be changing the same files.
        int status = 0;
        ::waitpid(child, &status, 0);
        FSSaveJournal::Recover(base / "Settings" / "Save.journal", base);
        const int generation = SavedGeneration(base);
        // The last whole save from before the fork, first - 1, is the least that may come back. It
        // is 0 or more, so the -1 for a mixed save always fails here.
        ASSERT_GE(generation, first - 1) << "attempt " << attempt << " reopened a mixed save";
        reopened.insert(generation);
        slower = generation >= first ? 1 : std::min(slower * 2, 64);
    }
    // Needs at least two different generations; otherwise each kill could have come before a save
    // was finished, and the loop would have proved little.
    EXPECT_GT(reopened.size(), 1u) << "the saves made progress";
}

// A full disk: the save that does not fit replaces nothing and leaves no
// temporary file; the project keeps its last whole save.
TEST(SaveJournalTest, ASaveThatDoesNotFitReplacesNothing)
{
    const fs::path folder = ScratchDir("journal-full");
    // Mounting needs privileges, so a failure only selects the other branch. It comes before the
    // project is created so that the files land on the small disk. Of its 192 KiB the old big file
    // takes 64, so a new one of 160 cannot fit beside it, while the later one of 4 can.
    const bool tmpfs = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=192k") == 0;
    const fs::path base = SaveProject(folder / "Project", 64u << 10);
    ASSERT_EQ(SavedGeneration(base), 0);
    if (tmpfs) {
        // The big file of generation 1 fits beside the old one only in part.
        SaveGeneration(base, 1, 160u << 10);
        EXPECT_EQ(SavedGeneration(base), 0) << "the disk filled up: the old save stays";
        EXPECT_TRUE(NoTemporaryFiles(base));
        SaveGeneration(base, 2, 4u << 10);
        EXPECT_EQ(SavedGeneration(base), 2) << "a save that fits goes through";
        ::umount(folder.c_str());
        return;
    }
    // Without a small disk to mount, a file size limit stands in for it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child so that it does not bind the test process, which may be unable
    // to raise a lowered hard limit again. The child reports through its exit code and leaves with
    // _exit, which skips the test framework's own shutdown.
    if (child == 0) {
        // By default this signal ends a process that writes past its file size limit. With the
        // signal ignored, the write fails with an error instead, which is the path the save has to
        // handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Generation 1 asks for a file of 128 KiB, twice the limit of 64, so its write must fail
        // partway. The small files stay far below it.
        const rlimit limit{64u << 10, 64u << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SaveGeneration(base, 1, 128u << 10);
        ::_exit(SavedGeneration(base) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code, so this must hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(SavedGeneration(base), 0);
    EXPECT_TRUE(NoTemporaryFiles(base));
}
