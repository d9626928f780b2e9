// The first password's file as the greeting names it: looked up once, and
// again after each change of the data folder that may have moved it.
#include "dataserver/serve/FirstPasswordWatch.h"
#include "dataserver/store/Accounts.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file) { tarvo::test::WriteFile(file, "user: admin\npassword: x\n"); }

TEST(FirstPasswordWatch, EveryChangeOfTheFileIsSeenAndNothingElseLooksAgain)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& file)> change;
        bool there;   // the file is there after the change
        bool looks;   // the change makes the watch look at the disk again
    };
    const Case cases[] = {
        {"removed", [](const fs::path&, const fs::path& file) { fs::remove(file); }, false, true},
        {"renamed away", [](const fs::path& folder, const fs::path& file) { fs::rename(file, folder / "kept.txt"); },
         false, true},
        {"replaced by a folder",
         [](const fs::path&, const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         false, true},
        {"written again under another name and renamed over",
         [](const fs::path& folder, const fs::path& file) {
             Write(folder / "pending");
             fs::rename(folder / "pending", file);
         },
         true, true},
        {"another file made and removed",
         [](const fs::path& folder, const fs::path&) {
             Write(folder / "other.txt");
             fs::remove(folder / "other.txt");
         },
         true, false},
        {"its text rewritten in place", [](const fs::path&, const fs::path& file) { Write(file); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = tarvo::test::ScratchDir("first-password");
        const fs::path file = folder / DataServer::kPasswordFile;
        Write(file);
        DataServer::FirstPasswordWatch watch(folder);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(watch.File(), fs::absolute(file).string());
        EXPECT_EQ(watch.Lookups(), 1u);
        c.change(folder, file);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(watch.File(), c.there ? fs::absolute(file).string() : std::string());
        EXPECT_EQ(watch.Lookups(), c.looks ? 2u : 1u);
        // Once gone it is seen back: a server started again on the folder writes it anew.
        if (!c.there) {
            fs::remove_all(file);
            Write(file);
            EXPECT_EQ(watch.File(), fs::absolute(file).string());
        }
    }
}

// A folder that cannot be watched (gone, or none) is looked at each time:
// what the greeting says stays true.
TEST(FirstPasswordWatch, AFolderThatGoesIsLookedAtEachTime)
{
    const fs::path folder = tarvo::test::ScratchDir("first-password");
    Write(folder / DataServer::kPasswordFile);
    DataServer::FirstPasswordWatch watch(folder);
    EXPECT_FALSE(watch.File().empty());
    fs::remove_all(folder);
    EXPECT_EQ(watch.File(), "");
    fs::create_directories(folder);
    Write(folder / DataServer::kPasswordFile);
    EXPECT_EQ(watch.File(), fs::absolute(folder / DataServer::kPasswordFile).string());
    EXPECT_EQ(DataServer::FirstPasswordWatch({}).File(), "");
}

// The greeting asks from every request thread at once while the file comes
// and goes: an answer asked for after a change ended (the folder's state not
// moved again before the answer came) is the folder's state, never the one
// a thread looked up before, and no change is lost between two threads'
// looks.
TEST(FirstPasswordWatch, ThreadsAskingWhileTheFileComesAndGoesSeeEachChange)
{
    const fs::path folder = tarvo::test::ScratchDir("first-password");
    const fs::path file = folder / DataServer::kPasswordFile;
    const std::string there = fs::absolute(file).string();
    Write(file);
    DataServer::FirstPasswordWatch watch(folder);
    // Odd while a change is being made; even once it has returned (its
    // event queued by then), the file there after an even number of changes.
    std::atomic<uint64_t> phase{0};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> stale{0}, asked{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 6; ++t)
        askers.emplace_back([&] {
            while (!done.load()) {
                const uint64_t before = phase.load();
                const std::string answer = watch.File();
                if (before % 2 == 0 && phase.load() == before && answer != (before / 2 % 2 == 0 ? there : std::string()))
                    ++stale;
                ++asked;
            }
        });
    constexpr uint64_t kChanges = 200;
    for (uint64_t change = 1; change <= kChanges; ++change) {
        phase.store(2 * change - 1);
        if (change % 2 == 1)
            fs::rename(file, folder / "away.txt");
        else
            fs::rename(folder / "away.txt", file);
        phase.store(2 * change);
        // Some answers between changes, however busy the machine.
        const uint64_t seen = asked.load();
        while (asked.load() < seen + 6)
            std::this_thread::yield();
    }
    done = true;
    for (std::thread& asker : askers)
        asker.join();
    EXPECT_EQ(stale.load(), 0u);
    EXPECT_EQ(watch.File(), there);
    // Looked up again for changes only, not for each of the many answers.
    EXPECT_LE(watch.Lookups(), kChanges + 1);
    EXPECT_GT(asked.load(), watch.Lookups());
}

} // namespace
