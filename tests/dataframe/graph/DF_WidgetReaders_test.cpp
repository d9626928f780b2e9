// The data sheets that read a dashboard's widgets: which step arguments read
// one, which sheets of the graph run again when a widget moves (the top ones
// only: a run runs the sheets below it), and the runs themselves, which read
// the widget's new value and wait while a live sheet holds the graph.
#include "DF_PipelineFixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_WidgetReaders.h"
#include "sheets/tiles/EngineHost.h"
#include "support/Patience.h"

namespace pipeline_test {
namespace {

// A sheet name as a step argument quotes it.
std::string QuotedSheet(const std::string& name) { return "\"" + name + "\""; }

TEST(WidgetReaderArguments, AStepReadsTheDashboardItsWidgetCallNames)
{
    const struct {
        const char* argument;
        const char* dashboard;
        bool reads;
    } cases[] = {
        {"B1<WIDGET(\"Dash1\",\"HighPane_22\")", "Dash1", true},
        {"B1<WIDGET(\"Dash1\",\"HighPane_22\")", "DASH1", true},
        {"=B1<widget(\"dash1\",\"x\")", "Dash1", true},
        {"IF(B1>3,WIDGET(\"Dash1\",\"x\"),0)", "Dash1", true},
        {"B1<WIDGET(\"Dash2\",\"x\")", "Dash1", false},
        {"B1<WIDGET(\"Dash2\",\"x\")+WIDGET(\"Dash1\",\"y\")", "Dash1", true},
        // A name that is computed may be any dashboard's.
        {"B1<WIDGET(A1,\"x\")", "Dash1", true},
        // The word alone, in a text or in another function's name, reads nothing.
        {"B1=\"WIDGET(\"\"Dash1\"\",\"\"x\"\")\"", "Dash1", false},
        {"MYWIDGET(\"Dash1\",\"x\")>1", "Dash1", false},
        {"B1>3", "Dash1", false},
        {"", "Dash1", false},
        {"WIDGET(", "Dash1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImplDF::ArgumentReadsDashboard(c.argument, c.dashboard), c.reads) << c.argument << " / "
                                                                                    << c.dashboard;
}

// Src (a stored table) under the root; X, a cross-link of Src filtered by a
// Dash slider; Y below X; Z from Src reading another dashboard; W reading none.
class WidgetReaderGraph : public PipelineTest {
protected:
    class SliderLinks : public RecordingLinks {
    public:
        bool WidgetValue(const std::string& first, const std::string& second, long& outInt, double&,
                         std::string&, int& outKind) override
        {
            Add("Widget " + first + "/" + second);
            outInt = slider;
            outKind = 20;
            return first == "Dash" && (second == "Slider" || second == "Level");
        }
        long slider = 3;
    };

    void SetUp() override
    {
        PipelineTest::SetUp();
        ImplDF::InstallPipelineLinks(&sliderLinks);
        MakeSheet("Src", "", {"Name", "Qty"}, {TypeText, TypeInt}, {{"a", "1"}, {"b", "4"}, {"c", "6"}, {"d", "9"}});
        for (const char* sheet : {"X", "Y", "Z", "W"})
            MakeTarget(sheet);
        graph.Reset();
        AddSheet("Src", 0, GGNode::Dataframe, {});
        AddSheet("X", 1, GGNode::CrossLink, {"B1<WIDGET(\"Dash\",\"Slider\")"});
        AddSheet("Y", IndexOf("X"), GGNode::CrossLink, {"B1<WIDGET(\"Dash\",\"Slider\")+1"});
        AddSheet("Z", 1, GGNode::CrossLink, {"B1<WIDGET(\"Other\",\"Slider\")"});
        AddSheet("W", 1, GGNode::CrossLink, {"B1<5"});
        Drain();
    }
    void TearDown() override
    {
        ImplDF::InstallPipelineLinks(&links);
        PipelineTest::TearDown();
    }
    // A sheet with its CROSSLINK step from its parent and one FILTERIF step.
    void AddSheet(const std::string& name, int32_t parent, int32_t type, const std::vector<std::string>& filter)
    {
        graph.AddNode(name, parent, type, "");
        if (type != GGNode::CrossLink)
            return;
        const int32_t sheet = IndexOf(name);
        graph.AddNode(">Op", sheet, GGNode::Operation, "CROSSLINK");
        const int32_t link = static_cast<int32_t>(graph.Nodes.size()) - 1;
        graph.Nodes[static_cast<size_t>(link)].Args = {QuotedSheet(graph.Nodes[static_cast<size_t>(parent)].Name)};
        graph.AddNode(">Op", link, GGNode::Operation, "FILTERIF");
        graph.Nodes.back().Args = filter;
    }
    int32_t IndexOf(const std::string& name) const { return graph.IndexFromDFName(name); }
    std::vector<std::string> Names(const std::string& sheet)
    {
        std::vector<std::string> names;
        for (const std::vector<std::string>& row : Texts(Stored(sheet)))
            names.push_back(row.at(0));
        return names;
    }

    SliderLinks sliderLinks;
    GlobalGraph graph;
};

TEST_F(WidgetReaderGraph, TheTopSheetsReadingTheDashboardAreFound)
{
    EXPECT_EQ(ImplDF::WidgetReaderSheets(graph, "Dash"), (std::vector<std::string>{"X"}))
        << "Y runs with X, so it is not run twice";
    EXPECT_EQ(ImplDF::WidgetReaderSheets(graph, "Other"), (std::vector<std::string>{"Z"}));
    EXPECT_TRUE(ImplDF::WidgetReaderSheets(graph, "Nobody").empty());
    // Once X reads no widget, Y is a top reader of its own.
    graph.Nodes[static_cast<size_t>(IndexOf("X") + 2)].Args = {"B1<100"};
    EXPECT_EQ(ImplDF::WidgetReaderSheets(graph, "Dash"), (std::vector<std::string>{"Y"}));
}

TEST_F(WidgetReaderGraph, AMovedWidgetRunsItsReadersWithTheNewValueOnce)
{
    ImplDF::WidgetReaderRuns runs;
    EXPECT_FALSE(runs.Due());
    runs.Moved("Dash");
    runs.Moved("DASH");
    runs.Moved("Other");
    EXPECT_TRUE(runs.Due());
    EXPECT_EQ(runs.DueSheets(graph), (std::vector<std::string>{"X", "Z"})) << "each sheet once";
    ASSERT_TRUE(runs.RunDue(graph));
    Drain();
    EXPECT_FALSE(runs.Due());
    EXPECT_EQ(graph.Nodes[static_cast<size_t>(IndexOf("X"))].EvalRes, 0)
        << graph.Nodes[static_cast<size_t>(IndexOf("X"))].EvalMsg;
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a"})) << "Qty below the slider's 3";
    EXPECT_EQ(Names("Y"), (std::vector<std::string>{"a"})) << "Y ran below X";
    EXPECT_EQ(graph.Nodes[static_cast<size_t>(IndexOf("W"))].EvalRes, -1) << "W reads no widget";

    // The slider moves: the same sheets follow it.
    sliderLinks.slider = 7;
    runs.Moved("Dash");
    ASSERT_TRUE(runs.RunDue(graph));
    Drain();
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Names("Y"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(WidgetReaderGraph, ABusyGraphKeepsTheMovesUntilItIsFree)
{
    ImplDF::WidgetReaderRuns runs;
    runs.Moved("Dash");
    graph.Evaluating = true;
    EXPECT_FALSE(runs.RunDue(graph)) << "a live sheet's evaluation holds the graph";
    EXPECT_TRUE(runs.Due());
    EXPECT_EQ(graph.Nodes[static_cast<size_t>(IndexOf("X"))].EvalRes, -1);
    graph.Evaluating = false;
    EXPECT_TRUE(runs.RunDue(graph));
    Drain();
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a"}));
    runs.Moved("Dash");
    runs.Drop();
    EXPECT_FALSE(runs.Due());
}

// The window's graph: the pipelines run on the graph's thread and their
// results are installed by main-thread jobs, which only Drain runs here.
class OffThreadReaderGraph : public WidgetReaderGraph {
protected:
    // A run's thread that reads the widget "Held" waits there, the main thread
    // having had no value for it, until the test lets it go.
    class HeldLinks : public SliderLinks {
    public:
        bool WidgetValue(const std::string& first, const std::string& second, long& outInt, double& outReal,
                         std::string& outText, int& outKind) override
        {
            if (second == "Held" && std::this_thread::get_id() != main) {
                std::unique_lock<std::mutex> hold(lock);
                entered = true;
                changed.notify_all();
                changed.wait_for(hold, std::chrono::seconds(120), [&] { return released; });
            }
            const bool read = SliderLinks::WidgetValue(first, second, outInt, outReal, outText, outKind);
            if (second == "Held" && std::this_thread::get_id() != main) {
                std::lock_guard<std::mutex> hold(lock);
                left = true;
            }
            return read;
        }
        void Release(bool byBound)
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!released)
                releasedByBound = byBound;
            released = true;
            changed.notify_all();
        }
        std::thread::id main = std::this_thread::get_id();
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        bool releasedByBound = false;
        bool left = false;
    };
    void SetUp() override
    {
        WidgetReaderGraph::SetUp();
        graph.RunsOffThread = true;
        // Y reads a widget of its own beside X's, so its start reads too.
        graph.Nodes[static_cast<size_t>(IndexOf("Y") + 2)].Args = {
            "B1<WIDGET(\"Dash\",\"Slider\")+1+0*WIDGET(\"Dash\",\"Level\")"};
        // Each pipeline's start reads the widgets it lacks on the main
        // thread; what the two readers held then shows whether one ran beside
        // the other.
        graph.ReadWidget = [this](const std::string& dashboard, const std::string& widget, long& whole,
                                  double& real, std::string& text, int& kind) {
            starts.push_back(widget + " " + std::to_string(sliderLinks.slider) + " X" + Result("X") + " Y" +
                             Result("Y"));
            return sliderLinks.WidgetValue(dashboard, widget, whole, real, text, kind);
        };
    }
    std::string Result(const std::string& sheet) const
    {
        return std::to_string(graph.Nodes[static_cast<size_t>(IndexOf(sheet))].EvalRes);
    }
    // Drains the main queue until the graph is idle and no run waits; false
    // only at the bound a hang reaches.
    bool DrainUntilIdle(const ImplDF::WidgetReaderRuns& runs)
    {
        return tarvo::test::PollUntil(
            [&] { return !graph.Evaluating.load() && !runs.Waiting() && !runs.Due() && graph.WaitingForIdle() == 0; },
            [&] { Drain(); });
    }

    std::vector<std::string> starts;
};

// The project's host as the main thread changes it: what a run's thread
// asks of it directly, the main thread may be rewriting meanwhile.
class WatchedHost : public Blocks::EngineHost {
public:
    explicit WatchedHost(Blocks::EngineHost& base) : m_base(base), m_main(std::this_thread::get_id()) {}

    Blocks::DataSConfig* DataSheet(const std::string& name) override { return Note("DataSheet"), m_base.DataSheet(name); }
    std::vector<Blocks::DataSConfig*> DataSheets() override { return Note("DataSheets"), m_base.DataSheets(); }
    int TabType(const std::string& name) override { return Note("TabType " + name), m_base.TabType(name); }
    std::filesystem::path DataFolder() override { return Note("DataFolder"), m_base.DataFolder(); }
    std::filesystem::path WorkFolder() override { return Note("WorkFolder"), m_base.WorkFolder(); }
    std::filesystem::path ChartFolder() override { return Note("ChartFolder"), m_base.ChartFolder(); }
    std::filesystem::path ProjectTempFolder() override { return Note("Temp"), m_base.ProjectTempFolder(); }
    std::string FullPath(const std::string& relative) override
    {
        return Note("FullPath " + relative), m_base.FullPath(relative);
    }
    Blocks::TileCache* Tiles() override { return Note("Tiles"), m_base.Tiles(); }
    int Threads() override { return Note("Threads"), m_base.Threads(); }

    // What a thread other than the main one asked, in order.
    std::vector<std::string> OffMain()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_offMain;
    }

private:
    void Note(const std::string& ask)
    {
        if (std::this_thread::get_id() == m_main)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_offMain.push_back(ask);
    }

    Blocks::EngineHost& m_base;
    std::thread::id m_main;
    std::mutex m_mutex;
    std::vector<std::string> m_offMain;
};

TEST_F(OffThreadReaderGraph, ARunsThreadAsksTheProjectNothingAndGetsTheAnswersOfItsStart)
{
    // The main thread may add, rename or remove tabs and open another
    // project while a run goes on: the run answers from what it took as it
    // started.
    Blocks::EngineHost& registry = Blocks::Engine();
    WatchedHost watched(registry);
    Blocks::InstallEngineHost(&watched);
    struct Restore {
        Blocks::EngineHost& previous;
        ~Restore() { Blocks::InstallEngineHost(&previous); }
    } restore{registry};
    ImplDF::WidgetReaderRuns runs;
    runs.Moved("Dash");
    ASSERT_TRUE(runs.RunDue(graph));
    ASSERT_TRUE(DrainUntilIdle(runs));
    EXPECT_EQ(Result("X"), "0") << graph.Nodes[static_cast<size_t>(IndexOf("X"))].EvalMsg;
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a"})) << "the step still reads the slider";
    EXPECT_EQ(Names("Y"), (std::vector<std::string>{"a"}));
    const std::vector<std::string> asked = watched.OffMain();
    for (const std::string& ask : asked)
        EXPECT_EQ(ask, "Tiles") << "only the tile store, which locks its own sheets, is shared with the run";
}

TEST_F(OffThreadReaderGraph, TheStoredTableStaysUntilTheRunsResultIsInstalled)
{
    ImplDF::WidgetReaderRuns runs;
    runs.Moved("Dash");
    ASSERT_TRUE(runs.RunDue(graph));
    EXPECT_TRUE(graph.Evaluating.load());
    EXPECT_TRUE(graph.RunningPipelines());
    EXPECT_EQ(graph.RunningSheet(), "X");
    EXPECT_EQ(Names("X"), (std::vector<std::string>{})) << "the table shown before the run, until its install";
    ASSERT_TRUE(DrainUntilIdle(runs));
    EXPECT_EQ(Result("X"), "0") << graph.Nodes[static_cast<size_t>(IndexOf("X"))].EvalMsg;
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Names("Y"), (std::vector<std::string>{"a"})) << "Y ran from X's installed result";
    EXPECT_FALSE(graph.RunningPipelines());
    EXPECT_EQ(starts, (std::vector<std::string>{"Slider 3 X-1 Y-1", "Level 3 X0 Y-1"}))
        << "Y reads the slider X read at the run's start";
}

TEST_F(OffThreadReaderGraph, MovesDuringARunQueueExactlyOneMoreRunWithTheNewestValue)
{
    ImplDF::WidgetReaderRuns runs;
    runs.Moved("Dash");
    ASSERT_TRUE(runs.RunDue(graph));
    // The drag goes on while X runs: every move is one waiting run.
    for (long value : {5L, 6L, 7L}) {
        sliderLinks.slider = value;
        runs.Moved("Dash");
        EXPECT_TRUE(runs.RunDue(graph)) << "nothing for the caller to ask again";
        EXPECT_TRUE(runs.Waiting());
    }
    EXPECT_EQ(graph.WaitingForIdle(), 1u) << "one waiting run, not one per move";
    ASSERT_TRUE(DrainUntilIdle(runs));
    // Each start comes after the run before it installed its result: X and
    // Y never run together; the second run reads the newest value, and Y
    // below X the value X read at the run's start.
    EXPECT_EQ(starts, (std::vector<std::string>{"Slider 3 X-1 Y-1", "Level 7 X0 Y-1", "Slider 7 X-1 Y0",
                                                "Level 7 X0 Y-1"}));
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a", "b", "c"})) << "Qty below 7";
    EXPECT_EQ(Names("Y"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(OffThreadReaderGraph, ARunAskedForDuringARunFollowsItAndADroppedRunInstallsNothing)
{
    ImplDF::WidgetReaderRuns runs;
    runs.Moved("Other");
    ASSERT_TRUE(runs.RunDue(graph));
    EXPECT_EQ(graph.RunningSheet(), "Z");
    // W asked for while Z runs waits for it rather than running beside it.
    graph.EvalNodeByName("W");
    EXPECT_EQ(graph.RunningSheet(), "Z");
    ASSERT_TRUE(DrainUntilIdle(runs));
    EXPECT_EQ(Result("Z"), "1") << "Other's slider has no value: the step warns";
    EXPECT_EQ(Result("W"), "0");
    EXPECT_EQ(Names("W"), (std::vector<std::string>{"a", "b"}));

    // A project closing under a run: its result never reaches the sheet.
    sliderLinks.slider = 7;
    runs.Moved("Dash");
    ASSERT_TRUE(runs.RunDue(graph));
    graph.DropPipelineRuns();
    EXPECT_FALSE(graph.Evaluating.load());
    ASSERT_TRUE(DrainUntilIdle(runs));
    EXPECT_EQ(Names("X"), (std::vector<std::string>{})) << "the dropped run's result is not installed";
    EXPECT_EQ(Result("X"), "-1");
}

TEST_F(OffThreadReaderGraph, TheSameSheetAskedForRightAfterADroppedRunRunsAndInstallsItsResult)
{
    ImplDF::WidgetReaderRuns runs;
    runs.Moved("Dash");
    ASSERT_TRUE(runs.RunDue(graph));
    // The project closes under the run and opens again: its sheet is asked
    // for before the dropped run's end has reached the main thread.
    graph.DropPipelineRuns();
    sliderLinks.slider = 7;
    runs.Moved("Dash");
    ASSERT_TRUE(runs.RunDue(graph));
    ASSERT_TRUE(DrainUntilIdle(runs));
    EXPECT_EQ(Result("X"), "0") << graph.Nodes[static_cast<size_t>(IndexOf("X"))].EvalMsg;
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Names("Y"), (std::vector<std::string>{"a", "b", "c"}));
}

// X's run, its step reading the widget "Held" too, waiting on its thread
// until the test lets it go.
class HeldRunGraph : public OffThreadReaderGraph {
protected:
    void SetUp() override
    {
        OffThreadReaderGraph::SetUp();
        ImplDF::InstallPipelineLinks(&held);
    }
    bool StartHeldRun()
    {
        step = static_cast<size_t>(IndexOf("X") + 2);
        graph.Nodes[step].Args = {"B1<WIDGET(\"Dash\",\"Slider\")+0*WIDGET(\"Dash\",\"Held\")"};
        runs.Moved("Dash");
        return runs.RunDue(graph) && tarvo::test::PollUntil([&] {
                   std::lock_guard<std::mutex> hold(held.lock);
                   return held.entered;
               }, [&] { Drain(); });
    }
    HeldLinks held;
    ImplDF::WidgetReaderRuns runs;
    size_t step = 0;
};

TEST_F(HeldRunGraph, ADroppedRunStillComputingHoldsNeitherTheMainThreadNorTheNextRun)
{
    ASSERT_TRUE(StartHeldRun());

    // The project closes under the run and opens again, and its sheet is
    // asked for while the dropped run still computes. Were the main thread
    // to wait for that run, only the bound would let it go.
    graph.DropPipelineRuns();
    graph.Nodes[step].Args = {"B1<WIDGET(\"Dash\",\"Slider\")"};
    sliderLinks.slider = 7;
    held.slider = 7;
    std::mutex returnedLock;
    std::condition_variable returnedChanged;
    bool returned = false;
    std::thread bound([&] {
        std::unique_lock<std::mutex> hold(returnedLock);
        returnedChanged.wait_for(hold, std::chrono::seconds(60), [&] { return returned; });
        hold.unlock();
        held.Release(true);
    });
    runs.Moved("Dash");
    const bool asked = runs.RunDue(graph);
    {
        std::lock_guard<std::mutex> hold(returnedLock);
        returned = true;
    }
    returnedChanged.notify_all();
    {
        std::lock_guard<std::mutex> hold(held.lock);
        EXPECT_FALSE(held.released) << "the main thread waited for the dropped run";
    }
    held.Release(false);
    bound.join();
    EXPECT_FALSE(held.releasedByBound);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(graph.RunningPipelines()) << "the next run waits for the dropped one's end";
    ASSERT_TRUE(DrainUntilIdle(runs));
    EXPECT_EQ(Result("X"), "0") << graph.Nodes[static_cast<size_t>(IndexOf("X"))].EvalMsg;
    EXPECT_EQ(Names("X"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Names("Y"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HeldRunGraph, AQuitEndsTheRunsOnlyOnceTheRunStillComputingHasLeftItsThread)
{
    // The program's registry goes right after the runs end at a quit: a run
    // still computing must have let go of everything by then.
    ASSERT_TRUE(StartHeldRun());
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        held.Release(false);
    });
    graph.EndPipelineRuns();
    {
        std::lock_guard<std::mutex> hold(held.lock);
        EXPECT_TRUE(held.left) << "the runs were ended while one still computed on its thread";
    }
    letGo.join();
    EXPECT_FALSE(graph.RunningPipelines());
    Drain();
    EXPECT_NE(Result("X"), "0") << "a run ended at the quit installed its result";
}

} // namespace
} // namespace pipeline_test
