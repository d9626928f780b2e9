// The first password's file as the greeting names it: looked up once, and
// again after each change of the data folder that may have moved it.
#include "dataserver/serve/FirstPasswordWatch.h"
#include "dataserver/store/Accounts.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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

} // namespace
