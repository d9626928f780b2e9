// The undo history: sequences of Exec, Fill, Undo, Redo and Clear.
#include "app/c_UndoManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using AppCore::UndoManager;

// Each step is one letter: an upper-case letter Execs the action of that
// name, a lower-case letter Fills it, '<' undoes, '>' redoes, '0' clears.
// Every action appends "+name" when done and "-name" when undone.
struct Sequence {
    const char* name;
    const char* steps;
    const char* calls;
    size_t size;
    size_t cursor;
};

TEST(UndoManager, Sequences)
{
    const Sequence cases[] = {
        {"undo and redo on a new manager do nothing", "<>", "", 0, 0},
        {"exec runs the action", "AB", "+A+B", 2, 2},
        {"fill runs nothing", "ab", "", 2, 2},
        {"undo runs the undo function of the last pair", "AB<", "+A+B-B", 2, 1},
        {"undo past the start stops", "A<<<", "+A-A", 1, 0},
        {"redo after undo runs the same pair's do", "AB<<>", "+A+B-B-A+A", 2, 1},
        {"redo at the end does nothing", "A>", "+A", 1, 1},
        {"new action drops the undone pairs", "ABC<<D", "+A+B+C-C-B+D", 2, 2},
        {"dropped pairs cannot be redone", "ABC<<D>", "+A+B+C-C-B+D", 2, 2},
        {"fill after undo drops the redo part too", "AB<c<", "+A+B-B-c", 2, 1},
        {"filled pairs are undone and redone", "ab<<>>", "-b-a+a+b", 2, 2},
        {"clear while undone leaves nothing", "AB<0<>", "+A+B-B", 0, 0},
        {"undo everything then record", "AB<<C<>", "+A+B-B-A+C-C+C", 1, 1},
    };
    for (const Sequence& c : cases) {
        UndoManager undo;
        std::string calls;
        for (const char* s = c.steps; *s; ++s) {
            const char step = *s;
            const std::string name(1, step);
            auto action = UndoManager::Action{[&calls, name] { calls += "+" + name; }, [&calls, name] { calls += "-" + name; }};
            if (step == '<')
                undo.Undo();
            else if (step == '>')
                undo.Redo();
            else if (step == '0')
                undo.Clear();
            else if (std::isupper(static_cast<unsigned char>(step)))
                undo.Exec(action);
            else
                undo.Fill(action);
        }
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(undo.Size(), c.size) << c.name;
        EXPECT_EQ(undo.Cursor(), c.cursor) << c.name;
        EXPECT_EQ(undo.CanUndo(), c.cursor > 0) << c.name;
        EXPECT_EQ(undo.CanRedo(), c.cursor < c.size) << c.name;
    }
}

TEST(UndoManager, ErrorsReachTheCaller)
{
    UndoManager undo;
    int value = 0;
    EXPECT_THROW(undo.Exec({[] { throw std::runtime_error("refused"); }, [] {}}), std::runtime_error);
    EXPECT_EQ(undo.Size(), 0u) << "a failed action is not recorded";

    undo.Exec({[&] { value = 1; }, [] { throw std::runtime_error("cannot undo"); }});
    EXPECT_THROW(undo.Undo(), std::runtime_error);
    EXPECT_EQ(undo.Cursor(), 0u) << "the cursor moved before the call";
    EXPECT_EQ(value, 1);

    UndoManager empty;
    empty.Fill({nullptr, nullptr});
    EXPECT_THROW(empty.Undo(), std::bad_function_call);
}

TEST(UndoManager, ActionRecordingDuringUndo)
{
    // An undo function that records a new action replaces the history it
    // runs from; the running function must survive that.
    UndoManager undo;
    std::string calls;
    undo.Exec({[&] { calls += "+A"; }, [&] { calls += "-A"; }});
    undo.Exec({[&] { calls += "+B"; },
               [&] {
                   calls += "-B";
                   undo.Exec({[&] { calls += "+C"; }, [&] { calls += "-C"; }});
                   calls += "!";
               }});
    undo.Undo();
    EXPECT_EQ(calls, "+A+B-B+C!");
    EXPECT_EQ(undo.Size(), 2u);
    EXPECT_EQ(undo.Cursor(), 2u);
    undo.Undo();
    EXPECT_EQ(calls, "+A+B-B+C!-C");
}

TEST(UndoManager, LongHistoriesKeepEveryAction)
{
    UndoManager undo;
    int value = 0;
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        undo.Exec({[&] { ++value; }, [&] { --value; }});
    EXPECT_EQ(value, count);
    for (int i = 0; i < count + 10; ++i)
        undo.Undo();
    EXPECT_EQ(value, 0) << "nothing was dropped from the front";
    EXPECT_EQ(undo.Size(), static_cast<size_t>(count));
}

} // namespace
