// The undo history: sequences of Exec, Fill, Undo, Redo and Clear.
#include "app/c_UndoManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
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

// One step of a sequence: '<' undoes, '>' redoes, '0' clears, an upper-case
// letter Execs the action and a lower-case one Fills it.
void Apply(UndoManager& undo, char step, const UndoManager::Action& action)
{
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
            Apply(undo, step, {[&calls, name] { calls += "+" + name; }, [&calls, name] { calls += "-" + name; }});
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

// The views a test history works in: the one the user sees, a second one on
// screen beside it (a split screen), and the views that exist. Every show is
// logged as "[name]".
struct ViewWorld {
    std::string shown;
    std::string beside;
    std::set<std::string> existing{"v", "w", "d"};
    std::string log;

    UndoManager::ViewHooks Hooks()
    {
        return {[this] { return shown; }, [this](const std::string& view) { return view == shown || view == beside; },
                [this](const std::string& view) {
                    if (!existing.count(view))
                        return false;
                    shown = view;
                    log += "[" + view + "]";
                    return true;
                }};
    }
};

// Steps as in Sequences, plus: '@' and a view name shows that view ("@_"
// shows none), '&' and a name puts it on screen beside the shown one, '#'
// and a name deletes that view. Every action logs "+name" or "-name" with
// the view shown while it runs.
struct ViewSequence {
    const char* name;
    const char* steps;
    const char* log;
    const char* shownAtEnd;
};

TEST(UndoManager, StepsAreUndoneAndRedoneInTheirOwnView)
{
    const ViewSequence cases[] = {
        {"a step of the shown view runs there without a switch", "@vA<>", "+Av-Av+Av", "v"},
        {"undo shows the step's view first", "@vA@w<", "+Av[v]-Av", "v"},
        {"redo shows it first too", "@vA<@w>", "+Av-Av[v]+Av", "v"},
        {"a filled step keeps the view it was filled in", "@va@d<>", "[v]-av+av", "v"},
        {"each step shows its own view", "@vA@wB@d<<>>", "+Av+Bw[w]-Bw[v]-Av+Av[w]+Bw", "w"},
        {"a view on screen beside the shown one is not switched to", "@vA@w&v<", "+Av-Aw", "w"},
        {"a deleted view leaves the step undone where the user is", "@vA@w#v<>", "+Av-Aw+Aw", "w"},
        {"a step made while no view was shown runs anywhere", "@_A@w<>", "+A_-Aw+Aw", "w"},
        {"undo at the start shows nothing", "@vA<@w<", "+Av-Av", "w"},
    };
    for (const ViewSequence& c : cases) {
        ViewWorld world;
        UndoManager undo;
        undo.SetViewHooks(world.Hooks());
        for (const char* s = c.steps; *s; ++s) {
            const char step = *s;
            if (step == '@' || step == '&' || step == '#') {
                const std::string view = s[1] == '_' ? std::string() : std::string(1, s[1]);
                ++s;
                if (step == '@')
                    world.shown = view;
                else if (step == '&')
                    world.beside = view;
                else
                    world.existing.erase(view);
                continue;
            }
            const std::string name(1, step);
            const auto logged = [&world, name](const char* sign) {
                world.log += sign + name + (world.shown.empty() ? "_" : world.shown);
            };
            Apply(undo, step, {[logged] { logged("+"); }, [logged] { logged("-"); }});
        }
        EXPECT_EQ(world.log, c.log) << c.name;
        EXPECT_EQ(world.shown, c.shownAtEnd) << c.name;
    }
}

TEST(UndoManager, ExecKeepsTheViewTheUserActedIn)
{
    // A do function that opens a new view (as adding a sheet does) leaves the
    // step with the view it was made from.
    ViewWorld world;
    world.shown = "v";
    UndoManager undo;
    undo.SetViewHooks(world.Hooks());
    undo.Exec({[&world] {
                   world.existing.insert("n");
                   world.shown = "n";
               },
               [&world] { world.existing.erase("n"); }});
    undo.Fill({[] {}, [] {}});
    EXPECT_EQ(undo.ViewOf(0), "v");
    EXPECT_EQ(undo.ViewOf(1), "n") << "a filled step has the view shown when it was filled";
    EXPECT_EQ(undo.ViewOf(2), "") << "past the end";
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(world.log, "[v]");
    EXPECT_EQ(world.shown, "v");
    EXPECT_EQ(world.existing.count("n"), 0u);
}

TEST(UndoManager, AFilledStepCanBelongToAViewOutOfSight)
{
    // An edit made for "w" while "v" is shown, after which "w" is shown.
    ViewWorld world;
    world.shown = "v";
    UndoManager undo;
    undo.SetViewHooks(world.Hooks());
    undo.Fill({[] {}, [&world] { world.log += "-w" + world.shown; }}, "w");
    EXPECT_EQ(undo.ViewOf(0), "w");
    world.shown = "w";
    undo.Undo();
    EXPECT_EQ(world.log, "-ww") << "undone where it belongs, with no switch";
    world.shown = "v";
    undo.Redo();
    EXPECT_EQ(world.log, "-ww[w]") << "from elsewhere its view is shown first";
}

TEST(UndoManager, AStepThatBringsItsDeletedViewBackIsShownThere)
{
    ViewWorld world;
    world.existing.insert("x");
    world.shown = "x";
    UndoManager undo;
    undo.SetViewHooks(world.Hooks());
    undo.Fill({[] {}, [&world] { world.existing.insert("x"); }});
    world.shown = "w";
    world.existing.erase("x");
    undo.Undo();
    EXPECT_EQ(world.log, "[x]") << "shown once the step had restored it";
    EXPECT_EQ(world.shown, "x");
}
