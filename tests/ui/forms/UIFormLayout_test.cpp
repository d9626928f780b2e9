// Form container: construction, natural size, layout of items along the flow
// axis, keeping the scroll position, and removing items.
#include <gtest/gtest.h>

#include "support/TestEnv.h"
#include "ui/forms/UIFormProbeItem.h"
#include "ui/forms/UILibForm.h"
#include "ui/support/UiHarness.h"
#include "ui/draw/UILibText.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/text/UITextMap.h"

namespace {

using namespace UILib;
using tarvo::test::ProbeItem;
using tarvo::test::UiHarness;
using tarvo::test::StdoutCapture;

// An owned probe with a natural size, appended to the form.
ProbeItem* Add(UIForm& form, glm::vec2 natural = {0, 0}, int kind = UIFormKindProgramItem)
{
    // The form takes the pointer and deletes the probe later, so the caller may use the result
    // only while the item is in the form. A probe of the creator-owned kind is the exception and
    // has to be deleted by the test.
    auto* p = new ProbeItem(natural, kind);
    form.AddCustomItem(p);
    return p;
}

void SetPaddings(UIFormItem& item, const char* all)
{
    item.paddingLeftText = item.paddingRightText = item.paddingTopText = item.paddingBottomText = all;
}

// The paddings leave 300 - 20 = 280 across and 200 - 20 = 180 along the flow. The items take 20 +
// 30 + 40 = 90 of that, yet the content is reported as 180, since it is at least as long as the
// inner space. A completed layout also clears the request flag.
TEST(UiFormLayout, VerticalItemsTakeTheInnerWidthAndTheirNaturalHeight)
{
    UIForm form("page", UIFormTopToBottom, 0);
    SetPaddings(form, "10");
    ProbeItem* items[] = {Add(form, {50, 20}), Add(form, {60, 30}), Add(form, {70, 40})};
    form.UpdateDim(300, 200);
    const float heights[] = {20, 30, 40};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i]->dim, glm::vec2(280, heights[i])) << i;
    EXPECT_EQ(form.contentDim, glm::vec2(280, 180));
    EXPECT_FALSE(form.updateRequested);
}

// Fixed sizes come off first and the weights divide the rest: 100 - 20 leaves 80, so two weights
// of 1 get 40 each. Weights adding up to less than 1 are plain shares, 0.5 and 0.25 giving 50 and
// 25 with 25 left unused. Each weight is capped at 1 before sharing, so 2 and 1 split evenly
// rather than two to one. When a fixed item overflows, the free space is 0, not negative.
TEST(UiFormLayout, FillWeightsShareTheFreeSpace)
{
    struct Case {
        const char* name;
        std::vector<const char*> heights; // "" with a weight, or a fixed height text
        std::vector<float> weights;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"two equal weights beside a fixed item", {"20", "", ""}, {0, 1, 1}, {20, 40, 40}},
        {"a half alone", {""}, {0.5f}, {50}},
        {"weights below one leave the rest free", {"", ""}, {0.5f, 0.25f}, {50, 25}},
        {"weights above one count as one", {"", ""}, {2, 1}, {50, 50}},
        {"a size text wins over the weight", {"30", ""}, {1, 1}, {30, 70}},
        {"no free space left", {"120", ""}, {0, 1}, {120, 0}},
    };
    for (const Case& c : cases) {
        UIForm form("", UIFormTopToBottom, 0);
        std::vector<ProbeItem*> items;
        for (size_t i = 0; i < c.heights.size(); ++i) {
            items.push_back(Add(form, {10, 10}));
            items.back()->heightText = c.heights[i];
            items.back()->fillWeight = c.weights[i];
        }
        form.UpdateDim(80, 100);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_FLOAT_EQ(items[i]->dim.y, c.expected[i]) << c.name << " item " << i;
    }
}

TEST(UiFormLayout, SizesStayWithinTheLimits)
{
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* capped = Add(form, {10, 10});
    capped->heightText = "100%";
    capped->maxDim.y = 30;
    ProbeItem* floor = Add(form, {10, 10});
    floor->widthText = "5";
    floor->minDim = {40, 25};
    ProbeItem* percent = Add(form, {10, 10});
    percent->widthText = "25%";
    form.UpdateDim(200, 100);
    // The limits apply after the size is worked out: 100% of 100 is capped to 30, the width 5 is
    // raised to 40 and the natural height 10 to 25. With no width text the first item keeps the
    // full 200, and 25% of it is the last one's 50.
    EXPECT_EQ(capped->dim, glm::vec2(200, 30));
    EXPECT_EQ(floor->dim, glm::vec2(40, 25));
    EXPECT_EQ(percent->dim, glm::vec2(50, 10));
}

TEST(UiFormLayout, AFlowPositionSplitsTheItemsIntoRuns)
{
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* a = Add(form);
    ProbeItem* b = Add(form);
    ProbeItem* placed = Add(form);
    ProbeItem* after = Add(form);
    a->fillWeight = b->fillWeight = after->fillWeight = 1;
    // A position along the flow starts a new run at a fixed place, so the items before it share
    // only the space up to there.
    placed->posYText = "150";
    placed->marginTopText = "5";
    placed->heightText = "20";
    form.UpdateDim(100, 300);
    // The first run fills 150 less the placed item's top margin.
    EXPECT_FLOAT_EQ(a->dim.y, 72.5f);
    // The first run is 150 - 5 = 145 long, and two equal weights get 72.5 each.
    EXPECT_FLOAT_EQ(b->dim.y, 72.5f);
    // The second run has 300 - 145; the placed item's leading margin is not part of it.
    EXPECT_FLOAT_EQ(placed->dim.y, 20);
    // The second run is 300 - 145 = 155 long, and less the placed item's 20 that leaves 135 for
    // the weight.
    EXPECT_FLOAT_EQ(after->dim.y, 135);
    EXPECT_EQ(form.contentDim, glm::vec2(100, 300));
}

TEST(UiFormLayout, HorizontalItemsFillTheCrossAxisLessTheirMargins)
{
    UIForm form("", UIFormLeftToRight, 0);
    SetPaddings(form, "5");
    ProbeItem* plain = Add(form, {40, 20});
    ProbeItem* margined = Add(form, {60, 30});
    margined->marginTopText = "4";
    margined->marginBottomText = "10%";
    margined->marginLeftText = "6";
    ProbeItem* tall = Add(form, {10, 10});
    tall->heightText = "200";
    form.UpdateDim(300, 110);
    // The paddings leave 110 - 10 = 100 across. The margined item loses 4 and 10% of that inner
    // 100, giving 86; taken of the full 110 it would be 85. The text "200" on the tall item is
    // obeyed even though it overflows.
    EXPECT_EQ(plain->dim, glm::vec2(40, 100));
    EXPECT_EQ(margined->dim, glm::vec2(60, 86));
    EXPECT_EQ(tall->dim, glm::vec2(10, 200));
    // Flow at least the inner width; cross the largest item with its margins.
    EXPECT_EQ(form.contentDim, glm::vec2(290, 200));
}

// Percentages along the flow are shares of the inner total, which is solved from the pixels: 50
// beside "50%" gives 50 / (1 - 0.5) = 100, plus paddings 110. Across the flow the largest size and
// the largest margin are added even when they belong to different items, so 30 and 25 give 55
// although neither item needs more than 35. At 100% the division would fail, and the pixel margin
// of 8 is what remains.
TEST(UiFormLayout, NaturalSizeAddsAlongTheFlowAndTakesTheLargestAcross)
{
    struct Case {
        const char* name;
        int direction;
        std::vector<glm::vec2> naturals;
        std::vector<const char*> heights;
        std::vector<const char*> marginsTop;
        const char* paddings;
        glm::vec2 expected;
    };
    const Case cases[] = {
        {"side by side", UIFormLeftToRight, {{40, 20}, {60, 30}}, {"", ""}, {"", ""}, "5", {110, 40}},
        {"a percentage of the total", UIFormTopToBottom, {{10, 10}, {20, 10}}, {"50", "50%"}, {"", ""}, "5", {30, 110}},
        {"empty form: its pixel paddings", UIFormTopToBottom, {}, {}, {}, "5", {10, 10}},
        {"largest size and largest margin apart", UIFormLeftToRight, {{10, 30}, {10, 10}}, {"", ""}, {"", "25"}, "",
         {20, 55}},
        {"percentages of 100 or more leave the pixels", UIFormTopToBottom, {{10, 10}}, {"100%"}, {"8"}, "", {10, 8}},
    };
    for (const Case& c : cases) {
        UIForm form("", c.direction, 0);
        SetPaddings(form, c.paddings);
        for (size_t i = 0; i < c.naturals.size(); ++i) {
            ProbeItem* p = Add(form, c.naturals[i]);
            p->heightText = c.heights[i];
            p->marginTopText = c.marginsTop[i];
        }
        EXPECT_EQ(form.GetAutoDim(), c.expected) << c.name;
    }
}

TEST(UiFormLayout, CollapsedItemsTakeNoPlace)
{
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* shown = Add(form, {10, 30});
    ProbeItem* folded = Add(form, {10, 50});
    folded->collapse = true;
    folded->heightText = "nonsense"; // not read while collapsed
    ProbeItem* fill = Add(form, {10, 10});
    fill->fillWeight = 1;
    // Adds 30 and 10 and leaves the folded 50 out.
    EXPECT_EQ(form.GetAutoDim(), glm::vec2(10, 40));
    form.UpdateDim(100, 100);
    EXPECT_TRUE(form.badLengthText.empty());
    EXPECT_EQ(shown->dim.y, 30);
    // The folded item gets a zero size, and the weight takes 100 - 30 = 70 as if it were not
    // there.
    EXPECT_EQ(folded->dim, glm::vec2(0, 0));
    EXPECT_EQ(fill->dim.y, 70);
}

// A message line that starts folded away (a page's error text) is measured at
// the width it is about to get the first time it is shown, not at the zero
// width of a layout it never had.
TEST(UiFormLayout, AWrappedTextShownAfterBeingCollapsedTakesItsWrappedHeightAtOnce)
{
    UiHarness ui;
    // Text heights are needed during layout as well as in the checks, so the whole test runs
    // inside one frame with its font.
    ui.Frame({}, [&] {
        UIForm form("", UIFormTopToBottom, 0);
        SetPaddings(form, "10");
        Add(form, {10, 30});
        UIFormText* message = AddText(form, std::string());
        message->wrap = true;
        message->collapse = true;
        Add(form, {10, 20});
        form.UpdateDim(200, 20); // no room to spare: the content is what the items take
        EXPECT_EQ(form.contentDim.y, 50);

        message->text = "Incorrect Username or Password, and a second line of words";
        message->collapse = false;
        // Changing the fields does not ask for a layout by itself, and the size stays the same, so
        // without this request the next call would skip the work.
        form.RequestUpdate();
        form.UpdateDim(200, 20);
        // The form's inner width is 180; a wrapped text breaks its lines 5 short of it.
        const float height = UIGetWrappedTextHeight(message->text, 0, 1.0f, 175.0f, UITextWrapChar);
        // Guards the test itself: on one line the height would be the same at any width and the
        // check below would prove nothing.
        ASSERT_GT(height, UIGetFontHeight(0, 1.0f)); // wraps onto more than one line at this width
        EXPECT_EQ(message->dim, glm::vec2(180, height));
        EXPECT_EQ(form.contentDim.y, 50 + height); // the items below make room for it
    });
}

TEST(UiFormLayout, LaysOutOnlyOnAChange)
{
    UIForm form("", UIFormTopToBottom, 0);
    UIForm* nested = form.AddForm(UIFormTopToBottom);
    ProbeItem* inner = new ProbeItem({10, 10});
    nested->AddCustomItem(inner);
    ProbeItem* outer = Add(form, {10, 10});
    form.UpdateDim(100, 100);
    // The probes count how often their natural size is asked for, which reveals whether a layout
    // ran. The counts have to be above zero first, or their staying the same would mean nothing.
    const int innerCalls = inner->autoDimCalls, outerCalls = outer->autoDimCalls;
    EXPECT_GT(innerCalls, 0);
    EXPECT_GT(outerCalls, 0);

    form.UpdateDim(100, 100);
    EXPECT_EQ(outer->autoDimCalls, outerCalls) << "same size, no request: no layout";
    EXPECT_EQ(inner->autoDimCalls, innerCalls);

    form.RequestUpdate();
    EXPECT_TRUE(nested->updateRequested) << "requests reach nested forms";
    // The nested form has the same size as before, so it is the request passed down to it that
    // makes its own items be measured again.
    form.UpdateDim(100, 100);
    EXPECT_GT(outer->autoDimCalls, outerCalls);
    EXPECT_GT(inner->autoDimCalls, innerCalls);

    const int before = outer->autoDimCalls;
    form.UpdateDim(120, 100);
    EXPECT_GT(outer->autoDimCalls, before) << "a resize lays out";
}

TEST(UiFormLayout, ZeroSizeStoresTheSizeAndWaits)
{
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* p = Add(form, {10, 10});
    // With one side at zero there is nothing sensible to lay out. The size is stored and the
    // request kept pending, so the next usable size does the layout without being asked again.
    form.UpdateDim(0, 100);
    EXPECT_EQ(form.dim, glm::vec2(0, 100));
    EXPECT_TRUE(form.updateRequested);
    EXPECT_EQ(p->dim, glm::vec2(0, 0));
    form.UpdateDim(50, 100);
    EXPECT_FALSE(form.updateRequested);
    EXPECT_EQ(p->dim, glm::vec2(50, 10));
}

TEST(UiFormLayout, AnUnreadableLengthRefusesTheLayoutWithAClearResult)
{
    UIForm form("settings", UIFormTopToBottom, 0);
    ProbeItem* good = Add(form, {10, 10});
    ProbeItem* bad = Add(form, {10, 10});
    form.UpdateDim(100, 100);
    // A good layout comes first, so that there are sizes for the refused one to leave alone.
    ASSERT_EQ(good->dim, glm::vec2(100, 10));

    bad->heightText = "tall";
    // A valid change made together with the bad one. It must not be applied yet: a refused layout
    // touches no item, not even those before the unreadable one.
    good->heightText = "40";
    form.RequestUpdate();
    std::string printed;
    {
        StdoutCapture out;
        form.UpdateDim(100, 100);
        // The request is still pending, so this call tries again and fails in the same way; the
        // captured text shows a single line for both attempts.
        form.UpdateDim(100, 100); // retried, but reported once
        printed = out.Text();
    }
    EXPECT_EQ(printed, "    Form \"settings\" cannot read the length \"tall\" of item 1\n");
    EXPECT_EQ(form.badLengthText, "tall");
    EXPECT_EQ(form.badLengthItem, 1);
    EXPECT_TRUE(form.updateRequested);
    EXPECT_EQ(good->dim, glm::vec2(100, 10)) << "no item is laid out by a refused layout";

    bad->heightText = "20";
    // No new request is needed after correcting the text, because the refused layout left its own
    // pending. The height of 40 set earlier takes effect here as well.
    form.UpdateDim(100, 100);
    EXPECT_TRUE(form.badLengthText.empty());
    EXPECT_EQ(form.badLengthItem, -1);
    EXPECT_EQ(good->dim, glm::vec2(100, 40));
    EXPECT_EQ(bad->dim, glm::vec2(100, 20));

    // The form's own paddings count too; their item number is -1.
    form.paddingTopText = "%";
    form.RequestUpdate();
    // Captures the report that this refused layout prints.
    StdoutCapture quiet;
    form.UpdateDim(100, 100);
    EXPECT_EQ(form.badLengthText, "%");
    // The number -1 also stands for no error at all, so it is badLengthText that tells the two
    // apart.
    EXPECT_EQ(form.badLengthItem, -1);
}

// The scroll is a fraction of the overflow, while the view must keep its offset in pixels. With a
// view of 100, half of (200 - 100) is 50 pixels; after growing to 300 the same 50 out of 200 is
// 0.25. At the end, 1.0 was 100 pixels, which becomes 0.5 once rows are added.
TEST(UiFormLayout, TheViewStaysWhereItWasWhenTheContentChanges)
{
    struct Case {
        const char* name;
        float scroll;
        const char* before;
        const char* after;
        float expectedScroll;
        float expectedContent;
    };
    // A form 100 high; the content height is the item's height text.
    const Case cases[] = {
        {"half way, overflow doubles", 0.5f, "200", "300", 0.25f, 300},
        {"at the end, rows lost: the length is kept", 1.0f, "300", "200", 1.0f, 300},
        {"at the end, rows added: same rows in view", 1.0f, "200", "300", 0.5f, 300},
        {"at the start nothing moves", 0.0f, "200", "300", 0.0f, 300},
        {"shrinking to fit the view keeps the length", 0.5f, "200", "50", 0.5f, 200},
        {"half way, overflow halves", 0.25f, "300", "200", 0.5f, 200},
    };
    for (const Case& c : cases) {
        UIForm form("", UIFormTopToBottom, 0);
        ProbeItem* p = Add(form, {10, 10});
        p->heightText = c.before;
        form.UpdateDim(100, 100);
        // Set between the two layouts, as a user's scrolling would be, so the second one has an
        // offset to preserve.
        form.scroll = c.scroll;
        p->heightText = c.after;
        form.RequestUpdate();
        form.UpdateDim(100, 100);
        EXPECT_FLOAT_EQ(form.scroll, c.expectedScroll) << c.name;
        // The old length is kept when the view would otherwise reach past the new end. Scrolled to
        // the end of 300 the view covers 200 to 300, so shrinking to 200 still reports 300 and
        // leaves the scroll at 1.0. Scrolled half way through 200 it covers 50 to 150, and
        // shrinking to 50 keeps the 200.
        EXPECT_FLOAT_EQ(form.contentDim.y, c.expectedContent) << c.name;
    }
}

TEST(UiFormLayout, ScrollKeepingOnlyLooksAtTheFlowAxis)
{
    UIForm form("", UIFormLeftToRight, 0);
    ProbeItem* p = Add(form, {10, 10});
    p->widthText = "200";
    form.UpdateDim(100, 50);
    form.scroll = 0.5f;
    p->widthText = "300";
    form.RequestUpdate();
    form.UpdateDim(100, 50);
    // The flow is horizontal, so the widths count: an offset of 50 pixels out of 300 - 100 is
    // 0.25.
    EXPECT_FLOAT_EQ(form.scroll, 0.25f);
    // Only the cross size changed: the offset stays.
    p->heightText = "80";
    form.RequestUpdate();
    form.UpdateDim(100, 50);
    EXPECT_FLOAT_EQ(form.scroll, 0.25f);
}

TEST(UiFormLayout, AnEmptySubsetUsesItsSpan)
{
    UIForm form("", UIFormTopToBottom, 0);
    form.UpdateDim(100, 100);
    // The range 0 to 0 holds no items, so the result is the span along the flow and nothing
    // across. A negative span becomes 0, and the left-to-right form returns it as width instead.
    EXPECT_EQ(form.UpdateSubsetDim(0, 0, 40), glm::vec2(0, 40));
    EXPECT_EQ(form.UpdateSubsetDim(0, 0, -5), glm::vec2(0, 0));
    UIForm across("", UIFormLeftToRight, 0);
    EXPECT_EQ(across.UpdateSubsetDim(0, 0, 40), glm::vec2(40, 0));
}

TEST(UiFormLayout, RemovingOneItemRenumbersTheRest)
{
    // Outlives the form, whose destructor deletes the items left in it.
    bool deleted[4] = {};
    UIForm form("", UIFormTopToBottom, 0);
    for (bool& d : deleted)
        Add(form)->deleted = &d;
    form.focusIndex = 3;
    form.prevFocusIndex = 1;
    // Clears the request flag set by adding the items. The checks below need that, both to show
    // that a refused removal asks for no layout and that a real one does.
    form.UpdateDim(50, 50);

    // One past the last index and one before the first: both are ignored and change nothing.
    for (int outside : {4, -1}) {
        form.RemoveItem(outside);
        EXPECT_EQ(form.items.size(), 4u);
        EXPECT_FALSE(form.updateRequested);
    }
    // Indices above the removed one move down by one everywhere they are stored: in the items, the
    // wheel list and the focus. Focus goes from 3 to 2, while the previous focus pointed at the
    // removed item and is reset to -1.
    form.RemoveItem(1);
    EXPECT_TRUE(deleted[1]);
    EXPECT_FALSE(deleted[0] || deleted[2] || deleted[3]);
    ASSERT_EQ(form.items.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form.items[i]->index, i);
    EXPECT_EQ(form.wheelItems, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(form.focusIndex, 2) << "focus stays on the same item";
    EXPECT_EQ(form.prevFocusIndex, -1) << "the removed item holds no focus";
    EXPECT_TRUE(form.updateRequested);
}

TEST(UiFormLayout, RemovingARangeLogsAndKeepsCreatorOwnedItems)
{
    // Outlives the form, whose destructor deletes the items left in it.
    bool deleted[6] = {};
    UIForm form("", UIFormTopToBottom, 0);
    ProbeItem* kept = nullptr;
    for (int i = 0; i < 6; ++i) {
        // Item 3 falls inside the removed range but belongs to the test, so it must leave the form
        // without being deleted.
        ProbeItem* p = Add(form, {0, 0}, i == 3 ? UIFormKindCreatorOwned : UIFormKindProgramItem);
        p->deleted = &deleted[i];
        if (i == 3)
            kept = p;
    }
    // The lists are set by hand and out of order, so the test does not depend on their being
    // sorted.
    form.wheelItems = {1, 4, 2, 5};
    form.focusIndex = 5;
    form.overlayItems = {2, 4};
    form.overlayRects = {ImRect(0, 0, 1, 1), ImRect(2, 2, 3, 3)};

    std::string printed;
    {
        tarvo::test::DebugTraceCapture out;
        // The end is exclusive, so this removes items 2 and 3. The three calls after it have a bad
        // range and are refused as a whole rather than trimmed to fit; the captured text would
        // show any further removal.
        form.RemoveItems(2, 4);
        form.RemoveItems(3, 2);  // first after end
        form.RemoveItems(0, 99); // past the end
        form.RemoveItems(-1, 1);
        printed = out.Text();
    }
    // The line for item 3 is printed too, although that item is merely taken out of the form.
    EXPECT_EQ(printed, "    Form deleting item: 2\n    Form deleting item: 3\n");
    EXPECT_TRUE(deleted[2]);
    EXPECT_FALSE(deleted[3]) << "kind 48 stays with its creator";
    EXPECT_FALSE(deleted[0] || deleted[1] || deleted[4] || deleted[5]);
    ASSERT_EQ(form.items.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.items[i]->index, i);
    // From 1, 4, 2, 5 the entry 2 disappears, and 4 and 5 move down by two, keeping their order.
    EXPECT_EQ(form.wheelItems, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(form.focusIndex, 3);
    ASSERT_EQ(form.overlayItems, (std::vector<int32_t>{2}));
    // The overlay rectangles run parallel to the overlay items, so the entry of item 2 has to go
    // from both lists. What is left is old item 4, now 2, with its own rectangle.
    EXPECT_EQ(tarvo::test::V(form.overlayRects[0].Min), glm::vec2(2, 2));

    kept->index = 99; // still alive and usable by its owner
    EXPECT_EQ(kept->index, 99);
    delete kept;
}

TEST(UiFormLayout, DestroyingAndResettingDeleteOnlyOwnedItems)
{
    bool owned = false, creators = false, afterReset = false;
    ProbeItem* creatorItem = new ProbeItem({0, 0}, UIFormKindCreatorOwned);
    creatorItem->deleted = &creators;
    {
        UIForm form("a", UIFormTopToBottom, 3);
        Add(form)->deleted = &owned;
        form.AddCustomItem(creatorItem);
        form.scroll = 0.7f;
        form.scrollable = false;
        form.bgColour = 0x123456;
        // Empties the form as its destructor would and gives it the new name, direction and index.
        // Scroll and background colour return to their defaults, but scrollable is left as the
        // caller set it.
        form.ResetForm("b", UIFormLeftToRight, 5);
        EXPECT_TRUE(owned);
        EXPECT_FALSE(creators);
        EXPECT_TRUE(form.items.empty());
        EXPECT_TRUE(form.wheelItems.empty());
        EXPECT_EQ(form.name, "b");
        EXPECT_EQ(form.direction, UIFormLeftToRight);
        EXPECT_EQ(form.index, 5);
        EXPECT_EQ(form.scroll, 0.0f);
        EXPECT_EQ(form.bgColour, -1);
        EXPECT_FALSE(form.scrollable) << "kept by a reset";
        EXPECT_TRUE(form.updateRequested);
        Add(form)->deleted = &afterReset;
        // The same object can be added again because the reset let go of it without deleting it.
        form.AddCustomItem(creatorItem);
    }
    EXPECT_TRUE(afterReset);
    EXPECT_FALSE(creators);
    delete creatorItem;
    // Shows that the flag does work, so its staying false above means the form really left the
    // item alone.
    EXPECT_TRUE(creators);
}

TEST(UiFormLayout, ConstructionDefaults)
{
    // Built before the harness exists, which is what makes this the case without a context.
    UIForm plain("page", UIFormBottomToTop, 7);
    EXPECT_EQ(plain.kind, UIFormKindForm);
    EXPECT_EQ(plain.index, 7);
    EXPECT_EQ(plain.direction, UIFormBottomToTop);
    EXPECT_TRUE(plain.isRoot);
    EXPECT_TRUE(plain.scrollable);
    EXPECT_TRUE(plain.updateRequested);
    EXPECT_EQ(plain.scroller.thumbColor, 0xBAB7B8) << "no context: the plain scroll-bar look";
    EXPECT_EQ(plain.scroller.hoverColor, -1);

    tarvo::test::UiHarness ui;
    // The defaults are read when a form is built, so they are changed first. The track colour
    // comes through from the context, whereas the thumb, hover and active colours checked below
    // are the form's own.
    ui.Context()->defaultScroller.trackColor = 0x010203;
    UIForm themed("page", UIFormTopToBottom, 0);
    EXPECT_EQ(themed.scroller.trackColor, 0x010203);
    EXPECT_EQ(themed.scroller.thumbColor, 0xAAC1CE);
    EXPECT_EQ(themed.scroller.hoverColor, 0x9CB4C3);
    EXPECT_EQ(themed.scroller.activeColor, 0x7C9AAD);

    // A nested form is numbered as an item of its parent and starts out not scrollable, but it
    // still goes on the parent's wheel list.
    UIForm* nested = themed.AddForm(UIFormLeftToRight);
    EXPECT_FALSE(nested->isRoot);
    EXPECT_FALSE(nested->scrollable);
    EXPECT_EQ(nested->index, 0);
    EXPECT_EQ(themed.wheelItems, (std::vector<int32_t>{0}));
    UIFormGrid* grid = themed.AddGrid(2, 3);
    EXPECT_EQ(grid->index, 1);
    EXPECT_EQ(grid->kind, UIFormKindGrid);
    EXPECT_EQ(themed.wheelItems.size(), 1u) << "grids are not on the wheel list";
}

TEST(UiFormLayout, CollapseAllReachesCollapserButtonsAtAnyDepth)
{
    std::vector<std::pair<int, bool>> calls; // (item name as number, open)
    // The hook is shared by all forms and the lambda refers to a local vector. It is put back at
    // the end, or a later test could call it after the vector is gone.
    auto saved = UIForm::collapserStateHook;
    UIForm::collapserStateHook = [&](UIFormItem& item, bool open) { calls.emplace_back(std::stoi(item.itemName), open); };
    {
        UIForm form("", UIFormTopToBottom, 0);
        Add(form, {0, 0}, UIFormKindCollapserButton)->itemName = "1";
        // A collapser check box is left out: its number 2 appears in neither list of calls. The
        // choice goes by the item's kind, which is why plain probes can stand in for real buttons.
        Add(form, {0, 0}, UIFormKindCollapserCheckBox)->itemName = "2";
        UIForm* nested = form.AddForm(UIFormTopToBottom);
        UIForm* deeper = nested->AddForm(UIFormTopToBottom);
        auto* labeled = new ProbeItem({0, 0}, UIFormKindLabeledCollapserButton);
        labeled->itemName = "3";
        labeled->collapse = true; // collapsed items are visited too
        deeper->AddCustomItem(labeled);
        // The argument means collapse and the hook receives open, so true arrives as false. Both
        // buttons are reached, one directly in the form and one two forms further down.
        form.CollapseAll(true);
        EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}, {3, false}}));
        calls.clear();
        form.CollapseAll(false);
        EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {3, true}}));
    }
    UIForm::collapserStateHook = saved;
}

} // namespace
