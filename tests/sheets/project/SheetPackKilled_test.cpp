// A pack into a ".tvo" archive killed (SIGKILL, as a crash or a second
// signal's default action) at any moment: nothing is under the chosen name
// unless it is the whole archive, an archive that was there before stays
// whole, and the next start removes the temporaries the dead save left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SheetRegistryFixture.h"
#include "support/TestEnv.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_Zip.h"
#include "sheets/project/TempProjects.h"

namespace sheets_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void WriteRandom(const fs::path& path, size_t bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(bytes, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << data;
}


// The data sheets' files of a project folder with their bytes (what no save
// of the project's own files touches).
std::map<std::string, std::string> DataFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "Sheets_Dataframe"))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = tarvo::test::ReadFile(entry.path());
    return files;
}

// The names in a folder that begin with prefix.
std::vector<std::string> Starting(const fs::path& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

class PackKilledTest : public SheetRegistryTest {
protected:
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        sheets->MakeBlankProject();
        sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "Big", -1);
        // Incompressible bytes, so deflating them takes a while.
        WriteRandom(sheets->DataFolder() / "Big.cTile", 8u << 20, 7);
        for (int i = 0; i < 20; ++i)
            WriteRandom(sheets->DataFolder() / ("Small" + std::to_string(i) + ".cSort"), 4096, i);
        ASSERT_TRUE(sheets->SaveProject());
        tempFolder = fs::path(std::getenv("HOME")) / "Documents" / "Tarvo" / "Temp";
        ASSERT_TRUE(fs::is_directory(tempFolder));
    }

    // Packs into target in a child process, killed after delay (never when
    // delay is negative); true when the child ended by itself.
    bool PackInChild(const fs::path& target, Clock::duration delay)
    {
        const pid_t child = fork();
        if (child == 0) {
            tarvo::test::StdoutCapture quiet;
            std::_Exit(sheets->PackProject(target) ? 0 : 1);
        }
        EXPECT_GT(child, 0);
        if (delay >= Clock::duration::zero()) {
            std::this_thread::sleep_for(delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The archive unpacks to the project's files.
    void ExpectWhole(const fs::path& archive, const std::string& what)
    {
        std::atomic<float> progress{0};
        std::string folder, why;
        {
            tarvo::test::StdoutCapture quiet;
            ASSERT_TRUE(FSUnzipDirectory(archive, progress, folder, &why)) << what << ": " << why;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "Settings" / "Settings.ptvo")) << what;
        const auto files = DataFiles(folder);
        EXPECT_EQ(files.size(), 21u) << what;
        EXPECT_TRUE(files == DataFiles(sheets->ProjectPath())) << what;
        fs::remove_all(folder);
    }

    fs::path tempFolder;
};

TEST_F(PackKilledTest, AKilledPackLeavesNoFileUnderTheChosenNameUnlessItIsWhole)
{
    const fs::path target = root / "NEW.tvo";
    const std::string prefix = fs::path(AppCore::ZipWriter::TemporaryPrefix(target.string())).filename().string();
    // How long a whole pack takes here, to kill it at moments through it.
    const Clock::time_point begin = Clock::now();
    ASSERT_TRUE(PackInChild(target, Clock::duration(-1)));
    const Clock::duration whole = Clock::now() - begin;
    ExpectWhole(target, "a pack that ended");
    const std::string earlier = tarvo::test::ReadFile(target);

    std::string checked;
    int killedMidway = 0;
    for (const bool replacing : {false, true}) {
        for (const int step : {0, 1, 2, 4, 6, 8, 9, 11}) {
            const std::string what = std::string(replacing ? "over an archive, " : "a new archive, ") +
                                     "killed at " + std::to_string(step * 10) + "% of a pack's time";
            SCOPED_TRACE(what);
            fs::remove(target);
            if (replacing)
                std::ofstream(target, std::ios::binary) << earlier;
            const bool ended = PackInChild(target, whole * step / 10);
            std::error_code ec;
            if (!ended)
                ++killedMidway;
            if (fs::exists(target, ec)) {
                ASSERT_TRUE(fs::is_regular_file(target));
                EXPECT_GT(fs::file_size(target), 0u);
                // An archive of the same bytes as one checked whole is whole.
                const std::string bytes = tarvo::test::ReadFile(target);
                if (bytes != earlier && bytes != checked) {
                    ExpectWhole(target, what);
                    checked = bytes;
                }
            } else {
                EXPECT_FALSE(replacing) << "the archive that was there is gone";
            }
            // The next start: the dead save's temporaries go, and its record.
            Blocks::SweepDeadArchiveSaves(tempFolder, &AppCore::ZipWriter::TemporaryPrefix);
            EXPECT_EQ(Starting(root, prefix), std::vector<std::string>{});
            EXPECT_EQ(Starting(root, "NEW.tvo."), std::vector<std::string>{});
            EXPECT_EQ(Starting(tempFolder, "save_"), std::vector<std::string>{});
        }
    }
    EXPECT_GT(killedMidway, 3) << "the kills came before the packs ended";
}

TEST_F(PackKilledTest, TheSweepKeepsWhatALivingSaveWritesAndWhatIsNoTemporary)
{
    const fs::path target = root / "Live.tvo";
    const std::string prefix = AppCore::ZipWriter::TemporaryPrefix(target.string());
    // A save that still runs holds its record; a dead one's is not held.
    Blocks::ArchiveSaveRecord living;
    ASSERT_TRUE(living.Begin(tempFolder, target));
    std::ofstream(prefix + "abc123") << "being written";
    const fs::path deadTarget = root / "Dead.tvo";
    const std::string deadPrefix = AppCore::ZipWriter::TemporaryPrefix(deadTarget.string());
    {
        Blocks::ArchiveSaveRecord dead;
        ASSERT_TRUE(dead.Begin(tempFolder, deadTarget));
        // A record left as a killed run leaves it: a copy no one holds.
        for (const std::string& name : Starting(tempFolder, "save_"))
            if (fs::path(name).extension() == ".pending" && tarvo::test::ReadFile(tempFolder / name) == deadTarget.string())
                fs::copy_file(tempFolder / name, tempFolder / ("save_copy" + fs::path(name).extension().string()));
    }
    std::ofstream(deadPrefix + "xyz789") << "cut short";
    std::ofstream(deadPrefix + "xyz789.QWE456") << "libzip's own";
    std::ofstream(root / "Dead.tvo.backup") << "the user's";
    std::ofstream(deadTarget) << "an earlier whole archive";

    EXPECT_EQ(Blocks::SweepDeadArchiveSaves(tempFolder, &AppCore::ZipWriter::TemporaryPrefix), 2);
    EXPECT_FALSE(fs::exists(deadPrefix + "xyz789"));
    EXPECT_FALSE(fs::exists(deadPrefix + "xyz789.QWE456"));
    EXPECT_TRUE(fs::exists(prefix + "abc123")) << "a living save's temporary stays";
    EXPECT_TRUE(fs::exists(root / "Dead.tvo.backup"));
    EXPECT_TRUE(fs::exists(deadTarget));
    EXPECT_EQ(Starting(tempFolder, "save_").size(), 1u) << "only the living record is left";
    living.End();
    EXPECT_EQ(Starting(tempFolder, "save_"), std::vector<std::string>{});
}

} // namespace
} // namespace sheets_test
