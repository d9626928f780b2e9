// The tab bar fixture with a thread pool for the messages pop-ups post, and
// a frame that draws only the pop-up dispatch.
#pragma once

#include <memory>

#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/TabBarFixture.h"

namespace tabbar_test {

class PopUpTest : public TabBarTest {
protected:
    void SetUp() override
    {
        TabBarTest::SetUp();
        hub->WindowSize = {W, H};
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
    }
    void TearDown() override
    {
        pool->JoinThreads();
        SetTPOOL(nullptr);
        TabBarTest::TearDown();
    }
    ImDrawData* PopUps(const std::vector<UiEvent>& events = {})
    {
        return harness->Frame(events, [] { Blocks::DrawModalPopUps(W, H); });
    }
    std::unique_ptr<ch_ThreadPool> pool;
};

} // namespace tabbar_test
