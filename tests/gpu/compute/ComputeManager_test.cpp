// The compute manager on the real device: kernels initialised in order and
// torn down in reverse, once, before the device goes.
#include "ComputeTestKit.h"
#include "gpu/compute/c_ComputeManager.h"

#include <gtest/gtest.h>

using namespace AppCore;
using tarvo::test::ComputeTest;
using tarvo::test::StdoutCapture;

namespace {

// Checks that ComputeManager starts and stops its kernels in a fixed order and that the globally
// installed manager disappears with its object. The order is read from the lines the kernels write
// to the debug trace. A deduplication kernel is built on a sort kernel, so the sort has to be
// ready before it and outlast it, which the reversed tear-down provides.
class ComputeManagerTest : public ComputeTest {};

TEST_F(ComputeManagerTest, InitAndTearDownOrder)
{
    ComputeManager manager(*base);
    EXPECT_FALSE(manager.IsInitialized());
    {
        tarvo::test::DebugTraceCapture out;
        manager.Init();
        EXPECT_EQ(out.Text(), "--- COM_Remap::Init \n--- COM_RadixSort::Init \n--- COM_RadixSort_IP::Init \n--- COM_Dedup::Init \n"
                             "--- COM_Filter::Init \n--- COM_Reduce::Init \n");
    }
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_TRUE(manager.m_Remap.IsInitialized() && manager.m_RadixSort.IsInitialized() && manager.m_RadixSortIP.IsInitialized() &&
                manager.m_Dedup.IsInitialized() && manager.m_Filter.IsInitialized() && manager.m_Reduce.IsInitialized());
    {
        tarvo::test::DebugTraceCapture out;
        manager.TearDown();
        manager.TearDown(); // a second tear-down does nothing
        EXPECT_EQ(out.Text(), "--- COM_Reduce::TearDown \n--- COM_Filter::TearDown \n--- COM_Dedup::TearDown \n"
                             "--- COM_RadixSort_IP::TearDown \n--- COM_RadixSort::TearDown \n--- COM_Remap::TearDown \n");
    }
    EXPECT_FALSE(manager.IsInitialized());
}

TEST_F(ComputeManagerTest, TheInstalledManagerIsDroppedWithIt)
{
    {
        // There is no explicit TearDown here: leaving the block destroys the manager, and that
        // alone must reset the global pointer, or COMPUTE() would return a dangling address.
        ComputeManager manager(*base);
        StdoutCapture quiet;
        manager.Init();
        SetCOMPUTE(&manager);
        EXPECT_EQ(COMPUTE(), &manager);
    }
    EXPECT_EQ(COMPUTE(), nullptr);
}

} // namespace
