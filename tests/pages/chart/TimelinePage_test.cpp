// The Timeline page's rules over a timeline item and a chart layout: clock,
// frame and period labels, ruler steps, typed durations and positions, and
// what a position does to the chart.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "charts/line/CLO_LinePlot.h"
#include "pages/chart/TimelinePage.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"

namespace pages_test {
namespace {

class TimelineRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        timeline = std::make_unique<UILib::UIFormAnimationTimeline>(0.0, 300.0, 0.0);
        d.Timeline = timeline.get();
        d.Layout = &layout;
        d.Options = &layout.Details.Animation;
        d.DurationInput = &duration;
        d.CurrentInput = &current;
        layout.Details.Animation.FPS = 30;
    }
    void Mode(int mode)
    {
        layout.Details.Animation.Mode = mode;
        d.SyncTSMode(); // installs the mode's label function
    }
    UILib::UIDataTimeline& T() { return timeline->timeline; }

    CLO_LinePlot layout{nullptr, 0};
    std::unique_ptr<UILib::UIFormAnimationTimeline> timeline;
    Blocks::AnimationPPGData d{""};
    UILib::UIFormLabeledTextInput duration{"Duration:", d.DurationText};
    UILib::UIFormLabeledTextInput current{"Frame:", d.CurrentText};
};

TEST_F(TimelineRules, ClockLabelsCountWholeSecondsAndHours)
{
    struct Case {
        double frame;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"},           {89, "00:02"},          {3599 * 30, "59:59"},
                          {3600 * 30, "01:00:00"}, {3725 * 30, "01:02:05"}, {360000 * 30.0, "100:00:00"},
                          {-4, "00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(d.TimeLabelFunc(c.frame), c.text) << c.frame;
    EXPECT_EQ(d.FrameLabelFunc(149.6), "150");
    // Without a frame rate no time passes: nothing divides by zero.
    layout.Details.Animation.FPS = 0;
    EXPECT_EQ(d.TimeLabelFunc(500), "00:00");
}

TEST_F(TimelineRules, RulerStepsFollowTheWidthRangeAndMode)
{
    struct Case {
        float width;
        double range, major, minor;
    };
    const Case cases[] = {{500, 300, 30, 6},   {500, 30000, 1000, 200}, {500, 3, 1, 0.2},    {500, 45, 5, 1},
                          {500, 1e6, 1e5, 2e4}, {20, 300, 1000, 200},   {0, 30, 30, 6}};
    for (const Case& c : cases) {
        const auto [major, minor] = Blocks::AnimationPPGData::GetDivs(c.width, c.range);
        EXPECT_DOUBLE_EQ(major, c.major) << c.width << " " << c.range;
        EXPECT_DOUBLE_EQ(minor, c.minor) << c.width << " " << c.range;
    }
    // Seconds: whole seconds, in frames.
    Mode(1);
    d.SyncTSDiv(500);
    EXPECT_EQ(T().majorStep, 30.0);
    EXPECT_EQ(T().minorStep, 6.0);
    layout.Details.Animation.FPS = 0;
    d.SyncTSDiv(500);
    EXPECT_EQ(T().majorStep, 1.0) << "a fixed ruler without a frame rate";
    EXPECT_EQ(current.label.text, "Time:");
    // Periods: no ticks without a time series; the duration is the period count, not typed.
    Mode(2);
    EXPECT_EQ(duration.label.text, "Nb Periods:");
    EXPECT_EQ(current.label.text, "Current:");
    EXPECT_TRUE(duration.inner.locked);
    EXPECT_EQ(duration.inner.widthText, "60");
    d.SyncTSDiv(500);
    EXPECT_EQ(T().majorStep, 0.0);
    layout.TSCount = 10;
    d.SyncTSDiv(500);
    EXPECT_EQ(T().majorStep, 30.0);
}

TEST_F(TimelineRules, TypedDurationsAndPositionsAreReadClampedOrPutBack)
{
    struct Case {
        int mode;
        bool duration; // into the end, else into the current position
        std::string typed;
        double value;    // afterwards
        const char* text; // afterwards
    };
    const Case cases[] = {
        {1, true, "1:30", 2700, "01:30"},      {1, true, "0:1:30", 2700, "01:30"}, {1, true, "1:75", 4050, "02:15"},
        {1, true, "1:5", 1950, "01:05"},       {1, true, "15:00", 18000, "10:00"}, {1, true, "123:00", 300, "00:10"},
        {1, true, "a:10", 300, "00:10"},       {1, true, ":30", 300, "00:10"},     {1, true, "90", 300, "00:10"},
        {1, false, "0:20", 300, "00:10"},      {0, false, "-5", 0, "0"},           {0, false, "1e3", 0, "0"},
        {0, false, "150", 150, "150"},         {0, false, "400", 300, "300"},      {0, false, "", 0, "0"},
        {0, true, "20000", 18000, "18000"},    {0, false, "18446744073709551617", 0, "0"},
        {0, false, std::string(400, '9'), 0, "0"},
        {2, false, "3", 90, "3"},              {2, false, "10", 0, "0"},           {2, false, "-2", 0, "0"},
    };
    layout.TSCount = 10;
    for (const Case& c : cases) {
        T().rangeEnd = 300;
        T().value = 0;
        Mode(c.mode);
        std::string text = c.typed;
        const std::string shown = c.typed.substr(0, 20);
        d.ValidateInput(text, c.duration ? T().rangeEnd : T().value);
        EXPECT_DOUBLE_EQ(c.duration ? T().rangeEnd : T().value, c.value) << c.mode << " " << shown;
        EXPECT_EQ(text, c.text) << c.mode << " " << shown;
    }
}

TEST_F(TimelineRules, PositionsLabelPeriodsAndMoveTheChart)
{
    layout.TSCount = 10;
    Mode(2);
    EXPECT_EQ(d.DataLabelFunc(300), "9") << "the end labels the last period";
    EXPECT_EQ(d.DataLabelFunc(0.999995 / 10 * 300), "1");
    EXPECT_EQ(d.DataLabelFunc(0.99 / 10 * 300), "0");
    EXPECT_EQ(d.DurationText, "9");

    // Without a time series the position is the reveal progress.
    T().value = 75;
    d.UpdateTSIndex(false);
    EXPECT_FLOAT_EQ(layout.AnimProgress, 0.25f);
    // An end of 0 reveals nothing rather than dividing by it.
    T().rangeEnd = 0;
    T().value = 0;
    d.UpdateTSIndex(false);
    EXPECT_FLOAT_EQ(layout.AnimProgress, 0.0f);
    EXPECT_EQ(d.DataLabelFunc(0), "0");
}

TEST_F(TimelineRules, PlaybackShowsTheLastWholeFrameBeforeItStops)
{
    // Without a frame rate no time moves the cursor, so the position reached
    // is the start position alone, whatever the clock says.
    layout.Details.Animation.FPS = 0;
    d.Playing = true;
    d.PlayStartPos = 300.5;
    d.PlaybackTick();
    EXPECT_TRUE(d.Playing) << "a position inside the last frame shows that frame";
    EXPECT_EQ(T().value, 300.0);
    EXPECT_EQ(layout.Details.Animation.CurrentFrame, 300u);
    EXPECT_EQ(d.PlayFrame, 300u);

    // Past the last frame, playback stops and the cursor goes back to where it began.
    layout.Details.Animation.FPS = 1;
    d.PlayStartPos = 20.0;
    d.PlayStartTime = std::chrono::system_clock::now() - std::chrono::seconds(1000);
    d.PlaybackTick();
    EXPECT_FALSE(d.Playing);
    EXPECT_EQ(T().value, 20.0);
    EXPECT_FLOAT_EQ(layout.AnimProgress, 1.0f);
}

TEST_F(TimelineRules, PlaybackPastADurationCutWhilePlayingStopsAtTheNewEnd)
{
    Mode(0);
    d.Playing = true;
    d.PlayStartPos = 250.0; // started at frame 250 of 300 ...
    d.PlayStartTime = std::chrono::system_clock::now();
    T().rangeEnd = 100;     // ... then the duration was typed down to 100
    d.PlaybackTick();
    EXPECT_FALSE(d.Playing);
    EXPECT_EQ(T().value, 100.0) << "the cursor stays on the timeline";
    EXPECT_EQ(layout.Details.Animation.CurrentFrame, 100u);
    EXPECT_EQ(d.CurrentText, "100");
}

TEST_F(TimelineRules, ADurationTypedBelowTheCursorBringsTheCursorTextAndChartOntoTheNewEnd)
{
    struct Case {
        double at;          // cursor before
        const char* typed;  // duration typed
        double value;       // cursor after
        const char* text;   // frame input after
        float progress;     // reveal shown after
    };
    const Case cases[] = {
        {250, "100", 100, "100", 1.0f}, // cut below the cursor
        {154, "0", 0, "0", 0.0f},       // a timeline of no length
        {50, "100", 50, "50", 0.5f},    // the cursor's share of the new duration
        {50, "abc", 50, "50", 50.0f / 300}, // unread: nothing changes
    };
    Mode(0);
    for (const Case& c : cases) {
        T().rangeEnd = 300;
        layout.Details.Animation.Frames = 300;
        T().value = c.at;
        d.CurrentText = d.Label(c.at);
        layout.Details.Animation.CurrentFrame = uint64_t(c.at);
        d.DurationText = c.typed;
        d.CommitDuration(500);
        EXPECT_EQ(T().value, c.value) << c.typed;
        EXPECT_EQ(d.CurrentText, c.text) << c.typed;
        EXPECT_EQ(layout.Details.Animation.CurrentFrame, uint64_t(c.value)) << c.typed;
        EXPECT_EQ(layout.Details.Animation.Frames, uint64_t(T().rangeEnd)) << c.typed;
        EXPECT_FLOAT_EQ(layout.AnimProgress, c.progress) << c.typed;
    }
}

} // namespace
} // namespace pages_test
