// Status-bar messages: setters, time-out with the clock, follow-ups and history.
#include <gtest/gtest.h>

#include "ui/context/UILib.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;

TEST(UiStatus, FreshContextShowsReady)
{
    UiHarness ui;
    // No message has been set yet, so the text and colours here are the defaults. The empty
    // history shows that the default "Ready" is not recorded as a message.
    const UIStatusMessage& s = UIGetStatusMessage();
    EXPECT_EQ(s.text, "Ready");
    EXPECT_EQ(s.backgroundColor, 0xF5F5F5);
    EXPECT_EQ(s.textColor, 0x000000);
    EXPECT_EQ(s.fontStyle, 0);
    EXPECT_TRUE(UIGetStatusMessageHistory().empty());
}

TEST(UiStatus, TimedMessageRevertsToReadyAfterItsTimeout)
{
    UiHarness ui;
    // An empty follow-up text with no look of its own means a return to the default message. The
    // clock is then read at 2999, 3000 and 3001 ms after the start, one step either side of the
    // limit.
    UISetTimedStatusMessage("Imported 3 rows", 3.0, "");
    EXPECT_EQ(ui.Context()->status.startTime, UiHarness::Now());
    ui.AdvanceMs(2999);
    EXPECT_EQ(UIGetStatusMessage().text, "Imported 3 rows");
    ui.AdvanceMs(1);
    EXPECT_EQ(UIGetStatusMessage().text, "Imported 3 rows"); // exactly 3 s is not past it
    ui.AdvanceMs(1);
    EXPECT_EQ(UIGetStatusMessage().text, "Ready");
    EXPECT_EQ(UIGetStatusMessage(), UIStatusMessage());
    EXPECT_EQ(ui.Context()->statusFollowUp, UIStatusMessage());
    // The history holds the text that was set, but not the "Ready" that replaced it on time-out.
    EXPECT_EQ(UIGetStatusMessageHistory(), std::vector<std::string>{"Imported 3 rows"});
}

TEST(UiStatus, TimedMessageRevertsToItsFollowUp)
{
    UiHarness ui;
    // Colours go text first, then background, then font style. The follow-up is given as text
    // alone, so it takes the default look rather than the green background and style 1 of the
    // message before it.
    UISetFormattedTimedStatusMessage("Saved", 0x000000, 0x29DDAB, 1, 3.0, "Project open");
    const UIStatusMessage& shown = UIGetStatusMessage();
    EXPECT_EQ(shown.backgroundColor, 0x29DDAB);
    EXPECT_EQ(shown.fontStyle, 1);
    ui.AdvanceMs(3500);
    const UIStatusMessage after = UIGetStatusMessage();
    EXPECT_EQ(after.text, "Project open");
    EXPECT_EQ(after.backgroundColor, 0xF5F5F5);
    EXPECT_LE(after.timeout, 0.0); // a follow-up never expires in turn
    ui.AdvanceMs(100000);
    EXPECT_EQ(UIGetStatusMessage().text, "Project open");
}

TEST(UiStatus, NonPositiveTimeoutNeverExpires)
{
    for (double seconds : {0.0, -2.0}) {
        SCOPED_TRACE(seconds);
        UiHarness ui;
        UISetTimedStatusMessage("Working", seconds, "Done");
        // The start time stays 0 because no time-out is being counted. The follow-up "Done"
        // therefore stays unused even after 1e6 ms, which is 1000 seconds.
        EXPECT_EQ(ui.Context()->status.startTime, 0);
        ui.AdvanceMs(1e6);
        EXPECT_EQ(UIGetStatusMessage().text, "Working");
    }
}

TEST(UiStatus, UntimedMessageCancelsThePendingFollowUp)
{
    UiHarness ui;
    UISetTimedStatusMessage("Sorting", 3.0, "Sorted");
    UISetStatusMessage("Loading");
    EXPECT_EQ(ui.Context()->statusFollowUp, UIStatusMessage());
    // Five seconds is past the 3 s of "Sorting", so a follow-up left pending would show "Sorted"
    // here.
    ui.AdvanceMs(5000);
    EXPECT_EQ(UIGetStatusMessage().text, "Loading");

    UISetFormattedStatusMessage("Failed", 0xFFFFFF, 0xFF0000, 2);
    const UIStatusMessage& s = UIGetStatusMessage();
    EXPECT_EQ(s.textColor, 0xFFFFFF);
    EXPECT_EQ(s.backgroundColor, 0xFF0000);
    EXPECT_EQ(s.fontStyle, 2);
    EXPECT_LE(s.timeout, 0.0);
}

TEST(UiStatus, FollowUpWithItsOwnLookKeepsAnEmptyText)
{
    UiHarness ui;
    // The last four arguments describe the follow-up: text, text colour, background and font
    // style. With a look of its own, an empty text is shown as it is and does not turn into
    // "Ready".
    UISetFormattedTimedStatusMessage("Upload failed", 0x000000, 0xFF0000, 0, 3.0, "", 0x333333, 0xFFFFD9, 1);
    ui.AdvanceMs(3001);
    const UIStatusMessage& s = UIGetStatusMessage();
    EXPECT_EQ(s.text, "");
    EXPECT_EQ(s.textColor, 0x333333);
    EXPECT_EQ(s.backgroundColor, 0xFFFFD9);
    EXPECT_EQ(s.fontStyle, 1);
}

TEST(UiStatus, ResetRestoresDefaults)
{
    UiHarness ui;
    UISetFormattedTimedStatusMessage("Busy", 1, 2, 3, 10.0, "x");
    UIResetStatusMessage();
    EXPECT_EQ(UIGetStatusMessage(), UIStatusMessage());
    EXPECT_EQ(ui.Context()->statusFollowUp, UIStatusMessage());
}

TEST(UiStatus, HistoryKeepsTheLast20TextsInOrder)
{
    UiHarness ui;
    for (int i = 0; i < 25; ++i) {
        // All three ways of adding a text share one history. The clock stands still in this loop,
        // so no "after" comes due.
        if (i % 3 == 0)
            UISetStatusMessage("m" + std::to_string(i));
        else if (i % 3 == 1)
            UISetTimedStatusMessage("m" + std::to_string(i), 3.0, "after");
        else
            UIAddToStatusMessageHistory("m" + std::to_string(i));
    }
    std::vector<std::string> want;
    // 25 texts less the 20 kept leaves m5 as the oldest.
    for (int i = 5; i < 25; ++i)
        want.push_back("m" + std::to_string(i));
    EXPECT_EQ(UIGetStatusMessageHistory(), want);
}

} // namespace
