// The whole-text editor's keys against a plain editor over a std::string:
// random key sequences of every kind over texts of 200 KB and 2 MB, with the
// text, the caret, the selection and the clipboard checked after every key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "support/PlainTextEdit.h"
#include "ui/text/UIWholeTextEdit.h"

namespace {

using tarvo::test::EditKey;
using tarvo::test::PlainTextEdit;
using Move = UILib::UIWholeTextEdit::Move;

// Widths of every kind: fractional, and different for each letter.
float TestAdvance(char32_t c) { return c < 128 ? 5.5f + static_cast<float>(c % 7) * 0.75f : c > 0xFFFF ? 13.0f : 9.25f; }

// The sequences a run drives: TARVO_EDIT_SEEDS of them (100 when unset),
// from seed TARVO_EDIT_FIRST_SEED on (0 when unset).
int SeedCount()
{
    const char* set = std::getenv("TARVO_EDIT_SEEDS");
    const int n = set ? std::atoi(set) : 0;
    return n > 0 ? n : 100;
}
int FirstSeed()
{
    const char* set = std::getenv("TARVO_EDIT_FIRST_SEED");
    return set ? std::max(0, std::atoi(set)) : 0;
}

// One key to both editors; false when the whole-text editor has no such key
// (the cell's undo lives with the cell).
void Apply(UILib::UIWholeTextEdit& edit, std::string& text, std::string& clipboard, EditKey key, bool shift,
           const std::string& typed)
{
    const UILib::UIWholeTextEdit::Advance advance = TestAdvance;
    switch (key) {
    case EditKey::Type: edit.Replace(text, typed); break;
    case EditKey::Backspace: edit.Erase(text, false); break;
    case EditKey::Delete: edit.Erase(text, true); break;
    case EditKey::Left: edit.MoveCaret(text, Move::Left, shift, advance); break;
    case EditKey::Right: edit.MoveCaret(text, Move::Right, shift, advance); break;
    case EditKey::WordLeft: edit.MoveCaret(text, Move::WordLeft, shift, advance); break;
    case EditKey::WordRight: edit.MoveCaret(text, Move::WordRight, shift, advance); break;
    case EditKey::Home: edit.MoveCaret(text, Move::Home, shift, advance); break;
    case EditKey::End: edit.MoveCaret(text, Move::End, shift, advance); break;
    case EditKey::Up: edit.MoveCaret(text, Move::Up, shift, advance); break;
    case EditKey::Down: edit.MoveCaret(text, Move::Down, shift, advance); break;
    case EditKey::SelectAll: edit.SelectAll(text); break;
    case EditKey::Copy:
        if (edit.HasSelection())
            clipboard = edit.Selected(text);
        break;
    case EditKey::Cut:
        if (edit.HasSelection()) {
            clipboard = edit.Selected(text);
            edit.Replace(text, {});
        }
        break;
    case EditKey::Paste:
        clipboard = typed;
        edit.Replace(text, typed);
        break;
    case EditKey::Undo:
    case EditKey::Redo: break;
    }
}

const char* KeyName(EditKey key)
{
    static const char* const names[] = {"type", "Backspace", "Delete", "Left", "Right", "Ctrl+Left", "Ctrl+Right",
                                        "Home", "End", "Up", "Down", "Ctrl+A", "Ctrl+C", "Ctrl+X", "Ctrl+V"};
    return names[static_cast<size_t>(key)];
}

} // namespace

TEST(UIWholeTextEditTest, RandomKeySequencesEditAsAPlainEditor)
{
    for (int seed = FirstSeed(), end = seed + SeedCount(); seed < end; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) * 2654435761u + 17u);
        const size_t bytes = seed % 2 == 0 ? 200000 : 2000000;
        PlainTextEdit plain;
        plain.advance = TestAdvance;
        plain.Begin(tarvo::test::RandomEditText(random, bytes));
        std::string text = plain.text, clipboard;
        UILib::UIWholeTextEdit edit;
        edit.Place(text, text.size());
        // Sometimes the caret starts somewhere in the text, as a click puts it.
        if (random() % 2 == 0) {
            const size_t at = plain.Next(plain.Prev(random() % text.size()));
            plain.anchor = plain.caret = at;
            edit.Place(text, at);
        }
        std::string trace;
        for (int k = 0; k < 80; ++k) {
            const EditKey key = static_cast<EditKey>(random() % 15);
            const bool shift = random() % 3 == 0;
            // Up and Down come in runs, as a user crosses many lines.
            const int repeat = (key == EditKey::Up || key == EditKey::Down) && random() % 3 == 0 ? 1 + random() % 60 : 1;
            const std::string typed = tarvo::test::RandomEditTyping(random, key == EditKey::Paste);
            trace += std::string(" ") + (shift ? "Shift+" : "") + KeyName(key) +
                     (repeat > 1 ? "x" + std::to_string(repeat) : "");
            for (int r = 0; r < repeat; ++r) {
                plain.Key(key, shift, typed);
                Apply(edit, text, clipboard, key, shift, typed);
            }
            ASSERT_EQ(text.size(), plain.text.size()) << "seed " << seed << ":" << trace;
            ASSERT_TRUE(text == plain.text) << "seed " << seed << ":" << trace;
            ASSERT_EQ(edit.caret, plain.caret) << "seed " << seed << ":" << trace;
            ASSERT_EQ(edit.anchor, plain.anchor) << "seed " << seed << ":" << trace;
            ASSERT_TRUE(clipboard == plain.clipboard) << "seed " << seed << ":" << trace;
        }
    }
}

// The moves over lines and words at the places a piece of the text would end:
// a line longer than any piece, a selection from the text's start, and
// characters of several bytes under the caret.
TEST(UIWholeTextEditTest, MovesReachTheWholeTextsLinesAndWords)
{
    const UILib::UIWholeTextEdit::Advance advance = [](char32_t) { return 1.0f; };
    const std::string longLine(10000, 'v');
    const std::string text = std::string(190000, 'w') + "\n" + longLine;
    const struct {
        const char* name;
        size_t anchor, caret;
        Move move;
        bool shift;
        size_t wantAnchor, wantCaret;
    } cases[] = {
        {"Shift+Home at the end selects the last line only", text.size(), text.size(), Move::Home, true, text.size(),
         190001},
        {"Shift+Up at the end selects back to the line above", text.size(), text.size(), Move::Up, true, text.size(),
         10000},
        {"Up from a long last line goes to the line above", text.size() - 5, text.size() - 5, Move::Up, false, 9995,
         9995},
        {"Down on the last line goes to the text's end", 190005, 190005, Move::Down, false, text.size(), text.size()},
        {"Up on the first line goes to the text's start", 100, 100, Move::Up, false, 0, 0},
        {"Left ends a whole selection at the text's start", 0, text.size(), Move::Left, false, 0, 0},
        {"Ctrl+Left ends a whole selection at the text's start", 0, text.size(), Move::WordLeft, false, 0, 0},
        {"Ctrl+Right ends a whole selection at the text's end", 0, text.size(), Move::WordRight, false, text.size(),
         text.size()},
        {"Ctrl+Left from the end crosses the whole last word", text.size(), text.size(), Move::WordLeft, false, 190001,
         190001},
        {"Shift+Ctrl+Right from the start selects the first word", 0, 0, Move::WordRight, true, 0, 190000},
    };
    for (const auto& c : cases) {
        UILib::UIWholeTextEdit edit;
        edit.anchor = c.anchor;
        edit.caret = c.caret;
        edit.MoveCaret(text, c.move, c.shift, advance);
        EXPECT_EQ(edit.anchor, c.wantAnchor) << c.name;
        EXPECT_EQ(edit.caret, c.wantCaret) << c.name;
    }
    // Steps over characters of two to four bytes never split one.
    const std::string wide = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "b";
    UILib::UIWholeTextEdit edit;
    edit.Place(wide, wide.size());
    std::string edited = wide;
    const size_t expected[] = {10, 6, 3, 1, 0};
    for (size_t want : expected) {
        edit.MoveCaret(edited, Move::Left, false, advance);
        EXPECT_EQ(edit.caret, want);
    }
    edit.Place(edited, 6);
    EXPECT_TRUE(edit.Erase(edited, false));
    EXPECT_EQ(edited, "a\xC3\xA9\xF0\x9D\x84\x9E" "b") << "Backspace takes the whole euro sign";
    edit.Place(edited, 3);
    EXPECT_TRUE(edit.Erase(edited, true));
    EXPECT_EQ(edited, "a\xC3\xA9" "b") << "Delete takes the whole four-byte character";
}
