// Folder archives: packing order and names, unpacking beside the archive,
// refusal of entries that would land outside the target folder.
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_Zip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"
#include "support/ZeroStreamArchive.h"

namespace fs = std::filesystem;
using namespace tarvo::test;

namespace {

// Entry names as `unzip -l` lists them, in archive order.
std::vector<std::string> UnzipList(const fs::path& archive)
{
    // The single quotes keep a path with spaces as one argument for the shell that popen starts.
    std::string command = "unzip -l '" + archive.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> names;
    // If the pipe cannot be opened the list comes back empty, so a test that expects names fails
    // on the comparison instead of crashing here.
    if (!pipe)
        return names;
    char line[4096];
    bool inTable = false;
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        // unzip draws one dashed rule above the table and one below it. The first switches reading
        // on and the second ends it, which keeps the heading and the line of totals out of the
        // names.
        if (text.rfind("---------", 0) == 0) {
            if (inTable)
                break;
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        // "  Length      Date    Time    Name": the name starts after column 30.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // A line too short to hold a name is still kept, as an empty one, because some tests
        // compare the number of names with the number of entries.
        names.push_back(text.size() > 30 ? text.substr(30) : "");
    }
    pclose(pipe);
    return names;
}

// An archive with the given entries; a name ending in "/" is a folder.
fs::path CraftArchive(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The payload files get numbers for names and live in a folder of their own. An entry name
    // such as "../x" or "/abs/x" therefore reaches the archive unchanged without ever being used
    // as a path on the disk here.
    fs::path payloads = ScratchDir("payload");
    fs::create_directories(archive.parent_path());
    AppCore::ZipWriter writer;
    // The checks are EXPECT and not ASSERT because an ASSERT returns without a value, which gtest
    // allows only in functions that return void.
    EXPECT_TRUE(writer.Open(archive.string()));
    int i = 0;
    for (const auto& [name, bytes] : entries) {
        // Only a closing forward slash makes a folder, and the bytes given with it are ignored. A
        // name that ends in a backslash takes the other branch and is added as a file.
        if (!name.empty() && name.back() == '/') {
            EXPECT_TRUE(writer.AddFolder(name)) << name;
        } else {
            fs::path file = WriteFile(payloads / std::to_string(i++), bytes);
            EXPECT_TRUE(writer.AddFile(name, file.string())) << name;
        }
    }
    // libzip reads the bytes of added files when the archive is closed, so the payloads have to
    // stay on the disk until this call has returned.
    EXPECT_TRUE(writer.Close());
    return archive;
}

// Every path below a folder, relative, sorted.
std::vector<std::string> TreeOf(const fs::path& root)
{
    std::vector<std::string> found;
    // The slash after folders makes a folder and a file of the same name compare as different. An
    // empty folder shows up too, since it is listed for itself and not through its contents.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.push_back(entry.path().lexically_relative(root).string() + (entry.is_directory() ? "/" : ""));
    // The order of a directory walk is unspecified. Sorting lets two trees be compared as plain
    // lists, and expected lists written by hand must be in this byte order as well.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(ZipTest, PackAndUnpackRoundTrip)
{
    fs::path dir = ScratchDir("zip");
    fs::path project = dir / "MyProject";
    // The pattern repeats every 251 bytes and runs through the values 0 to 250, zero bytes and
    // line ends included. It deflates well, and it would show a text conversion or a stop at a
    // zero byte.
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>((i * 7919) % 251);
    WriteFile(project / "Project.cfg", "name=demo\n");
    WriteFile(project / "Sheets" / "Sheet1.cTile", big);
    // A file without bytes and a name with spaces, an ampersand and quotes are the edge cases of
    // the file entries. Images/Thumbs stays empty, so only a folder entry of its own can carry it
    // through the archive.
    WriteFile(project / "Sheets" / "empty.bin", "");
    WriteFile(project / "Sheets" / "name with spaces & 'quotes'.txt", "q");
    fs::create_directories(project / "Images" / "Thumbs");

    int calls = 0;
    fs::path archive = dir / "Backup.tvo";
    ASSERT_TRUE(FSZipDirectory(project, archive, [&] { ++calls; }));
    // The callback runs once for each entry: four files and the three folders Sheets, Images and
    // Images/Thumbs.
    EXPECT_EQ(calls, 7);

    // Folders come before their contents; the packed folder has no entry.
    std::vector<std::string> listed = UnzipList(archive);
    // This has to stop the test on failure, because the lookups below use 7 as the position that
    // means "not found".
    ASSERT_EQ(listed.size(), 7u);
    // A name that is missing gets the position listed.size(), which is 7 here, so "less than 7"
    // below means that the name is in the archive. The order among siblings is left open, as the
    // directory walk does not fix it.
    auto position = [&](const std::string& name) {
        return std::find(listed.begin(), listed.end(), name) - listed.begin();
    };
    for (const char* name : {"Project.cfg", "Sheets/", "Sheets/Sheet1.cTile", "Sheets/empty.bin", "Images/",
                             "Images/Thumbs/", "Sheets/name with spaces & 'quotes'.txt"})
        EXPECT_LT(position(name), 7) << name;
    EXPECT_LT(position("Sheets/"), position("Sheets/Sheet1.cTile"));
    EXPECT_LT(position("Images/"), position("Images/Thumbs/"));

    std::atomic<float> progress{0.0f};
    std::string folder;
    ASSERT_TRUE(FSUnzipDirectory(archive, progress, folder));
    EXPECT_EQ(folder, (dir / "Backup").string());  // named after the archive
    EXPECT_EQ(progress.load(), 1.0f);
    // Comparing whole trees also shows files that should not be there, and it covers the empty
    // folder Images/Thumbs.
    EXPECT_EQ(TreeOf(dir / "Backup"), TreeOf(project));
    EXPECT_EQ(ReadFile(dir / "Backup" / "Sheets" / "Sheet1.cTile"), big);
    EXPECT_EQ(ReadFile(dir / "Backup" / "Project.cfg"), "name=demo\n");
}

TEST(ZipTest, PackingEmptyAndMissingFolders)
{
    fs::path dir = ScratchDir("zip");
    fs::create_directories(dir / "empty");
    int calls = 0;
    // The packed folder itself gets no entry, so an empty one gives no callback at all. The
    // archive must still exist as a file that the reader can open, with zero entries.
    ASSERT_TRUE(FSZipDirectory(dir / "empty", dir / "empty.tvo", [&] { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(UnzipList(dir / "empty.tvo").empty());
    AppCore::ZipReader reader;
    ASSERT_TRUE(reader.Open((dir / "empty.tvo").string()));
    EXPECT_EQ(reader.EntryCount(), 0u);
    reader.Close();

    // Unpacking it makes the empty folder and leaves the progress alone.
    std::atomic<float> progress{0.5f};
    std::string folder;
    EXPECT_TRUE(FSUnzipDirectory(dir / "empty.tvo", progress, folder));
    // The source folder "empty" still stands beside the archive, so the plain name is taken and
    // the next one is used.
    EXPECT_TRUE(fs::is_directory(dir / "empty_1"));
    EXPECT_TRUE(fs::is_empty(dir / "empty_1"));
    EXPECT_EQ(progress.load(), 0.5f);

    // A missing source is a failure and writes nothing.
    StdoutCapture capture;
    EXPECT_FALSE(FSZipDirectory(dir / "missing", dir / "missing.tvo", [&] { ++calls; }));
    EXPECT_FALSE(fs::exists(dir / "missing.tvo"));
    // The counter is shared with the first packing, which left it at 0, so this covers both calls.
    EXPECT_EQ(calls, 0);
    EXPECT_NE(capture.Text().find("Zip Error: "), std::string::npos);
}

TEST(ZipTest, OneSubFolderWithOneFile)
{
    fs::path dir = ScratchDir("zip");
    WriteFile(dir / "src" / "sub" / "name", "bytes");
    int calls = 0;
    ASSERT_TRUE(FSZipDirectory(dir / "src", dir / "out.zip", [&] { ++calls; }));
    EXPECT_EQ(calls, 2);
    // The whole list can be compared in order here: with one folder and one file, the rule that a
    // folder comes before its contents leaves a single possible order.
    EXPECT_EQ(UnzipList(dir / "out.zip"), (std::vector<std::string>{"sub/", "sub/name"}));
}

TEST(ZipTest, ArchiveInsideThePackedFolderIsNotPackedIntoItself)
{
    fs::path dir = ScratchDir("zip");
    WriteFile(dir / "p" / "a.txt", "a");
    // The target lies in the folder being walked, so the walk can meet the archive while it is
    // being made. The list may hold a.txt alone, neither the archive nor a temporary of it.
    ASSERT_TRUE(FSZipDirectory(dir / "p", dir / "p" / "self.tvo", [] {}));
    EXPECT_EQ(UnzipList(dir / "p" / "self.tvo"), (std::vector<std::string>{"a.txt"}));
}

TEST(ZipTest, UnpackingBesideExistingFoldersPicksTheNextFreeName)
{
    struct Case {
        const char* archive;
        std::vector<std::string> existing;
        const char* folder;
    };
    // The names are tried in order until one is free. With Project and Project_1 both taken, the
    // third row ends at Project_2.
    const Case cases[] = {
        {"Project.tvo", {}, "Project"},
        {"Project.tvo", {"Project"}, "Project_1"},
        {"Project.tvo", {"Project", "Project_1"}, "Project_2"},
        {"sales.q1.tvo", {"sales.q1"}, "sales.q1_1.q1"},
    };
    for (const Case& c : cases) {
        // The cases need separate folders: the Project folder unpacked by the first row would
        // otherwise count as taken in the second and change its result.
        fs::path dir = ScratchDir("unzip");
        fs::path archive = CraftArchive(dir / c.archive, {{"data/", ""}, {"data/x.txt", "x"}});
        // mine.txt marks each folder that was there first. The check at the end of the loop wants
        // it to be the only content, so that unpacking has neither merged into the folder nor
        // replaced it.
        for (const auto& name : c.existing)
            WriteFile(dir / name / "mine.txt", "mine");
        std::atomic<float> progress{0.0f};
        std::string folder;
        ASSERT_TRUE(FSUnzipDirectory(archive, progress, folder)) << c.archive;
        EXPECT_EQ(folder, (dir / c.folder).string()) << c.archive;
        EXPECT_EQ(ReadFile(dir / c.folder / "data" / "x.txt"), "x") << c.archive;
        for (const auto& name : c.existing)
            EXPECT_EQ(TreeOf(dir / name), (std::vector<std::string>{"mine.txt"})) << c.archive;
    }
}

TEST(ZipTest, EntriesLeavingTheTargetAreRefused)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // In each row ok.txt comes first, so something has already been unpacked when the bad entry is
    // met and the removal of the target folder has something to remove. The nested row goes down
    // into a/ before climbing out, so looking at the start of a name is not enough to catch it.
    const Case cases[] = {
        {"parent", {{"ok.txt", "ok"}, {"../x", "evil"}}},
        {"nested parent", {{"ok.txt", "ok"}, {"a/", ""}, {"a/../../x", "evil"}}},
        {"absolute", {{"ok.txt", "ok"}, {"/abs/x", "evil"}}},
        {"backslash parent", {{"ok.txt", "ok"}, {"..\\x", "evil"}}},
        {"parent folder", {{"ok.txt", "ok"}, {"../evil/", ""}}},
        {"bare parent", {{"ok.txt", "ok"}, {"..", "evil"}}},
    };
    for (const Case& c : cases) {
        fs::path dir = ScratchDir("slip");
        // The archive sits one level down so that escapes stay inside the scratch folder and can
        // be looked for. From the target dir/inner/Evil, "../x" would land at dir/inner/x, and
        // "a/../../x" would land there too.
        fs::path archive = CraftArchive(dir / "inner" / "Evil.tvo", c.entries);
        // The crafted names really are in the archive.
        EXPECT_EQ(UnzipList(archive).size(), c.entries.size()) << c.name;
        std::atomic<float> progress{0.0f};
        std::string folder;
        StdoutCapture capture;
        EXPECT_FALSE(FSUnzipDirectory(archive, progress, folder)) << c.name;
        // The output is checked for this message so that a failure for some other reason, such as
        // an archive that does not open, does not pass for a refusal.
        EXPECT_NE(capture.Text().find("Unzip Error: Could not extract to file: "), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(dir / "x")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "inner" / "x")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "evil")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "inner" / "evil")) << c.name;
        EXPECT_FALSE(fs::exists("/abs/x")) << c.name;
        // What came before the refused entry goes with the half-made folder.
        EXPECT_FALSE(fs::exists(dir / "inner" / "Evil")) << c.name;
    }
}

TEST(ZipTest, BackslashSeparatorsUnpackIntoSubFolders)
{
    fs::path dir = ScratchDir("zip");
    // CraftArchive adds "sub\deeper\" through AddFile with an empty payload, since the name does
    // not end in a forward slash. Unpacking has to treat it as a folder all the same, or f.txt
    // would have no place to go.
    fs::path archive = CraftArchive(dir / "win.zip", {{"sub/", ""}, {"sub\\deeper\\", ""}, {"sub\\deeper\\f.txt", "f"}});
    std::atomic<float> progress{0.0f};
    std::string folder;
    ASSERT_TRUE(FSUnzipDirectory(archive, progress, folder));
    EXPECT_EQ(ReadFile(dir / "win" / "sub" / "deeper" / "f.txt"), "f");
}

TEST(ZipTest, UnpackFailuresStopAtTheFirstBadEntry)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string message;  // relative to the target folder
        float progress;
    };
    // The progress counts the entries finished before the bad one. In the first row the third of
    // four fails, which gives 2/4, and in the second row the second of two fails, which gives 1/2.
    // The entry d.txt comes after the failure and must not raise the share.
    const Case cases[] = {
        {"file below a file", {{"a.txt", "a"}, {"b.txt", "b"}, {"a.txt/c.txt", "c"}, {"d.txt", "d"}},
         "Unzip Error: Could not make directory for: {}/a.txt/c.txt: damaged archive (the entry a.txt/c.txt lies "
         "below a.txt, which is no folder)\n",
         0.5f},
        {"folder twice", {{"f/", ""}, {"f/", ""}}, "Unzip Error: Could not make directory: {}/f/\n", 0.5f},
    };
    for (const Case& c : cases) {
        fs::path dir = ScratchDir("unzip");
        fs::path archive = dir / "Broken.zip";
        // This is matched by the text of the case's name, so renaming the row means changing it
        // here as well. The entries of that row are not used to build the archive.
        if (std::string(c.name) == "folder twice") {
            // libzip refuses a second entry of one name: write the archive with Python.
            std::string script = "python3 -c \"import zipfile; z=zipfile.ZipFile('" + archive.string() +
                                 "','w'); z.writestr('f/',''); z.writestr('f/','')\" 2>/dev/null";
            ASSERT_EQ(std::system(script.c_str()), 0);
        } else {
            CraftArchive(archive, c.entries);
        }
        std::atomic<float> progress{0.0f};
        std::string folder;
        StdoutCapture capture;
        EXPECT_FALSE(FSUnzipDirectory(archive, progress, folder)) << c.name;
        std::string expected = c.message;
        // The message holds the target folder's path, which is known only once the scratch folder
        // exists. Only the first placeholder is filled in, so a message can have just one.
        expected.replace(expected.find("{}"), 2, (dir / "Broken").string());
        // The whole output is compared, so a second message after the first error would fail the
        // test too.
        EXPECT_EQ(capture.Text(), expected) << c.name;
        EXPECT_EQ(progress.load(), c.progress) << c.name;
    }
}

TEST(ZipTest, ProgressIsTheShareOfEntriesDone)
{
    // The entry "a/d" lies below "a", which has just been unpacked as a file, so no folder can be
    // made for it.
    fs::path dir = ScratchDir("zip");
    // The fourth entry fails: the progress has reached 3/4.
    fs::path archive =
        CraftArchive(dir / "p.zip", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a/d", "4"}});
    std::atomic<float> progress{0.0f};
    std::string folder;
    StdoutCapture capture;
    EXPECT_FALSE(FSUnzipDirectory(archive, progress, folder));
    // Exact comparison of floats works here because 3/4 has an exact binary form; a share such as
    // 1/3 would need a tolerance.
    EXPECT_EQ(progress.load(), 0.75f);
    EXPECT_FALSE(fs::exists(dir / "p")) << "the half-made folder is taken away";
}

// Packing's long part is deflating the files' bytes as the archive is
// written, after the walk: the share written rises through it to 1, with
// steps in between for one large file as for several.
TEST(ZipTest, PackingTellsTheShareOfTheArchiveWritten)
{
    fs::path dir = ScratchDir("zip-share");
    std::string noise(4 << 20, '\0');
    // A fixed seed gives the same bytes on every run. Only the top byte of the state is used,
    // since the low bits of such a generator repeat after short periods and would let the data
    // deflate.
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    struct Case {
        const char* name;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"one large file", {"Sheets_Dataframe/Big.cTile"}},
        {"several", {"a.bin", "b/c.bin", "b/d.bin", "e.bin"}},
    };
    for (const Case& c : cases) {
        const fs::path source = dir / c.name;
        // The files of a case share the 4 MiB evenly, so four files get 1 MiB each and both cases
        // write about the same amount.
        for (const std::string& file : c.files)
            WriteFile(source / file, noise.substr(0, noise.size() / c.files.size()));
        std::vector<double> shares;
        int walked = 0;
        ASSERT_TRUE(FSZipDirectory(source, dir / (std::string(c.name) + ".tvo"), [&] { ++walked; }, nullptr,
                                   [&](double share) { shares.push_back(share); }))
            << c.name;
        // Folders are counted in the walk as well, so the number can exceed the files: the first
        // case has one file but two entries, Sheets_Dataframe/ and Big.cTile.
        EXPECT_GE(walked, static_cast<int>(c.files.size())) << c.name;
        // This stops the test when too few shares came, which also keeps back() below from being
        // called on an empty vector.
        ASSERT_GE(shares.size(), 3u) << c.name << ": steps between the start and the end";
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << c.name;
        EXPECT_EQ(shares.back(), 1.0) << c.name;
        // A rising list that ends at 1 could still jump from nearly 0 to 1, so one share well
        // inside the range is asked for.
        EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](double s) { return s > 0.2 && s < 0.8; }))
            << c.name << ": a share in the middle";
    }
}

// The share follows the bytes written, not the count of entries: one large
// file among many small ones moves the bar as it is deflated, and at each
// share told the archive's temporary holds about that share of the bytes
// (incompressible bytes: the archive is as large as the files).
TEST(ZipTest, PackingsShareFollowsTheBytesWrittenNotTheEntries)
{
    fs::path dir = ScratchDir("zip-bytes");
    const auto noise = [](size_t size, uint32_t state) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        return bytes;
    };
    const fs::path source = dir / "src";
    // The large file holds 4194304 of 4255744 bytes, over 98 percent, but is only one of 61 files.
    // A share that counted entries would hardly move while that file is deflated.
    uint64_t total = 4 << 20;
    WriteFile(source / "Sheets_Dataframe" / "Big.cTile", noise(4 << 20, 1));
    for (int i = 0; i < 60; ++i) {
        // The seeds start at 2 because the large file uses 1. Each file gets a stream from its own
        // seed.
        WriteFile(source / "Sheets_Work" / ("S_" + std::to_string(i) + ".tile"), noise(1024, i + 2));
        total += 1024;
    }
    const fs::path archive = dir / "Big.tvo";
    // TemporaryPrefix gives a path, while the directory walk below compares bare file names, so
    // only the last part is kept.
    const std::string prefix = fs::path(AppCore::ZipWriter::TemporaryPrefix(archive.string())).filename().string();
    // This measures the temporary from outside, by its size on the disk, and so checks the
    // reported share against something the writer does not report itself. Only the top level of
    // dir is searched, which leaves the sources in src out of the sum.
    const auto writtenSoFar = [&] {
        uint64_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                bytes += entry.file_size();
        return bytes;
    };
    std::vector<double> shares;
    double worst = 0;
    ASSERT_TRUE(FSZipDirectory(source, archive, [] {}, nullptr, [&](double share) {
        // The final 1.0 is not measured: the comparison holds for the temporary while it is being
        // written, and at the end it gives way to the archive's real name.
        if (share < 1.0)
            worst = std::max(worst, std::abs(share - static_cast<double>(writtenSoFar()) / total));
        shares.push_back(share);
    }));
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
    // The range from 0.1 to 0.9 covers about 3.4 million bytes, so 50 shares in it mean a report
    // at least every 68 kilobytes or so on average.
    EXPECT_GE(std::count_if(shares.begin(), shares.end(), [](double s) { return s > 0.1 && s < 0.9; }), 50);
    // The tolerance of 0.05 is about 212 kilobytes here. It has to cover the archive's headers and
    // bytes that are counted but not yet visible in the file's size.
    EXPECT_LT(worst, 0.05) << "a share told far from the bytes written";
}

// The archive replaced keeps its permissions; a new one gets a new file's.
TEST(ZipTest, AReplacedArchiveKeepsItsPermissions)
{
    fs::path dir = ScratchDir("zip-mode");
    WriteFile(dir / "src" / "a.txt", "alpha");
    const fs::path archive = dir / "Kept.tvo";
    ASSERT_TRUE(FSZipDirectory(dir / "src", archive, [] {}));
    // Read and write for the owner and read for the group differ from the 0644 that a new file
    // gets under the common umask 022, so an archive that lost its permissions would show.
    fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFile(dir / "src" / "b.txt", "beta");
    ASSERT_TRUE(FSZipDirectory(dir / "src", archive, [] {}));
    // The mask keeps the nine read, write and execute bits and drops the set-id and sticky bits
    // from the comparison.
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    AppCore::ZipReader reader;
    ASSERT_TRUE(reader.Open(archive.string()));
    // The second file was added between the two packings, so two entries can only come from the
    // second archive. Without this check, a packing that left the old file alone would pass the
    // test on permissions.
    EXPECT_EQ(reader.EntryCount(), 2u) << "the new archive is the one under the name";
}

TEST(ZipTest, CorruptOrMissingArchivesFail)
{
    fs::path dir = ScratchDir("zip");
    std::string data;
    for (int i = 0; i < 50000; ++i)
        data += static_cast<char>((i * 31 + i / 7) % 256);
    fs::path archive = CraftArchive(dir / "bad.zip", {{"data.bin", data}});
    std::string bytes = ReadFile(archive);
    // XOR with a value other than zero is certain to change the byte. The directory at the end of
    // the archive stays whole, so the archive opens and the damage shows only when the entry is
    // read.
    bytes[bytes.size() / 2] ^= 0x5A;  // inside the compressed data
    WriteFile(archive, bytes);
    WriteFile(dir / "noise.zip", "this is not a zip archive at all");

    struct Case {
        const char* name;
        fs::path archive;
        bool folderSet;
    };
    // The folder is named as soon as the archive is a file that exists, even if it turns out to be
    // no archive. For a missing path or a folder the caller's string stays as it was.
    const Case cases[] = {
        {"damaged data", archive, true},
        {"not an archive", dir / "noise.zip", true},
        {"missing", dir / "nothing.zip", false},
        {"a folder", dir, false},
    };
    for (const Case& c : cases) {
        std::atomic<float> progress{0.0f};
        // A starting value that no target path can equal tells "left alone" apart from "set",
        // which an empty string would not do as clearly.
        std::string folder = "before";
        StdoutCapture capture;
        EXPECT_FALSE(FSUnzipDirectory(c.archive, progress, folder)) << c.name;
        EXPECT_EQ(folder != "before", c.folderSet) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir / "bad")) << "no half-made folder is left";
    EXPECT_FALSE(fs::exists(dir / "noise"));
}

// What a failure leaves and says: the unpacking names the archive's own
// faults "damaged archive" and takes its half-made folder away; a packing that
// cannot write its archive gives the system's reason and leaves an archive
// that was there before as it was.
TEST(ZipTest, FailuresSayWhyAndLeaveNothingHalfMade)
{
    fs::path dir = ScratchDir("zip_why");
    std::string data;
    for (int i = 0; i < 50000; ++i)
        data += static_cast<char>((i * 31 + i / 7) % 256);
    const fs::path whole = CraftArchive(dir / "whole.zip", {{"a.txt", "a"}, {"data.bin", data}});
    const std::string bytes = ReadFile(whole);
    // A zip archive is found through the directory at its end, so cutting off the second half
    // removes what a reader needs to recognise it.
    WriteFile(dir / "Cut.tvo", bytes.substr(0, bytes.size() / 2));
    std::string flipped = bytes;
    // The first "data.bin" is in the header right before that entry's data. Adding 8 steps over
    // the name, and a quarter of the archive's size leads well into the compressed bytes, which
    // make up nearly all of the archive.
    flipped[flipped.find("data.bin") + 8 + bytes.size() / 4] ^= 0x5A;
    WriteFile(dir / "Flipped.tvo", flipped);
    struct Case {
        const char* name;
        fs::path archive;
        std::string why;  // its start
    };
    const Case cases[] = {
        {"cut in half", dir / "Cut.tvo", "damaged archive (Not a zip archive)"},
        {"a byte of its data changed", dir / "Flipped.tvo", "damaged archive (data.bin: "},
    };
    for (const Case& c : cases) {
        std::atomic<float> progress{0.0f};
        std::string folder, why;
        StdoutCapture capture;
        EXPECT_FALSE(FSUnzipDirectory(c.archive, progress, folder, &why)) << c.name;
        // A search backwards from position 0 can only match at the very start, so this tests that
        // the reason begins with the expected text.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.name << ": " << why;
        // This check gives the next one its meaning: an empty path does not exist either and would
        // pass it without proving anything. The folder's name is told even though the unpacking
        // failed.
        EXPECT_FALSE(folder.empty()) << c.name;
        EXPECT_FALSE(fs::exists(folder)) << c.name << ": the half-made folder is taken away";
    }

    // Bytes that do not deflate: the archive is larger than the room left.
    std::string noise(50000, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    WriteFile(dir / "src" / "big.bin", noise);
    WriteFile(dir / "Old.tvo", "the archive of an earlier save");
    std::string newWhy, oldWhy;
    // Both flags start as true, the value the checks below reject, so a call that never stored its
    // result could not pass.
    bool newPacked = true, oldPacked = true;
    {
        // The limit of 4096 bytes is far below the 50000 bytes of noise, so writing fails partway.
        // The results are carried out of the block and checked after it, when output is no longer
        // captured.
        const FileSizeLimit full(4096);
        StdoutCapture capture;
        newPacked = FSZipDirectory(dir / "src", dir / "New.tvo", [] {}, &newWhy);
        oldPacked = FSZipDirectory(dir / "src", dir / "Old.tvo", [] {}, &oldWhy);
    }
    EXPECT_FALSE(newPacked);
    // "File too large" is the system's own text for exceeding the file size limit, so this shows
    // that the cause reaches the caller and not just the fact of a failure.
    EXPECT_NE(newWhy.find("File too large"), std::string::npos) << newWhy;
    EXPECT_FALSE(fs::exists(dir / "New.tvo")) << "no half-written archive";
    EXPECT_FALSE(oldPacked);
    EXPECT_NE(oldWhy.find("File too large"), std::string::npos) << oldWhy;
    EXPECT_EQ(ReadFile(dir / "Old.tvo"), "the archive of an earlier save");
}

TEST(ZipTest, UnreadableFileIsReportedAndPackingFails)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root";
    fs::path dir = ScratchDir("zip");
    WriteFile(dir / "src" / "ok.txt", "ok");
    fs::path locked = WriteFile(dir / "src" / "locked.txt", "secret");
    fs::permissions(locked, fs::perms::none);
    int calls = 0;
    StdoutCapture capture;
    EXPECT_FALSE(FSZipDirectory(dir / "src", dir / "out.zip", [&] { ++calls; }));
    EXPECT_EQ(capture.Text(), "Zip Error: Unable to add file: " + locked.string() + "\n");
    // The order in which the walk meets the two files is not fixed. One call in either order means
    // that the unreadable file is not counted and that the walk goes on past it to the other.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fs::exists(dir / "out.zip")) << "an archive without some of the files is not left";
}

TEST(ZipTest, WriterRefusesWhatItCannotAdd)
{
    fs::path dir = ScratchDir("zip");
    fs::create_directories(dir / "folder");
    // Opening fails because the parent folders do not exist and are not made. A writer in that
    // state must refuse entries and not crash.
    AppCore::ZipWriter noPlace;
    EXPECT_FALSE(noPlace.Open((dir / "no" / "such" / "a.zip").string()));
    EXPECT_FALSE(noPlace.AddFolder("x/"));  // never opened

    AppCore::ZipWriter writer;
    ASSERT_TRUE(writer.Open((dir / "a.zip").string()));
    struct Case {
        const char* name;
        bool added;
        std::function<bool()> add;
    };
    fs::path file = WriteFile(dir / "f.txt", "f");
    // The additions are stored as functions and run one by one in the loop below, all on the same
    // writer, so the order of the rows matters: "same name again" is refused only because the row
    // before it has added f.txt.
    const Case cases[] = {
        {"missing file", false, [&] { return writer.AddFile("m", (dir / "missing").string()); }},
        {"folder as file", false, [&] { return writer.AddFile("d", (dir / "folder").string()); }},
        {"empty file name", false, [&] { return writer.AddFile("", file.string()); }},
        {"empty folder name", false, [&] { return writer.AddFolder(""); }},
        {"file", true, [&] { return writer.AddFile("f.txt", file.string()); }},
        {"same name again", false, [&] { return writer.AddFile("f.txt", file.string()); }},
        {"folder without slash", true, [&] { return writer.AddFolder("sub"); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.add(), c.added) << c.name;
    // Five of the seven additions were refused, and none of them may leave an entry behind.
    EXPECT_EQ(writer.EntryCount(), 2u);
    ASSERT_TRUE(writer.Close());
    // The folder was added as "sub" and is stored as "sub/", the form by which an archive marks a
    // folder.
    EXPECT_EQ(UnzipList(dir / "a.zip"), (std::vector<std::string>{"f.txt", "sub/"}));

    AppCore::ZipReader reader;
    ASSERT_TRUE(reader.Open((dir / "a.zip").string()));
    AppCore::ZipEntryInfo info;
    ASSERT_TRUE(reader.Stat(1, info));
    EXPECT_EQ(info.name, "sub/");
    EXPECT_TRUE(info.isFolder);
    // Indexes start at 0, so with two entries 2 is the first one past the end. It must give false
    // and not read beyond the list.
    EXPECT_FALSE(reader.Stat(2, info));
    // Extracting a single entry does not make missing parent folders; making them is left to the
    // caller.
    EXPECT_FALSE(reader.ExtractToFile(0, (dir / "no" / "folder" / "f.txt").string()));
}

TEST(ZipTest, ArchivesFromOtherWritersUnpack)
{
    fs::path dir = ScratchDir("zip");
    WriteFile(dir / "src" / "sub" / "name.txt", "from zip");
    WriteFile(dir / "src" / "top.txt", "top");
    // Running zip inside src with "." stores the names relative to it. The archive is written one
    // level up, so it is not part of what is packed or of the tree compared below.
    std::string command = "cd '" + (dir / "src").string() + "' && zip -qr ../Other.zip . 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::atomic<float> progress{0.0f};
    std::string folder;
    ASSERT_TRUE(FSUnzipDirectory(dir / "Other.zip", progress, folder));
    EXPECT_EQ(TreeOf(dir / "Other"), TreeOf(dir / "src"));
    EXPECT_EQ(ReadFile(dir / "Other" / "sub" / "name.txt"), "from zip");
}

// Another writer may leave the folder entries out: the folders an entry's
// name holds are made as it is unpacked, inside the target and never through
// what stands there as something else.
TEST(ZipTest, ArchivesWithoutFolderEntriesMakeTheFoldersOfTheirEntries)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<std::string> tree;
    };
    // In the second row a/b/ is first made for the file below it and then named by an entry of its
    // own, which is accepted. That differs from two entries for the same folder, which
    // UnpackFailuresStopAtTheFirstBadEntry expects to fail. In the last row "./z/./q.txt" ends as
    // z/q.txt, with the dots dropped.
    const Case cases[] = {
        {"a project zipped without folders",
         {{"Settings/Project.json", "{}"}, {"Sheets_Dataframe/D.cTile", "d"}, {"Sheets_Work/S_0_0.tile", "s"}},
         {"Settings/", "Settings/Project.json", "Sheets_Dataframe/", "Sheets_Dataframe/D.cTile", "Sheets_Work/",
          "Sheets_Work/S_0_0.tile"}},
        {"deep, with a folder entry after its file", {{"a/b/c/d.txt", "d"}, {"a/b/", ""}},
         {"a/", "a/b/", "a/b/c/", "a/b/c/d.txt"}},
        {"backslashes and dot elements", {{"w\\x\\y.txt", "y"}, {"./z/./q.txt", "q"}},
         {"w/", "w/x/", "w/x/y.txt", "z/", "z/q.txt"}},
    };
    for (const Case& c : cases) {
        const fs::path dir = ScratchDir("nofolders");
        const fs::path archive = CraftArchive(dir / "good.tvo", c.entries);
        std::atomic<float> progress{0.0f};
        std::string folder, why;
        StdoutCapture capture;
        ASSERT_TRUE(FSUnzipDirectory(archive, progress, folder, &why)) << c.name << ": " << why;
        EXPECT_EQ(TreeOf(folder), c.tree) << c.name;
        EXPECT_EQ(progress.load(), 1.0f) << c.name;
    }
}

// ---- Archives from elsewhere are bounded by size ----

namespace {

// Rewrites the uncompressed size every header of the archive declares for
// its entries (an archive holding one entry).
void DeclareSize(const fs::path& archive, uint32_t size)
{
    std::string bytes = ReadFile(archive);
    const auto put = [&](size_t at) {
        // Zip headers store numbers with the lowest byte first, so 1000, which is 0x3E8, is
        // written as E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(size >> (8 * i));
    };
    // Each search takes the first match, which is enough for one entry: the local header stands
    // before the data and the central header after it.
    const size_t local = bytes.find(std::string("PK\x03\x04", 4));
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // Counted from the signature, the uncompressed size is at byte 22 of the local header and at
    // byte 24 of the central one. Both are changed so that they agree and the lie cannot be found
    // by comparing them. The compressed size and the checksum stay true.
    put(local + 22);
    put(central + 24);
    WriteFile(archive, bytes);
}

} // namespace

TEST(ZipTest, UnpackingStopsAtTheDeclaredSizesAndTheDisksFreeSpace)
{
    struct Case {
        const char* name;
        bool lies;     // the entry yields more than its header declares
        bool fillsDisk; // asks to keep all but 512 KiB of the disk free
        std::string why;
    };
    const Case cases[] = {
        {"an entry larger than it declares", true, false, "The entry big.bin holds more than the 1000 bytes it declares"},
        {"an archive that would fill the disk", false, true, "The archive unpacks to 4194304 bytes; that would leave"},
        {"an honest archive with room to spare", false, false, ""},
    };
    for (const Case& c : cases) {
        const fs::path dir = ScratchDir("bomb");
        // 4 MiB of zeros deflate to a few kilobytes.
        const fs::path archive = CraftArchive(dir / "Bomb.tvo", {{"big.bin", std::string(4 << 20, '\0')}});
        if (c.lies)
            DeclareSize(archive, 1000);
        const fs::space_info space = fs::space(dir);
        // All but 512 KiB of the free space is to be kept, while the entry needs 4 MiB, so the
        // archive is refused whatever the size of the disk. The space is read after the archive is
        // written, so the archive's own bytes are already taken off.
        const uint64_t keepFree = c.fillsDisk ? space.available - (512 << 10) : kUnzipKeepFree;

        std::atomic<float> progress{0.0f};
        std::string folder, why;
        StdoutCapture capture;
        const bool unpacked = FSUnzipDirectory(archive, progress, folder, &why, keepFree);
        if (c.why.empty()) {
            EXPECT_TRUE(unpacked) << c.name << ": " << capture.Text();
            EXPECT_EQ(fs::file_size(dir / "Bomb" / "big.bin"), 4u << 20) << c.name;
            continue;
        }
        EXPECT_FALSE(unpacked) << c.name;
        // Only the start is compared, because the message goes on with figures that depend on the
        // disk.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.name << ": " << why;
        EXPECT_NE(capture.Text().find("Unzip Error: " + c.why), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(dir / "Bomb")) << c.name << ": the partial folder is removed";
    }
}

// An entry's kind bounds what it may hold: a header that declares more is
// refused as a damaged archive before a byte is written, whatever the disk
// could hold; a lie below the bound is stopped at the bound. The bomb is a
// stream of zeros with honest sizes, a few kilobytes on the disk.
TEST(ZipTest, AnEntryIsBoundedByWhatItsKindCanHold)
{
    const uint64_t bound = 1 << 20;
    // Kinds without a bound get the largest 64-bit number, which no declared size can exceed. The
    // lambda uses bound without capturing it, which works only while bound is a constant known at
    // compile time.
    const FSEntryBound tilesBounded = [](const std::string& name) {
        return fs::path(name).extension() == ".tile" ? bound : std::numeric_limits<uint64_t>::max();
    };
    struct Case {
        const char* name;
        std::string entry;
        uint64_t zeroes;
        bool unpacked;
        std::string why;
    };
    // The second row declares exactly 1048576 bytes and is accepted, so the bound itself is still
    // allowed. The third has the extension .cTile, which is not .tile, and so passes with 8 MiB.
    const Case cases[] = {
        {"a tile of 64 MiB of zeros", "Sheets_Work/S_0_0.tile", 64u << 20, false,
         "damaged archive (the entry Sheets_Work/S_0_0.tile declares 67108864 bytes, more than the 1048576 it can "
         "hold)"},
        {"a tile just within its bound", "Sheets_Work/S_0_0.tile", bound, true, ""},
        {"an entry of another kind", "Sheets_Dataframe/D.cTile", 8u << 20, true, ""},
    };
    for (const Case& c : cases) {
        const fs::path dir = ScratchDir("bounded");
        const fs::path archive = dir / "Bomb.tvo";
        ASSERT_TRUE(WriteZeroStreamArchive(archive.string(), c.entry, c.zeroes)) << c.name;
        std::atomic<float> progress{0.0f};
        std::string folder, why;
        StdoutCapture capture;
        EXPECT_EQ(FSUnzipDirectory(archive, progress, folder, &why, kUnzipKeepFree, tilesBounded), c.unpacked)
            << c.name << ": " << why;
        // The reason is compared on success too, where it must stay empty.
        EXPECT_EQ(why, c.why) << c.name;
        if (c.unpacked)
            EXPECT_EQ(fs::file_size(fs::path(folder) / c.entry), c.zeroes) << c.name;
        else
            EXPECT_FALSE(fs::exists(dir / "Bomb")) << c.name << ": nothing is left beside the archive";
    }

    // A header that understates its entry is stopped at what it declares.
    const fs::path dir = ScratchDir("bounded");
    const fs::path archive = dir / "Liar.tvo";
    ASSERT_TRUE(WriteZeroStreamArchive(archive.string(), "S_0_0.tile", 4u << 20));
    // The declared 1000 bytes pass the bound of 1 MiB, so the check of the headers lets the entry
    // through. Only counting the bytes as they are unpacked can stop the 4 MiB that follow.
    DeclareSize(archive, 1000);
    std::atomic<float> progress{0.0f};
    std::string folder, why;
    StdoutCapture capture;
    EXPECT_FALSE(FSUnzipDirectory(archive, progress, folder, &why, kUnzipKeepFree, tilesBounded));
    EXPECT_EQ(why, "The entry S_0_0.tile holds more than the 1000 bytes it declares");
    EXPECT_FALSE(fs::exists(dir / "Liar"));
}

// The caller's bound on the entries together sees every entry as its header
// declares it, before a byte is written: its reason refuses the archive and
// nothing is left; an empty answer unpacks it.
TEST(ZipTest, TheEntriesTogetherAreBoundedBeforeAnyIsWritten)
{
    const fs::path dir = ScratchDir("together");
    const fs::path archive = dir / "Many.tvo";
    ASSERT_TRUE(tarvo::test::AddZeroStreamEntries(archive.string(), {"a/one.tile", "two.bin", "a/b/three.tile"},
                                                  3u << 20, true));
    struct Case {
        const char* name;
        uint64_t most; // what the tiles may declare together
        bool unpacked;
    };
    // Two of the three entries are tiles of 3145728 bytes, 6291456 together. The first row allows
    // one byte less and is refused; the second allows exactly that sum and is accepted.
    const Case cases[] = {
        {"tiles past the bound", (6u << 20) - 1, false},
        {"tiles at the bound", 6u << 20, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        // The check notes what it is shown, for the comparison below. two.bin is noted but not
        // added to the sum, so the sum covers the tiles alone although the check sees every entry.
        const FSArchiveCheck tilesTogether = [&](const std::vector<FSDeclaredEntry>& entries) {
            uint64_t tiles = 0;
            for (const FSDeclaredEntry& entry : entries) {
                seen.push_back(entry.name + " " + std::to_string(entry.size));
                if (fs::path(entry.name).extension() == ".tile")
                    tiles += entry.size;
            }
            return tiles > c.most ? "the tiles declare " + std::to_string(tiles) + " bytes" : std::string();
        };
        std::atomic<float> progress{0.0f};
        std::string folder, why;
        StdoutCapture capture;
        // The empty braces leave out the bound for single entries, so a refusal here can only come
        // from the check on all of them together.
        EXPECT_EQ(FSUnzipDirectory(archive, progress, folder, &why, kUnzipKeepFree, {}, tilesTogether), c.unpacked)
            << c.name;
        // The list is the same in both rows: even a refused archive is shown in full and in
        // archive order. It also means that the check runs once, as a second run would add the
        // names again.
        EXPECT_EQ(seen, (std::vector<std::string>{"a/one.tile 3145728", "two.bin 3145728", "a/b/three.tile 3145728"}))
            << c.name;
        if (c.unpacked) {
            EXPECT_EQ(fs::file_size(fs::path(folder) / "a/b/three.tile"), 3u << 20) << c.name;
            // Both rows unpack the same archive, so the folder is removed to keep the name Many
            // free for a row added later.
            fs::remove_all(folder);
        } else {
            EXPECT_EQ(why, "the tiles declare 6291456 bytes") << c.name;
            EXPECT_FALSE(fs::exists(dir / "Many")) << c.name << ": nothing is left beside the archive";
        }
    }
}
