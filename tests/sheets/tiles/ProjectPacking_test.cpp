// The hub's packing state: the counter's progress and the resets before a
// packing and an unpacking.
#include "sheets/tiles/ProjectPacking.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/user_AppDataIO.h"
#include "support/TestEnv.h"

namespace {

class PackingStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvo::test::StdoutCapture quiet;
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
    }
    std::unique_ptr<AppCore::AppDataIO> hub;
};

TEST_F(PackingStateTest, CounterProgressIsCappedAtOne)
{
    struct Case {
        uint32_t expected;
        int increments;
        float progress;
    };
    const Case cases[] = {
        {4, 1, 0.25f}, {4, 2, 0.5f}, {4, 3, 0.75f}, {4, 4, 1.0f}, {4, 6, 1.0f}, {3, 1, 1.0f / 3.0f}, {0, 1, 1.0f},
        {19, 19, 1.0f},
    };
    for (const Case& c : cases) {
        Blocks::StartPacking(c.expected);
        EXPECT_EQ(hub->PackTotal.load(), c.expected);
        for (int i = 0; i < c.increments; ++i)
            Blocks::IncrementPackingCount();
        EXPECT_EQ(hub->PackCount.load(), static_cast<uint32_t>(c.increments)) << c.expected << "/" << c.increments;
        EXPECT_EQ(hub->PackProgress.load(), c.progress) << c.expected << "/" << c.increments;
        EXPECT_FALSE(hub->PackDone.load());
    }
}

TEST_F(PackingStateTest, StartsResetTheStateThePopUpsRead)
{
    hub->PackDone = true;
    hub->PackProgress = 0.7f;
    Blocks::SetUnpackFolder("/old/folder");
    Blocks::SetPackStatusText("old");
    Blocks::StartUnpacking();
    EXPECT_FALSE(hub->PackDone.load());
    EXPECT_EQ(hub->PackProgress.load(), 0.0f);
    EXPECT_EQ(Blocks::UnpackFolder(), "");

    hub->PackDone = true;
    hub->PackCount = 9;
    Blocks::StartPacking(5);
    EXPECT_FALSE(hub->PackDone.load());
    EXPECT_EQ(hub->PackCount.load(), 0u);
    EXPECT_EQ(hub->PackProgress.load(), 0.0f);
    Blocks::SetPackStatusText("Packaging project...");
    EXPECT_EQ(Blocks::PackStatusText(), "Packaging project...");
}

} // namespace
