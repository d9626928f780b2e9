// The key-frame store: ordered frames, replacing, bulk loading, removing and
// clamped or blended lookups.
#include "charts/records/KeyFrameMgr.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Frames = KeyFrameMgr<std::vector<double>>;

Frames Blending()
{
    Frames frames;
    // The weight w belongs to the later frame b, so w = 0 gives a and w = 1 gives b. Only the
    // first element is blended, so every frame used with it needs at least one value.
    frames.BlendFunc = [](const std::vector<double>& a, const std::vector<double>& b, float w,
                          std::vector<double>& out) { out = {a[0] * (1 - w) + b[0] * w}; };
    return frames;
}

TEST(KeyFrames, FramesAreKeptInTimeOrderAndAnEqualTimeReplaces)
{
    Frames frames;
    // AddFrame returns the index at which the frame now stands: time 1 goes in front of 2 and gets
    // 0, and time 3 goes last and gets 2.
    EXPECT_EQ(frames.AddFrame(2, {20}), 0);
    EXPECT_EQ(frames.AddFrame(1, {10}), 0);
    EXPECT_EQ(frames.AddFrame(3, {30}), 2);
    EXPECT_EQ(frames.FrameTimes, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(frames.FrameData, (std::vector<std::vector<double>>{{10}, {20}, {30}}));
    EXPECT_EQ(frames.AddFrame(2, {21}), 1);
    EXPECT_EQ(frames.FrameCount, 3u);
    EXPECT_EQ(frames.FrameData[1], std::vector<double>{21});

    // A NaN time stores nothing, on an empty store too.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(frames.AddFrame(nan, {1}), -1);
    Frames empty;
    EXPECT_EQ(empty.AddFrame(nan, {1}), -1);
    EXPECT_EQ(empty.AddFrame(5, {1}), 0) << "a later frame is still taken";

    // An index below zero or one past the last frame is ignored, so the count stays 3.
    frames.RemoveFrame(-1);
    frames.RemoveFrame(3);
    EXPECT_EQ(frames.FrameCount, 3u);
    frames.RemoveFrame(0);
    EXPECT_EQ(frames.FrameTimes, (std::vector<double>{2, 3}));
    EXPECT_EQ(frames.FrameCount, 2u);
    frames.Clear();
    EXPECT_EQ(frames.FrameCount, 0u);
    EXPECT_TRUE(frames.GetFrameData(1).empty());
}

TEST(KeyFrames, BulkLoadingSortsStablyAndLookupsClampOrBlend)
{
    Frames frames = Blending();
    frames.AddFrames({3, 1, 1}, {{30}, {10}, {11}});
    EXPECT_EQ(frames.FrameTimes, (std::vector<double>{1, 1, 3}));
    EXPECT_EQ(frames.FrameData, (std::vector<std::vector<double>>{{10}, {11}, {30}})) << "equal times keep their order";
    EXPECT_EQ(frames.FrameCount, 3u);
    // Three times meet two data entries, so time 7 is dropped and the count is 3 + 2 = 5.
    frames.AddFrames({5, 6, 7}, {{50}, {60}});
    EXPECT_EQ(frames.FrameCount, 5u) << "only whole pairs";

    struct Case {
        double t;
        double value;
    };
    // Times outside 1 to 6 clamp to the end frames. At t = 1 the first of the equal frames answers
    // with 10, but t = 2 blends from the last of them: halfway from 11 to 30 is 20.5. At t = 4,
    // halfway from 30 to 50 gives 40.
    const Case cases[] = {{0, 10}, {1, 10}, {2, 20.5}, {4, 40}, {5.5, 55}, {6, 60}, {9, 60}};
    for (const Case& c : cases) {
        const std::vector<double> got = frames.GetFrameData(c.t);
        ASSERT_EQ(got.size(), 1u) << c.t;
        EXPECT_DOUBLE_EQ(got[0], c.value) << c.t;
    }
    EXPECT_TRUE(frames.GetFrameData(std::numeric_limits<double>::quiet_NaN()).empty());

    // The nearest stored frame, a tie going to the later one.
    EXPECT_EQ(frames.GetNearestFrameData(5.5), std::vector<double>{60});
    EXPECT_EQ(frames.GetNearestFrameData(5.4), std::vector<double>{50});
    EXPECT_EQ(frames.GetNearestFrameData(-1), std::vector<double>{10});

    // The default blend is a step that shows the earlier frame.
    Frames steps;
    // No BlendFunc is set here, so even at 0.9 the lookup still returns frame 0's value.
    steps.AddFrames({0, 1}, {{1}, {2}});
    EXPECT_EQ(steps.GetFrameData(0.9), std::vector<double>{1});
}

} // namespace
