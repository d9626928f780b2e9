// Combo boxes: the registry, opening, picking, closing and check lists.
#include <gtest/gtest.h>

#include <functional>

#include "support/TestEnv.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UILib.h"
#include "ui/support/DrawCapture.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

std::vector<std::string> Items(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("item " + std::to_string(i));
    return v;
}

TEST(UiCombo, Registry)
{
    UiHarness ui;
    UIComboBox* a = UIAddComboBox("a", 2, 0);
    EXPECT_EQ(UIAddComboBox("a", 5, 3), a); // existing box returned untouched
    EXPECT_EQ(a->selected, 2);
    EXPECT_EQ(a->ppgIndex, 0);
    EXPECT_EQ(UIGetComboBox("A"), nullptr); // names are case-sensitive
    for (const char* name : {"p1", "p2", "p3", "free"})
        UIAddComboBox(name, 0, name[0] == 'p' ? name[1] - '0' : -1);
    UIRemovePPGComboBoxes(1);
    EXPECT_EQ(UIGetComboBox("p1"), nullptr);
    EXPECT_EQ(UIGetComboBox("p2")->ppgIndex, 1);
    EXPECT_EQ(UIGetComboBox("p3")->ppgIndex, 2);
    EXPECT_EQ(UIGetComboBox("free")->ppgIndex, -1);
    EXPECT_EQ(UIGetComboBox("a")->ppgIndex, 0);
    UIUpdateComboBoxPPGIndex({2, 0, 1});
    EXPECT_EQ(UIGetComboBox("a")->ppgIndex, 2);
    EXPECT_EQ(UIGetComboBox("p2")->ppgIndex, 0);
    EXPECT_EQ(UIGetComboBox("p3")->ppgIndex, 1);
    EXPECT_EQ(UIGetComboBox("free")->ppgIndex, -1);
    UIRemoveComboBox("p2");
    UIRemoveComboBox("nothing");
    EXPECT_EQ(UIGetComboBox("p2"), nullptr);
    EXPECT_EQ(ui.Context()->comboBoxes.size(), 3u);
    const ImRect closed = UIGetComboRect();
    EXPECT_FALSE(closed.Contains(ImVec2(0, 0)));
    EXPECT_EQ(closed.Min.x, FLT_MAX);
}

// The registry finds each box by its name whatever was added and removed
// before it (a removal moves another box into the freed place), in the
// context that is current, and also a box put in the registry directly.
TEST(UiCombo, TheRegistryFindsEveryBoxAfterRemovalsAndAcrossContexts)
{
    UiHarness ui;
    const int n = 200;
    std::vector<UIComboBox*> made;
    for (int i = 0; i < n; ++i)
        made.push_back(UIAddComboBox("col" + std::to_string(i), i % 11, i % 3 == 0 ? 1 : -1));
    struct Case {
        const char* what;
        std::function<bool(int)> removed;
    } cases[] = {
        {"the last ones", [](int i) { return i >= 190; }},
        {"the first one", [](int i) { return i == 0 || i >= 190; }},
        {"every seventh", [](int i) { return i == 0 || i >= 190 || i % 7 == 3; }},
    };
    for (const Case& c : cases) {
        for (int i = n; i-- > 0;)
            if (c.removed(i))
                UIRemoveComboBox("col" + std::to_string(i));
        int left = 0;
        for (int i = 0; i < n; ++i) {
            UIComboBox* box = UIGetComboBox("col" + std::to_string(i));
            if (c.removed(i)) {
                EXPECT_EQ(box, nullptr) << c.what << ": col" << i;
                continue;
            }
            ++left;
            EXPECT_EQ(box, made[size_t(i)]) << c.what << ": col" << i;
            EXPECT_EQ(UIAddComboBox("col" + std::to_string(i), 0, 0), made[size_t(i)]) << c.what;
        }
        EXPECT_EQ(ui.Context()->comboBoxes.size(), size_t(left)) << c.what;
    }
    // The page's boxes go and the later ones keep their names' boxes.
    UIRemovePPGComboBoxes(1);
    for (int i = 1; i < 190; ++i) {
        UIComboBox* box = UIGetComboBox("col" + std::to_string(i));
        if (i % 7 == 3 || i % 3 == 0)
            EXPECT_EQ(box, nullptr) << "col" << i;
        else
            EXPECT_EQ(box, made[size_t(i)]) << "col" << i;
    }
    // A name given again after its removal gets a new box with the new values.
    UIComboBox* again = UIAddComboBox("col3", 7, -1);
    EXPECT_EQ(again->selected, 7);
    EXPECT_EQ(UIGetComboBox("col3"), again);

    // Another context has boxes of its own under the same names.
    UILibContext* first = ui.Context();
    UILibContext* second = UICreateContext();
    UISetCurrentContext(second);
    EXPECT_EQ(UIGetComboBox("col1"), nullptr);
    UIComboBox* other = UIAddComboBox("col1", 4, -1);
    auto* restored = new UIComboBox;
    restored->name = "restored";
    second->comboBoxes.push_back(restored);
    EXPECT_EQ(UIGetComboBox("restored"), restored) << "a box the registry was given directly";
    UISetCurrentContext(first);
    EXPECT_EQ(UIGetComboBox("col1"), made[1]);
    EXPECT_EQ(UIGetComboBox("restored"), nullptr);
    UISetCurrentContext(second);
    EXPECT_EQ(UIGetComboBox("col1"), other);
    UIDestroyContext(second);
    UISetCurrentContext(first);
    EXPECT_EQ(UIGetComboBox("col1"), made[1]);
}

class ComboFrames : public ::testing::Test {
protected:
    UiHarness ui;
    UILibContext* ctx = ui.Context();
    const ImRect boxA{10, 10, 310, 30};
    const ImRect boxB{10, 300, 310, 320};
    std::vector<std::string> items = Items(12);
    std::vector<int32_t> checks{1, 1, 1};

    // One frame: the pane draws both boxes, then the overlay draws the open list.
    void Step(std::vector<UiEvent> events, bool checkList = false)
    {
        ui.Frame(events, [&] {
            if (checkList)
                UIAddComboChecks("checks", boxA, Items(3), 0, 1.0f, &checks);
            else
                UIAddComboBox("a", boxA, items, 0, -1);
            UIAddComboBox("b", boxB, items, 0, -1);
            if (ctx->comboMode == UIComboOverlay)
                UIDrawComboItems(ctx->focusedCombo, ctx->listRect, ctx->listItems, ctx->listScroll,
                                 ctx->listDragging);
        });
    }
    void Press(float x, float y) { Step({UiEvent::Move(x, y), UiEvent::ButtonDown()}); }
    void Release() { Step({UiEvent::ButtonUp()}); }
};

TEST_F(ComboFrames, OpenPickAndClose)
{
    Press(100, 20);
    Release();
    UIComboBox* a = UIGetComboBox("a");
    ASSERT_EQ(ctx->focusedCombo, a);
    EXPECT_EQ(ctx->comboMode, UIComboOverlay);
    EXPECT_TRUE(a->open);
    // 12 rows of 20: the list is min(150, 240) high, starting one pixel above the box's bottom.
    EXPECT_FLOAT_EQ(ctx->listRect.Min.y, 29);
    EXPECT_FLOAT_EQ(ctx->listRect.Max.y, 179);
    EXPECT_EQ(ctx->listItems, items);
    EXPECT_EQ(UIComboGetFocusedName(), "a");

    Press(100, 29 + 3 * 20 + 5);
    EXPECT_EQ(a->selected, 3);
    EXPECT_TRUE(a->changed);
    EXPECT_FALSE(a->open);
    EXPECT_EQ(ctx->comboMode, UIComboClosed);
    EXPECT_EQ(UIComboGetFocusHandle(), nullptr);
    Release();
    EXPECT_TRUE(a->changed); // stays set until the list opens again
    EXPECT_EQ(UIComboFaceText(*a, items), "item 3");

    // Opening again clears changed; a press outside box and list closes.
    Press(100, 20);
    EXPECT_FALSE(a->changed);
    Release();
    Press(600, 500);
    EXPECT_EQ(ctx->comboMode, UIComboClosed);
    EXPECT_FALSE(a->open);
}

TEST_F(ComboFrames, ReopenMoveAndBlock)
{
    Press(100, 20);
    Release();
    ctx->listScroll = 0.5f;
    Press(100, 20); // the open box again: reopened from the top
    EXPECT_EQ(ctx->comboMode, UIComboOverlay);
    EXPECT_EQ(ctx->listScroll, 0.0f);
    Release();
    Press(100, 310); // another box takes the list
    EXPECT_EQ(UIComboGetFocusedName(), "b");
    EXPECT_FALSE(UIGetComboBox("a")->open);
    EXPECT_TRUE(UIGetComboBox("b")->open);
    Release();

    UIGetComboBox("b")->clickBlocked = true;
    Press(600, 500); // blocked: a press outside keeps the list
    EXPECT_EQ(UIComboGetFocusedName(), "b");
    Release();
    UIComboExitFocus();
    Press(100, 310); // blocked: a press on the box does not open
    EXPECT_EQ(ctx->comboMode, UIComboClosed);
    Release();
    UIGetComboBox("b")->clickBlocked = false;

    // A box named like the open one but not open (re-created) closes the list.
    Press(100, 20);
    Release();
    UIGetComboBox("a")->open = false;
    Step({});
    EXPECT_EQ(ctx->comboMode, UIComboClosed);
    EXPECT_EQ(ctx->focusedCombo, nullptr);

    // Removing the open box closes its list.
    Press(100, 20);
    Release();
    UIRemoveComboBox("a");
    EXPECT_EQ(ctx->comboMode, UIComboClosed);
}

TEST_F(ComboFrames, ScaledListAndWheel)
{
    ui.Frame({}, [&] { UIAddComboBoxScaled("s", boxA, items, 0, 2.0f); });
    UIComboBox* s = UIGetComboBox("s");
    ui.Frame({UiEvent::Move(100, 20), UiEvent::ButtonDown()}, [&] { UIAddComboBoxScaled("s", boxA, items, 0, 2.0f); });
    const ImRect r = UIGetComboRect();
    EXPECT_FLOAT_EQ(r.GetHeight(), 300);
    EXPECT_EQ(UIComboGetFocusHandle(), s);
    // Rows of 40: row 2 lies at 29 + 80 .. 29 + 120.
    ui.Frame({UiEvent::ButtonUp(), UiEvent::Move(100, 29 + 100)}, [] {});
    ui.Frame({UiEvent::ButtonDown()}, [&] {
        UIDrawComboItems(ctx->focusedCombo, ctx->listRect, ctx->listItems, ctx->listScroll, ctx->listDragging);
    });
    EXPECT_EQ(s->selected, 2);

    // The wheel over an overflowing list scrolls it by one row per notch.
    Release();
    Press(100, 20);
    // The release waits for the frame after the move it follows.
    Step({UiEvent::Move(100, 100), UiEvent::ButtonUp()});
    Step({UiEvent::Scroll(-1)});
    EXPECT_NEAR(ctx->listScroll, 20.0f / 90.0f, 1e-5); // overflow 240 - 150
    EXPECT_EQ(ui.Context()->input.wheel, 0.0f);        // taken by the list
}

TEST_F(ComboFrames, CheckListSelectCancelAndOk)
{
    const std::vector<std::string> three = Items(3);
    UIComboBox* c = UIAddComboBox("checks", 0, -1);
    c->checks = &checks;
    c->checkMode = 1;
    EXPECT_EQ(UIComboFaceText(*c, three), "None Selected"); // before any opening
    auto press = [&](float x, float y) {
        Step({UiEvent::Move(x, y), UiEvent::ButtonDown()}, true);
        Step({UiEvent::ButtonUp()}, true);
    };
    press(100, 20);
    EXPECT_EQ(c->checkSummary, 1);
    EXPECT_EQ(UIComboFaceText(*c, three), "All Selected");
    // List (10, 29)-(310, 150); rows of 20 from y 58.
    press(100, 78 + 10); // toggles item 1 off
    EXPECT_EQ(checks, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_TRUE(c->changed);
    EXPECT_EQ(UIComboFaceText(*c, three), "item 0, item 2");
    press(40, 134); // Cancel
    EXPECT_EQ(checks, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_FALSE(c->changed);
    EXPECT_EQ(ctx->comboMode, UIComboClosed);

    press(100, 20);
    press(250, 45); // Select None
    EXPECT_EQ(checks, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(c->checkSummary, 0);
    press(30, 45); // Select All
    EXPECT_EQ(checks, (std::vector<int32_t>{1, 1, 1}));
    press(100, 58 + 5);
    press(270, 134); // OK keeps the toggle
    EXPECT_EQ(checks, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_TRUE(c->changed);
    EXPECT_EQ(ctx->comboMode, UIComboClosed);
}

} // namespace

// The overlay draws the open list after the panes, as long as the pane that
// owns the box still draws it. When the box's sheet leaves the screen (another
// tab, split screen off) its list closes: left open, it lay over what took the
// sheet's place and its rows still took presses there.
TEST(UiCombo, TheOverlayClosesAListWhoseBoxIsNoLongerDrawn)
{
    UiHarness ui;
    UILibContext* ctx = ui.Context();
    const ImRect box{10, 10, 310, 30};
    const std::vector<std::string> items = Items(6);
    size_t listVertices = 0;
    const auto frame = [&](std::vector<UiEvent> events, bool boxShown) {
        ui.Frame(events, [&] {
            if (boxShown)
                UIAddComboBox("a", box, items, 0, -1);
            listVertices = tarvo::test::Capture([] { UIDrawOverlayComboList(); }).v.size();
        });
    };
    frame({UiEvent::Move(100, 20), UiEvent::ButtonDown()}, true);
    frame({UiEvent::ButtonUp()}, true);
    UIComboBox* a = UIGetComboBox("a");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->open);
    EXPECT_GT(listVertices, 0u) << "the list of a box drawn this frame";
    frame({}, true);
    EXPECT_TRUE(a->open);
    EXPECT_GT(listVertices, 0u);

    // The box's pane is not drawn: the list is neither drawn nor left open.
    frame({}, false);
    EXPECT_EQ(listVertices, 0u);
    EXPECT_FALSE(a->open);
    EXPECT_EQ(ctx->comboMode, UIComboClosed);
    EXPECT_EQ(UIComboGetFocusHandle(), nullptr);
    // A press where its third row was picks nothing.
    frame({UiEvent::Move(100, 29 + 2 * 20 + 5), UiEvent::ButtonDown()}, false);
    frame({UiEvent::ButtonUp()}, false);
    EXPECT_EQ(a->selected, 0);
    EXPECT_FALSE(a->changed);
    // Back on screen, the box is closed until it is pressed again.
    frame({}, true);
    EXPECT_FALSE(a->open);
    EXPECT_EQ(listVertices, 0u);
}

// A check-list box made for states it did not edit (a dashboard read from its
// file) says what they are on its face from its first draw.
TEST(UiCombo, ANewCheckListBoxSummarisesTheStatesItIsGiven)
{
    const struct {
        const char* name;
        std::vector<int32_t> checks;
        std::string face;
    } cases[] = {
        {"all checked", {1, 1, 1}, "All Selected"},
        {"none checked", {0, 0, 0}, "None Selected"},
        {"mixed", {1, 0, 1}, "item 0, item 2"},
    };
    for (const auto& c : cases) {
        UiHarness ui;
        std::vector<int32_t> checks = c.checks;
        UIComboBox* box = nullptr;
        ui.Frame({}, [&] { box = UIAddComboChecks("checks", ImRect(10, 10, 310, 30), Items(3), 0, 1.0f, &checks); });
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(UIComboFaceText(*box, Items(3)), c.face) << c.name;
    }
}
