// The chart input's record and focus: entering and leaving fields (also
// through a form input in mode 3), arrow focus, scrolling and the reset of the
// last reference when the caret moves.
#include "ChartInputFixture.h"

#include "sheets/project/Block_LinkSel.h"
#include "sheets/state/SheetStateDataWS.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/support/DrawCapture.h"
#include "ui/text/TextMap.h"

#include <utility>

namespace chartinput_test {
namespace {

using tarvo::test::UiEvent;

TEST_F(ChartInputTest, EnteringTheSameFieldChangesNothing)
{
    ASSERT_TRUE(Enter(0xF49, "=Sheet1!A1"));
    EXPECT_EQ(input.OriginalText, "=Sheet1!A1");
    EXPECT_EQ(input.InputKind, Blocks::LinkInput);
    field = "=Sheet1!A2";
    input.TypedText = "x";
    bool again = false;
    Frame({}, [&] { again = input.EnterFocus("Field", &field, &rect, 0); });
    EXPECT_TRUE(again);
    EXPECT_EQ(field, "=Sheet1!A2");
    EXPECT_EQ(input.OriginalText, "=Sheet1!A1");
    EXPECT_EQ(input.TypedText, "x");
}

TEST_F(ChartInputTest, SwitchingFieldsCommitsTheFirstOrStaysOnIt)
{
    ASSERT_TRUE(Enter(0xF49, "hello", "First"));
    std::string second = "=Sheet1!B1";
    ImRect secondRect{20, 60, 220, 80};
    bool switched = true;
    Frame({}, [&] { switched = input.EnterFocus("Second", &second, &secondRect, 0); });
    EXPECT_FALSE(switched) << "plain text is refused under 1DNum";
    EXPECT_EQ(input.InputName, "First");
    input.ExitFocus();

    ASSERT_TRUE(Enter(0xF49, "=Sheet1!A1:A3", "First"));
    Frame({}, [&] { switched = input.EnterFocus("Second", &second, &secondRect, 0); });
    EXPECT_TRUE(switched);
    EXPECT_EQ(input.InputName, "Second");
    EXPECT_EQ(input.Rules, 0u) << "the first field's rules went with it";
    EXPECT_EQ(input.OriginalText, "=Sheet1!B1");
}

TEST_F(ChartInputTest, RulesOnlyGrowUntilTheFieldIsLeft)
{
    input.AddChartRule(Blocks::OneDimLinks | Blocks::NumberValues);
    input.AddChartRule(Blocks::SheetLinks);
    struct ValidCase {
        uint32_t bits;
        bool valid;
    };
    for (const ValidCase& c : {ValidCase{0, true}, ValidCase{Blocks::NumberValues, true},
                               ValidCase{Blocks::OneDimLinks | Blocks::SheetLinks, true},
                               ValidCase{Blocks::NumberValues | Blocks::Formulas, false},
                               ValidCase{Blocks::Formulas, false}})
        EXPECT_EQ(input.IsValidRule(c.bits), c.valid) << c.bits;
    input.Focused = true;
    input.ExitFocus();
    EXPECT_EQ(input.Rules, 0u);
    EXPECT_TRUE(input.IsValidRule(0));
}

TEST_F(ChartInputTest, ArrowKeysBelongToTheSheetsUntilAPressIntoTheText)
{
    input.SetArrowFocus(true);
    ASSERT_TRUE(Enter(0xF49, "=Sheet1!A1"));
    EXPECT_FALSE(input.ArrowFocused()) << "a field entered from idle starts without arrow focus";
    EXPECT_EQ(input.EditMap.blockedKeys.count(262), 1u);
    // A press into the text, then a frame in which the map has placed the caret.
    Frame({UiEvent::Move(30, 30), UiEvent::ButtonDown()}, [&] { input.Draw(); });
    Frame({}, [&] { input.Draw(); });
    EXPECT_TRUE(input.ArrowFocused());
    EXPECT_EQ(input.EditMap.blockedKeys.count(262), 0u);
    EXPECT_EQ(input.EditMap.blockedKeys.count(256), 1u);
    input.SetArrowFocus(false);
    EXPECT_EQ(input.EditMap.blockedKeys.count(263), 1u);
    input.ExitFocus();
    EXPECT_FALSE(input.ArrowFocused());
}

TEST_F(ChartInputTest, TheCaretStaysInsideTheFieldAsTheTextScrolls)
{
    ASSERT_TRUE(Enter(0xF79, ""));
    EXPECT_TRUE(input.EditMap.chars.empty()) << "an empty text lays out nothing";
    EXPECT_EQ(input.ScrollX, 0.0f);
    // A press into the field places the caret.
    Frame({UiEvent::Move(30, 30), UiEvent::ButtonDown()}, [&] { input.Draw(); });
    Frame({UiEvent::ButtonUp()}, [&] { input.Draw(); });
    EXPECT_EQ(input.ScrollX, 0.0f) << "no scrolling in an empty text";
    // Typed past the right edge of the 200-pixel field.
    for (int i = 0; i < 60; ++i) {
        Frame({UiEvent::KeyDown(87), UiEvent::Char('w')}, [&] { input.Draw(); });
        Frame({UiEvent::KeyUp(87)}, [&] { input.Draw(); });
    }
    Frame({}, [&] { input.Draw(); });
    ASSERT_EQ(field.size(), 60u);
    ASSERT_GE(input.Caret, 0);
    const float caretX = input.EditMap.chars[size_t(std::min(input.Caret, int(input.EditMap.chars.size()) - 1))].x;
    EXPECT_FLOAT_EQ(input.ScrollX, rect.GetWidth() - caretX - 3.0f) << "3 pixels inside the right edge";
    // Home: back past the left edge, a fifth of the font size inside it.
    Frame({UiEvent::KeyDown(268)}, [&] { input.Draw(); });
    Frame({UiEvent::KeyUp(268)}, [&] { input.Draw(); });
    EXPECT_EQ(input.Caret, 0);
    EXPECT_FLOAT_EQ(input.ScrollX, 0.2f * input.EditMap.lineHeight - input.EditMap.chars[0].x);
    // A text that fits has no scroll after its next change.
    field = "=A1";
    input.EditMap.editPending = 2; // laid out again, as after a change
    Frame({}, [&] { input.ProcessInput(); });
    EXPECT_EQ(input.ScrollX, 0.0f);
}

// Keys typed into the field, a deletion and a selection typed over among
// them, leave the map as a fresh layout of the field's new text lays it out.
TEST_F(ChartInputTest, TypedKeysLeaveTheMapOfAFreshLayout)
{
    ASSERT_TRUE(Enter(0xF79, "=A1+B2"));
    Frame({UiEvent::Move(215, 30), UiEvent::ButtonDown()}, [&] { input.Draw(); });
    Frame({UiEvent::ButtonUp()}, [&] { input.Draw(); });
    auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        UILib::TextMap got = input.EditMap;
        UILib::UISettleTM(got);
        const UILib::TextMap whole = UILib::UIBuildLinTM(
            rect, field, {input.FontIndex, input.FontIndex, input.FontIndex, input.FontIndex}, 1, {3, 1},
            input.EditFormat, input.FontScale);
        ASSERT_EQ(got.chars.size(), whole.chars.size());
        for (size_t i = 0; i < got.chars.size(); ++i) {
            EXPECT_EQ(got.chars[i].ch, whole.chars[i].ch) << "cell " << i;
            EXPECT_EQ(got.chars[i].index, whole.chars[i].index) << "cell " << i;
            EXPECT_EQ(got.chars[i].x, whole.chars[i].x) << "cell " << i;
            EXPECT_EQ(got.chars[i].y, whole.chars[i].y) << "cell " << i;
        }
        EXPECT_EQ(got.lines, whole.lines);
        EXPECT_EQ(got.maxLineWidth, whole.maxLineWidth);
    };
    for (const auto& [key, ch] : {std::pair<int, char>{83, 's'}, {85, 'u'}, {77, 'm'}}) {
        Frame({UiEvent::KeyDown(key), UiEvent::Char(ch)}, [&] { input.Draw(); });
        Frame({UiEvent::KeyUp(key)}, [&] { input.Draw(); });
    }
    EXPECT_EQ(field, "=A1+B2sum");
    same("typed at the end");
    Frame({UiEvent::KeyDown(259)}, [&] { input.Draw(); }); // Backspace
    Frame({UiEvent::KeyUp(259)}, [&] { input.Draw(); });
    EXPECT_EQ(field, "=A1+B2su");
    same("one deleted");
    input.EditMap.selections = {UILib::UITextSelection{1, 3, 1, 3, 0, true}};
    Frame({UiEvent::KeyDown(67), UiEvent::Char('c')}, [&] { input.Draw(); });
    Frame({UiEvent::KeyUp(67)}, [&] { input.Draw(); });
    EXPECT_EQ(field, "=c+B2su");
    same("a selection typed over");
}

TEST_F(ChartInputTest, MovingTheCaretForgetsTheLastReference)
{
    ASSERT_TRUE(Enter(0xF49, "=Sheet1!A1"));
    Frame({UiEvent::Move(200, 30), UiEvent::ButtonDown()}, [&] { input.Draw(); });
    Frame({UiEvent::ButtonUp()}, [&] { input.Draw(); });
    ASSERT_TRUE(input.ArrowFocused());
    input.LastLinkText = field;
    input.LastLinkCaret = input.Caret;
    Blocks::LinkState::Global.LinkDrag = true;
    Blocks::LinkState::Global.DragSheet = "Sheet1";
    Frame({UiEvent::KeyDown(263)}, [&] { input.Draw(); });
    EXPECT_EQ(input.LastLinkText, "");
    EXPECT_EQ(input.LastLinkCaret, -1);
    EXPECT_FALSE(Blocks::LinkState::Global.LinkDrag) << "the link drag ends";
}

TEST_F(ChartInputTest, ALinkDragTakesTheArrowKeysBack)
{
    ASSERT_TRUE(Enter(0xF49, "=Sheet1!A1"));
    input.SetArrowFocus(true);
    Blocks::LinkState::Global.SetLinkDrag(true, "Sheet1");
    EXPECT_FALSE(input.ArrowFocused());
}

TEST_F(ChartInputTest, AReferenceWrittenDuringALinkDragKeepsTheDragGoing)
{
    ASSERT_TRUE(Enter(0xF49, ""));
    Blocks::SheetStateDataWS record("Work", "Sheet1", 0);
    Blocks::LinkState::Global.LinkDrag = true;
    Blocks::LinkState::Global.DragSheet = "Sheet1";
    // Three frames of a drag from B2 to B4: each rewrites the reference.
    for (long row : {2L, 3L, 4L}) {
        record.LinkRect = {1, 2, 1, row};
        Frame({}, [&] {
            input.InitDragLinkCord();
            input.UpdateDragLinkText(record);
            input.ProcessInput();
        });
    }
    EXPECT_EQ(field, "=Sheet1!B2:B4");
    EXPECT_TRUE(Blocks::LinkState::Global.LinkDrag) << "the insertions' caret moves do not end the drag";
    EXPECT_EQ(input.LastLinkText, "=Sheet1!B2:B4");
}

TEST_F(ChartInputTest, AFormInputInMode3IsEditedThroughTheChartInput)
{
    std::string bound = "=Sheet1!A1:A3";
    UILib::UIFormTextInput form(bound);
    form.inputMode = UILib::UIFormTextInput::InputExternal;
    form.EnterFocus = &Blocks::EnterChartInputFocus_1DNum;
    form.ExitFocus = &Blocks::ExitChartInputFocus;
    const auto drawForm = [&] {
        form.UpdateDim(200, 20);
        form.Draw(0, 0, false);
        input.Draw();
    };
    Frame({UiEvent::Move(10, 10), UiEvent::ButtonDown()}, drawForm);
    ASSERT_TRUE(form.focus);
    ASSERT_TRUE(input.IsFocused());
    EXPECT_EQ(input.Rules, 0xF49u);
    EXPECT_EQ(input.EditText, &UILib::UILibCTX->textInput.inputText);
    Frame({UiEvent::ButtonUp()}, drawForm);
    // The overlay paints the edited text above the page.
    harness->EndFrame();
    harness->Frame({}, [&] {
        const tarvo::test::Drawn drawn = tarvo::test::Capture([&] { input.DrawOverlay(); });
        EXPECT_GT(drawn.v.size(), 0u);
    });

    // A refused text keeps the field open and the bound string as it was.
    // Texts set as typing would leave them, laid out again.
    UILib::UILibCTX->textInput.inputText = "plain words";
    input.EditMap.editPending = 2;
    Frame({}, [&] { input.Draw(); });
    form.EnterKeyFocus();
    EXPECT_TRUE(form.focus);
    EXPECT_EQ(bound, "=Sheet1!A1:A3");
    EXPECT_TRUE(ErrorUp());
    // Corrected and left again: accepted and written back, completed.
    Blocks::FM()->ClearFocus();
    UILib::UILibCTX->textInput.inputText = "={4,5";
    input.EditMap.editPending = 2;
    Frame({}, [&] { input.Draw(); });
    form.EnterKeyFocus();
    EXPECT_FALSE(form.focus);
    EXPECT_EQ(bound, "={4,5}");
    EXPECT_FALSE(input.IsFocused());
}

// A page closed while its field holds a refused text (its "Done" pressed with
// the error up) takes the field away from the UI library without leaving it:
// the chart input then stops editing, so the sheets' clicks select cells again
// instead of writing links into a field that is gone.
TEST_F(ChartInputTest, AFieldThatGoesAwayWhileRefusedEndsTheEditing)
{
    std::string bound = "=Sheet1!A1:A3";
    auto form = std::make_unique<UILib::UIFormTextInput>(bound);
    form->inputMode = UILib::UIFormTextInput::InputExternal;
    form->EnterFocus = &Blocks::EnterChartInputFocus_1DNum;
    form->ExitFocus = &Blocks::ExitChartInputFocus;
    const auto drawForm = [&] {
        form->UpdateDim(200, 20);
        form->Draw(0, 0, false);
        input.Draw();
    };
    Frame({UiEvent::Move(10, 10), UiEvent::ButtonDown()}, drawForm);
    Frame({UiEvent::ButtonUp()}, drawForm);
    ASSERT_TRUE(input.IsFocused());
    UILib::UILibCTX->textInput.inputText = "plain words";
    input.EditMap.editPending = 2;
    Frame({}, [&] { input.Draw(); });
    form->EnterKeyFocus();
    ASSERT_TRUE(input.IsFocused()) << "refused";
    Blocks::LinkState::Global.LinkOn = true; // as a click on a sheet leaves it
    Blocks::LinkState::Global.LinkSheet = "Sheet1";

    form.reset(); // the page and its form are gone
    Blocks::FM()->ClearFocus(); // the error pop-up's OK
    Frame({}, [&] { input.Draw(); });
    EXPECT_FALSE(input.IsFocused());
    EXPECT_EQ(input.EditText, nullptr);
    EXPECT_FALSE(Blocks::LinkState::Global.LinkOn) << "the sheets leave link mode";
    EXPECT_EQ(bound, "=Sheet1!A1:A3") << "nothing was written back";

    // A field the chart input was given directly is not the UI library's and stays.
    ASSERT_TRUE(Enter(Blocks::FreeText, "words"));
    Frame({}, [&] { input.Draw(); });
    EXPECT_TRUE(input.IsFocused());
}

} // namespace
} // namespace chartinput_test
