// Text typed faster than frames come: every key and character reaches the
// UI's queue before one frame, as a full-speed xdotool or a slow frame makes
// them, and each of the three text editors (the single-line input, the text
// map of fields and cells, the typed-field editor's map) ends with every
// character in order, with the keys among them (Backspace, arrows, Home)
// acting where they were typed, and shifted symbols as the keyboard made
// them, whatever Shift is when the frame comes.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/text/TextMap.h"
#include "ui/text/UITextInput.h"
#include "ui/text/UITextKeys.h"
#include "ui/text/UITextMap.h"
#include "ui/support/UiHarness.h"

namespace typed_burst_test {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// The key that types c on a US keyboard, and whether Shift is held for it.
int BurstKeyOf(char c, bool& shift)
{
    shift = std::isupper(static_cast<unsigned char>(c)) != 0;
    if (std::isalpha(static_cast<unsigned char>(c)))
        return std::toupper(static_cast<unsigned char>(c));
    for (int key = 32; key < 127; ++key)
        if (UIShiftedChar(key) == c) {
            shift = true;
            return key;
        }
    return c;
}

// The events a window reports for a script as xdotool types it: each
// character its key press, its character and its release, Shift pressed and
// let go around it when needed; "<BackSpace>", "<Left>" and "<Home>" are keys.
std::vector<UiEvent> BurstEvents(const std::string& script)
{
    std::vector<UiEvent> events;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '<') {
            const size_t end = script.find('>', i);
            const std::string name = script.substr(i + 1, end - i - 1);
            const int key = name == "BackSpace" ? GLFW_KEY_BACKSPACE
                            : name == "Left"    ? GLFW_KEY_LEFT
                            : name == "Right"   ? GLFW_KEY_RIGHT
                                                : GLFW_KEY_HOME;
            events.push_back(UiEvent::KeyDown(key));
            events.push_back(UiEvent::KeyUp(key));
            i = end;
            continue;
        }
        bool shift = false;
        const int key = BurstKeyOf(script[i], shift);
        if (shift)
            events.push_back(UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT));
        events.push_back(UiEvent::KeyDown(key));
        events.push_back(UiEvent::Char(static_cast<unsigned char>(script[i])));
        events.push_back(UiEvent::KeyUp(key));
        if (shift)
            events.push_back(UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT));
    }
    return events;
}

// One of the editors, driven as its owner drives it each frame.
struct BurstEditor {
    const char* name;
    std::function<void()> start;      // focus with an empty text
    std::function<void()> frame;      // the owner's drawing of one frame
    std::function<std::string()> text;
};

class TypedBurst : public ::testing::Test {
protected:
    void SetUp() override { harness_.SetFrameMs(10.0); }
    void TearDown() override { UIInputTextForget(UIInputTextGetFocusHandle()); }

    // The three editors over this fixture's state.
    std::vector<BurstEditor> Editors()
    {
        return {
            {"the single-line input",
             [this] {
                 UIInputTextForget(&inputTarget_);
                 inputTarget_.clear();
                 UIInputTextInitFocus(&inputTarget_, ImRect(100, 50, 700, 70), 0, 0, UIInputTextKind, "burst", nullptr,
                                      nullptr, nullptr);
             },
             [] { UIDrawTextInput(); }, [this] { return harness_.Context()->textInput.inputText; }},
            {"a field's or cell's text map",
             [this] {
                 field_ = std::make_unique<UITextMap>(UITextMap::ModeSingleLine, "", UITextFormat{},
                                                      ImRect(20, 30, 780, 60));
                 field_->autoFocus = false;
                 field_->SetFocus(true);
                 field_->SetCarets({0}); // as a form's input does on focus
             },
             [this] {
                 ImRect r = field_->rect;
                 field_->Draw(r, r);
             },
             [this] { return field_->GetText(); }},
            {"the typed-field editor's map",
             [this] {
                 editorText_.clear();
                 editorTyped_.clear();
                 RelayoutEditor();
             },
             [this] {
                 editor_.active = 1;
                 UIKeyInputSS(editor_, editorText_, 0, editorTyped_);
                 if (editor_.editPending == 1) {
                     editorText_ = UITextFromTM(editor_, editorTyped_, editorText_, 0);
                     editorTyped_.clear();
                     RelayoutEditor();
                 }
             },
             [this] { return editorText_; }},
        };
    }

    // Queues the whole script before the first frame, then draws frames until
    // the queue is drained and two more; the editor's text.
    std::string TypeInBurst(const BurstEditor& editor, const std::string& script, int& frames)
    {
        editor.start();
        harness_.Feed(BurstEvents(script));
        frames = 0;
        int after = 0;
        while (after < 2 && frames < 2000) {
            harness_.Frame({}, editor.frame);
            harness_.EndFrame();
            ++frames;
            after = UIInputPending() ? 0 : after + 1;
        }
        return editor.text();
    }

    void RelayoutEditor()
    {
        const auto selections = editor_.selections;
        editor_ = UIBuildLinTM(ImRect(20, 100, 780, 120), editorText_, {0, 0, 0, 0}, 1, {2.0f, 2.0f}, TextFormat{},
                               1.0f);
        editor_.selections = selections;
        editor_.editPending = 0;
    }

    UiHarness harness_;
    std::string inputTarget_;
    std::unique_ptr<UITextMap> field_;
    TextMap editor_;
    std::string editorText_, editorTyped_;
};

// A long text of letters, capitals, digits and symbols, all typed before one
// frame: it arrives whole and in order, in a few frames, not one per key.
TEST_F(TypedBurst, ALongTextTypedBetweenTwoFramesArrivesWholeAndInOrder)
{
    std::string text;
    for (int round = 0; text.size() < 400; ++round)
        text += "The Quick brown fox, " + std::to_string(round) + " jumps: (a*b)+c=$42! \"ok\"? #" +
                std::to_string(round * 7) + " ";
    for (const BurstEditor& editor : Editors()) {
        SCOPED_TRACE(editor.name);
        int frames = 0;
        EXPECT_EQ(TypeInBurst(editor, text, frames), text);
        EXPECT_LT(frames, int(text.size()) / 2) << "the characters come many to a frame";
    }
}

// Keys among the characters act in the order they were typed; a shifted
// symbol is the keyboard's, though Shift was let go before the frame came.
TEST_F(TypedBurst, KeysAmongTheCharactersKeepTheirPlace)
{
    struct Case {
        const char* script;
        const char* stored;
    };
    const Case cases[] = {
        {"ab<BackSpace>c", "ac"},
        {"ab<Left>c", "acb"},
        {"xy<Home>w<Right>z", "wxzy"},
        {"abc<BackSpace><BackSpace>de<Left><Left>f", "afde"},
        {"2*3", "2*3"},
        {"*", "*"},
        {"Hello World", "Hello World"},
        {"balloon", "balloon"},
    };
    for (const BurstEditor& editor : Editors()) {
        SCOPED_TRACE(editor.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.script);
            int frames = 0;
            EXPECT_EQ(TypeInBurst(editor, c.script, frames), c.stored);
        }
    }
}

// The window reports a held key's repeats as characters; a key pressed with
// no character (as a test may feed it) types nothing of its own.
TEST_F(TypedBurst, TheTypedFieldEditorTypesOnlyCharacters)
{
    BurstEditor editor = Editors()[2];
    editor.start();
    harness_.Feed({UiEvent::KeyDown(GLFW_KEY_A), UiEvent::Char('a')});
    for (int i = 0; i < 3; ++i) {
        harness_.Frame({}, editor.frame);
        harness_.EndFrame();
    }
    harness_.Feed({UiEvent::Char('a'), UiEvent::Char('a')}); // the key held: its repeats
    for (int i = 0; i < 30; ++i) {
        harness_.Frame({}, editor.frame);
        harness_.EndFrame();
    }
    EXPECT_EQ(editor.text(), "aaa") << "the repeats are the window's, not a second timer's";
    harness_.Feed({UiEvent::KeyUp(GLFW_KEY_A), UiEvent::KeyDown(GLFW_KEY_B), UiEvent::KeyUp(GLFW_KEY_B)});
    for (int i = 0; i < 4; ++i) {
        harness_.Frame({}, editor.frame);
        harness_.EndFrame();
    }
    EXPECT_EQ(editor.text(), "aaa");
}

} // namespace typed_burst_test

namespace typed_burst_test {

// Three fields that take the keyboard on a press (as a pane editor's are):
// a click on a field, its text, a click on the next, its text, all queued
// while frames are slow (everything arrives before the first frame, then
// 450 ms frames). Each text lands in the field it was typed into, and a
// click reaches the fields only once the keys typed before it are taken.
TEST_F(TypedBurst, TextTypedBetweenClicksLandsInTheFieldClickedBeforeIt)
{
    harness_.SetFrameMs(450.0);
    std::vector<std::unique_ptr<UITextMap>> fields;
    for (int k = 0; k < 3; ++k) {
        const float top = 30.0f + 40.0f * static_cast<float>(k);
        fields.push_back(std::make_unique<UITextMap>(UITextMap::ModeSingleLine, "", UITextFormat{},
                                                     ImRect(20, top, 400, top + 20)));
        fields.back()->autoFocus = true;
    }
    const auto clickOn = [&](int k) {
        const ImRect& r = fields[size_t(k)]->rect;
        return std::vector<UiEvent>{UiEvent::Move(r.Min.x + 30, r.Min.y + 10), UiEvent::ButtonDown(),
                                    UiEvent::ButtonUp(), UiEvent::WaitMs(40)};
    };
    const std::string texts[] = {"=SUM(Data5!B:B)", "#,##0", "total"};
    std::vector<UiEvent> script;
    for (int k = 0; k < 3; ++k) {
        const std::vector<UiEvent> click = clickOn(k), typed = BurstEvents(texts[k]);
        script.insert(script.end(), click.begin(), click.end());
        script.insert(script.end(), typed.begin(), typed.end());
    }
    // Moves on after the last text: the pointer is elsewhere when frames come.
    script.push_back(UiEvent::Move(600, 500));
    harness_.Feed(script);
    int after = 0;
    for (int frames = 0; after < 2 && frames < 2000; ++frames) {
        harness_.Frame({}, [&] {
            for (auto& field : fields) {
                ImRect r = field->rect;
                field->Draw(r, r);
            }
        });
        harness_.EndFrame();
        after = UIInputPending() ? 0 : after + 1;
    }
    ASSERT_EQ(after, 2) << "the queue drains";
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(fields[size_t(k)]->GetText(), texts[k]) << "field " << k;
}

} // namespace typed_burst_test
