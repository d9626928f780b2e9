// The form text field: typing then committing or cancelling, a caller's
// change shown while unfocused, the password mask and the hand-over of
// external editing to the single-line input.
#include <gtest/gtest.h>

#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItemsSupport.h"
#include "ui/draw/UILibText.h"
#include "ui/text/UITextInput.h"

namespace {

using namespace UILib;
using namespace tarvo::test;

// Sends one Char event for each byte of s, so the text has to be ASCII: a multi-byte character
// would arrive as several events. The cast keeps a byte above 127 from turning negative where char
// is signed.
std::vector<UiEvent> Typed(const std::string& s)
{
    std::vector<UiEvent> events;
    for (char c : s)
        events.push_back(UiEvent::Char(static_cast<unsigned char>(c)));
    return events;
}

// Both cases type the same letters and differ in the key that ends the edit. The bound string and
// the field's own map are checked apart, because Escape has to restore the map as well as leave
// the string alone.
TEST(UiFormInputs, TypingCommitsWithEnterAndIsDroppedByEscape)
{
    struct Case {
        const char* name;
        bool commit;
        const char* expected;
    } cases[] = {{"enter", true, "abcxy"}, {"escape", false, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        // Declared before the form so that it is destroyed after it: the input stays bound to this
        // string rather than to a copy.
        std::string text = "abc";
        UIForm form("f", UIFormTopToBottom, 0);
        UIFormTextInput* input = AddTextInput(form, text);
        DrawItem(ui, *input, {200, 20}, PressAt({195, 10})); // caret at the end
        ASSERT_TRUE(input->focus);
        DrawItem(ui, *input, {200, 20}, Release());
        // The letters come in separate frames, so the second one has to extend the edit left by
        // the first: abc, then abcx, then abcxy.
        DrawItem(ui, *input, {200, 20}, Typed("x"));
        DrawItem(ui, *input, {200, 20}, Typed("y"));
        EXPECT_EQ(input->map.GetText(), "abcxy");
        EXPECT_EQ(text, "abc"); // nothing written while editing
        // Both key calls return whether the field still has focus afterwards, so false means it
        // was left, by either key.
        EXPECT_FALSE(c.commit ? input->EnterKeyFocus() : input->EscKeyFocus());
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(input->map.GetText(), c.expected);
    }
}

TEST(UiFormInputs, ACallersChangeShowsWhileNotFocused)
{
    UiHarness ui;
    std::string text = "old";
    UIFormTextInput input(text);
    DrawItem(ui, input, {200, 20});
    text = "new";
    // A plain string cannot announce a change. The field finds the new value when it is laid out
    // and drawn again, hence the second frame before the checks.
    DrawItem(ui, input, {200, 20});
    EXPECT_EQ(input.map.GetText(), "new");
    EXPECT_EQ(input.lastText, "new");
    EXPECT_TRUE(input.ProcessKeyDown(UIFormKeyLeft) == false); // not focused: keys are the form's
    input.SetFocus(true, 1, false);
    EXPECT_TRUE(input.ProcessKeyDown(UIFormKeyLeft));
    // Tab is refused even with focus, unlike the Left arrow above, so it stays free for moving
    // between fields.
    EXPECT_FALSE(input.ProcessKeyDown(UIFormKeyTab));
}

TEST(UiFormInputs, PasswordModeMasksWhatItShows)
{
    UiHarness ui;
    std::string secret = "hunter2";
    UIFormTextInput input(secret);
    input.inputMode = UIFormTextInput::InputPassword;
    float masked = 0.0f, stars = 0.0f;
    // Both widths are measured inside one frame, with the same font. The seven stars match the
    // seven characters of the value.
    ui.Frame({}, [&] {
        input.UpdateDim(200, 20);
        input.Draw(0, 0, false);
        masked = input.map.GetTextBoundingBox().GetWidth();
        stars = UIGetTextWidth("*******", 0);
    });
    EXPECT_NEAR(masked, stars, 0.5f); // measured as stars
    for (unsigned char c : std::string("hunter2"))
        EXPECT_EQ(input.map.DispChar(c), '*');
    EXPECT_EQ(input.map.GetText(), "hunter2"); // the value itself is kept
    // The mode is a plain field, so the input is drawn once more before the map is asked again for
    // the character it displays.
    input.inputMode = UIFormTextInput::InputPlain;
    ui.Frame({}, [&] { input.Draw(0, 0, false); });
    EXPECT_EQ(input.map.DispChar('h'), 'h');
}

TEST(UiFormInputs, ExternalEditingGoesThroughTheSingleLineInput)
{
    UiHarness ui;
    std::string text = "value";
    UIFormTextInput input(text);
    input.inputMode = UIFormTextInput::InputExternal;
    DrawItem(ui, input, {200, 20}, PressAt({10, 10}));
    ASSERT_TRUE(input.focus);
    // The handle of the external edit is the address of the bound string, which is how the
    // single-line input and this field can tell that they mean the same text.
    EXPECT_EQ(UIInputTextGetFocusHandle(), &text);
    EXPECT_EQ(UILibCTX->textInput.inputKind, int(UIInputTypedField));
    EXPECT_TRUE(input.GetOverlayState());
    ASSERT_EQ(input.GetOverlayRects().size(), 1u);
    EXPECT_EQ(input.GetOverlayRects()[0].Min.x, 5.0f); // the text rectangle of the field

    UILibCTX->textInput.inputText = "edited"; // as the typed-field editor would leave it
    // Enter takes the text from the shared input, writes it to the bound string and the map, and
    // gives up the handle. The null handle below shows that no edit is left pointing at this
    // string.
    EXPECT_FALSE(input.EnterKeyFocus());
    EXPECT_EQ(text, "edited");
    EXPECT_EQ(input.map.GetText(), "edited");
    EXPECT_EQ(UIInputTextGetFocusHandle(), nullptr);

    // A refusing exit hook keeps the field focused.
    DrawItem(ui, input, {200, 20}, Release());
    DrawItem(ui, input, {200, 20}, PressAt({10, 10}));
    ASSERT_TRUE(input.focus);
    // The hook's answer decides whether focus may go. SetFocus returns the focus held afterwards,
    // so a refusal gives true although false was asked for, and a permission gives false.
    input.ExitFocus = [](bool) { return false; };
    EXPECT_TRUE(input.SetFocus(false, 1, false));
    input.ExitFocus = [](bool) { return true; };
    EXPECT_FALSE(input.SetFocus(false, 1, false));
}

TEST(UiFormInputs, ARefusedFocusLeavesTheFieldAlone)
{
    UiHarness ui;
    std::string text = "x";
    UIFormTextInput input(text);
    input.inputMode = UIFormTextInput::InputExternal;
    // The hook is asked when the press tries to take focus. Its false leaves the field unfocused,
    // although the press landed inside it.
    input.EnterFocus = [] { return false; };
    DrawItem(ui, input, {200, 20}, PressAt({10, 10}));
    EXPECT_FALSE(input.focus);
    input.locked = true;
    EXPECT_FALSE(input.SetFocus(true, 1, false));
}

} // namespace

namespace {

using namespace UILib;
using namespace tarvo::test;

// The one-line mode commits on Enter and drops the edit on Escape. The two multi-line modes turn
// this round: Enter belongs to the text and Escape is what writes it back.
TEST(UiFormMapInputs, TextMapInputsCommitOrKeepByMode)
{
    struct Case {
        UITextMap::ModeType mode;
        bool enterLeaves;     // Enter commits and leaves (one-line modes)
        const char* afterEsc; // the bound text after typing and Escape
        bool keepsEnter;      // ProcessKeyDown keeps Enter while focused
    } cases[] = {
        {UITextMap::ModeSingleLine, true, "abc", false},
        {UITextMap::ModeEdit, false, "abcz", true},
        {UITextMap::ModeCode, false, "abcz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        UiHarness ui;
        std::string text = "abc";
        UIForm form("f", UIFormTopToBottom, 0);
        UIFormTextMapInput* input = AddTextMapInput(form, text, c.mode);
        EXPECT_EQ(form.wheelItems, (std::vector<int32_t>{0}));
        DrawItem(ui, *input, {200, 60}, PressAt({10, 10}));
        ASSERT_TRUE(input->focus);
        EXPECT_EQ(input->ProcessKeyDown(UIFormKeyEnter), c.keepsEnter);
        EXPECT_FALSE(input->ProcessKeyDown(UIFormKeyEscape));
        // Setting the map directly stands for typing, so the bound string still holds abc at this
        // point.
        input->map.Set("abcz");
        EXPECT_EQ(input->EnterKeyFocus(), !c.enterLeaves);
        EXPECT_EQ(text, c.enterLeaves ? "abcz" : "abc");
        // Restores the starting state for the Escape half. The one-line mode has just committed
        // abcz and lost focus, while the other modes still hold both the edit and the focus.
        text = "abc";
        input->SetFocus(true, 1, false);
        input->map.Set("abcz");
        EXPECT_FALSE(input->EscKeyFocus());
        EXPECT_EQ(text, c.afterEsc);
    }
}

TEST(UiFormMapInputs, ParagraphFocusAndTheWheel)
{
    UiHarness ui;
    UIForm form("f", UIFormTopToBottom, 0);
    UIFormParagraphInput* log = AddParagraphInput(form, "line 1\nline 2", true, UITextWrapWord);
    EXPECT_EQ(log->map.mode, UITextMap::ModeReadOnly);
    EXPECT_EQ(log->GetAutoDim(), glm::vec2(100, 20));
    DrawItem(ui, *log, {200, 60}, PressAt({10, 10}));
    EXPECT_TRUE(log->focus);
    EXPECT_FALSE(log->ProcessKeyDown(UIFormKeyEnter)); // read-only: Enter leaves
    EXPECT_FALSE(log->EnterKeyFocus());
    DrawItem(ui, *log, {200, 60}, Release());
    ui.Frame({UiEvent::Move(10, 10)}, [&] {
        // The item was last laid out as 200 x 60, so with origin (0, 0) the pointer at (10, 10) is
        // over it. With origin y 100 below, it covers 100 to 160 and the pointer misses it.
        EXPECT_TRUE(log->ScrollChange(0, 0, -2.0f));
        EXPECT_EQ(UILibIS->wheel, -2.0f); // handed back for the map's own scrolling
        EXPECT_FALSE(log->ScrollChange(0, 100, -2.0f));
    });
    DrawItem(ui, *log, {200, 60}, PressAt({10, 10}));
    DrawItem(ui, *log, {200, 60}, PressAt({300, 300}));
    EXPECT_TRUE(log->focus); // still held: no new press outside
    // The release makes the next button-down count as a new press, and that press at (300, 300),
    // outside the 200 x 60 item, ends the focus.
    DrawItem(ui, *log, {200, 60}, Release());
    DrawItem(ui, *log, {200, 60}, PressAt({300, 300}));
    EXPECT_FALSE(log->focus);
}

} // namespace
