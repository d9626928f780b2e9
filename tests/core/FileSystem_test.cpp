// File and folder helpers: moves, copies, removal, prefix and callback walks.
#include "core/ch_FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "support/TestEnv.h"

namespace fs = std::filesystem;
using namespace tarvo::test;

namespace {

// The names of the regular files directly in a folder, sorted.
std::set<std::string> FileNames(const fs::path& folder)
{
    // Directory iteration order is unspecified, so a sorted set lets tests compare a whole folder
    // against a literal list.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            names.insert(entry.path().filename().string());
    return names;
}

// Reduces listed paths to bare file names, so expectations need no scratch folder prefix. A path
// listed twice would collapse into one entry here; a test that cares about the count has to check
// the vector's size.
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

    // Each call returns true when the helper did something it should not have, so one EXPECT_FALSE
    // fits all rows. The list helpers return containers, hence the negated empty(): a non-empty
    // list counts as the unwanted result.
    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    // FSCopyFile may change the destination path it is given, so its row passes a local copy and
    // leaves the shared out path intact for the other rows and the final check.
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
        // A new capture per row ties unexpected output to the case that printed it. Quiet failure
        // is part of the contract here: false is returned and no error line appears.
        StdoutCapture capture;
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(capture.Text(), "") << c.name;
    }
    // No row may leave a half-made destination behind, not even an empty folder.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(ReadFile(file), "a");
}

TEST(FileSystemTest, RemoveDirectory)
{
    fs::path dir = ScratchDir("fs");
    WriteFile(dir / "tree" / "x" / "y.txt", "y");
    fs::path file = WriteFile(dir / "single.txt", "s");
    StdoutCapture capture;
    // Removing something that does not exist counts as success, since the path is absent
    // afterwards either way. A plain file is accepted too, despite the function's name.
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
    // rfind with position 0 can match only at index 0, so this is a starts-with test. The system's
    // own wording after the prefix is left unchecked because it differs between platforms.
    EXPECT_EQ(capture.Text().rfind("FileSystem Error: ", 0), 0u);
    // A failed move must leave the source where it was, with its content.
    EXPECT_EQ(ReadFile(src), "x");
}

TEST(FileSystemTest, CopyFileModes)
{
    // One row is one copy into dst. The result column is the expected return value, and landed is
    // compared with the destination path after the call, because FSCopyFile writes the name it
    // really used back into that argument.
    struct Case {
        const char* name;
        std::vector<std::string> existing;  // files already in the folder
        std::string destination;
        FSCopyTypes type;
        bool result;
        std::string landed;  // where the copy went ("" = nowhere)
    };
    // New-name mode puts a counter before the last extension and takes the first free number: with
    // data.csv and data_1.csv present the copy becomes data_2.csv. Only the last dot splits the
    // name, so report.final.csv gives report.final_1.csv, and notes without an extension gives
    // notes_1. A refused overwrite and an unknown mode both return false without printing.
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
        // Every row reuses the same folder name and relies on starting empty: a file left by an
        // earlier row would change which names are free.
        fs::path dir = ScratchDir("copy");
        fs::path source = WriteFile(dir / "src" / "source.bin", "SOURCE");
        // Each old file holds its own name, so a file overwritten or swapped by mistake shows up
        // in the content check below.
        for (const auto& name : c.existing)
            WriteFile(dir / "dst" / name, "OLD " + name);
        // Not const, because the call may replace it with the numbered name.
        fs::path destination = dir / "dst" / c.destination;
        StdoutCapture capture;
        EXPECT_EQ(FSCopyFile(source, destination, c.type), c.result) << c.name;
        EXPECT_EQ(capture.Text(), "") << c.name;
        if (!c.landed.empty()) {
            EXPECT_EQ(destination, dir / "dst" / c.landed) << c.name;
            EXPECT_EQ(ReadFile(destination), "SOURCE") << c.name;
        }
        // Only the file the copy landed on may change. In the overwrite row that is data.csv
        // itself, which is skipped; in the new-name rows each old file must still hold its old
        // text.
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
    // A second variable is needed because the destination argument can be modified, while file
    // must keep the original path for the last check.
    fs::path same = file;
    StdoutCapture capture;
    // Overwriting must not clear the destination before reading the source, as here both are the
    // same file. Unlike a refused overwrite, this failure is reported on stdout.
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
    // The linked folder lies outside src and has a file in it, so following the link during the
    // copy would bring hidden.txt into the destination.
    fs::create_directories(dir / "elsewhere" / "linked");
    WriteFile(dir / "elsewhere" / "linked" / "hidden.txt", "h");
    fs::create_directory_symlink(dir / "elsewhere" / "linked", src / "link");
    fs::path dst = dir / "dst";
    WriteFile(dst / "same.txt", "old");
    WriteFile(dst / "extra.txt", "stays");

    // Copying merges: files with the same name are replaced, while files found only in the
    // destination, such as extra.txt, survive. FSMoveDirectory differs and replaces the
    // destination as a whole.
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
    // The destination grows inside the tree being copied. A walk that also visited the new folder
    // would copy backup into itself again and again, so p/backup must receive a.txt but no second
    // backup level.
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
    // The old content of b is gone: a move replaces the destination folder and does not merge into
    // it.
    EXPECT_EQ(FileNames(dir / "b"), (std::set<std::string>{"x.txt"}));

    // Onto itself, its own parent or its own sub-folder nothing is removed.
    WriteFile(dir / "p" / "q" / "keep.txt", "k");
    // In these pairs, clearing the destination first would also delete the source. For example,
    // moving p/q onto p would remove p, and q with it. The loop shares one keep.txt, so each
    // refusal must leave it in place for the next pair.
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
    EXPECT_EQ(FSFormattedPath("C:\\data\\my file.csv"), "C:/data/my file.csv");
    EXPECT_EQ(FSFormattedPath("/already/fine"), "/already/fine");
    fs::path dir = ScratchDir("fs");
    // WriteFile returns the path it wrote, so its result goes straight into the size query.
    EXPECT_EQ(FSFileSize(WriteFile(dir / "five", "12345")), 5u);
    EXPECT_EQ(FSFileSize(WriteFile(dir / "empty", "")), 0u);
    // The largest uint64_t value signals failure, for a missing path and for a folder alike. Zero
    // cannot serve, because it is the true size of an empty file. Callers must test for this value
    // before adding sizes up.
    EXPECT_EQ(FSFileSize(dir / "missing"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(FSFileSize(dir), std::numeric_limits<uint64_t>::max());
}

TEST(FileSystemTest, PrefixWalks)
{
    // The folder is a parameter of call because each row runs in a newly filled one; after lists
    // the regular files expected to remain.
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> call;
        std::set<std::string> after;
    };
    // Near misses are included on purpose: xabc.tile has abc inside and zz.old ends in old, yet
    // neither starts with the prefix.
    const std::vector<std::string> start = {"abc.tile", "abcd.txt", "xabc.tile", "old_1.tile", "olden", "zz.old"};
    // An empty prefix matches every file. Renaming swaps the prefix and keeps the rest, so
    // old_1.tile becomes new_1.tile and olden becomes newen. Renaming a prefix to itself must
    // succeed and lose nothing.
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
        // The folder and the file inside it both match the abc prefix, so this catches a walk that
        // takes folders or descends into them.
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
    // Each file holds its own original name, which lets later checks trace where a renamed or
    // copied file came from.
    for (const char* name : {"Sheet1.tile", "Sheet1.cTile", "Sheet10.tile", "Other.tile"})
        WriteFile(dir / name, name);

    // The namer sees stem and extension apart and returns other files unchanged.
    std::vector<std::pair<std::string, std::string>> seen;
    // The callback returns the complete new name, so it has to append the extension itself. Sheet1
    // matches as a whole stem, which is why Sheet10.tile keeps its name.
    auto renameSheet1 = [&](const std::string& stem, const std::string& ext) {
        seen.emplace_back(stem, ext);
        return (stem == "Sheet1" ? std::string("Sales") : stem) + ext;
    };
    {
        // The inner scope ends this capture before another one starts further down.
        StdoutCapture capture;
        EXPECT_TRUE(FSRenameFilesByFunc(dir, renameSheet1));
        EXPECT_EQ(capture.Text(), "");
    }
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"Sales.tile", "Sales.cTile", "Sheet10.tile", "Other.tile"}));
    EXPECT_EQ(ReadFile(dir / "Sales.cTile"), "Sheet1.cTile");
    // The namer is asked about files it leaves alone as well. The visiting order is unspecified,
    // so the pair is searched for anywhere in the list.
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(std::string("Sheet10"), std::string(".tile"))),
              seen.end());

    // Returning the file's own name means no copy is made; only the two Sales files get a Copy
    // twin.
    auto copySales = [](const std::string& stem, const std::string& ext) {
        return (stem == "Sales" ? std::string("Copy") : stem) + ext;
    };
    EXPECT_TRUE(FSCopyFilesByFunc(dir, copySales));
    // Sales.tile began as Sheet1.tile, so both the copy and its source must still hold that first
    // name.
    EXPECT_EQ(ReadFile(dir / "Copy.tile"), "Sheet1.tile");
    EXPECT_EQ(ReadFile(dir / "Sales.tile"), "Sheet1.tile");

    StdoutCapture capture;
    // Here the callback is a predicate: true removes the file. Stem and extension are both tested,
    // so Copy.tile stays.
    EXPECT_TRUE(FSRemoveFilesByFunc(dir, [](const std::string& stem, const std::string& ext) {
        return stem == "Copy" && ext == ".cTile";
    }));
    // Removal by callback prints one line per removed file, whereas the prefix removal is silent.
    // Comparing the whole text also shows that no other removal was reported.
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
    // The result is true although the only rename fails: it does not tell whether each file was
    // renamed. Callers learn of a single failure only from the output. The callback drops the
    // extension so that a.txt maps exactly onto the folder name blocked.
    EXPECT_TRUE(FSRenameFilesByFunc(dir, [](const std::string& stem, const std::string&) {
        return stem == "a" ? std::string("blocked") : stem;
    }));
    std::string text = capture.Text();
    EXPECT_EQ(text.rfind("FileSystem Error: ", 0), 0u) << text;
    // After the system error comes a line with both full paths, which shows which file was left
    // under its old name.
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

    // The name must equal the whole stem, so Sheet10.tile is left out here, while the prefix
    // search below includes it. Only the last extension is cut off: report.final.csv is found as
    // report.final, and .profile counts as all stem.
    EXPECT_EQ(Names(FSListFilesWithName(dir, "Sheet1")), (std::set<std::string>{"Sheet1.tile", "Sheet1.cTile"}));
    EXPECT_EQ(Names(FSListFilesWithName(dir, "report.final")), (std::set<std::string>{"report.final.csv"}));
    EXPECT_EQ(Names(FSListFilesWithName(dir, ".profile")), (std::set<std::string>{".profile"}));
    EXPECT_EQ(Names(FSListFilesStartingWith(dir, "Sheet1")),
              (std::set<std::string>{"Sheet1.tile", "Sheet1.cTile", "Sheet10.tile"}));
    // An empty prefix lists all five files and neither of the two folders. The size is taken from
    // the vector, where a duplicate would show.
    EXPECT_EQ(FSListFilesStartingWith(dir, "").size(), 5u);
    auto folders = FSListDirectoryFolders(dir);
    EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()), (std::set<std::string>{"backup", "Sheet1"}));
}

TEST(FileSystemTest, PlainFileNamesStayInsideTheirFolder)
{
    // A plain name is one path component: not empty, not a dot or double dot, and free of slashes,
    // backslashes and control characters. Three dots are an ordinary name, and UTF-8 bytes above
    // 0x7F are allowed. The explicit length 5 keeps the embedded NUL, which a plain literal
    // conversion would cut off, leaving the acceptable name nul.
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
    // The link sits exactly where the atomic write puts its temporary file. Opening that path for
    // writing without removing the link first would overwrite victim.txt.
    fs::create_symlink(outside, target.string() + ".tmp");

    std::string error;
    ASSERT_TRUE(FSWriteFileAtomically(target, "{\"settings\":1}", error)) << error;
    EXPECT_EQ(ReadFile(outside), "precious");
    EXPECT_EQ(ReadFile(target), "{\"settings\":1}");
    // symlink_status looks at the link itself. A plain exists call follows links and would miss
    // one whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".tmp")));

    // A link at the file's own name is replaced, its target left alone.
    fs::remove(target);
    // The target is now a link. Renaming the temporary file over it replaces the link, whereas
    // writing through it would change the outside file.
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
    // Has to match the name the writer derives from its target, or the existence checks below
    // would look at the wrong path.
    const std::string temporary = target.string() + ".tmp";

    // Pieces go to the temporary file; the old file stays until the commit.
    {
        // Scoped so that the writer is destroyed before the folder is inspected.
        FSAtomicFileWriter file;
        ASSERT_TRUE(file.Open(target)) << file.Error();
        ASSERT_TRUE(file.Write("{\"A\":"));
        ASSERT_TRUE(file.Write("1}"));
        // Readers of the target see the complete old text until Commit, never a part of the new
        // one.
        EXPECT_EQ(ReadFile(target), "old");
        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_FALSE(file.Write("more")) << "a committed writer takes nothing more";
    }
    EXPECT_EQ(ReadFile(target), "{\"A\":1}");
    EXPECT_FALSE(fs::exists(temporary));

    // A writer given up before its commit removes its temporary file.
    {
        // No Commit follows, so the end of this scope must discard the piece: the temporary file
        // goes and the target keeps the text committed before.
        FSAtomicFileWriter file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.Write("half"));
        EXPECT_TRUE(fs::exists(temporary));
    }
    EXPECT_EQ(ReadFile(target), "{\"A\":1}");
    EXPECT_FALSE(fs::exists(temporary));

    // A temporary file that cannot be made is a failure with its reason.
    FSAtomicFileWriter file;
    // Open does not create the missing parent folder. After it fails, Write and Commit must return
    // false too, so a caller that checks only the last step still notices the failure.
    EXPECT_FALSE(file.Open(dir / "missing" / "Chart.chart"));
    EXPECT_FALSE(file.Error().empty());
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Commit());
}
