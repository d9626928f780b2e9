// The save a finished run asks for: written on a worker, never on the
// calling (frame) thread; asks that come before it is written share it; a
// save written meanwhile on the main thread replaces it; and none is written
// while an open or a pack reads the project.
#include "SheetRegistryFixture.h"
#include "support/TestEnv.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/system/ch_ThreadPool.h"

namespace sheets_test {
namespace {

namespace fs = std::filesystem;


// A one-worker pool whose worker can be held, so what a call left for the
// worker is seen apart from what it did itself.
class HeldPool {
public:
    HeldPool() : m_pool(1) { SetTPOOL(&m_pool); }
    ~HeldPool()
    {
        Release();
        SetTPOOL(nullptr);
    }
    void Hold()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = true;
            m_holding = false;
        }
        m_pool.PushJob([this] {
            std::unique_lock lock(m_mutex);
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
        });
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_holding; }));
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Runs the main queue until done() holds; false after a generous bound.
    bool MainUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_pool.ExecMainQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_pool.ExecMainQueue();
        return true;
    }

private:
    ch_ThreadPool m_pool;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_holding = false;
};

class SaveSoonTest : public SheetRegistryTest {
protected:
    std::string Settings() { return tarvo::test::ReadFile(sheets->SettingsFile()); }
    bool Names(const std::string& sheet) { return Settings().find("\"" + sheet + "\"") != std::string::npos; }
    int Count(const std::string& event) { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
    bool Written() { return !sheets->ProjectSavePending(); }

    HeldPool pool;
};

TEST_F(SaveSoonTest, AsksAreWrittenOnAWorkerAsOneSaveOfTheLatestState)
{
    sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "First", -1);
    ASSERT_TRUE(sheets->SaveProject());
    const std::string before = Settings();
    services.graphBytes = std::string("graph after the first run");

    pool.Hold();
    sheets->SaveProjectSoon();
    Saved().XSplit = 0.25f;
    sheets->SaveProjectSoon();
    Saved().YSplit = 0.625f;
    sheets->SaveProjectSoon();
    EXPECT_EQ(Settings(), before) << "nothing asked for is written on the asking thread";
    EXPECT_FALSE(fs::exists(sheets->SettingsFolder() / "Project.graph"));
    EXPECT_TRUE(sheets->ProjectSavePending());
    EXPECT_EQ(Count("GraphUnsavedBytes"), 3) << "each ask takes the state of its moment";

    pool.Release();
    ASSERT_TRUE(pool.MainUntil([&] { return Written() && Count("GraphSaved") > 0; }));
    EXPECT_NE(Settings().find("\"XSplit\":0.25"), std::string::npos);
    EXPECT_NE(Settings().find("\"YSplit\":0.625"), std::string::npos) << "the latest state is the one written";
    EXPECT_TRUE(Names("First"));
    EXPECT_EQ(tarvo::test::ReadFile(sheets->SettingsFolder() / "Project.graph"), "graph after the first run")
        << "the graph taken by the first ask goes with the shared save";
    EXPECT_EQ(Count("GraphSaved"), 1) << "three asks, one save";
    EXPECT_EQ(Count("GraphUnsaved"), 0);
    EXPECT_FALSE(fs::exists(sheets->SettingsFolder() / "Save.journal"));
}

TEST_F(SaveSoonTest, ASaveOnTheMainThreadReplacesWhatWasAskedFor)
{
    sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "First", -1);
    services.graphBytes = std::string("graph of the run");
    pool.Hold();
    sheets->SaveProjectSoon();
    Saved().XSplit = 0.75f;
    events.clear();
    ASSERT_TRUE(sheets->SaveProject());
    // The graph the ask took counts as unsaved again, so this save writes it.
    EXPECT_EQ(events, (Events{"GraphUnsaved", "GraphSave"}));
    const std::string written = Settings();
    EXPECT_NE(written.find("\"XSplit\":0.75"), std::string::npos);

    pool.Release();
    ASSERT_TRUE(pool.MainUntil([&] { return Written(); }));
    EXPECT_EQ(Settings(), written) << "the older state asked for never comes after the newer one";
    EXPECT_EQ(Count("GraphSaved"), 0);
}

TEST_F(SaveSoonTest, NoAskedSaveIsWrittenWhileAProjectOpensAndOneAskedMeanwhileFollowsIt)
{
    // Another project to open, saved by a registry of its own kind.
    const fs::path other = root / "Other";
    {
        fs::create_directories(other / "Settings");
        for (const char* folder : {"Sheets_Work", "Sheets_Dataframe", "Sheets_Chart"})
            fs::create_directories(other / folder);
        std::ofstream(other / "Settings" / "Settings.ptvo") << "{\"Settings\":{}}";
    }
    sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "", ""}, "First", -1);
    const fs::path firstSettings = sheets->SettingsFile();
    pool.Hold();
    Saved().XSplit = 0.125f;
    sheets->SaveProjectSoon();
    ASSERT_TRUE(sheets->StartOpenProject(other.string(), 0));
    // The open begins with what was asked for written, here.
    EXPECT_NE(tarvo::test::ReadFile(firstSettings).find("\"XSplit\":0.125"), std::string::npos);
    EXPECT_FALSE(sheets->ProjectSavePending());

    // A run that ends during the open asks for a save: it waits for the open.
    sheets->SaveProjectSoon();
    EXPECT_FALSE(sheets->ProjectSavePending());
    pool.Release();
    ASSERT_TRUE(pool.MainUntil([&] { return !sheets->OpenInProgress(); }));
    ASSERT_EQ(sheets->ProjectPath(), other);
    ASSERT_TRUE(pool.MainUntil([&] { return Written(); }));
    EXPECT_NE(tarvo::test::ReadFile(other / "Settings" / "Settings.ptvo").find("\"Version\""), std::string::npos)
        << "the save asked for during the open is written once it ended, into the open project";
}

} // namespace
} // namespace sheets_test
