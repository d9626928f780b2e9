// A user's chart edit is one undo step holding the chart file before and
// after it; saves outside a user's edit, of a new chart or of unchanged bytes
// record nothing, and the saves of one edit join its step.
#include "charts/records/ChartEditHistory.h"

#include "app/c_UndoManager.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class ChartEditHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = (tarvo::test::ScratchDir("chart_undo") / "Chart1.chart").string();
        Write("{\"Details\":{\"Title\":\"Before\"}}");
    }

    void Write(const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // One save as the layouts make it: the edit wraps the write.
    void Save(const std::string& bytes, bool userEdit)
    {
        Blocks::ChartFileEdit edit(path, "Chart1", userEdit, &history);
        Write(bytes);
        edit.Commit();
    }

    std::string path;
    AppCore::UndoManager history;
};

TEST_F(ChartEditHistoryTest, AUserEditIsOneStepThatRestoresTheExactBytes)
{
    const std::string before = Read();
    Save("{\"Details\":{\"Title\":\"Recalculated\"}}", false);
    EXPECT_EQ(history.Size(), 0u) << "a save that is not the user's edit records nothing";

    const std::string recalculated = Read();
    {
        const Blocks::ChartUserEdit scope;
        EXPECT_TRUE(Blocks::InChartUserEdit());
        Save("{\"Details\":{\"Title\":\"After\"}}", Blocks::InChartUserEdit());
    }
    EXPECT_FALSE(Blocks::InChartUserEdit());
    ASSERT_EQ(history.Size(), 1u);
    const std::string after = Read();

    history.Undo();
    EXPECT_EQ(Read(), recalculated);
    history.Redo();
    EXPECT_EQ(Read(), after);
    history.Undo();
    EXPECT_NE(Read(), before) << "the recalculated save stays: it was no step";
}

TEST_F(ChartEditHistoryTest, TheSavesOfOneEditJoinItsStepAndAnotherEditIsAStepOfItsOwn)
{
    const std::string first = Read();
    {
        const Blocks::ChartUserEdit scope;
        Save("{\"Details\":{\"Title\":\"Typed\"}}", true);
        // The pane lays the chart out again from the page's file and saves it.
        const Blocks::ChartUserEdit nested;
        Save("{\"Details\":{\"Title\":\"Typed\",\"Gaps\":[0.1]}}", true);
    }
    ASSERT_EQ(history.Size(), 1u) << "one edit, one step";
    const std::string second = Read();
    {
        const Blocks::ChartUserEdit scope;
        Save("{\"Details\":{\"Title\":\"Again\"}}", true);
    }
    ASSERT_EQ(history.Size(), 2u);
    const std::string third = Read();

    // A deferred save, outside any scope but marked as the user's, is a step too.
    Save("{\"Details\":{\"Title\":\"Deferred\"}}", true);
    ASSERT_EQ(history.Size(), 3u);

    history.Undo();
    EXPECT_EQ(Read(), third);
    history.Undo();
    EXPECT_EQ(Read(), second);
    history.Undo();
    EXPECT_EQ(Read(), first);

    // An edit after an undo starts a new step; it never joins the undone one.
    history.Redo();
    {
        const Blocks::ChartUserEdit scope;
        Save("{\"Details\":{\"Title\":\"Branch\"}}", true);
    }
    EXPECT_EQ(history.Size(), 2u);
    history.Undo();
    EXPECT_EQ(Read(), second);
}

TEST_F(ChartEditHistoryTest, ANewChartOrAnUnchangedFileRecordsNothing)
{
    const Blocks::ChartUserEdit scope;
    Save(Read(), true);
    EXPECT_EQ(history.Size(), 0u) << "the same bytes written again";

    std::filesystem::remove(path);
    Save("{\"Details\":{\"Title\":\"New\"}}", true);
    EXPECT_EQ(history.Size(), 0u) << "making a chart is no edit of one";
}

} // namespace
